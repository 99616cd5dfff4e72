#pragma once

#include "animation/SoundAnimation.h"
#include "platform/ui/ImageView.h"

#include <QPointF>
#include <memory>

// An image view that plays one animation as a sprite over the character view and takes part in a
// video recording as an overlay layer. Its sounds go into the shared output player's mix rather
// than a player of its own; when the sprite ends it records a hide event on its layer and raises a
// removal flag that its owner polls to drop it. The base of the parrot's effect sprites. Main thread
// only; the player guards its own mix list.

namespace zolto {

class AQPlayer;
class AQPlayerFile;
class RectCoord;

class VessaAnimatedView : public platform::ImageView, public SoundAnimationDelegate {
    Q_OBJECT
public:
    // What a sprite tells its owner; every callback is optional.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // A hitting tomato reached the parrot.
        virtual void tomatoWillHit() { }
    };

    static inline const QString kPopSoundName = QStringLiteral("pop4");

    explicit VessaAnimatedView(int layerIndex, QWidget* parent = nullptr);
    ~VessaAnimatedView() override;

    virtual void play();
    // Ends the sprite: past its last frame, a hide event on its layer, paused, flagged, hidden. The
    // sound goes on until the owner drops the sprite.
    void removeMe();
    // Lets the sprite go: its animations stop calling it, its sound stops, it is hidden at once and
    // deleted once the current event is over (so it may be dropped from its own frame step).
    void dispose();
    void addImageToRecording(const QString& path);
    void addStartImageToRecording();
    void addStartImageToRecordingIfNeeded();
    void loadStartImage();
    void setAnimationFrozen(bool frozen);
    void playPopSound();

    // ---- from the animation ----
    void animationPlaySound(const QString& path) override;
    void animationDidFinish(SoundAnimation* animation) override { (void)animation; }
    void animationStopSound();

    // ---- properties ----
    SoundAnimation* currentAnimation() const { return m_currentAnimation.get(); }
    void setCurrentAnimation(std::shared_ptr<SoundAnimation> animation) { m_currentAnimation = std::move(animation); }
    SoundAnimation* popAnimation() const { return m_popAnimation.get(); }
    AQPlayer* audioPlayer() const { return m_audioPlayer; }
    void setAudioPlayer(AQPlayer* player) { m_audioPlayer = player; }
    const std::shared_ptr<AQPlayerFile>& audioFile() const { return m_audioFile; }
    double autoPopTime() const { return m_autoPopTime; }
    void setAutoPopTime(double t) { m_autoPopTime = t; }
    bool removeFlag() const { return m_removeFlag; }
    void setRemoveFlag(bool flag) { m_removeFlag = flag; }
    bool didPop() const { return m_didPop; }
    void setDidPop(bool pop) { m_didPop = pop; }
    QPointF speed() const { return m_speed; }
    void setSpeed(QPointF speed) { m_speed = speed; }
    int layerIndex() const { return m_layerIndex; }
    void setLayerIndex(int index) { m_layerIndex = index; }
    Delegate* delegate() const { return m_delegate; }
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }

protected:
    // The effect sprites' shared steps: make the animation this view's own (delegate, layer) ...
    void adoptAnimation(std::shared_ptr<SoundAnimation> animation);
    // ... show it and play it from the start ...
    void startSprite();
    // ... follow its coordinate table: a rectangle moves and sizes the view; a frame past the table
    // keeps the last rectangle, and a sprite that never had one stays at the zero rectangle ...
    void applyFrameRect(const RectCoord* rect);
    // ... and end it: out of sight, a hide event on its layer, flagged for its owner to drop.
    void removeFromView();

    std::shared_ptr<SoundAnimation> m_currentAnimation;
    std::shared_ptr<SoundAnimation> m_popAnimation; // never assigned by the app; paused with the first
    AQPlayer* m_audioPlayer = nullptr;              // not owned
    std::shared_ptr<AQPlayerFile> m_audioFile;      // shared with the player's mix list while mixed
    double m_autoPopTime = 0;
    bool m_removeFlag = false;
    bool m_didPop = false;
    QPointF m_speed;
    int m_layerIndex = 0;
    Delegate* m_delegate = nullptr; // not owned
    bool m_hasFrameRect = false;

private:
    void detachAnimations();
};

}
