#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <vector>

// The picture work shared by the number renderers: cutting cells out of a vertical strip of
// symbols, drawing two pictures side by side with an overlap, and spelling a number digit by
// digit. Sizes are in points; a double-resolution strip gives cells of scale 2. Any thread.

namespace zolto {

class NumberStrip {
public:
    static constexpr int kLargestNumber = 1000000;

    // The named strip; isRetina tells whether it is a double-resolution picture.
    explicit NumberStrip(const QString& name);
    // A strip already loaded; its scale says whether it is double-resolution.
    explicit NumberStrip(const QImage& strip);

    bool isNull() const { return m_strip.isNull(); }
    bool isRetina() const { return m_isRetina; }
    // The cell (0, index * step, width, height) in points; null outside the strip.
    QImage cell(int index, int step, int width, int height) const;
    // The ten digits of a strip that holds 1, 2, ..., 9, 0 from the top, indexed by digit.
    std::vector<QImage> digits(int step, int width, int height) const;

    // a, then b starting overlap points before a's right edge, in a picture of the given height
    // (points) at a's scale on a double-resolution strip. Null when either is null.
    QImage merge(const QImage& a, const QImage& b, int overlap, int height) const;

    // The number's digits merged with mergeFn: nothing below 0 or above 1,000,000, the digit 0 for
    // 0, leading zeros skipped.
    static QImage spell(int value, const std::vector<QImage>& digits,
        const std::function<QImage(const QImage&, const QImage&)>& mergeFn);

private:
    QImage m_strip;
    bool m_isRetina = false;
};

}
