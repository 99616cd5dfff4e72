#pragma once

#include "sharing/SharePanel.h"

// The conversion panel: the share target's icon at the top, a progress bar in the middle and the
// label the sharing screen sets ("Converting video...") above it. Main thread.

namespace zolto {

class ConvertingVideoView : public SharePanel {
public:
    using SharePanel::SharePanel;

    void loadViewWithIcon(const QString& icon);

    VXProgressBar* progressViewConvert() const { return m_progressViewConvert; }
    ShareLabel* labelConvertingVideo() const { return m_labelConvertingVideo; }
    platform::ImageView* iconView() const { return m_icon; }

private:
    VXProgressBar* m_progressViewConvert = nullptr;
    ShareLabel* m_labelConvertingVideo = nullptr;
    platform::ImageView* m_icon = nullptr;
};

}
