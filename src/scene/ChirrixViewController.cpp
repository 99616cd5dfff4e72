/*
 * The scene's controller builds a fixed-size view from a layout resource and creates helper
 * objects for touches, the idle loop, the listen-and-talk loop, video recording, the share menu,
 * promotion screens and the gallery. Each helper holds a reference to this controller, and most
 * public methods here only forward to one of them. Animation dispatch (whether a request may play,
 * switching the current animation, what follows when one finishes) stays here and consults the
 * character's hooks at each step. The expected order is construction, then viewDidLoad, which
 * loads animations and builds views unless pending news must show first, then viewDidAppear. After
 * that, application-state notifications pause and resume the scene. Delayed calls are kept per
 * named Call so they can be cancelled one name at a time, or all at once when the scene pauses.
 */
#include "scene/ChirrixViewController.h"

#include "animation/TalkAnimation.h"
#include "platform/core/Bundle.h"
#include "platform/core/Clock.h"
#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutLoader.h"
#include "scene/LaunchServices.h"
#include "scene/SceneGalleryHost.h"
#include "scene/SceneIdleLoop.h"
#include "scene/SceneListenLoop.h"
#include "scene/SceneScreenHost.h"
#include "scene/ScenePromotionScreens.h"
#include "scene/SceneTouchFilter.h"
#include "scene/SceneTouchTracker.h"
#include "scene/SceneVideoRecorder.h"
#include "scene/ShareMenuHost.h"
#include "sharing/Preshare.h"
#include "sharing/ShareMainView.h"
#include "timeline/AnimRecording.h"
#include "voice/AQPlayer.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace zolto {

namespace {

// Only a non-null animation with at least one sound file name counts; a null animation counts as
// silent.
bool hasSounds(const SoundAnimation* animation)
{
    return animation && !animation->soundFilenames().empty();
}

}

// The view always takes the device screen size and accepts touch events. With an empty nibName, or
// a layout that fails to load, no outlets are recorded, so every outlet lookup below returns null.
ChirrixViewController::ChirrixViewController(const QString& nibName)
    : m_nibName(nibName)
{
    m_view = new QWidget;
    m_view->setObjectName("ChirrixViewControllerView");
    m_view->setFixedSize(platform::Device::screenSize());
    m_view->setAttribute(Qt::WA_AcceptTouchEvents);
    if (!nibName.isEmpty()) {
        if (auto layout = platform::LayoutLoader::loadResource(nibName, m_view, { kOutletRecordVideoButton })) {
            // Outlets are copied by name, so outlet() later finds them without going back to the
            // layout.
            for (auto it = layout->outlets.begin(); it != layout->outlets.end(); ++it)
                m_outlets[it.key()] = it.value();
        }
    }
    // qobject_cast gives null for a missing outlet or one of another widget type, which is why
    // each later use of these three pointers checks them first.
    m_backgroundImage = qobject_cast<platform::ImageView*>(outlet(kOutletBackgroundImage));
    m_lblStatus = qobject_cast<QLabel*>(outlet(kOutletStatusLabel));
    m_recordVideoButton = qobject_cast<QAbstractButton*>(outlet(kOutletRecordVideoButton));
    // These helpers take the controller by reference and are members, so they are destroyed after
    // the destructor body, by which time the view has already been deleted.
    m_touchFilter = new SceneTouchFilter(this, m_view);
    m_screens = std::make_unique<SceneScreenHost>(m_view);
    m_touches = std::make_unique<SceneTouchTracker>(*this);
    m_idleLoop = std::make_unique<SceneIdleLoop>(*this);
    m_listenLoop = std::make_unique<SceneListenLoop>(*this);
    m_videoRecorder = std::make_unique<SceneVideoRecorder>(*this);
    m_shareMenu = std::make_unique<ShareMenuHost>(*this);
    m_promotion = std::make_unique<ScenePromotionScreens>(*this);
    m_galleryHost = std::make_unique<SceneGalleryHost>(*this);
}

// Observers and every delayed call are dropped first, so no notification or timer reaches the
// scene while it is torn down.
ChirrixViewController::~ChirrixViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    cancelDelayedCalls();
    // Calls bound through m_lateCalls, such as the playback-start report, are cancelled here so a
    // report that arrives late does nothing.
    m_lateCalls.cancelDelayedCalls();
    // Animations may still have frame timers running; they must not call back into a half-destroyed
    // scene.
    for (auto& animation : m_animations) {
        animation->setAnimationPaused(true);
        animation->setDelegate(nullptr);
    }
    // Its overlay views live in the view deleted below.
    m_videoRecorder->releaseDefaultRecAnimation();
    // The delegate is cleared before the controller is reset, so callbacks made during its
    // teardown do not reach this object.
    if (m_audioController)
        m_audioController->setDelegate(nullptr);
    m_audioController.reset();
    m_animations.clear();
    // The view is deleted last, after everything that draws into it or holds its child views has
    // let go.
    delete m_view.data();
}

// Returns null for any name the layout did not provide and for outlets removed later, such as the
// background image after initViews.
QWidget* ChirrixViewController::outlet(const QString& name) const
{
    auto it = m_outlets.find(name);
    return it == m_outlets.end() ? nullptr : it->second.data();
}

QString ChirrixViewController::documentsPath(const QString& name)
{
    return platform::Paths::documentsPath(name);
}

QString ChirrixViewController::bundlePath(const QString& name)
{
    return platform::Bundle::path(name);
}

void ChirrixViewController::setAppRecordSampleRate()
{
    // The rate goes into a static, so every controller shares the value last set. The delegate
    // calls this before the view loads.
    s_APP_RECORD_SAMPLE_RATE = getRecordSampleRate();
}

void ChirrixViewController::addAnimation(std::shared_ptr<SoundAnimation> animation)
{
    // Null is ignored. Nothing checks for duplicates, so adding the same animation twice keeps two
    // entries, and each gets its delegate set on load.
    if (animation)
        m_animations.push_back(std::move(animation));
}

// ---------------------------------------------------------------------------------------------
// Delayed calls: each named call keeps its ids so it can be cancelled like a perform request.

void ChirrixViewController::performAfter(Call call, double delay, std::function<void()> fn)
{
    // Ids that have already fired or been cancelled are pruned before the new id is added. For
    // example, two earlier calls that fired plus one still pending leave two ids after the push.
    // An earlier pending call with the same name is not cancelled, so both run.
    auto& ids = m_pending[call];
    std::erase_if(ids, [](platform::TimerId id) { return !platform::RunLoop::main().isScheduled(id); });
    ids.push_back(callLater(delay, std::move(fn)));
}

// Cancels every pending id for the name and leaves an empty entry behind. A name that was never
// scheduled is a no-op.
void ChirrixViewController::cancelPerform(Call call)
{
    auto it = m_pending.find(call);
    if (it == m_pending.end())
        return;
    for (platform::TimerId id : it->second)
        platform::RunLoop::main().cancel(id);
    it->second.clear();
}

// ---------------------------------------------------------------------------------------------
// Creation and views

void ChirrixViewController::viewDidLoad()
{
    // The character is complete by now, so the hook reaches its override.
    if (!m_characterControllerInitialised) {
        // The flag makes initCharacterController run only on the first viewDidLoad, even if the
        // view loads again after an unload.
        m_characterControllerInitialised = true;
        initCharacterController();
    }
    // On a first load the basic controls start hidden; toggleAllControls(true) in initViews shows
    // them again.
    if (!m_didViewUnload)
        m_basicControlsHidden = true;
    // The idle interval fields are set once, at creation, and not here: the character changes them
    // only while its animations are first built, and a reload must not undo that.
    auto& defaults = platform::UserDefaults::standard();
    // A missing key means enabled, so only an explicitly stored false turns either option off.
    m_mediaPreviewEnabled = defaults.contains(kUserRecordedVideosKey) ? defaults.boolForKey(kUserRecordedVideosKey) : true;
    m_violenceEnabled = defaults.contains(kViolenceEnabledKey) ? defaults.boolForKey(kViolenceEnabledKey) : true;

    loadAnimations();
    if (m_lblStatus)
        m_lblStatus->hide();
    // Room for ten touch records is reserved up front.
    m_touches->reserve(10);

    // After an unload the views are rebuilt at once. Only a first load may wait for pending news,
    // and in that case initViews runs later, when the news screen closes.
    if (m_didViewUnload) {
        initViews();
    } else if (hasPendingNews && hasPendingNews()) {
        // The news screen shows first; the scene's own views follow when it closes.
        m_hasPendingNewsToShowWhenShown = true;
    } else {
        initViews();
    }
}

void ChirrixViewController::viewDidAppear()
{
    m_isViewControllerVisible = true;
    m_isDisappearing = false;
}

// m_isDisappearing is true only between viewWillDisappear and viewDidDisappear.
void ChirrixViewController::viewWillDisappear()
{
    m_isViewControllerVisible = false;
    m_isDisappearing = true;
}

void ChirrixViewController::viewDidDisappear()
{
    m_isDisappearing = false;
}

void ChirrixViewController::loadAnimations()
{
    // Loading the character's animations, creating the recording animation and setting delegates
    // run once. The background picture and the idle timer below are refreshed on every call.
    if (!m_animationsLoaded) {
        m_animationsLoaded = true;
        loadCharacterAnimations();
        m_videoRecorder->createDefaultRecAnimation();
        // Each animation reports its finish and sounds back to this controller, which is how
        // animationDidFinish and animationPlaySound are reached.
        for (auto& animation : m_animations)
            animation->setDelegate(this);
        // The start picture is taken from the talk animation's first frame, and only when that
        // animation has any frames.
        if (m_talkAnimation && !m_talkAnimation->images().isEmpty())
            SoundAnimation::setAnimationStartImagePath(m_talkAnimation->images().first());
    }
    if (m_backgroundImage)
        m_backgroundImage->setImage(SoundAnimation::animationStartImage());
    loadCharacterAnimationsEnd();
    resetIdleAnimationTimer(false);
}

void ChirrixViewController::initViews()
{
    // Once the character view exists, later calls return here, so initViews builds the scene only
    // once per load.
    if (m_myAnimatedView)
        return;

    // The record button's setup and the character's views are both skipped when the layout has no
    // record-video button.
    if (m_recordVideoButton) {
        m_videoRecorder->setUpRecordVideoButton();
        initCharacterViews();
    }
    m_promotion->setUpGridButton(outlet("btnGrid")); // shown once the grid gives it a picture
    m_promotion->setUpAboutButton(outlet(kOutletAboutButton));
    m_galleryHost->createMediaView();
    m_galleryHost->showBtnMediaPreview(true);

    // A first build starts paused. resumeAnimations, called further down when the audio controller
    // is created, clears the pause.
    if (!m_didViewUnload)
        m_animationsPaused = true;

    QPalette palette = m_view->palette();
    // The view fills its background with this dark green behind the character picture.
    palette.setColor(QPalette::Window, QColor::fromRgbF(0, 0.3f, 0, 1));
    m_view->setPalette(palette);
    m_view->setAutoFillBackground(true);

    bool created = false;
    // The character view covers the whole screen and scales its picture to fit without distortion.
    if (!m_myAnimatedView) {
        m_myAnimatedView = new platform::ImageView(m_view);
        m_myAnimatedView->setObjectName("myAnimatedView");
        m_myAnimatedView->setGeometry(QRect(QPoint(0, 0), platform::Device::screenSize()));
        m_myAnimatedView->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
        m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
        created = true;
    }

    // The audio controller is created only once, and with it the playback-start observer and the
    // application-state observers, so none of them are registered twice.
    if (!m_audioController) {
        m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
        m_audioController = std::make_unique<SpeakHereController>();
        // The voice processor feeds the talk animation its mouth levels and locks on it.
        m_audioController->recorder().soundProcessing().setTalkAnimation(m_talkAnimation);
        m_audioController->setDelegate(this);
        // Dropped once the scene is gone, wherever the report comes from.
        auto started = m_lateCalls.bindOwned([this](double time) { playbackQueueStarted(time); });
        platform::NotificationCenter::defaultCenter().addObserver(this,
            QString::fromLatin1(AQPlayer::kPlaybackQueueStartedNotification), [started](const platform::Notification& n) {
                // When the player's report carries no time, the clock's current time is used in
                // its place.
                double time = n.userInfo.value(QString::fromLatin1(AQPlayer::kDateKey), platform::Clock::shared().now()).toDouble();
                // The player may report from its audio thread; the scene's animations live on the
                // main thread.
                if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
                    started(time);
                else
                    platform::RunLoop::main().post([started, time] { started(time); });
            });
        if (!m_didViewUnload)
            resumeAnimations();
        observeApplicationState();
    }

    if (created)
        m_myAnimatedView->show();
    // Lowering keeps the character view beneath the buttons and labels the layout placed on the
    // same parent.
    m_myAnimatedView->lower();

    // The missing-microphone alert is shown only on a first build, not after a reload.
    if (m_audioController && !m_audioController->audioInputAvailable() && !m_didViewUnload)
        showAlert(kNoMicrophoneMessage);

    if (m_backgroundImage) {
        // The character view shows the start picture from now on.
        m_backgroundImage->hide();
        m_backgroundImage->deleteLater();
        m_backgroundImage = nullptr;
        // The entry is erased as well, so outlet() cannot hand out a widget that is about to be
        // deleted.
        m_outlets.erase(kOutletBackgroundImage);
    }
    toggleAllControls(true);
    // The character's finishing step is skipped after a reload and on a launch that returns from a
    // Facebook log-in.
    if (!m_didViewUnload && !(isSingleSignOnStart && isSingleSignOnStart()))
        initCharacterViewsFinished();
    // Clearing the flag makes the next viewDidLoad behave as a first load unless something sets it
    // again.
    m_didViewUnload = false;
}

void ChirrixViewController::observeApplicationState()
{
    // Without this guard, each state change would reach the handlers once for every registration.
    if (m_observingApplicationState)
        return;
    m_observingApplicationState = true;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kApplicationDidBecomeActiveNotification, [this](const platform::Notification&) { processNotificationBecameActive(); });
    center.addObserver(this, kApplicationWillResignActiveNotification, [this](const platform::Notification&) { processNotificationResignActive(); });
    center.addObserver(this, kApplicationWillTerminateNotification, [this](const platform::Notification&) { processNotificationWillTerminate(); });
}

void ChirrixViewController::showAlert(const QString& message)
{
    // The last message is kept for later reading. The message text also serves as the translation
    // key.
    m_lastAlertMessage = message;
    platform::Log::print("alert: %s\n", qPrintable(message));
    // Drawn over the scene inside its window, in the app's style; it deletes itself when tapped
    // away, or goes with the scene's view.
    auto* alert = new platform::AlertView(QString(), QCoreApplication::translate("Localizable", qPrintable(message)), nullptr,
        QCoreApplication::translate("Localizable", qPrintable(kOkButton)));
    alert->show(m_view);
}

void ChirrixViewController::toggleControls(bool show)
{
    // The flag is set before the helpers run, so any check they make of m_basicControlsHidden
    // already sees the new state.
    m_basicControlsHidden = !show;
    m_galleryHost->showBtnMediaPreview(show);
    toggleCharacterControls(show);
    m_promotion->toggleControls(show);
}

void ChirrixViewController::toggleAllControls(bool show)
{
    // Only the full toggle touches the record button; toggleControls leaves it as it is.
    if (m_recordVideoButton)
        m_recordVideoButton->setVisible(show);
    toggleControls(show);
}

QImage ChirrixViewController::getAnimationImage() const
{
    // Falls back to the shared start picture while the character view is missing or has no image
    // yet.
    if (m_myAnimatedView && !m_myAnimatedView->image().isNull())
        return m_myAnimatedView->image();
    return SoundAnimation::animationStartImage();
}

// ---------------------------------------------------------------------------------------------
// The listen-and-talk loop (the loop's own file holds the work)

void ChirrixViewController::record() { m_listenLoop->record(); }
void ChirrixViewController::checkIfDoneRecording() { m_listenLoop->checkIfDoneRecording(); }
void ChirrixViewController::checkIfDonePlaying() { m_listenLoop->checkIfDonePlaying(); }
bool ChirrixViewController::playListenAnimation() { return m_listenLoop->playListenAnimation(); }
bool ChirrixViewController::playTalkAnimation() { return m_listenLoop->playTalkAnimation(); }
void ChirrixViewController::setShouldListenFlag(bool listen) { m_listenLoop->setShouldListenFlag(listen); }
bool ChirrixViewController::shouldListenFlag() const { return m_listenLoop->shouldListenFlag(); }
void ChirrixViewController::resumeListeningFlag() { m_listenLoop->resumeListeningFlag(); }
void ChirrixViewController::signalClearSoundProcessingBuffer() { m_listenLoop->signalClearSoundProcessingBuffer(); }
void ChirrixViewController::checkForListeningAnimationInteruption(SoundAnimation* animation) { m_listenLoop->checkForListeningAnimationInteruption(animation); }
void ChirrixViewController::startRecordingAfterInt() { m_listenLoop->startRecordingAfterInt(); }
void ChirrixViewController::startRecordingLoop() { m_listenLoop->startRecordingLoop(); }
void ChirrixViewController::cancelRecordingLoop() { m_listenLoop->cancelRecordingLoop(); }
void ChirrixViewController::startAudioRecording() { m_listenLoop->startAudioRecording(); }
void ChirrixViewController::stopAudioRecording() { m_listenLoop->stopAudioRecording(); }
void ChirrixViewController::audioInputChanged(SpeakHereController& controller) { m_listenLoop->audioInputChanged(controller); }
void ChirrixViewController::stopPlayingAudio() { m_listenLoop->stopPlayingAudio(); }
void ChirrixViewController::play() { m_listenLoop->play(); }
void ChirrixViewController::setSoundMode(SoundMode mode) { m_listenLoop->setSoundMode(mode); }
bool ChirrixViewController::didDetectTalk() const { return m_listenLoop->didDetectTalk(); }
QString ChirrixViewController::statusText() const { return m_listenLoop->statusText(); }
void ChirrixViewController::updateStatus() { m_listenLoop->updateStatus(); }

void ChirrixViewController::resetIdleTimer()
{
    // The desktop has no auto-lock countdown to restart.
}

// ---------------------------------------------------------------------------------------------
// Animation dispatch

void ChirrixViewController::setTalkAnimation(TalkAnimation* animation)
{
    // When the talk animation being replaced is the current one, it is paused and the new one
    // takes its place as current. If both pointers are null, the new animation becomes current
    // without being played.
    if (m_talkAnimation == m_currAnimation) {
        if (m_currAnimation)
            m_currAnimation->setAnimationPaused(true);
        m_currAnimation = animation;
    }
    m_talkAnimation = animation;
    // The voice processor drives the talk animation's mouth, so it must follow the replacement.
    if (m_audioController)
        m_audioController->recorder().soundProcessing().setTalkAnimation(animation);
}

void ChirrixViewController::setListeningAnim(SoundAnimation* animation)
{
    // Works the same way as setTalkAnimation: the current animation follows the replacement.
    if (m_listeningAnim == m_currAnimation) {
        if (m_currAnimation)
            m_currAnimation->setAnimationPaused(true);
        m_currAnimation = animation;
    }
    m_listeningAnim = animation;
}

bool ChirrixViewController::canPlayAnimation(SoundAnimation* animation)
{
    if (!animation)
        return false;
    // While the scene is paused, only the recording-replay animation may play.
    if (m_animationsPaused && animation != m_recAnimation)
        return false;
    if (!m_audioController)
        return false;
    // For example, a talk request while a playing sound animation that cannot listen is current is
    // refused, and the buffered input is cleared so it does not trigger talk again.
    if ((animation == m_talkAnimation || animation == m_listeningAnim) && m_currAnimation
        && !m_currAnimation->animationPaused() && hasSounds(m_currAnimation) && !m_currAnimation->canListen()) {
        // A sound-playing animation is never interrupted by listening or talking.
        signalClearSoundProcessingBuffer();
        return false;
    }
    if (!canPlayCharacterAnimation(animation))
        return false;
    // A running replay of the recording is never interrupted by another animation.
    if (m_recAnimation && m_currAnimation == m_recAnimation && !m_recAnimation->animationPaused())
        return false;
    return true;
}

void ChirrixViewController::playAnimation(SoundAnimation* requested)
{
    if (!canPlayAnimation(requested))
        return;
    // The character may play a different animation from the one requested, or return null to play
    // nothing.
    SoundAnimation* animation = playCharacterAnimation(requested);
    if (!animation)
        return;
    bool withSounds = hasSounds(animation);
    bool listenDuring = shouldListenDuringAnimation(animation);

    stopPlayingAudio();
    checkForListeningAnimationInteruption(animation);
    if (shouldResetIdleAnimationTimer(animation))
        resetIdleAnimationTimer(false);
    // Listening stops when the animation has sounds or does not listen during play, unless the
    // animation itself can listen. For example, a sound animation with canListen false stops
    // listening.
    stopListening((withSounds || !listenDuring) && !animation->canListen());

    // The previous animation is paused before the switch, so only one animation plays at a time.
    if (m_currAnimation)
        m_currAnimation->setAnimationPaused(true);
    m_currAnimation = animation;
    animation->play(m_myAnimatedView);
    updateStatus();
    updateGlassVisible();
}

void ChirrixViewController::animationDidFinish(SoundAnimation* animation)
{
    // A finish report counts only when there is a current animation and it is already paused;
    // anything else is ignored.
    if (!m_currAnimation || !m_currAnimation->animationPaused())
        return;
    // The end of the recording's replay ends the replay instead of returning to the idle flow.
    if (m_recAnimation && animation == m_recAnimation) {
        stopAnimationReplay();
        return;
    }
    SoundAnimation* before = m_currAnimation;
    bool showIdlePicture = characterAnimationDidFinish(animation);
    if (m_currAnimation != before)
        return; // the character started a follow-up
    if (shouldStopPlayingAudioAfterAnimation(animation))
        stopPlayingAudio();
    if (showIdlePicture) {
        if (m_myAnimatedView)
            m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
        // The idle picture is also added to the shared recording, so a recorded video shows the
        // rest frame between animations.
        AnimRecording::sharedRecording().addImage(SoundAnimation::animationStartImagePath());
    }
    updateGlassVisible();
    // Listening is turned back on and the idle loop is scheduled again after every finish that
    // reaches this point.
    if (!shouldListenFlag())
        setShouldListenFlag(true);
    scheduleAppLoop();
}

void ChirrixViewController::animationPlaySound(const QString& path)
{
    if (!m_audioController)
        return;
    // The talk animation is paused so the mouth does not move to the played sound.
    if (m_talkAnimation)
        m_talkAnimation->setAnimationPaused(true);
    if (m_listenLoop->playerRunning())
        play(); // stops the running output
    // The old queue is disposed before a new one is created for the file, so each sound starts
    // from a fresh queue.
    m_audioController->player().DisposeQueue(true);
    m_audioController->player().CreateQueueForFile(path);
    play();
}

void ChirrixViewController::playbackQueueStarted(double time)
{
    // Only an animation waiting for its sound aligns its frames to the time the queue started.
    if (m_currAnimation && m_currAnimation->waitingForSoundSync())
        m_currAnimation->doSoundSyncWithTimeInterval(time);
}

// ---------------------------------------------------------------------------------------------
// Idle loop

bool ChirrixViewController::resetIdleAnimationTimer(bool keep) { return m_idleLoop->resetIdleAnimationTimer(keep); }
void ChirrixViewController::scheduleAppLoop() { m_idleLoop->scheduleAppLoop(); }
void ChirrixViewController::appLoop() { m_idleLoop->appLoop(); }
void ChirrixViewController::playRandomAnimation() { m_idleLoop->playRandomAnimation(); }
int ChirrixViewController::idleNextInterval() const { return m_idleLoop->idleNextInterval(); }
double ChirrixViewController::idleAnimTime() const { return m_idleLoop->idleAnimTime(); }

// ---------------------------------------------------------------------------------------------
// Pause and resume

void ChirrixViewController::pauseAnimations(bool deactivate)
{
    // Stops audio output and the recorder if it is running, then cancels every loop.
    m_animationsPaused = true;
    if (m_audioController) {
        stopPlayingAudio();
        if (m_listenLoop->recorderRunning())
            m_audioController->record();
    }
    // Every loop of the scene is a delayed call of ours: dropping them all stops the loops.
    cancelDelayedCalls();
    // Safe to clear: every id in the map was just cancelled above.
    m_pending.clear();
    pauseCharacterAnimations();
    m_touches->clear();
    if (m_currAnimation)
        m_currAnimation->setAnimationPaused(true);
    m_currAnimation = nullptr;
    // The audio session is deactivated only on request. The second flag is false while the app id
    // is switching.
    if (deactivate && m_audioController)
        m_audioController->activateAudioSession(false, !m_isSwitchingAppID);
}

void ChirrixViewController::resumeAnimations()
{
    // While the app is inactive, a resume only records that the scene was running before sleep, so
    // processNotificationBecameActive resumes it. Trace: resign active with the scene running
    // stores false; becoming active then sees false and calls resumeAnimations.
    if (m_didAppResignActive) {
        m_animationsPausedBeforeSleep = false;
        return;
    }
    // Each resume starts a new shared recording.
    AnimRecording::sharedRecording().reInitForNewRecording();
    m_animationsPaused = false;
    if (m_audioController)
        m_audioController->setCorrectSessionType(false);
    // The recorder is started only when it is not already running.
    if (!m_listenLoop->recorderRunning())
        record();
    // appLoop restarts the idle loop that pauseAnimations cancelled.
    appLoop();
    updateStatus();
    resumeCharacterAnimations();
    m_promotion->scheduleAboutButtonImageRotation();
}

// ---------------------------------------------------------------------------------------------
// Screens of the promotion library and the gallery

void ChirrixViewController::setNews(LaunchNews* news)
{
    // The promotion screens become the news delegate. A null news object is stored but gets no
    // delegate.
    m_promotion->setNews(news);
    if (news)
        news->setDelegate(m_promotion.get());
}

void ChirrixViewController::navigationControllerDidShowMe() { m_promotion->navigationControllerDidShowMe(); }
void ChirrixViewController::showGrid() { m_promotion->showGrid(); }
void ChirrixViewController::showAppsGrid() { m_promotion->showAppsGrid(); }
void ChirrixViewController::appGridDidClose() { m_promotion->appGridDidClose(); }
void ChirrixViewController::showAbout() { m_promotion->showAbout(); }
void ChirrixViewController::closeVorbexAbout() { m_promotion->closeVorbexAbout(); }
bool ChirrixViewController::showNewsletterOrNewsAlert() { return m_promotion->showNewsletterOrNewsAlert(); }
bool ChirrixViewController::didReceivePushNotification() { return m_promotion->appDidReceivePushNotification(); }

// When a recording is running, stopping it pauses the scene without showing the share menu.
void ChirrixViewController::pauseForFullScreenAdDisplay()
{
    // Stopping a recording pauses the scene too.
    if (AnimRecording::sharedRecording().isRecording())
        stopAnimationRecording(false);
    else
        pauseAnimations();
}

void ChirrixViewController::processNotificationBecameActive()
{
    m_didAppResignActive = false;
    // A scene that was already paused before the app went inactive stays paused.
    if (!m_animationsPausedBeforeSleep)
        resumeAnimations();
    if (m_grid)
        m_grid->resetUsageTimeStartTime();
}

void ChirrixViewController::processNotificationResignActive()
{
    // The paused state is saved before pausing, so becoming active can restore it.
    m_animationsPausedBeforeSleep = m_animationsPaused;
    if (isAnimationsReplayInProgress())
        stopAnimationReplay(); // back to the share menu, which keeps the scene paused
    pauseForFullScreenAdDisplay();
    m_didAppResignActive = true;
    if (m_grid)
        m_grid->updateUsageTime(true);
}

void ChirrixViewController::processNotificationWillTerminate()
{
    // The scene is paused before its termination work and before usage time is saved.
    pauseAnimations();
    applicationWillTerminate();
    if (m_grid)
        m_grid->updateUsageTime(true);
}

// ---------------------------------------------------------------------------------------------
// Touches (the tracker keeps the records)

TouchSPtr ChirrixViewController::getTouchByUITouch(int touchId) const { return m_touches->getTouchByUITouch(touchId); }
void ChirrixViewController::touchesBegan(const std::vector<TouchPoint>& touches) { m_touches->touchesBegan(touches); }
void ChirrixViewController::touchesMoved(const std::vector<TouchPoint>& touches) { m_touches->touchesMoved(touches); }
void ChirrixViewController::touchesEnded(const std::vector<TouchPoint>& touches) { m_touches->touchesEnded(touches); }
void ChirrixViewController::touchesCancelled(const std::vector<TouchPoint>& touches) { m_touches->touchesCancelled(touches); }
void ChirrixViewController::checkIfHitTouch() { m_touches->checkIfHitTouch(); }
void ChirrixViewController::doTouchesCleanup() { m_touches->doTouchesCleanup(); }
const std::vector<TouchSPtr>& ChirrixViewController::touchesArray() const { return m_touches->touchesArray(); }

// Only the touch's location is used here; the rest of the touch point is ignored.
void ChirrixViewController::processTouch(const TouchPoint& touch, const TouchSPtr& touchS)
{
    processTouchWithPoint(touch.location, touchS);
}

void ChirrixViewController::processTouchWithPoint(QPointF point, const TouchSPtr& touchS)
{
    // The character handles the touch with its record first, then the plain point overload runs as
    // well.
    processCharacterTouchWithPoint(point, touchS);
    processTouchWithPoint(point);
}

void ChirrixViewController::processTouchWithPoint(QPointF point)
{
    processCharacterTouchWithPoint(point);
}

bool ChirrixViewController::isTouchInView(const QWidget* view, const TouchPoint* touch) const
{
    // A null touch counts as the point (0, 0) and a null view as a zero rect at the origin, so
    // together they test as inside.
    QPointF p = touch ? touch->location : QPointF(0, 0);
    QRectF frame = view ? QRectF(view->geometry()) : QRectF(0, 0, 0, 0);
    // Edges count as inside.
    return p.x() >= frame.left() && p.x() <= frame.left() + frame.width() && p.y() >= frame.top()
        && p.y() <= frame.top() + frame.height();
}

float ChirrixViewController::pointDistanceSquared(QPointF a, QPointF b)
{
    // Returns the squared distance so callers can compare it with a squared radius without a
    // square root.
    float dx = float(a.x() - b.x());
    float dy = float(a.y() - b.y());
    return dx * dx + dy * dy;
}

// ---------------------------------------------------------------------------------------------
// Video recording and replay (the video recorder does the work)

void ChirrixViewController::toggleRecording() { m_videoRecorder->toggleRecording(); }
void ChirrixViewController::startAnimationRecording() { m_videoRecorder->startAnimationRecording(); }
// When showShareMenu is false, the share menu is not shown after the recording stops.
void ChirrixViewController::stopAnimationRecording(bool showShareMenu, bool stopAudio) { m_videoRecorder->stopAnimationRecording(showShareMenu, stopAudio); }
void ChirrixViewController::stopRecording() { m_videoRecorder->stopRecording(); }
// Showing and closing the media view are handled by the gallery host, not the video recorder.
void ChirrixViewController::showMedia() { m_galleryHost->showMedia(); }
void ChirrixViewController::closeMediaView() { m_galleryHost->closeMediaView(); }
void ChirrixViewController::animationRecordingLoop() { m_videoRecorder->animationRecordingLoop(); }
void ChirrixViewController::processBufferedAnimationRecording(SoundAnimation* animation) { m_videoRecorder->processBufferedAnimationRecording(animation); }
void ChirrixViewController::startAnimationReplay() { m_videoRecorder->startAnimationReplay(); }
void ChirrixViewController::stopAnimationReplay() { m_videoRecorder->stopAnimationReplay(); }
void ChirrixViewController::setRecButtonImage(const QString& imageFile, bool animated) { m_videoRecorder->setRecButtonImage(imageFile, animated); }
void ChirrixViewController::animateRecButtonImage() { m_videoRecorder->animateRecButtonImage(); }
void ChirrixViewController::startRecButtonAnimation() { m_videoRecorder->startRecButtonAnimation(); }
void ChirrixViewController::stopRecButtonAnimation() { m_videoRecorder->stopRecButtonAnimation(); }
void ChirrixViewController::positionRecordAndAboutButton() { m_videoRecorder->positionRecordAndAboutButton(); }
// This and durationBucket are static helpers of the video recorder and need no scene.
QString ChirrixViewController::recButtonImageFile(const QString& name) { return SceneVideoRecorder::recButtonImageFile(name); }
QString ChirrixViewController::durationBucket(double recordingTime) { return SceneVideoRecorder::durationBucket(recordingTime); }
RecordButton* ChirrixViewController::recordVideoButton() const { return m_videoRecorder->recordVideoButton(); }
QLabel* ChirrixViewController::countDownLabel() const { return m_videoRecorder->countDownLabel(); }
bool ChirrixViewController::recTimerRunning() const { return m_videoRecorder->recTimerRunning(); }
unsigned ChirrixViewController::recButtonAnimImageIndex() const { return m_videoRecorder->recButtonAnimImageIndex(); }
const QStringList& ChirrixViewController::recButtonAnimImages() const { return m_videoRecorder->recButtonAnimImages(); }
// The resign-active handling checks this to decide whether a replay must end first.
bool ChirrixViewController::isAnimationsReplayInProgress() const { return m_videoRecorder->isAnimationsReplayInProgress(); }
bool ChirrixViewController::idleTimerDisabled() const { return m_videoRecorder->idleTimerDisabled(); }

// ---------------------------------------------------------------------------------------------
// The share menu (the share-menu host does the work)

void ChirrixViewController::showActionSheet() { m_shareMenu->showActionSheet(); }
void ChirrixViewController::reshowActionSheet() { m_shareMenu->reshowActionSheet(); }
void ChirrixViewController::showActionSheetIpadOnMainThread() { m_shareMenu->showActionSheetIpadOnMainThread(); }
// The preshare button's tag is passed to the share-menu host, which handles the choice.
void ChirrixViewController::preshareSelectedButton(Preshare::PreshareButtonTag tag) { m_shareMenu->preshareSelectedButton(tag); }
bool ChirrixViewController::actionSheetImageMode() const { return m_shareMenu->actionSheetImageMode(); }
void ChirrixViewController::setActionSheetImageMode(bool imageMode) { m_shareMenu->setActionSheetImageMode(imageMode); }
void ChirrixViewController::shareVideo(ShareType shareType) { m_shareMenu->shareVideo(shareType); }
void ChirrixViewController::shareMainViewDidClose() { m_shareMenu->shareMainViewDidClose(); }
void ChirrixViewController::resumeAfterShareView() { m_shareMenu->resumeAfterShareView(); }
void ChirrixViewController::logShareEvent(const QString& buttonName) { m_shareMenu->logShareEvent(buttonName); }
// These two return whatever the share-menu host currently holds, which may be null.
Preshare* ChirrixViewController::preshare() const { return m_shareMenu->preshare(); }
ShareMainView* ChirrixViewController::shareMainView() const { return m_shareMenu->shareMainView(); }

}
