#pragma once

#include "animation/SoundAnimation.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "sharing/SharingSessionData.h"
#include "scene/TouchS.h"
#include "sharing/Preshare.h"
#include "voice/SoundProcessing.h"
#include "voice/SpeakHereController.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QLabel>

namespace platform {
class ImageView;
class NotificationCenter;
}

// The main scene: a full-screen view that shows the character in one image view, owns the audio
// controller and every animation of the character, and dispatches animations, pauses and resumes.
// The rest of its work is done by collaborators with one job each, which it owns and which see its
// internals (friends): the touch tracker, the idle loop, the listen-and-talk loop, the video recorder
// (recording and replay), the share-menu host, and the screen host where every screen the scene
// opens lives. The operations below stay the scene's public face and hand over to them.
// It is written once for any character: a subclass builds its animations and answers the character
// hooks (the protected virtuals with neutral defaults). Main thread only; the audio threads meet the
// scene only through the voice engine's polled state, which the listen-and-talk loop reads every
// 0.1 s, and through "playbackQueueStarted", which is handed over to the main thread.

namespace zolto {

class TalkAnimation;
class SceneTouchFilter;
class LaunchGrid;
class RecordButton;
class RecordingAnimation;
class ShareMainView;
class SceneIdleLoop;
class SceneListenLoop;
class SceneGalleryHost;
class SceneScreenHost;
class ScenePromotionScreens;
class LaunchNews;
class SceneTouchTracker;
class SceneVideoRecorder;
class ShareMenuHost;

class ChirrixViewController : public SoundAnimationDelegate,
                              public SpeakHereController::Delegate,
                              protected platform::RunLoopOwner {
public:
    // Observed and posted notification names.
    static inline const QString kGridHasBeenLoadedNotification = QStringLiteral("vxn_gridHasBeenLoaded");
    static inline const QString kUpdateAppProviderOffersNotification = QStringLiteral("vxn_updateAppProviderOffers");
    static inline const QString kApplicationDidBecomeActiveNotification = QStringLiteral("UIApplicationDidBecomeActiveNotification");
    static inline const QString kApplicationWillResignActiveNotification = QStringLiteral("UIApplicationWillResignActiveNotification");
    static inline const QString kApplicationWillTerminateNotification = QStringLiteral("UIApplicationWillTerminateNotification");
    // User defaults read by the scene.
    static inline const QString kUserRecordedVideosKey = QStringLiteral("user_recorded_videos");
    static inline const QString kViolenceEnabledKey = QStringLiteral("violence_enabled");
    // Texts of the no-microphone alert (also their localisation keys).
    static inline const QString kNoMicrophoneMessage = QStringLiteral("Plug in your microphone...");
    static inline const QString kOkButton = QStringLiteral("OK");
    // Texts of the alerts shown when the sound device refuses to start.
    static inline const QString kMicrophoneFailedMessage = QStringLiteral(
        "The microphone could not be started, so Zolto cannot hear you. Check that it is connected and not in use by "
        "another program.");
    static inline const QString kSpeakerFailedMessage = QStringLiteral(
        "The sound could not be played, so Zolto cannot talk back. Check your speakers or headphones and the sound "
        "settings.");
    static inline const QString kNoSoundDevicesMessage = QStringLiteral(
        "Neither the microphone nor the sound could be started, so Zolto can neither hear you nor talk back. Check "
        "your microphone, speakers or headphones and the sound settings.");
    // Status label texts.
    static inline const QString kStatusListening = QStringLiteral("Listening...");
    static inline const QString kStatusPlaying = QStringLiteral("Playing...");
    static inline const QString kStatusIdle = QStringLiteral("...");

    static constexpr double kPollInterval = 0.1;
    static constexpr double kTapCheckDelay = 0.2;
    static constexpr double kListeningResumeDelay = 0.3;
    static constexpr double kListeningRestartDelay = 2.0;
    static constexpr double kTouchMoveIgnoreTime = 0.1;
    static constexpr int kTouchMoveThresholdSquared = 26;
    static constexpr int kMaxTouchRecords = 50;
    static constexpr int kRecordSampleRate = 22050;

    // The layout's outlets the base uses.
    static inline const QString kOutletBackgroundImage = QStringLiteral("backgroundImage");
    static inline const QString kOutletStatusLabel = QStringLiteral("lblStatus");
    static inline const QString kOutletRecordVideoButton = QStringLiteral("recordVideoButton");
    static inline const QString kOutletAboutButton = QStringLiteral("aboutButton");

    // Video recording: the record button's pictures (tablet names carry "-120"), the blink and the
    // analytics of a recording and of the share menu.
    static inline const QString kRecButtonIdleImage = QStringLiteral("RecButton1");
    static inline const QString kRecButtonBlinkImageA = QStringLiteral("RecButton0");
    static inline const QString kRecButtonBlinkImageB = QStringLiteral("RecButton2");
    static inline const QString kRecButtonReplayImage = QStringLiteral("RecButton3");
    static constexpr double kRecTimerInterval = 0.5;
    static inline const QString kVideoRecordingEvent = QStringLiteral("VideoRecording");
    static inline const QString kDurationKey = QStringLiteral("duration");
    static inline const QString kShareMenuClickedEvent = QStringLiteral("ShareMenuClicked");
    static inline const QString kShareImageKey = QStringLiteral("image");
    static inline const QString kShareVideoKey = QStringLiteral("video");
    static inline const QString kShareClose = QStringLiteral("close");
    static inline const QString kSharePlay = QStringLiteral("play");
    static inline const QString kShareLibrary = QStringLiteral("library");

    // Loads the layout resource nibName into the root view (a missing layout leaves an empty root)
    // and observes the grid notifications. The hook initCharacterController runs when the view
    // first loads: a virtual call from here would not reach the character.
    explicit ChirrixViewController(const QString& nibName);
    ~ChirrixViewController() override;

    // The root view; the window shows it. Created with the controller.
    QWidget* view() const { return m_view.data(); }
    // The layout's outlet of that name, or null.
    QWidget* outlet(const QString& name) const;
    // Loads the animations and builds the views (or waits for pending news); the platform calls it
    // once the view is needed, the delegate right after creation.
    void viewDidLoad();
    void viewDidAppear();
    void viewWillDisappear();
    void viewDidDisappear();

    // ---- class level ----
    static QString documentsPath(const QString& name);
    static QString bundlePath(const QString& name);
    static int getRecordSampleRate() { return kRecordSampleRate; }
    void setAppRecordSampleRate();

    // ---- views and audio ----
    void loadAnimations();
    virtual void initViews();
    SpeakHereController* audioController() const { return m_audioController.get(); }
    platform::ImageView* myAnimatedView() const { return m_myAnimatedView; }
    QImage getAnimationImage() const;

    // ---- the listen-and-talk loop ----
    void record();
    void checkIfDoneRecording();
    void checkIfDonePlaying();
    bool playListenAnimation();
    bool playTalkAnimation();
    virtual void setShouldListenFlag(bool listen);
    bool shouldListenFlag() const;
    virtual void resumeListeningFlag();
    void stopListening(bool stop) { setShouldListenFlag(!stop); }
    void signalClearSoundProcessingBuffer();
    void clearSoundProcesingBuffer() { signalClearSoundProcessingBuffer(); }
    void checkForListeningAnimationInteruption(SoundAnimation* animation);
    void startRecordingAfterInt();
    void startRecordingLoop();
    void cancelRecordingLoop();
    void startAudioRecording();
    void stopAudioRecording();
    void audioInputChanged(SpeakHereController& controller) override;
    virtual void stopPlayingAudio();
    void play();
    virtual void setSoundMode(SoundMode mode);
    bool didDetectTalk() const;
    void resetIdleTimer();
    void updateStatus();
    QString statusText() const;

    // ---- animation dispatch, idle loop, pause and resume ----
    bool canPlayAnimation(SoundAnimation* animation);
    void playAnimation(SoundAnimation* animation);
    void animationDidFinish(SoundAnimation* animation) override;
    void animationPlaySound(const QString& path) override;
    void playbackQueueStarted(double time);
    void appLoop();
    void scheduleAppLoop();
    void playRandomAnimation();
    bool resetIdleAnimationTimer(bool keep);
    void pauseAnimations() { pauseAnimations(true); }
    void pauseAnimations(bool deactivate);
    void resumeAnimations();
    void pauseForFullScreenAdDisplay();
    void processNotificationBecameActive();
    void processNotificationResignActive();
    void processNotificationWillTerminate();
    bool canMakeAction() const { return !m_isDisappearing; }

    // ---- touches (mouse and touch events arrive here as TouchPoints) ----
    void touchesBegan(const std::vector<TouchPoint>& touches);
    void touchesMoved(const std::vector<TouchPoint>& touches);
    void touchesEnded(const std::vector<TouchPoint>& touches);
    void touchesCancelled(const std::vector<TouchPoint>& touches);
    void checkIfHitTouch();
    void doTouchesCleanup();
    TouchSPtr getTouchByUITouch(int touchId) const;
    void processTouch(const TouchPoint& touch, const TouchSPtr& touchS);
    void processTouchWithPoint(QPointF point, const TouchSPtr& touchS);
    void processTouchWithPoint(QPointF point);
    bool isTouchInView(const QWidget* view, const TouchPoint* touch) const;
    static float pointDistanceSquared(QPointF a, QPointF b);
    const std::vector<TouchSPtr>& touchesArray() const;

    // ---- state ----
    SoundAnimation* currAnimation() const { return m_currAnimation; }
    TalkAnimation* talkAnimation() const { return m_talkAnimation; }
    SoundAnimation* listeningAnim() const { return m_listeningAnim; }
    void setTalkAnimation(TalkAnimation* animation);
    void setListeningAnim(SoundAnimation* animation);
    const std::vector<std::shared_ptr<SoundAnimation>>& animations() const { return m_animations; }
    bool animationsPaused() const { return m_animationsPaused; }
    bool violenceEnabled() const { return m_violenceEnabled; }
    bool mediaPreviewEnabled() const { return m_mediaPreviewEnabled; }
    bool basicControlsHidden() const { return m_basicControlsHidden; }
    bool didStartViaOpenURL() const { return m_didStartViaOpenURL; }
    void setDidStartViaOpenURL(bool v) { m_didStartViaOpenURL = v; }
    int idleNextInterval() const;
    double idleAnimTime() const;
    // The message of the last alert shown (empty when none); the alert itself is a dialog.
    QString lastAlertMessage() const { return m_lastAlertMessage; }
    // Whether news were waiting when the view loaded, so the scene's own views wait for them.
    bool hasPendingNewsToShowWhenShown() const { return m_hasPendingNewsToShowWhenShown; }
    void clearPendingNewsToShowWhenShown() { m_hasPendingNewsToShowWhenShown = false; }

    // ---- Screens of the promotion library and the gallery (the collaborator holds the work) ----
    ScenePromotionScreens& promotionScreens() const { return *m_promotion; }
    // The news manager; not owned, set by the application delegate (may stay null: no news).
    void setNews(LaunchNews* news);
    // The window shows the scene for the first time: pending news show now.
    void navigationControllerDidShowMe();
    void showGrid();
    void showAppsGrid();
    void appGridDidClose();
    void showAbout();
    void closeVorbexAbout();
    void showMedia();
    void closeMediaView();
    // The character asks at a quiet moment; true when a question is now up (the scene is paused).
    bool showNewsletterOrNewsAlert();
    // Whether this launch came from a push notification (or with a badge), which keeps pending news
    // back; the application delegate's answer unless the character says otherwise.
    virtual bool didReceivePushNotification();

    // ---- the scene's controls ----
    // The basic controls: the gallery, about and apps-grid buttons and the character's own. The
    // record button stays as it is (the replay keeps it to stop the replay).
    void toggleControls(bool show);
    void hideControls() { toggleControls(false); }
    void showControls() { toggleControls(true); }
    // The basic controls and the record button.
    void toggleAllControls(bool show);

    // The promotion grid, told when the app's foreground time starts and ends; not owned, set by the
    // application delegate (may stay null).
    void setGrid(LaunchGrid* grid) { m_grid = grid; }

    // ---- video recording, in-app replay and the share menu ----
    void toggleRecording();
    void recordAndConvertAnimationToVideo() { toggleRecording(); }
    void startAnimationRecording();
    void stopAnimationRecording() { stopAnimationRecording(true); }
    void stopAnimationRecording(bool showShareMenu) { stopAnimationRecording(showShareMenu, true); }
    void stopAnimationRecording(bool showShareMenu, bool stopAudio);
    // Stops a running video recording without the share menu, before another screen opens.
    void stopRecording();
    void animationRecordingLoop();
    // Lays the utterance the character was listening to or saying when the recording stopped into
    // the recording: its sound at the listening mark and its mouth frames.
    void processBufferedAnimationRecording(SoundAnimation* animation);
    void startAnimationReplay();
    void stopAnimationReplay();
    // The picture is a bundle file name as recButtonImageFile() makes it.
    void setRecButtonImage(const QString& imageFile, bool animated);
    void animateRecButtonImage();
    void startRecButtonAnimation();
    void stopRecButtonAnimation();
    void positionRecordAndAboutButton();
    void encodeAnimationRecording() { }
    // The device's file name of a record button picture ("RecButton1.png", "RecButton1-120.png").
    static QString recButtonImageFile(const QString& name);
    // "%d-%d": the five-second bucket of the recording time in whole seconds (12.7 gives "10-15").
    static QString durationBucket(double recordingTime);

    void showActionSheet();
    void reshowActionSheet();
    void showActionSheetIpadOnMainThread();
    void preshareSelectedButton(Preshare::PreshareButtonTag tag);
    bool actionSheetImageMode() const;
    // The menu offers a still picture instead of the video (after a Facebook log-in for a picture).
    void setActionSheetImageMode(bool imageMode);
    void shareVideo(ShareType shareType);
    void shareMainViewDidClose();
    void resumeAfterShareView();
    void logShareEvent(const QString& buttonName);

    RecordButton* recordVideoButton() const;
    QLabel* countDownLabel() const;
    bool recTimerRunning() const;
    unsigned recButtonAnimImageIndex() const;
    const QStringList& recButtonAnimImages() const;
    bool isAnimationsReplayInProgress() const;
    SoundAnimation* recAnimation() const { return m_recAnimation; }
    Preshare* preshare() const;
    ShareMainView* shareMainView() const;
    // Whether the system may dim the screen; off while the replay plays.
    bool idleTimerDisabled() const;

    // Every screen the scene opens over itself (the share menu, the sharing screen, and the
    // promotion and gallery screens) is presented and dismissed through this host.
    SceneScreenHost& screens() const { return *m_screens; }
    // The gallery button and the gallery over the scene.
    SceneGalleryHost& galleryHost() const { return *m_galleryHost; }
    // The share menu and the sharing screens it opens.
    ShareMenuHost& shareMenuHost() const { return *m_shareMenu; }

    // Answers whether pending news wait to be shown; installed by the application delegate.
    std::function<bool()> hasPendingNews;
    // Answers whether this launch is the return from the Facebook log-in; installed by the delegate.
    std::function<bool()> isSingleSignOnStart;
    // Tells the delegate that a log-in return has been handled; installed by the delegate.
    std::function<void(bool)> setIsSingleSignOnStart;
    // Answers whether the internet can be reached (uploads need it); installed by the delegate.
    // Without it the scene takes the internet as reachable.
    std::function<bool()> hasInternetReachability;
    // The application's sharing record; installed by the delegate. Without it the scene keeps one.
    std::function<SharingSessionData*()> sharingSessionData;

protected:
    // ---- character hooks: neutral defaults, so a character that only builds its animations runs ----
    virtual void initCharacterController() { }
    virtual void loadCharacterAnimations() { }
    virtual void loadCharacterAnimationsEnd() { }
    virtual void initCharacterViews() { }
    virtual void initCharacterViewsFinished() { }
    virtual void stopCharacterAnimationReplay() { }
    virtual void startCharacterAnimationReplay() { }
    virtual void resumeCharacterAnimations() { }
    virtual void pauseCharacterAnimations() { }
    virtual void startCharacterAnimationRecording() { }
    virtual void stopCharacterAnimationRecording() { }
    virtual bool shouldResetIdleAnimationTimer(SoundAnimation*) { return false; }
    virtual bool shouldListenDuringAnimation(SoundAnimation*) { return true; }
    virtual void playCharacterRandomAnimation(bool idleIntervalRanOut) { (void)idleIntervalRanOut; }
    virtual void touchesInCharacterEndedAfterMoved(const TouchPoint&, const TouchSPtr&, QPointF) { }
    virtual void touchesInCharacterMoved(const TouchPoint&, const TouchSPtr&, QPointF) { }
    virtual void processCharacterTouchWithPoint(QPointF) { }
    virtual void processCharacterTouchWithPoint(QPointF, const TouchSPtr&) { }
    virtual bool canPlayCharacterAnimation(SoundAnimation*) { return true; }
    virtual SoundAnimation* playCharacterAnimation(SoundAnimation* animation) { return animation; }
    virtual void shakeCharacter() { }
    virtual bool characterAnimationDidFinish(SoundAnimation*) { return false; }
    virtual bool characterTalkDidFinish() { return true; }
    virtual void toggleCharacterControls(bool show) { (void)show; }
    virtual void applicationWillTerminate() { }
    virtual bool shouldStopPlayingAudioAfterAnimation(SoundAnimation*) { return true; }
    virtual void updateGlassVisible() { }
    virtual void animIntroBlockingDidFinish() { }

    // Adds an animation to the character's list (the scene becomes its delegate in loadAnimations).
    void addAnimation(std::shared_ptr<SoundAnimation> animation);

    std::vector<std::shared_ptr<SoundAnimation>> m_animations;
    SoundAnimation* m_recAnimation = nullptr; // the replay animation: the character's, or the scene's own
    int m_randomAnimationDelayAddedTime = 10;
    int m_randomAnimationDelayVariableTime = 15;
    bool m_checkIfHitTouchDoesNotRemovesTouches = false;

private:
    friend class SceneIdleLoop;
    friend class SceneListenLoop;
    friend class SceneTouchTracker;
    friend class SceneVideoRecorder;
    friend class ShareMenuHost;

    enum class Call { CheckIfDoneRecording, CheckIfDonePlaying, ResumeListeningFlag, StartRecordingAfterInt, AppLoop };
    void performAfter(Call call, double delay, std::function<void()> fn);
    void cancelPerform(Call call);
    void observeApplicationState();
    void showAlert(const QString& message);

    QString m_nibName;
    LaunchGrid* m_grid = nullptr;
    QPointer<QWidget> m_view; // the window takes it over when shown; deleted with us if still alive
    std::map<QString, QPointer<QWidget>> m_outlets;
    QPointer<platform::ImageView> m_backgroundImage;
    QPointer<QLabel> m_lblStatus;
    QPointer<QAbstractButton> m_recordVideoButton;
    QPointer<platform::ImageView> m_myAnimatedView;
    std::unique_ptr<SpeakHereController> m_audioController;
    SceneTouchFilter* m_touchFilter = nullptr; // child of the view

    bool m_animationsLoaded = false;
    bool m_characterControllerInitialised = false;
    TalkAnimation* m_talkAnimation = nullptr;   // one of m_animations
    SoundAnimation* m_currAnimation = nullptr;  // one of m_animations
    SoundAnimation* m_listeningAnim = nullptr;  // one of m_animations

    bool m_violenceEnabled = true;
    bool m_mediaPreviewEnabled = true;
    bool m_basicControlsHidden = false;
    bool m_wasShownByNavigationController = false;
    bool m_hasPendingNewsToShowWhenShown = false;
    bool m_animationsPaused = false;
    bool m_animationsPausedBeforeSleep = false;
    bool m_didAppResignActive = false;
    bool m_didStartViaOpenURL = false;
    bool m_didViewUnload = false;
    bool m_isViewControllerVisible = false;
    bool m_isDisappearing = false;
    bool m_isSwitchingAppID = false;
    bool m_observingApplicationState = false;
    QString m_lastAlertMessage;
    std::map<Call, std::vector<platform::TimerId>> m_pending;
    // Owns the late calls that only the scene's destruction drops: a pause cancels every call the
    // scene itself owns, and a report that comes in after it must still arrive.
    platform::RunLoopOwner m_lateCalls;

    // The collaborators; created with the scene, gone with it.
    std::unique_ptr<SceneScreenHost> m_screens;
    std::unique_ptr<ScenePromotionScreens> m_promotion;
    std::unique_ptr<SceneTouchTracker> m_touches;
    std::unique_ptr<SceneIdleLoop> m_idleLoop;
    std::unique_ptr<SceneListenLoop> m_listenLoop;
    std::unique_ptr<SceneVideoRecorder> m_videoRecorder;
    std::unique_ptr<ShareMenuHost> m_shareMenu;
    std::unique_ptr<SceneGalleryHost> m_galleryHost;
};

}
