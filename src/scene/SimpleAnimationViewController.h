#pragma once

#include "animation/SoundAnimation.h"
#include "platform/core/RunLoop.h"
#include "scene/TouchS.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

namespace platform {
class ImageView;
}

// A screen that plays a character's animations in one full-screen image view with a single-file
// sound player: an idle loop with random idle animations, pause and resume with the application,
// and touches followed as TouchS records and handed to the subclass as taps and drags. A smaller
// sibling of the main scene without listening, talking back or video recording. A subclass builds
// the animations and answers the character hooks (pure virtuals, so a missing one does not build).
// Main thread only; the idle loop runs on the main run loop.

namespace zolto {

class AQSoundPlayer;

class SimpleAnimationViewController : public SoundAnimationDelegate, protected platform::RunLoopOwner {
public:
    // The screen's owner; it hears nothing yet but is kept for subclasses.
    class Delegate {
    public:
        virtual ~Delegate() = default;
    };

    static constexpr double kRandomAnimationDelay = 2.0;
    static constexpr int kRandomAnimationDelayAddedTime = 10;
    static constexpr int kRandomAnimationDelayVariableTime = 15;
    static constexpr double kTouchMoveIgnoreTime = 0.1;
    // A move counts when the integer part of its squared distance is above this.
    static constexpr int kTouchMoveThresholdSquared = 25;
    static constexpr int kTouchesCapacity = 10;
    static constexpr int kAnimationsCapacity = 10;

    SimpleAnimationViewController();
    // nibName: a layout of the bundle whose "backgroundImage" outlet is the start picture (none:
    // an empty one).
    SimpleAnimationViewController(const QString& nibName, Delegate* delegate);
    ~SimpleAnimationViewController() override;
    SimpleAnimationViewController(const SimpleAnimationViewController&) = delete;
    SimpleAnimationViewController& operator=(const SimpleAnimationViewController&) = delete;

    // The screen's root view, made (and viewDidLoad run) on first use. Owned by the screen.
    QWidget* view();
    void viewDidLoad();
    void loadAnimations();
    void initViews();
    void viewDidAppear();
    void viewWillDisappear();
    void viewDidDisappear();
    // Releases the views (they are built again by the next viewDidLoad).
    void viewDidUnload();
    bool isViewVisibleForRewards() const { return m_isViewControllerVisible; }

    // ---- animations ----
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation);
    bool canPlayAnimation(const std::shared_ptr<SoundAnimation>& animation);
    // Whether the idle interval has passed; with reset false it then starts a new one.
    bool resetIdleAnimationTimer(bool check);
    void scheduleAppLoop();
    void appLoop();
    void playRandomAnimation();
    void stopPlayingAudio();
    void playbackQueueStarted(double date);
    void pauseAnimations();
    void resumeAnimations();

    // ---- animation delegate ----
    void animationDidFinish(SoundAnimation* animation) override;
    void animationPlaySound(const QString& path) override;

    // ---- application state ----
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminateNotification();

    // ---- touches (locations in the root view) ----
    void touchesBegan(const std::vector<TouchPoint>& touches);
    void touchesMoved(const std::vector<TouchPoint>& touches);
    void touchesEnded(const std::vector<TouchPoint>& touches);
    void touchesCancelled(const std::vector<TouchPoint>& touches);
    TouchSPtr getTouchByUITouch(int touchId) const;
    // Alternates per call: moves the record's start to point, or plays the animation.
    void playAnimtionWithTouchS(const std::shared_ptr<SoundAnimation>& animation, const TouchSPtr& touchS,
        QPointF point);
    void processTouch(const TouchPoint& touch);

    // ---- state ----
    platform::ImageView* myAnimatedView() const { return m_myAnimatedView; }
    platform::ImageView* backgroundImage() const { return m_backgroundImage; }
    const std::vector<TouchSPtr>& touchesArray() const { return m_touchesArray; }
    bool didViewUnload() const { return m_didViewUnload; }
    const std::shared_ptr<SoundAnimation>& currAnimation() const { return m_currAnimation; }
    void setCurrAnimation(std::shared_ptr<SoundAnimation> animation) { m_currAnimation = std::move(animation); }
    std::vector<std::shared_ptr<SoundAnimation>>& animations() { return m_animations; }
    double idleAnimTime() const { return m_idleAnimTime; }
    int idleNextInterval() const { return m_idleNextInterval; }
    AQSoundPlayer* audioController() const { return m_audioController.get(); }
    bool didAppResignActive() const { return m_didAppResignActive; }
    bool animationsPaused() const { return m_animationsPaused; }
    bool animationsPausedBeforeSleep() const { return m_animationsPausedBeforeSleep; }
    double randomAnimationDelay() const { return m_randomAnimationDelay; }
    Delegate* delegate() const { return m_delegate; }
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    bool isViewControllerVisible() const { return m_isViewControllerVisible; }
    bool isDisappearing() const { return m_isDisappearing; }
    bool isAppLoopScheduled() const;

protected:
    // ---- character hooks ----
    virtual void loadCharacterAnimations() = 0;
    virtual void setStartImage() = 0;
    virtual void initCharacterViews() = 0;
    virtual bool canPlayCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation) = 0;
    // The animation to play for the one asked for (often itself), or null to play nothing.
    virtual std::shared_ptr<SoundAnimation> playCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation) = 0;
    // True: show the idle picture now.
    virtual bool characterAnimationDidFinish(SoundAnimation* animation) = 0;
    virtual void playCharacterRandomAnimation(bool idleIntervalPassed) = 0;
    virtual bool shouldResetIdleAnimationTimer(const std::shared_ptr<SoundAnimation>& animation) = 0;
    virtual void pauseCharacterAnimations() = 0;
    virtual void resumeCharacterAnimations() = 0;
    virtual void processCharacterTouchWithPoint(QPointF point) = 0;
    virtual void touchesInCharacterMoved(const TouchPoint& touch, const TouchSPtr& touchS, QPointF point) = 0;
    virtual void touchesInCharacterEndedAfterMoved(const TouchPoint& touch, const TouchSPtr& touchS, QPointF point) = 0;

    virtual bool shouldStopPlayingAudioAfterAnimation(SoundAnimation* animation)
    {
        (void)animation;
        return true;
    }
    virtual void applicationWillTerminate() { }

private:
    void viewDealloc();
    void doTouchesCleanup();
    void observeNotifications();

    QString m_nibName;
    std::unique_ptr<QWidget> m_view;
    QPointer<platform::ImageView> m_myAnimatedView;
    QPointer<platform::ImageView> m_backgroundImage;
    std::vector<TouchSPtr> m_touchesArray;
    bool m_didViewUnload = true;
    bool m_viewsBuiltOnce = false;
    bool m_animationsLoaded = false;
    std::shared_ptr<SoundAnimation> m_currAnimation;
    std::vector<std::shared_ptr<SoundAnimation>> m_animations;
    double m_idleAnimTime = 0;
    int m_idleNextInterval = 0;
    std::unique_ptr<AQSoundPlayer> m_audioController;
    bool m_didAppResignActive = false;
    bool m_animationsPaused = false;
    bool m_animationsPausedBeforeSleep = false;
    int m_randomAnimationDelayAddedTime = kRandomAnimationDelayAddedTime;
    int m_randomAnimationDelayVariableTime = kRandomAnimationDelayVariableTime;
    double m_randomAnimationDelay = kRandomAnimationDelay;
    Delegate* m_delegate = nullptr; // not owned
    bool m_isViewControllerVisible = false;
    bool m_isDisappearing = false;
    platform::TimerId m_appLoopCall = 0;
    bool m_observing = false;
};

}
