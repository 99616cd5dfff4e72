#pragma once

#include "platform/core/Random.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// A shuffle bag: hands out the elements of a list in a shuffled order and then cycles through that
// order, so that a choice does not repeat before the others have come up. The element handed out
// last before a reshuffle never comes first after it. Elements are told apart by their place in
// the original list, not by value, so equal elements stay distinct. Not thread-safe; each owner
// keeps its own bag.

namespace zolto {

template<typename T>
class PermutationGenerator {
public:
    // A bag holding the single value T{} (the number 0 for numbers).
    PermutationGenerator()
        : PermutationGenerator(std::vector<T> { T {} }, false, false)
    {
    }

    explicit PermutationGenerator(std::vector<T> elements, bool repermutate = true, bool randomStart = false)
        : m_elements(std::move(elements))
    {
        m_order.resize(m_elements.size());
        for (std::size_t i = 0; i < m_order.size(); ++i)
            m_order[i] = i;
        if (repermutate)
            this->repermutate();
        // An empty bag has no position to start from.
        if (randomStart && !m_order.empty())
            m_lastIndex = int(platform::Random::next() % std::uint32_t(m_order.size()));
    }

    // The next element; nothing for an empty bag.
    std::optional<T> nextObject()
    {
        int n = count();
        if (n == 0)
            return std::nullopt;
        T result = m_elements[m_order[std::size_t(m_lastIndex)]];
        if (m_permutateOnRestart && m_lastIndex + 1 == n)
            repermutate();
        m_lastIndex = (m_lastIndex + 1) % n;
        return result;
    }

    // The element nextObject() hands out next.
    std::optional<T> currentObject() const
    {
        if (m_order.empty())
            return std::nullopt;
        return m_elements[m_order[std::size_t(m_lastIndex)]];
    }

    bool containsObject(const T& value) const
    {
        return std::find(m_elements.begin(), m_elements.end(), value) != m_elements.end();
    }

    // 2n random exchanges; then the element that was last is kept from coming first.
    void repermutate()
    {
        std::size_t n = m_order.size();
        if (n < 2)
            return;
        std::size_t wasLast = m_order[n - 1];
        for (std::size_t k = 0; k < 2 * n; ++k) {
            std::size_t i = platform::Random::next() % n;
            std::size_t j = platform::Random::next() % n;
            if (i != j)
                std::swap(m_order[i], m_order[j]);
        }
        if (m_order[0] == wasLast)
            std::swap(m_order[0], m_order[n - 1]);
    }

    // The elements in their current order.
    std::vector<T> elements() const
    {
        std::vector<T> result;
        result.reserve(m_order.size());
        for (std::size_t i : m_order)
            result.push_back(m_elements[i]);
        return result;
    }

    int count() const { return int(m_order.size()); }
    bool permutateOnRestart() const { return m_permutateOnRestart; }
    void setPermutateOnRestart(bool permutate) { m_permutateOnRestart = permutate; }
    int lastIndex() const { return m_lastIndex; }
    void setLastIndex(int index)
    {
        int n = count();
        m_lastIndex = n == 0 ? 0 : std::clamp(index, 0, n - 1);
    }

private:
    std::vector<T> m_elements; // as given; never reordered
    std::vector<std::size_t> m_order; // indices into m_elements, in hand-out order
    int m_lastIndex = 0;
    bool m_permutateOnRestart = false;
};

}
