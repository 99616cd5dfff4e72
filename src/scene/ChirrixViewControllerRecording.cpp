// ChirrixViewController: video recording controls, the in-app replay and the share menu. Kept apart
// from the listen-and-talk loop in ChirrixViewController.cpp; same class, same thread rules.
#include "scene/ChirrixViewController.h"

#include "animation/TalkAnimation.h"
#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "promo/analytics/VXAnalitics.h"
#include "scene/CountDownLabel.h"
#include "scene/RecordButton.h"
#include "timeline/AnimRecording.h"
#include "video/AnimRecordingEncoder.h"
#include "video/RecordingAnimation.h"
#include "voice/AQPlayer.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"

#include <QLabel>
#include <cmath>
#include <mutex>

namespace zolto {

namespace {

// After the talk animation has run out of mouth levels it still answers this many more frames, so
// the recorded mouth closes.
constexpr int kClosingTalkFrames = 2;
constexpr double kTickTolerance = 0.001;

}

// ---------------------------------------------------------------------------------------------
// Set-up

void ChirrixViewController::createDefaultRecAnimation()
{
    // A character that builds no replay animation still gets one for the shared recording. It is
    // the scene's, not one of the character's animations, so it stays out of that list.
    if (m_recAnimation)
        return;
    m_defaultRecAnimation = std::make_shared<RecordingAnimation>(&AnimRecording::sharedRecording());
    m_defaultRecAnimation->setDelegate(this);
    m_recAnimation = m_defaultRecAnimation.get();
}

RecordingAnimation* ChirrixViewController::recordingAnimation() const
{
    return dynamic_cast<RecordingAnimation*>(m_recAnimation);
}

RecordButton* ChirrixViewController::recordVideoButton() const
{
    return dynamic_cast<RecordButton*>(m_recordVideoButton.data());
}

QString ChirrixViewController::recButtonImageFile(const QString& name)
{
    return platform::Device::isTablet() ? name + "-120.png" : name + ".png";
}

void ChirrixViewController::setUpRecordVideoButton()
{
    // The layout's button is replaced by one whose picture the scene can change.
    QWidget* parent = m_recordVideoButton->parentWidget() ? m_recordVideoButton->parentWidget() : m_view.data();
    delete m_recordVideoButton.data();
    auto* button = new RecordButton(parent);
    button->setObjectName(kOutletRecordVideoButton);
    m_recordVideoButton = button;
    m_outlets[kOutletRecordVideoButton] = button;

    m_randomAnimationDelay = 1.0f;
    positionRecordAndAboutButton();
    m_recButtonAnimImages = { recButtonImageFile(kRecButtonBlinkImageA), recButtonImageFile(kRecButtonBlinkImageB) };
    setRecButtonImage(recButtonImageFile(kRecButtonIdleImage), false);
    button->show();
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { toggleRecording(); });
    button->raise();
    if (m_countDownLabel)
        m_countDownLabel->raise();
}

void ChirrixViewController::positionRecordAndAboutButton()
{
    const bool tablet = platform::Device::isTablet();
    if (m_recordVideoButton)
        m_recordVideoButton->setGeometry(tablet ? QRect(0, 0, 120, 120) : QRect(0, 0, 60, 60));
    if (QWidget* about = outlet(kOutletAboutButton))
        about->setGeometry(tablet ? QRect(578, 40, 40, 40) : QRect(220, 17, 25, 25));
    if (!m_countDownLabel) {
        auto* label = new CountDownLabel(m_view);
        label->setObjectName("countDownLabel");
        label->show();
        m_countDownLabel = label;
    }
    if (m_recordVideoButton) {
        QRect b = m_recordVideoButton->geometry();
        int bottom = b.y() + b.height();
        m_countDownLabel->setGeometry(b.x(), bottom - (tablet ? 20 : 5), b.width(), tablet ? 24 : 20);
    }
}

// ---------------------------------------------------------------------------------------------
// The record button

void ChirrixViewController::setRecButtonImage(const QString& imageFile, bool animated)
{
    if (RecordButton* button = recordVideoButton()) {
        button->setBackgroundImage(imageFile);
        button->setText(QString());
    }
    if (m_countDownLabel)
        m_countDownLabel->setText(QString());
    if (animated)
        startRecButtonAnimation();
    else
        stopRecButtonAnimation();
}

void ChirrixViewController::animateRecButtonImage()
{
    if (m_recButtonAnimImages.isEmpty())
        return;
    m_recButtonAnimImageIndex = (m_recButtonAnimImageIndex + 1) % unsigned(m_recButtonAnimImages.size());
    setRecButtonImage(m_recButtonAnimImages[int(m_recButtonAnimImageIndex)], false);
}

void ChirrixViewController::startRecButtonAnimation()
{
    if (RecordButton* button = recordVideoButton())
        button->startPulse(0.4, 1.0);
}

void ChirrixViewController::stopRecButtonAnimation()
{
    if (RecordButton* button = recordVideoButton())
        button->stopPulse();
}

// ---------------------------------------------------------------------------------------------
// Recording

void ChirrixViewController::toggleRecording()
{
    // The share menu and the sharing screen keep the scene's buttons out of reach.
    if (m_preshare || m_shareMainView)
        return;
    if (m_isAnimationsReplayInProgress) {
        stopAnimationReplay();
        return;
    }
    if (AnimRecording::sharedRecording().isRecording())
        stopAnimationRecording();
    else
        startAnimationRecording();
}

void ChirrixViewController::startAnimationRecording()
{
    m_recButtonAnimImageIndex = unsigned(-1);
    animateRecButtonImage();
    AnimRecording& recording = AnimRecording::sharedRecording();
    recording.startRecording();
    if (m_listeningAnim && m_currAnimation == m_listeningAnim)
        recording.markListeningStart();
    startCharacterAnimationRecording();
    if (!m_recTimer) {
        m_recTimer = std::make_unique<platform::Timer>();
        m_recTimer->start(kRecTimerInterval, true, [this] { animationRecordingLoop(); });
    }
}

void ChirrixViewController::animationRecordingLoop()
{
    AnimRecording& recording = AnimRecording::sharedRecording();
    if (recording.recordingPaused()) {
        // The button rests on the second picture while the recording is paused.
        if (m_recButtonAnimImageIndex == 0)
            animateRecButtonImage();
    } else {
        animateRecButtonImage();
    }
    if (!recording.isRecording()) {
        m_recTimer.reset();
        return;
    }
    // A tick that fires a hair before its half second (timer and clock are not one device) still
    // counts as that half second; otherwise the limit would slip by a whole tick.
    const double t = recording.recordingTime() + kTickTolerance;
    if (t >= s_ANIM_RECORDING_MAX_DURATION) {
        stopAnimationRecording();
    } else if (t >= s_ANIM_RECORDING_COUNTDOWN_AFTER && m_countDownLabel) {
        m_countDownLabel->setText(QString::number(int(std::floor(double(s_ANIM_RECORDING_MAX_DURATION) - t + 2 * kTickTolerance))));
    }
}

QString ChirrixViewController::durationBucket(double recordingTime)
{
    // The same tolerance as the ticks: a recording stopped at the limit counts the whole limit.
    int n = int(recordingTime + kTickTolerance);
    int from = 5 * (n / 5);
    return QString::asprintf("%d-%d", from, from + 5);
}

void ChirrixViewController::stopAnimationRecording(bool showShareMenu, bool stopAudio)
{
    m_recTimer.reset();
    // Only an utterance in progress has buffered frames: a talk or listen animation that already
    // ended (it stays the current one until another plays) has nothing left to add.
    SoundAnimation* current = m_currAnimation && !m_currAnimation->animationPaused() ? m_currAnimation : nullptr;
    AnimRecording& recording = AnimRecording::sharedRecording();
    recording.markRecordingStop();
    pauseAnimations(stopAudio);
    if (recording.isRecording()) {
        processBufferedAnimationRecording(current);
        recording.stopRecording();
        double t = recording.recordingTime();
        if (t > 0)
            VXAnalitics::event(kVideoRecordingEvent, { { kDurationKey, durationBucket(t) } });
    }
    stopCharacterAnimationRecording();
    if (showShareMenu)
        showActionSheet();
    setRecButtonImage(recButtonImageFile(kRecButtonIdleImage), false);
}

void ChirrixViewController::stopRecording()
{
    if (AnimRecording::sharedRecording().isRecording())
        stopAnimationRecording(false, false);
}

void ChirrixViewController::processBufferedAnimationRecording(SoundAnimation* animation)
{
    if (!animation || (animation != m_listeningAnim && animation != m_talkAnimation) || !m_talkAnimation)
        return;
    if (!m_audioController)
        return;
    SoundProcessing* voice = m_audioController->recorder().mSoundProcessing.get();
    if (!voice)
        return;
    AnimRecording& recording = AnimRecording::sharedRecording();
    // The input queue is stopped by now; the lock still keeps out any buffer it was handing over.
    std::lock_guard lock(voice->processingLock());
    if (animation == m_listeningAnim) {
        voice->FlushProcessingBuffer();
        recording.markListeningStop();
        m_talkAnimation->resetTalkAnimation();
    }
    recording.addAudioFromSoundProcessingBufferToSoundStartMark(*voice);
    voice->SyncAnimationFrames();
    int closingLeft = kClosingTalkFrames;
    for (;;) {
        QString path = m_talkAnimation->nextFramePath();
        recording.seekRecordingOneFrameForward();
        recording.addImage(path);
        if (m_talkAnimation->isTalkAnimationOutOfSoundBins() && --closingLeft < 0)
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// In-app replay

void ChirrixViewController::startAnimationReplay()
{
    RecordingAnimation* replay = recordingAnimation();
    if (!replay || !m_audioController)
        return;
    toggleAllControls(false);
    if (m_recordVideoButton) {
        m_recordVideoButton->setGeometry(platform::Device::isTablet() ? QRect(0, 0, 120, 120) : QRect(0, 0, 60, 60));
        m_recordVideoButton->show();
        m_recordVideoButton->raise();
    }
    AnimRecording& recording = AnimRecording::sharedRecording();
    if (recording.isRecording())
        recording.stopRecording();
    pauseAnimations();
    if (m_talkAnimation)
        m_talkAnimation->setAnimationPaused(true);
    replay->setAnimRecording(&recording);
    playAnimation(replay);

    AQPlayer& player = m_audioController->player();
    player.DisposeQueue(true);
    player.CreateQueueForAnimRecordingBuffer(&recording, m_audioController->recorder().mRecordFormat);
    // The frames after the first wait for the sound, so picture and sound start together.
    replay->setWaitingForSoundSync(true);
    play();

    setRecButtonImage(recButtonImageFile(kRecButtonReplayImage), false);
    m_idleTimerDisabled = true;
    m_isAnimationsReplayInProgress = true;
    startCharacterAnimationReplay();
}

void ChirrixViewController::stopAnimationReplay()
{
    if (RecordingAnimation* replay = recordingAnimation())
        replay->hideAllLayerViews();
    positionRecordAndAboutButton();
    toggleAllControls(true);
    showActionSheet();
    setRecButtonImage(recButtonImageFile(kRecButtonIdleImage), false);
    m_idleTimerDisabled = false;
    m_isAnimationsReplayInProgress = false;
    stopCharacterAnimationReplay();
}

// ---------------------------------------------------------------------------------------------
// The share menu

void ChirrixViewController::showActionSheet()
{
    reshowActionSheet();
}

void ChirrixViewController::reshowActionSheet()
{
    toggleAllControls(false);
    if (m_preshare)
        delete m_preshare.data();
    auto* menu = new Preshare(this, AnimRecording::sharedRecording(), m_view);
    if (platform::Device::isTablet())
        menu->move((m_view->width() - menu->width()) / 2, (m_view->height() - menu->height()) / 2);
    else
        menu->move(0, 0);
    menu->show();
    menu->raise();
    m_preshare = menu;
    pauseAnimations();
}

void ChirrixViewController::showActionSheetIpadOnMainThread()
{
    std::weak_ptr<ChirrixViewController*> self = m_self;
    platform::RunLoop::main().post([self] {
        if (auto s = self.lock(); s && *s)
            (*s)->showActionSheet();
    });
}

void ChirrixViewController::preshareSelectedButton(int index)
{
    if (m_preshare) {
        // Called from the menu's own button: it goes once the event is over.
        m_preshare->setDelegate(nullptr);
        m_preshare->hide();
        m_preshare->deleteLater();
        m_preshare = nullptr;
    }
    const bool imageMode = m_actionSheetImageMode;
    switch (index) {
    case Preshare::PreshareButtonClose:
        logShareEvent(kShareClose);
        if (!imageMode)
            AnimRecordingEncoder(AnimRecording::sharedRecording()).deleteFilesForVideoEncoding();
        callLater(0.1, [this] { shareMainViewDidClose(); });
        break;
    case Preshare::PreshareButtonPlay:
        if (!imageMode) {
            logShareEvent(kSharePlay);
            startAnimationReplay();
        }
        break;
    case Preshare::PreshareButtonSharePhotos:
        logShareEvent(kShareLibrary);
        shareVideo(imageMode ? kShareTypePhotoAlbumImage : kShareTypePhotoAlbum);
        break;
    default:
        // Mail, Facebook and YouTube are not offered by the menu.
        break;
    }
}

void ChirrixViewController::logShareEvent(const QString& buttonName)
{
    VXAnalitics::event(kShareMenuClickedEvent, { { m_actionSheetImageMode ? kShareImageKey : kShareVideoKey, buttonName } });
}

void ChirrixViewController::shareVideo(int shareType)
{
    pauseAnimations();
    if (shareType != kShareTypePhotoAlbum) {
        // Only the photo album can take a share so far; anything else returns to the menu.
        platform::Log::print("share type %d is not available\n", shareType);
        showActionSheet();
        return;
    }
    if (m_shareMainView)
        delete m_shareMainView.data();
    auto* screen = new SaveToPhotosView(AnimRecording::sharedRecording(), this, m_view);
    if (platform::Device::isTablet())
        screen->move((m_view->width() - screen->width()) / 2, (m_view->height() - screen->height()) / 2);
    else
        screen->move(0, 0);
    screen->show();
    screen->raise();
    m_shareMainView = screen;
    screen->start();
}

void ChirrixViewController::saveToPhotosViewDidFinish(SaveToPhotosView* view)
{
    if (view) {
        view->hide();
        view->deleteLater();
    }
    m_shareMainView = nullptr;
    // The album share ends back in the share menu, so the same recording can be shared again.
    showActionSheet();
}

void ChirrixViewController::shareMainViewDidClose()
{
    resumeAfterShareView();
}

void ChirrixViewController::resumeAfterShareView()
{
    m_shareMainView = nullptr;
    resumeAnimations();
    m_actionSheetImageMode = false;
    toggleAllControls(true);
}

}
