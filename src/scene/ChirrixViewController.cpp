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
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutLoader.h"
#include "scene/LaunchServices.h"
#include "scene/SceneTouchFilter.h"
#include "timeline/AnimRecording.h"
#include "voice/AQPlayer.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace zolto {

namespace {

bool hasSounds(const SoundAnimation* animation)
{
    return animation && !animation->soundFilenames().empty();
}

}

ChirrixViewController::ChirrixViewController(const QString& nibName)
    : m_nibName(nibName)
    , m_self(std::make_shared<ChirrixViewController*>(this))
{
    m_view = new QWidget;
    m_view->setObjectName("ChirrixViewControllerView");
    m_view->setFixedSize(platform::Device::screenSize());
    m_view->setAttribute(Qt::WA_AcceptTouchEvents);
    if (!nibName.isEmpty()) {
        if (auto layout = platform::LayoutLoader::loadResource(nibName, m_view, { kOutletRecordVideoButton })) {
            for (auto it = layout->outlets.begin(); it != layout->outlets.end(); ++it)
                m_outlets[it.key()] = it.value();
        }
    }
    m_backgroundImage = qobject_cast<platform::ImageView*>(outlet(kOutletBackgroundImage));
    m_lblStatus = qobject_cast<QLabel*>(outlet(kOutletStatusLabel));
    m_recordVideoButton = qobject_cast<QAbstractButton*>(outlet(kOutletRecordVideoButton));
    m_touchFilter = new SceneTouchFilter(this, m_view);
}

ChirrixViewController::~ChirrixViewController()
{
    *m_self = nullptr;
    cancelDelayedCalls();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Animations may still have frame timers running; they must not call back into a half-destroyed
    // scene.
    for (auto& animation : m_animations) {
        animation->setAnimationPaused(true);
        animation->setDelegate(nullptr);
    }
    if (m_defaultRecAnimation) {
        m_defaultRecAnimation->setAnimationPaused(true);
        m_defaultRecAnimation->setDelegate(nullptr);
        m_defaultRecAnimation.reset(); // its overlay views live in the view deleted below
    }
    if (m_audioController)
        m_audioController->setDelegate(nullptr);
    m_audioController.reset();
    m_animations.clear();
    delete m_view.data();
}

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
    s_APP_RECORD_SAMPLE_RATE = getRecordSampleRate();
}

void ChirrixViewController::addAnimation(std::shared_ptr<SoundAnimation> animation)
{
    if (animation)
        m_animations.push_back(std::move(animation));
}

// ---------------------------------------------------------------------------------------------
// Delayed calls: each named call keeps its ids so it can be cancelled like a perform request.

void ChirrixViewController::performAfter(Call call, double delay, std::function<void()> fn)
{
    auto& ids = m_pending[call];
    std::erase_if(ids, [](platform::TimerId id) { return !platform::RunLoop::main().isScheduled(id); });
    ids.push_back(callLater(delay, std::move(fn)));
}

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
    if (!m_didViewUnload)
        m_basicControlsHidden = true;
    // The idle interval fields are set once, at creation, and not here: the character changes them
    // only while its animations are first built, and a reload must not undo that.
    auto& defaults = platform::UserDefaults::standard();
    m_mediaPreviewEnabled = defaults.contains(kUserRecordedVideosKey) ? defaults.boolForKey(kUserRecordedVideosKey) : true;
    m_violenceEnabled = defaults.contains(kViolenceEnabledKey) ? defaults.boolForKey(kViolenceEnabledKey) : true;

    loadAnimations();
    if (m_lblStatus)
        m_lblStatus->hide();
    m_touchesArray.reserve(10);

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
    if (!m_animationsLoaded) {
        m_animationsLoaded = true;
        loadCharacterAnimations();
        createDefaultRecAnimation();
        for (auto& animation : m_animations)
            animation->setDelegate(this);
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
    if (m_myAnimatedView)
        return;

    if (m_recordVideoButton) {
        setUpRecordVideoButton();
        initCharacterViews();
    }
    if (QWidget* grid = outlet("btnGrid"))
        grid->hide(); // shown once the grid gives it a picture
    if (QWidget* about = outlet("aboutButton"))
        about->hide(); // the about screen does not exist yet

    if (!m_didViewUnload)
        m_animationsPaused = true;

    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0, 0.3f, 0, 1));
    m_view->setPalette(palette);
    m_view->setAutoFillBackground(true);

    bool created = false;
    if (!m_myAnimatedView) {
        m_myAnimatedView = new platform::ImageView(m_view);
        m_myAnimatedView->setObjectName("myAnimatedView");
        m_myAnimatedView->setGeometry(QRect(QPoint(0, 0), platform::Device::screenSize()));
        m_myAnimatedView->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
        m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
        created = true;
    }

    if (!m_audioController) {
        m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
        m_audioController = std::make_unique<SpeakHereController>();
        // The voice processor feeds the talk animation its mouth levels and locks on it.
        if (SoundProcessing* voice = m_audioController->recorder().mSoundProcessing.get())
            voice->setTalkAnimation(m_talkAnimation);
        m_audioController->setDelegate(this);
        std::weak_ptr<ChirrixViewController*> self = m_self;
        platform::NotificationCenter::defaultCenter().addObserver(this,
            QString::fromLatin1(AQPlayer::kPlaybackQueueStartedNotification), [self](const platform::Notification& n) {
                double time = n.userInfo.value(QString::fromLatin1(AQPlayer::kDateKey), platform::Clock::shared().now()).toDouble();
                auto deliver = [self, time] {
                    if (auto s = self.lock(); s && *s)
                        (*s)->playbackQueueStarted(time);
                };
                // The player may report from its audio thread; the scene's animations live on the
                // main thread.
                if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
                    deliver();
                else
                    platform::RunLoop::main().post(deliver);
            });
        if (!m_didViewUnload)
            resumeAnimations();
        observeApplicationState();
    }

    if (created)
        m_myAnimatedView->show();
    m_myAnimatedView->lower();

    if (m_audioController && !m_audioController->audioInputAvailable() && !m_didViewUnload)
        showAlert(kNoMicrophoneMessage);

    if (m_backgroundImage) {
        delete m_backgroundImage.data();
    }
    toggleAllControls(true);
    if (!m_didViewUnload && !(isSingleSignOnStart && isSingleSignOnStart()))
        initCharacterViewsFinished();
    m_didViewUnload = false;
}

void ChirrixViewController::observeApplicationState()
{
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
    m_lastAlertMessage = message;
    platform::Log::print("alert: %s\n", qPrintable(message));
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), QCoreApplication::translate("Localizable", qPrintable(message)),
        QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setText(QCoreApplication::translate("Localizable", qPrintable(kOkButton)));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void ChirrixViewController::toggleAllControls(bool show)
{
    m_basicControlsHidden = !show;
    toggleCharacterControls(show);
}

QImage ChirrixViewController::getAnimationImage() const
{
    if (m_myAnimatedView && !m_myAnimatedView->image().isNull())
        return m_myAnimatedView->image();
    return SoundAnimation::animationStartImage();
}

// ---------------------------------------------------------------------------------------------
// Audio state

bool ChirrixViewController::recorderRunning() const
{
    return m_audioController && m_audioController->recorder().IsRunning();
}

bool ChirrixViewController::playerRunning() const
{
    return m_audioController && m_audioController->player().IsRunning();
}

bool ChirrixViewController::playerWasStarted() const
{
    return m_audioController && m_audioController->player().WasQueueStarted();
}

// ---------------------------------------------------------------------------------------------
// The listen-and-talk loop

void ChirrixViewController::record()
{
    if (m_animationsPaused || !m_audioController)
        return;
    if (!recorderRunning() && !m_audioController->audioInputAvailable())
        return;
    m_audioController->record();
    bool listen = !m_currAnimation || !hasSounds(m_currAnimation) || m_currAnimation->animationPaused();
    setShouldListenFlag(listen);
    if (recorderRunning()) {
        appLoop();
        checkIfDoneRecording();
    }
    updateStatus();
}

void ChirrixViewController::setShouldListenFlag(bool listen)
{
    cancelPerform(Call::ResumeListeningFlag);
    m_shouldListenFlag = listen;
    if (listen) {
        performAfter(Call::ResumeListeningFlag, kListeningResumeDelay, [this] { resumeListeningFlag(); });
    } else {
        if (m_audioController)
            m_audioController->recorder().mListeningPaused.store(true, std::memory_order_release);
        clearSoundProcesingBuffer();
    }
}

void ChirrixViewController::resumeListeningFlag()
{
    if (!m_animationsPaused && m_audioController)
        m_audioController->recorder().mListeningPaused.store(false, std::memory_order_release);
}

void ChirrixViewController::signalClearSoundProcessingBuffer()
{
    if (!m_audioController)
        return;
    AQRecorder& recorder = m_audioController->recorder();
    SoundProcessing* voice = recorder.mSoundProcessing.get();
    // The input thread drops the utterance at its next buffer; the scene only raises the request.
    if (voice)
        voice->mClearRequested.store(true, std::memory_order_release);
    recorder.mUtteranceReady.store(false, std::memory_order_release);
    if (voice)
        voice->mUtteranceDone.store(false, std::memory_order_release);
    recorder.mUtteranceReady.store(false, std::memory_order_release);
}

void ChirrixViewController::checkIfDoneRecording()
{
    if (m_animationsPaused || !m_audioController)
        return;
    if (m_audioController->recordingWasInterrupted()) {
        performAfter(Call::CheckIfDoneRecording, kPollInterval, [this] { checkIfDoneRecording(); });
        return;
    }
    if (!recorderRunning()) {
        updateStatus();
        return;
    }
    AQRecorder& recorder = m_audioController->recorder();
    SoundProcessing* voice = recorder.mSoundProcessing.get();
    if (voice && voice->mSpeechStarted.load(std::memory_order_acquire) && !voice->mUtteranceDone.load(std::memory_order_acquire)
        && m_currAnimation != m_listeningAnim && m_currAnimation != m_talkAnimation)
        playListenAnimation();

    if (recorder.mUtteranceReady.load(std::memory_order_acquire)) {
        AnimRecording::sharedRecording().markListeningStop();
        if (playTalkAnimation()) {
            performAfter(Call::CheckIfDonePlaying, kPollInterval, [this] { checkIfDonePlaying(); });
        } else {
            signalClearSoundProcessingBuffer();
            performAfter(Call::CheckIfDoneRecording, kPollInterval, [this] { checkIfDoneRecording(); });
        }
    } else {
        performAfter(Call::CheckIfDoneRecording, kPollInterval, [this] { checkIfDoneRecording(); });
    }
    updateStatus();
}

bool ChirrixViewController::playListenAnimation()
{
    if (!m_listeningAnim || !canPlayAnimation(m_listeningAnim))
        return false;
    playAnimation(m_listeningAnim);
    resetIdleTimer();
    AnimRecording::sharedRecording().markListeningStart();
    return true;
}

bool ChirrixViewController::playTalkAnimation()
{
    if (m_animationsPaused || !m_audioController)
        return false;
    stopPlayingAudio();
    bool running = recorderRunning();
    if (running) {
        m_audioController->record(); // listening stops while the character talks
        m_audioController->setupPlayerWithRecordBuffer();
        if (m_talkAnimation)
            playAnimation(m_talkAnimation);
        m_audioController->play();
    }
    return running;
}

void ChirrixViewController::checkIfDonePlaying()
{
    if (playerWasStarted()) {
        performAfter(Call::CheckIfDonePlaying, kPollInterval, [this] { checkIfDonePlaying(); });
        updateStatus();
        return;
    }
    bool talkWasCurrent = m_talkAnimation && m_currAnimation == m_talkAnimation;
    if (m_talkAnimation) {
        m_talkAnimation->setAnimationPaused(true);
        m_talkAnimation->resetAnimation();
    }
    resetIdleAnimationTimer(false);
    if (talkWasCurrent && !characterTalkDidFinish()) {
        performAfter(Call::CheckIfDonePlaying, kPollInterval, [this] { checkIfDonePlaying(); });
        return;
    }
    if (!recorderRunning())
        record();
    updateStatus();
}

void ChirrixViewController::checkForListeningAnimationInteruption(SoundAnimation* animation)
{
    if (!m_listeningAnim || m_currAnimation != m_listeningAnim)
        return;
    AnimRecording::sharedRecording().markListeningStop();
    if (animation != m_listeningAnim && recorderRunning()) {
        record();
        performAfter(Call::StartRecordingAfterInt, kListeningRestartDelay, [this] { startRecordingAfterInt(); });
    }
}

void ChirrixViewController::startRecordingAfterInt()
{
    if (!recorderRunning() && !m_animationsPaused)
        record();
}

void ChirrixViewController::startRecordingLoop()
{
    cancelRecordingLoop();
    checkIfDoneRecording();
}

void ChirrixViewController::cancelRecordingLoop()
{
    cancelPerform(Call::CheckIfDoneRecording);
    cancelPerform(Call::CheckIfDonePlaying);
}

void ChirrixViewController::startAudioRecording()
{
    signalClearSoundProcessingBuffer();
    if (!m_audioController)
        return;
    if (recorderRunning())
        startRecordingLoop();
    else
        record();
}

void ChirrixViewController::stopAudioRecording()
{
    cancelRecordingLoop();
    cancelPerform(Call::StartRecordingAfterInt);
    if (recorderRunning())
        m_audioController->record();
}

void ChirrixViewController::audioInputChanged(SpeakHereController& controller)
{
    if (m_animationsPaused)
        return;
    if (controller.audioInputAvailable()) {
        if (!recorderRunning() && !playerRunning())
            record();
    } else if (recorderRunning()) {
        record();
    }
}

void ChirrixViewController::stopPlayingAudio()
{
    if (playerWasStarted()) {
        m_audioController->stopPlayQueue();
        AnimRecording::sharedRecording().clearAudioBufferFromRecordingTime(false);
    }
}

void ChirrixViewController::play()
{
    if (m_audioController)
        m_audioController->play();
    updateStatus();
}

void ChirrixViewController::setSoundMode(int mode)
{
    if (!m_audioController)
        return;
    SoundProcessing* voice = m_audioController->recorder().mSoundProcessing.get();
    if (!voice)
        return;
    std::lock_guard lock(voice->processingLock());
    voice->SetSoundMode(mode);
}

bool ChirrixViewController::didDetectTalk() const
{
    if (!m_audioController || !m_audioController->recorder().mSoundProcessing)
        return false;
    return m_audioController->recorder().mSoundProcessing->mSpeechStarted.load(std::memory_order_acquire);
}

void ChirrixViewController::resetIdleTimer()
{
    // The desktop has no auto-lock countdown to restart.
}

QString ChirrixViewController::statusText() const
{
    if (recorderRunning() && !m_audioController->recorder().mListeningPaused.load(std::memory_order_acquire))
        return kStatusListening;
    if (playerRunning())
        return kStatusPlaying;
    return kStatusIdle;
}

void ChirrixViewController::updateStatus()
{
    if (m_lblStatus)
        m_lblStatus->setText(statusText());
}

// ---------------------------------------------------------------------------------------------
// Animation dispatch

void ChirrixViewController::setTalkAnimation(TalkAnimation* animation)
{
    if (m_talkAnimation == m_currAnimation) {
        if (m_currAnimation)
            m_currAnimation->setAnimationPaused(true);
        m_currAnimation = animation;
    }
    m_talkAnimation = animation;
    if (m_audioController && m_audioController->recorder().mSoundProcessing)
        m_audioController->recorder().mSoundProcessing->setTalkAnimation(animation);
}

void ChirrixViewController::setListeningAnim(SoundAnimation* animation)
{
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
    if (m_animationsPaused && animation != m_recAnimation)
        return false;
    if (!m_audioController)
        return false;
    if ((animation == m_talkAnimation || animation == m_listeningAnim) && m_currAnimation
        && !m_currAnimation->animationPaused() && hasSounds(m_currAnimation) && !m_currAnimation->canListen()) {
        // A sound-playing animation is never interrupted by listening or talking.
        signalClearSoundProcessingBuffer();
        return false;
    }
    if (!canPlayCharacterAnimation(animation))
        return false;
    if (m_recAnimation && m_currAnimation == m_recAnimation && !m_recAnimation->animationPaused())
        return false;
    return true;
}

void ChirrixViewController::playAnimation(SoundAnimation* requested)
{
    if (!canPlayAnimation(requested))
        return;
    SoundAnimation* animation = playCharacterAnimation(requested);
    if (!animation)
        return;
    bool withSounds = hasSounds(animation);
    bool listenDuring = shouldListenDuringAnimation(animation);

    stopPlayingAudio();
    checkForListeningAnimationInteruption(animation);
    if (shouldResetIdleAnimationTimer(animation))
        resetIdleAnimationTimer(false);
    stopListening((withSounds || !listenDuring) && !animation->canListen());

    if (m_currAnimation)
        m_currAnimation->setAnimationPaused(true);
    m_currAnimation = animation;
    animation->play(m_myAnimatedView);
    updateStatus();
    updateGlassVisible();
}

void ChirrixViewController::animationDidFinish(SoundAnimation* animation)
{
    if (!m_currAnimation || !m_currAnimation->animationPaused())
        return;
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
        AnimRecording::sharedRecording().addImage(SoundAnimation::animationStartImagePath());
    }
    updateGlassVisible();
    if (!m_shouldListenFlag)
        setShouldListenFlag(true);
    scheduleAppLoop();
}

void ChirrixViewController::animationPlaySound(const QString& path)
{
    if (!m_audioController)
        return;
    if (m_talkAnimation)
        m_talkAnimation->setAnimationPaused(true);
    if (playerRunning())
        play(); // stops the running output
    m_audioController->player().DisposeQueue(true);
    m_audioController->player().CreateQueueForFile(path);
    play();
}

void ChirrixViewController::playbackQueueStarted(double time)
{
    if (m_currAnimation && m_currAnimation->waitingForSoundSync())
        m_currAnimation->doSoundSyncWithTimeInterval(time);
}

// ---------------------------------------------------------------------------------------------
// Idle loop

bool ChirrixViewController::resetIdleAnimationTimer(bool keep)
{
    double now = platform::Clock::shared().now();
    bool due = (now - m_idleAnimTime) > double(m_idleNextInterval);
    if (!keep) {
        m_idleAnimTime = now;
        std::uint32_t variable = std::uint32_t(std::max(1, m_randomAnimationDelayVariableTime));
        m_idleNextInterval = m_randomAnimationDelayAddedTime + int(platform::Random::next() % variable);
    }
    return due;
}

void ChirrixViewController::scheduleAppLoop()
{
    cancelPerform(Call::AppLoop);
    performAfter(Call::AppLoop, m_randomAnimationDelay, [this] { appLoop(); });
}

void ChirrixViewController::appLoop()
{
    if (m_animationsPaused || playerRunning())
        return;
    if (!m_currAnimation || m_currAnimation->animationPaused())
        playRandomAnimation();
}

void ChirrixViewController::playRandomAnimation()
{
    playCharacterRandomAnimation(resetIdleAnimationTimer(true));
}

// ---------------------------------------------------------------------------------------------
// Pause and resume

void ChirrixViewController::pauseAnimations(bool deactivate)
{
    m_animationsPaused = true;
    if (m_audioController) {
        stopPlayingAudio();
        if (recorderRunning())
            m_audioController->record();
    }
    // Every loop of the scene is a delayed call of ours: dropping them all stops the loops.
    cancelDelayedCalls();
    m_pending.clear();
    pauseCharacterAnimations();
    m_touchesArray.clear();
    if (m_currAnimation)
        m_currAnimation->setAnimationPaused(true);
    m_currAnimation = nullptr;
    if (deactivate && m_audioController)
        m_audioController->activateAudioSession(false, !m_isSwitchingAppID);
}

void ChirrixViewController::resumeAnimations()
{
    if (m_didAppResignActive) {
        m_animationsPausedBeforeSleep = false;
        return;
    }
    AnimRecording::sharedRecording().reInitForNewRecording();
    m_animationsPaused = false;
    if (m_audioController)
        m_audioController->setCorrectSessionType(false);
    if (!recorderRunning())
        record();
    appLoop();
    updateStatus();
    resumeCharacterAnimations();
}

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
    if (!m_animationsPausedBeforeSleep)
        resumeAnimations();
    if (m_grid)
        m_grid->resetUsageTimeStartTime();
}

void ChirrixViewController::processNotificationResignActive()
{
    m_animationsPausedBeforeSleep = m_animationsPaused;
    if (m_isAnimationsReplayInProgress)
        stopAnimationReplay(); // back to the share menu, which keeps the scene paused
    pauseForFullScreenAdDisplay();
    m_didAppResignActive = true;
    if (m_grid)
        m_grid->updateUsageTime(true);
}

void ChirrixViewController::processNotificationWillTerminate()
{
    pauseAnimations();
    applicationWillTerminate();
    if (m_grid)
        m_grid->updateUsageTime(true);
}

// ---------------------------------------------------------------------------------------------
// Touches

TouchSPtr ChirrixViewController::getTouchByUITouch(int touchId) const
{
    for (const auto& t : m_touchesArray)
        if (t->origTouch() == touchId && !t->removeFlag())
            return t;
    return nullptr;
}

void ChirrixViewController::touchesBegan(const std::vector<TouchPoint>& touches)
{
    double now = platform::Clock::shared().now();
    m_lastTouchStartTime = now;
    if (int(m_touchesArray.size()) > kMaxTouchRecords)
        m_touchesArray.clear();
    for (const TouchPoint& touch : touches) {
        auto record = std::make_shared<TouchS>();
        record->setStartTime(now);
        record->setStartPoint(touch.location);
        record->setLastPoint(touch.location);
        record->setOrigTouch(touch.id);
        record->setIsTouchUp(false);
        m_touchesArray.push_back(record);
    }
    // One check per touch-down event; only a pause cancels it.
    callLater(kTapCheckDelay, [this] { checkIfHitTouch(); });
}

void ChirrixViewController::checkIfHitTouch()
{
    if (m_animationsPaused) {
        m_touchesArray.clear();
        return;
    }
    std::vector<TouchSPtr> hits;
    for (int i = int(m_touchesArray.size()) - 1; i >= 0; --i) {
        TouchSPtr t = m_touchesArray[i];
        if (t->didMove())
            continue;
        hits.push_back(t);
        if (!m_checkIfHitTouchDoesNotRemovesTouches)
            m_touchesArray.erase(m_touchesArray.begin() + i);
    }
    for (const TouchSPtr& t : hits) {
        t->setIsAutoTouchUp(true);
        processTouchWithPoint(t->startPoint(), t);
    }
}

void ChirrixViewController::touchesMoved(const std::vector<TouchPoint>& touches)
{
    double now = platform::Clock::shared().now();
    for (const TouchPoint& touch : touches) {
        if (!m_myAnimatedView || touch.view != m_myAnimatedView)
            continue;
        TouchSPtr record = getTouchByUITouch(touch.id);
        if (!record)
            continue;
        if (float(now - record->startTime()) < float(kTouchMoveIgnoreTime))
            continue;
        record->setLastPoint(touch.location);
        int distance = int(pointDistanceSquared(record->startPoint(), touch.location));
        if (distance >= kTouchMoveThresholdSquared) {
            record->setDidMove(true);
            if (!m_isAnimationsReplayInProgress)
                touchesInCharacterMoved(touch, record, touch.location);
        }
    }
    doTouchesCleanup();
}

void ChirrixViewController::touchesEnded(const std::vector<TouchPoint>& touches)
{
    for (const TouchPoint& touch : touches) {
        TouchSPtr record = getTouchByUITouch(touch.id);
        if (record)
            record->setIsTouchUp(true);
        if (m_myAnimatedView && touch.view == m_myAnimatedView && record) {
            if (!record->didMove())
                processTouch(touch, record);
            else
                touchesInCharacterEndedAfterMoved(touch, record, touch.location);
            record->setRemoveFlag(true);
        }
    }
    doTouchesCleanup();
}

void ChirrixViewController::touchesCancelled(const std::vector<TouchPoint>& touches)
{
    for (const TouchPoint& touch : touches) {
        if (TouchSPtr record = getTouchByUITouch(touch.id)) {
            record->setIsTouchUp(true);
            // A hold the character already received must also end for it, or whatever the hold
            // started (a looping poke) would never stop.
            if (record->isAutoTouchUp() && !record->didMove() && m_myAnimatedView && touch.view == m_myAnimatedView
                && !m_animationsPaused)
                processTouchWithPoint(record->lastPoint(), record);
            record->setRemoveFlag(true);
        }
    }
    doTouchesCleanup();
}

void ChirrixViewController::doTouchesCleanup()
{
    for (int i = int(m_touchesArray.size()) - 1; i >= 0; --i)
        if (m_touchesArray[i]->removeFlag())
            m_touchesArray.erase(m_touchesArray.begin() + i);
}

void ChirrixViewController::processTouch(const TouchPoint& touch, const TouchSPtr& touchS)
{
    processTouchWithPoint(touch.location, touchS);
}

void ChirrixViewController::processTouchWithPoint(QPointF point, const TouchSPtr& touchS)
{
    processCharacterTouchWithPoint(point, touchS);
    processTouchWithPoint(point);
}

void ChirrixViewController::processTouchWithPoint(QPointF point)
{
    processCharacterTouchWithPoint(point);
}

bool ChirrixViewController::isTouchInView(const QWidget* view, const TouchPoint* touch) const
{
    QPointF p = touch ? touch->location : QPointF(0, 0);
    QRectF frame = view ? QRectF(view->geometry()) : QRectF(0, 0, 0, 0);
    // Edges count as inside.
    return p.x() >= frame.left() && p.x() <= frame.left() + frame.width() && p.y() >= frame.top()
        && p.y() <= frame.top() + frame.height();
}

float ChirrixViewController::pointDistanceSquared(QPointF a, QPointF b)
{
    float dx = float(a.x() - b.x());
    float dy = float(a.y() - b.y());
    return dx * dx + dy * dy;
}

}
