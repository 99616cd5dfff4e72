/*
 * Holds an add-on item with an ordered list of its frames, which callers can extend or replace.
 */
#include "animation/SubAnimationFrames.h"

#include <algorithm>

namespace zolto {

SubAnimationFrames::SubAnimationFrames(std::shared_ptr<AddOnItem> addonItem, std::vector<SubAnimationFrame> frames)
    : m_frames(std::move(frames))
    , m_addonItem(std::move(addonItem))
{
}

void SubAnimationFrames::addObject(const SubAnimationFrame& frame)
{
    m_frames.push_back(frame);
}

void SubAnimationFrames::insertObject(const SubAnimationFrame& frame, int index)
{
    // Out-of-range indexes are clamped: -3 inserts at the front, and 99 with two frames appends at
    // position 2.
    const auto at = std::clamp<std::ptrdiff_t>(index, 0, std::ptrdiff_t(m_frames.size()));
    m_frames.insert(m_frames.begin() + at, frame);
}

}
