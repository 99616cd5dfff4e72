/*
 * Replays a recording one frame at a time. play() turns on sound sync and creates the overlay
 * views in advance. Each call to nextFramePath() then updates this frame's overlay views and
 * returns its base image path. Overlay views are children of the base view, stored by layer key
 * and held through QPointer, so a view deleted elsewhere reads as null. They are torn down when
 * the animation finishes, when this object is destroyed, or through subLayersCleanup().
 */
#include "video/RecordingAnimation.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "timeline/AnimRecording.h"


namespace zolto {

RecordingAnimation::RecordingAnimation(AnimRecording* recording)
    : m_animRecording(recording)
{
    setRepeatCount(1);
    setImagesFolderName(kImagesFolderName);
}

RecordingAnimation::~RecordingAnimation()
{
    hideAllLayerViews();
}

void RecordingAnimation::play(platform::ImageView* view)
{
    // The scene holds the frames until the player reports that the recording's sound started.
    setWaitForSoundSync(true);
    m_baseImgView = view;
    // A restarted play always begins again at the first recorded frame.
    m_totalFramesPlayed = 0;
    // Every layer's view exists, hidden, before the first frame, so they stack in layer order.
    if (m_animRecording)
        for (const QString& key : m_animRecording->getLayersKeys())
            if (key != AnimRecording::getLayerKey(0))
                getImageViewForLayerImage(key);
    SoundAnimation::play(view);
}

QString RecordingAnimation::nextFramePath()
{
    if (!m_animRecording)
        return QString();
    const std::vector<AnimLayeredImage>& frames = m_animRecording->imagePaths();
    // Before the first frame or past the last, an empty path is returned and the counter does not
    // move.
    if (m_totalFramesPlayed < 0 || m_totalFramesPlayed >= int(frames.size()))
        return QString();
    const AnimLayeredImage& frame = frames[size_t(m_totalFramesPlayed)];
    for (const AnimRecordingImage& event : frame.layeredImages()) {
        platform::ImageView* view = getImageViewForLayerImage(event.layerIndexKey());
        // No view means no base view has been set; this layer's overlay is skipped.
        if (!view)
            continue;
        if (!event.isNullImage()) {
            QImage image = loadImageFromPathRetina(event.imagePath());
            view->setImage(image);
            // The view is sized to the image's point size, not its pixel size.
            view->setGeometry(QRectF(event.imagePosition(), platform::ImageLoader::pointSize(image)).toRect());
            view->show();
            view->setAlpha(event.imageOpacity());
        } else {
            // A null event clears and hides the layer. A layer absent from this frame's events
            // keeps showing its previous image.
            view->setImage(QImage());
            view->hide();
        }
    }
    // The counter advances only after a frame was found, so totalFramesPlayed() counts the frames
    // actually served.
    m_totalFramesPlayed += 1;
    return frame.baseImagePath();
}

void RecordingAnimation::onAnimationFinished()
{
    hideAllLayerViews();
}

void RecordingAnimation::hideAllLayerViews()
{
    for (auto& [key, view] : m_layerViews) {
        if (!view)
            continue;
        view->hide();
        // Detaching removes the view from the base view's children at once; deleteLater frees it
        // once control returns to the event loop.
        view->setParent(nullptr);
        view->deleteLater();
    }
    m_layerViews.clear();
}

platform::ImageView* RecordingAnimation::getImageViewForLayerImage(const QString& layerKey)
{
    auto it = m_layerViews.find(layerKey);
    // A QPointer to a deleted view reads as null, so a new view replaces it.
    if (it != m_layerViews.end() && it->second)
        return it->second;
    if (!m_baseImgView)
        return nullptr;
    auto* view = new platform::ImageView(m_baseImgView);
    view->hide();
    m_layerViews[layerKey] = view;
    return view;
}

void RecordingAnimation::subLayersCleanup()
{
    hideAllLayerViews();
    if (!m_baseImgView)
        return;
    // Every direct child of the base view is removed, including children this class did not
    // create.
    for (QWidget* child : m_baseImgView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->setParent(nullptr);
        child->deleteLater();
    }
}

}
