/*
 * Wraps one sound animation as a sprite. The view becomes the animation's delegate, follows its
 * coordinate rectangles and gives the shared recording image events on its own layer. It plays at
 * most one sound file at a time through a player it does not own. Ending takes two steps: removeMe
 * stops the sprite and raises the flag, and dispose, called by the owner, cuts the animations'
 * callbacks, stops the sound and deletes the view later.
 */
#include "scene/zolto/VessaAnimatedView.h"

#include "animation/RectCoord.h"
#include "timeline/AnimRecording.h"
#include "voice/AQPlayer.h"
#include "voice/AQPlayerFile.h"

namespace zolto {

VessaAnimatedView::VessaAnimatedView(int layerIndex, QWidget* parent)
    : platform::ImageView(parent)
    , m_layerIndex(layerIndex)
{
}

VessaAnimatedView::~VessaAnimatedView()
{
    detachAnimations();
    animationStopSound();
}

void VessaAnimatedView::detachAnimations()
{
    // The animation may outlive us (its frame timer is its own): it must not call back into a
    // view that is gone.
    for (auto* animation : { m_currentAnimation.get(), m_popAnimation.get() }) {
        if (!animation)
            continue;
        animation->setAnimationPaused(true);
        if (animation->delegate() == this)
            animation->setDelegate(nullptr);
    }
}

void VessaAnimatedView::dispose()
{
    detachAnimations();
    animationStopSound();
    hide();
    deleteLater();
}

void VessaAnimatedView::play()
{
    if (m_currentAnimation)
        m_currentAnimation->play(this);
}

void VessaAnimatedView::animationPlaySound(const QString& path)
{
    if (!m_audioPlayer)
        return;
    // One sound per sprite: the previous file leaves the mix before the new one is added, and with
    // no player set nothing plays.
    animationStopSound();
    m_audioFile = std::make_shared<AQPlayerFile>(path);
    m_audioPlayer->AddFile(m_audioFile);
}

void VessaAnimatedView::animationStopSound()
{
    // The player may have dropped a finished file already; removing an absent file does nothing.
    if (m_audioFile && m_audioPlayer)
        m_audioPlayer->RemoveFile(m_audioFile);
    m_audioFile.reset();
}

void VessaAnimatedView::removeMe()
{
    if (m_currentAnimation)
        m_currentAnimation->setCurrentFrame(int(m_currentAnimation->images().size()));
    // A null path is recorded as the hide event for this layer.
    addImageToRecording(QString());
    if (m_currentAnimation)
        m_currentAnimation->setAnimationPaused(true);
    if (m_popAnimation)
        m_popAnimation->setAnimationPaused(true);
    m_removeFlag = true;
    hide();
}

void VessaAnimatedView::addImageToRecording(const QString& path)
{
    AnimRecording& recording = AnimRecording::sharedRecording();
    // Once the recording's end time is set, hide events are no longer added, but image paths still
    // are.
    if (recording.isEndTimeSet() && path.isNull())
        return;
    recording.addImage(path, m_layerIndex, QPointF(pos()), 1.0f);
}

void VessaAnimatedView::addStartImageToRecording()
{
    if (m_currentAnimation && !m_currentAnimation->images().isEmpty())
        addImageToRecording(m_currentAnimation->images().first());
}

void VessaAnimatedView::addStartImageToRecordingIfNeeded()
{
    // The first image is recorded only when the main animation is paused and there is no running
    // pop animation; a sprite whose animations still run is left to them.
    if (m_currentAnimation && m_currentAnimation->animationPaused() && (!m_popAnimation || m_popAnimation->animationPaused()))
        addStartImageToRecording();
}

void VessaAnimatedView::loadStartImage()
{
    if (!m_currentAnimation || m_currentAnimation->images().isEmpty())
        return;
    const QString& first = m_currentAnimation->images().first();
    setImage(SoundAnimation::loadCachedImageWithPath(first));
    addImageToRecording(first);
}

void VessaAnimatedView::setAnimationFrozen(bool frozen)
{
    if (m_currentAnimation)
        m_currentAnimation->setAnimationFrozen(frozen);
}

void VessaAnimatedView::playPopSound()
{
    QString path = SoundAnimation::getSoundPath(kPopSoundName);
    if (!path.isNull())
        animationPlaySound(path);
}

void VessaAnimatedView::adoptAnimation(std::shared_ptr<SoundAnimation> animation)
{
    animation->setDelegate(this);
    animation->setLayerIndex(m_layerIndex);
    m_currentAnimation = std::move(animation);
}

void VessaAnimatedView::startSprite()
{
    m_removeFlag = false;
    show();
    VessaAnimatedView::play();
}

void VessaAnimatedView::applyFrameRect(const RectCoord* rect)
{
    if (rect) {
        QRectF r = rect->getRect();
        // Each side is rounded on its own: a rectangle of 10.4, 20.6, 50.5, 30.2 becomes 10, 21,
        // 51, 30.
        setGeometry(QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height())));
        m_hasFrameRect = true;
    } else if (!m_hasFrameRect) {
        setGeometry(QRect(0, 0, 0, 0));
    }
}

void VessaAnimatedView::removeFromView()
{
    // The view stays a child of the character view, hidden, so the widget tree still owns it if
    // its owner never drops it.
    hide();
    removeMe();
}

}
