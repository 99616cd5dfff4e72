#include "scene/SceneVideoRecorder.h"

#include "animation/TalkAnimation.h"
#include "platform/core/Device.h"
#include "promo/analytics/VXAnalitics.h"
#include "scene/ChirrixViewController.h"
#include "scene/CountDownLabel.h"
#include "scene/RecordButton.h"
#include "scene/SceneIdleLoop.h"
#include "scene/SceneScreenHost.h"
#include "timeline/AnimRecording.h"
#include "video/RecordingAnimation.h"
#include "voice/AQPlayer.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"

#include <QLabel>
#include <cmath>

namespace zolto {

namespace {

// After the talk animation has run out of mouth levels it still answers this many more frames, so
// the recorded mouth closes.
constexpr int kClosingTalkFrames = 2;
constexpr double kTickTolerance = 0.001;

}

SceneVideoRecorder::SceneVideoRecorder(ChirrixViewController& scene)
    : m_scene(scene)
{
}

SceneVideoRecorder::~SceneVideoRecorder()
{
    releaseDefaultRecAnimation();
}

void SceneVideoRecorder::releaseDefaultRecAnimation()
{
    if (!m_defaultRecAnimation)
        return;
    m_defaultRecAnimation->setAnimationPaused(true);
    m_defaultRecAnimation->setDelegate(nullptr);
    if (m_scene.m_recAnimation == m_defaultRecAnimation.get())
        m_scene.m_recAnimation = nullptr;
    m_defaultRecAnimation.reset(); // its overlay views live in the scene's view
}

// ---------------------------------------------------------------------------------------------
// Set-up

void SceneVideoRecorder::createDefaultRecAnimation()
{
    // A character that builds no replay animation still gets one for the shared recording. It is
    // the scene's, not one of the character's animations, so it stays out of that list.
    if (m_scene.m_recAnimation)
        return;
    m_defaultRecAnimation = std::make_shared<RecordingAnimation>(&AnimRecording::sharedRecording());
    m_defaultRecAnimation->setDelegate(&m_scene);
    m_scene.m_recAnimation = m_defaultRecAnimation.get();
}

RecordingAnimation* SceneVideoRecorder::recordingAnimation() const
{
    return dynamic_cast<RecordingAnimation*>(m_scene.m_recAnimation);
}

RecordButton* SceneVideoRecorder::recordVideoButton() const
{
    return dynamic_cast<RecordButton*>(m_scene.m_recordVideoButton.data());
}

QString SceneVideoRecorder::recButtonImageFile(const QString& name)
{
    return platform::Device::isTablet() ? name + "-120.png" : name + ".png";
}

void SceneVideoRecorder::setUpRecordVideoButton()
{
    // The layout's button is replaced by one whose picture the scene can change.
    QWidget* layoutButton = m_scene.m_recordVideoButton.data();
    QWidget* parent = layoutButton->parentWidget() ? layoutButton->parentWidget() : m_scene.m_view.data();
    layoutButton->hide();
    layoutButton->deleteLater();
    auto* button = new RecordButton(parent);
    button->setObjectName(ChirrixViewController::kOutletRecordVideoButton);
    m_scene.m_recordVideoButton = button;
    m_scene.m_outlets[ChirrixViewController::kOutletRecordVideoButton] = button;

    m_scene.m_idleLoop->setRandomAnimationDelay(1.0f);
    positionRecordAndAboutButton();
    m_recButtonAnimImages = { recButtonImageFile(ChirrixViewController::kRecButtonBlinkImageA), recButtonImageFile(ChirrixViewController::kRecButtonBlinkImageB) };
    setRecButtonImage(recButtonImageFile(ChirrixViewController::kRecButtonIdleImage), false);
    button->show();
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { m_scene.toggleRecording(); });
    button->raise();
    if (m_countDownLabel)
        m_countDownLabel->raise();
}

void SceneVideoRecorder::positionRecordAndAboutButton()
{
    const bool tablet = platform::Device::isTablet();
    if (m_scene.m_recordVideoButton)
        m_scene.m_recordVideoButton->setGeometry(tablet ? QRect(0, 0, 120, 120) : QRect(0, 0, 60, 60));
    if (QWidget* about = m_scene.outlet(ChirrixViewController::kOutletAboutButton))
        about->setGeometry(tablet ? QRect(578, 40, 40, 40) : QRect(220, 17, 25, 25));
    if (!m_countDownLabel) {
        // A label the layout brings gives way to the countdown's own (its frame is set below), so
        // there is one countdown label, not a stale one behind it.
        const QString name = QStringLiteral("countDownLabel");
        QWidget* parent = m_scene.m_view.data();
        if (QWidget* layoutLabel = m_scene.outlet(name)) {
            if (layoutLabel->parentWidget())
                parent = layoutLabel->parentWidget();
            layoutLabel->hide();
            layoutLabel->deleteLater();
        }
        auto* label = new CountDownLabel(parent);
        label->setObjectName(name);
        label->show();
        m_countDownLabel = label;
        m_scene.m_outlets[name] = label;
    }
    if (m_scene.m_recordVideoButton) {
        QRect b = m_scene.m_recordVideoButton->geometry();
        int bottom = b.y() + b.height();
        m_countDownLabel->setGeometry(b.x(), bottom - (tablet ? 20 : 5), b.width(), tablet ? 24 : 20);
    }
}

// ---------------------------------------------------------------------------------------------
// The record button

void SceneVideoRecorder::setRecButtonImage(const QString& imageFile, bool animated)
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

void SceneVideoRecorder::animateRecButtonImage()
{
    if (m_recButtonAnimImages.isEmpty())
        return;
    m_recButtonAnimImageIndex = (m_recButtonAnimImageIndex + 1) % unsigned(m_recButtonAnimImages.size());
    setRecButtonImage(m_recButtonAnimImages[int(m_recButtonAnimImageIndex)], false);
}

void SceneVideoRecorder::startRecButtonAnimation()
{
    if (RecordButton* button = recordVideoButton())
        button->startPulse(0.4, 1.0);
}

void SceneVideoRecorder::stopRecButtonAnimation()
{
    if (RecordButton* button = recordVideoButton())
        button->stopPulse();
}

// ---------------------------------------------------------------------------------------------
// Recording

void SceneVideoRecorder::toggleRecording()
{
    // The share menu and the sharing screen keep the scene's buttons out of reach.
    if (m_scene.preshare() || m_scene.shareMainView())
        return;
    if (m_isAnimationsReplayInProgress) {
        stopAnimationReplay();
        return;
    }
    if (AnimRecording::sharedRecording().isRecording())
        m_scene.stopAnimationRecording();
    else
        startAnimationRecording();
}

void SceneVideoRecorder::startAnimationRecording()
{
    m_recButtonAnimImageIndex = unsigned(-1);
    animateRecButtonImage();
    AnimRecording& recording = AnimRecording::sharedRecording();
    recording.startRecording();
    if (m_scene.m_listeningAnim && m_scene.m_currAnimation == m_scene.m_listeningAnim)
        recording.markListeningStart();
    m_scene.startCharacterAnimationRecording();
    if (!m_recTimer) {
        m_recTimer = std::make_unique<platform::Timer>();
        m_recTimer->start(ChirrixViewController::kRecTimerInterval, true, [this] { animationRecordingLoop(); });
    }
}

void SceneVideoRecorder::animationRecordingLoop()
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
        m_scene.stopAnimationRecording();
    } else if (t >= s_ANIM_RECORDING_COUNTDOWN_AFTER && m_countDownLabel) {
        m_countDownLabel->setText(QString::number(int(std::floor(double(s_ANIM_RECORDING_MAX_DURATION) - t + 2 * kTickTolerance))));
    }
}

QString SceneVideoRecorder::durationBucket(double recordingTime)
{
    // The same tolerance as the ticks: a recording stopped at the limit counts the whole limit.
    int n = int(recordingTime + kTickTolerance);
    int from = 5 * (n / 5);
    return QString::asprintf("%d-%d", from, from + 5);
}

void SceneVideoRecorder::stopAnimationRecording(bool showShareMenu, bool stopAudio)
{
    m_recTimer.reset();
    // Only an utterance in progress has buffered frames: a talk or listen animation that already
    // ended (it stays the current one until another plays) has nothing left to add.
    SoundAnimation* current = m_scene.m_currAnimation && !m_scene.m_currAnimation->animationPaused() ? m_scene.m_currAnimation : nullptr;
    AnimRecording& recording = AnimRecording::sharedRecording();
    recording.markRecordingStop();
    m_scene.pauseAnimations(stopAudio);
    if (recording.isRecording()) {
        processBufferedAnimationRecording(current);
        recording.stopRecording();
        double t = recording.recordingTime();
        if (t > 0)
            VXAnalitics::event(ChirrixViewController::kVideoRecordingEvent, { { ChirrixViewController::kDurationKey, durationBucket(t) } });
    }
    m_scene.stopCharacterAnimationRecording();
    if (showShareMenu)
        m_scene.showActionSheet();
    setRecButtonImage(recButtonImageFile(ChirrixViewController::kRecButtonIdleImage), false);
}

void SceneVideoRecorder::stopRecording()
{
    if (AnimRecording::sharedRecording().isRecording())
        stopAnimationRecording(false, false);
}

void SceneVideoRecorder::processBufferedAnimationRecording(SoundAnimation* animation)
{
    if (!animation || (animation != m_scene.m_listeningAnim && animation != m_scene.m_talkAnimation) || !m_scene.m_talkAnimation)
        return;
    if (!m_scene.m_audioController)
        return;
    SoundProcessing& voice = m_scene.m_audioController->recorder().soundProcessing();
    AnimRecording& recording = AnimRecording::sharedRecording();
    // The input queue is stopped by now (the pause stopped listening), so the utterance stays as
    // it is between these steps; each step takes the processing lock itself.
    if (animation == m_scene.m_listeningAnim) {
        voice.FlushProcessingBuffer();
        recording.markListeningStop();
        m_scene.m_talkAnimation->resetTalkAnimation();
    }
    recording.addAudioFromSoundProcessingBufferToSoundStartMark(voice);
    voice.SyncAnimationFrames();
    int closingLeft = kClosingTalkFrames;
    for (;;) {
        QString path = m_scene.m_talkAnimation->nextFramePath();
        recording.seekRecordingOneFrameForward();
        recording.addImage(path);
        if (m_scene.m_talkAnimation->isTalkAnimationOutOfSoundBins() && --closingLeft < 0)
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// In-app replay

void SceneVideoRecorder::startAnimationReplay()
{
    RecordingAnimation* replay = recordingAnimation();
    if (!replay || !m_scene.m_audioController)
        return;
    // Only the record button stays: it stops the replay.
    m_scene.hideControls();
    if (m_scene.m_recordVideoButton) {
        m_scene.m_recordVideoButton->setGeometry(platform::Device::isTablet() ? QRect(0, 0, 120, 120) : QRect(0, 0, 60, 60));
        m_scene.m_recordVideoButton->show();
        m_scene.m_recordVideoButton->raise();
    }
    AnimRecording& recording = AnimRecording::sharedRecording();
    if (recording.isRecording())
        recording.stopRecording();
    m_scene.pauseAnimations();
    if (m_scene.m_talkAnimation)
        m_scene.m_talkAnimation->setAnimationPaused(true);
    replay->setAnimRecording(&recording);
    m_scene.playAnimation(replay);

    AQPlayer& player = m_scene.m_audioController->player();
    player.DisposeQueue(true);
    player.CreateQueueForAnimRecordingBuffer(&recording, m_scene.m_audioController->recorder().recordFormat());
    // The frames after the first wait for the sound, so picture and sound start together.
    replay->setWaitingForSoundSync(true);
    m_scene.play();

    setRecButtonImage(recButtonImageFile(ChirrixViewController::kRecButtonReplayImage), false);
    m_idleTimerDisabled = true;
    m_isAnimationsReplayInProgress = true;
    m_scene.startCharacterAnimationReplay();
}

void SceneVideoRecorder::stopAnimationReplay()
{
    if (RecordingAnimation* replay = recordingAnimation())
        replay->hideAllLayerViews();
    positionRecordAndAboutButton();
    m_scene.showControls();
    m_scene.showActionSheet(); // which hides them all again
    setRecButtonImage(recButtonImageFile(ChirrixViewController::kRecButtonIdleImage), false);
    m_idleTimerDisabled = false;
    m_isAnimationsReplayInProgress = false;
    m_scene.stopCharacterAnimationReplay();
}

}
