#pragma once

#include "animation/SubAnimationFrame.h"

#include <QString>
#include <vector>

// One add-on of one character animation, loaded from Documents/"Addons"/<animation>/<add-on>: its
// ".png" frames in name order, each with the rectangle of the same line of the folder's coordinate
// table ("coords.csv" on a phone, "coordsIpad.csv" on a tablet; the only table there is when the
// folder has one). Files whose names begin with "._" are skipped. A frame without a table line gets
// the zero rectangle; a folder that is missing, unreadable or named outside the add-on folder gives
// no frames. Main thread.

namespace zolto {

class SubAnimation {
public:
    // relativeFolder: "<animation>/<add-on>", two plain folder names.
    explicit SubAnimation(const QString& relativeFolder);
    SubAnimation(const QString& relativeFolder, bool isIPad);

    // The frame at index, or null past the frames.
    const SubAnimationFrame* getFrameForIndex(int index) const;
    const std::vector<SubAnimationFrame>& subAnimationFrames() const { return m_subAnimationFrames; }
    std::vector<SubAnimationFrame>& subAnimationFrames() { return m_subAnimationFrames; }

    // Whether key is "<name>/<name>" with plain single folder names.
    static bool isValidKey(const QString& key);

private:
    std::vector<SubAnimationFrame> m_subAnimationFrames;
};

}
