#pragma once

#include "animation/AddOnItem.h"
#include "animation/SubAnimationFrame.h"

#include <memory>
#include <vector>

// The frames of one add-on tied to the add-on item they belong to. Main thread.

namespace zolto {

class SubAnimationFrames {
public:
    SubAnimationFrames(std::shared_ptr<AddOnItem> addonItem, std::vector<SubAnimationFrame> frames);

    void addObject(const SubAnimationFrame& frame);
    // An index past the end appends.
    void insertObject(const SubAnimationFrame& frame, int index);

    const std::vector<SubAnimationFrame>& frames() const { return m_frames; }
    void setFrames(std::vector<SubAnimationFrame> frames) { m_frames = std::move(frames); }
    const std::shared_ptr<AddOnItem>& addonItem() const { return m_addonItem; }
    void setAddonItem(std::shared_ptr<AddOnItem> item) { m_addonItem = std::move(item); }

private:
    std::vector<SubAnimationFrame> m_frames;
    std::shared_ptr<AddOnItem> m_addonItem;
};

}
