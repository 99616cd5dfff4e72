/*
 * Builds the conversion panel afresh on each call: the icon, a progress bar and a 200-wide centred
 * label in the 30 points just above the bar.
 */
#include "sharing/ConvertingVideoView.h"

#include "sharing/ShareImages.h"
#include "sharing/ShareLabel.h"
#include "sharing/VXProgressBar.h"

namespace zolto {

void ConvertingVideoView::loadViewWithIcon(const QString& icon)
{
    clear();
    m_icon = addCentredImage(icon, icon, ShareImages::isIpad() ? 30 : 28);
    m_progressViewConvert = addProgressBar();
    m_labelConvertingVideo = addLabel(QRect((width() - 200) / 2, m_progressViewConvert->y() - 30, 200, 30), QString());
}

}
