/*
 * Drives the scene's voice cycle through its audio controller, with each step scheduling the next
 * under one of the scene's named delayed calls. record toggles the recorder and starts
 * checkIfDoneRecording, which polls speech detection, starts the listening animation once speech
 * begins and, when an utterance is ready, moves to playTalkAnimation. checkIfDonePlaying then
 * polls the player and listens again when playback ends. cancelRecordingLoop cancels both poll
 * names; all other state sits on the scene apart from the listen flag and the two failure flags
 * kept here.
 */
#include "scene/SceneListenLoop.h"

#include "animation/TalkAnimation.h"
#include "platform/audio/AudioOutputQueue.h"
#include "scene/ChirrixViewController.h"
#include "scene/SceneIdleLoop.h"
#include "timeline/AnimRecording.h"
#include "voice/AQPlayer.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"

#include <QLabel>

namespace zolto {

namespace {

bool hasSounds(const SoundAnimation* animation)
{
    return animation && !animation->soundFilenames().empty();
}

}

SceneListenLoop::SceneListenLoop(ChirrixViewController& scene)
    : m_scene(scene)
{
}

bool SceneListenLoop::recorderRunning() const
{
    return m_scene.m_audioController && m_scene.m_audioController->recorder().IsRunning();
}

bool SceneListenLoop::playerRunning() const
{
    return m_scene.m_audioController && m_scene.m_audioController->player().IsRunning();
}

bool SceneListenLoop::playerWasStarted() const
{
    return m_scene.m_audioController && m_scene.m_audioController->player().WasQueueStarted();
}

void SceneListenLoop::record()
{
    SpeakHereController* audio = m_scene.m_audioController.get();
    if (m_scene.m_animationsPaused || !audio)
        return;
    // Starting needs available input, but a running recorder can always be toggled off.
    if (!recorderRunning() && !audio->audioInputAvailable())
        return;
    // Taken before the toggle so that only a start, never a stop, is reported.
    const bool starting = !recorderRunning();
    audio->record();
    if (starting)
        reportMicrophoneStart(recorderRunning());
    SoundAnimation* current = m_scene.m_currAnimation;
    // Listening stays on unless the current animation has sounds of its own and is still playing.
    bool listen = !current || !hasSounds(current) || current->animationPaused();
    m_scene.setShouldListenFlag(listen);
    // appLoop and the poll run only if the toggle left the recorder running.
    if (recorderRunning()) {
        m_scene.appLoop();
        checkIfDoneRecording();
    }
    updateStatus();
}

void SceneListenLoop::setShouldListenFlag(bool listen)
{
    // Cancelling first means switching listening off within the delay also drops an earlier
    // pending resume.
    m_scene.cancelPerform(ChirrixViewController::Call::ResumeListeningFlag);
    m_shouldListenFlag = listen;
    if (listen) {
        m_scene.performAfter(ChirrixViewController::Call::ResumeListeningFlag, ChirrixViewController::kListeningResumeDelay,
            [this] { m_scene.resumeListeningFlag(); });
    } else {
        // Off takes effect at once: input is paused and the scene's sound buffer is cleared.
        if (m_scene.m_audioController)
            m_scene.m_audioController->recorder().setListeningPaused(true);
        m_scene.clearSoundProcesingBuffer();
    }
}

void SceneListenLoop::resumeListeningFlag()
{
    if (!m_scene.m_animationsPaused && m_scene.m_audioController)
        m_scene.m_audioController->recorder().setListeningPaused(false);
}

void SceneListenLoop::signalClearSoundProcessingBuffer()
{
    if (!m_scene.m_audioController)
        return;
    // The input thread drops the utterance at its next buffer; the scene only raises the request.
    m_scene.m_audioController->recorder().dropUtterance();
}

void SceneListenLoop::checkIfDoneRecording()
{
    SpeakHereController* audio = m_scene.m_audioController.get();
    if (m_scene.m_animationsPaused || !audio)
        return;
    // An interrupted recording is only polled again, with no status update.
    if (audio->recordingWasInterrupted()) {
        m_scene.performAfter(ChirrixViewController::Call::CheckIfDoneRecording, ChirrixViewController::kPollInterval, [this] { checkIfDoneRecording(); });
        return;
    }
    // A stopped recorder ends the poll: nothing is rescheduled.
    if (!recorderRunning()) {
        updateStatus();
        return;
    }
    AQRecorder& recorder = audio->recorder();
    const SoundProcessing& voice = recorder.soundProcessing();
    SoundAnimation* current = m_scene.m_currAnimation;
    // Not while the listening or talk animation is already current, so each utterance starts the
    // listening animation once.
    if (voice.speechStarted() && !voice.utteranceDone() && current != m_scene.m_listeningAnim
        && current != m_scene.m_talkAnimation)
        playListenAnimation();

    if (recorder.utteranceReady()) {
        AnimRecording::sharedRecording().markListeningStop();
        // If talk could not start (paused, no controller or recorder stopped), the utterance is
        // dropped and listening keeps polling.
        if (playTalkAnimation()) {
            m_scene.performAfter(ChirrixViewController::Call::CheckIfDonePlaying, ChirrixViewController::kPollInterval, [this] { checkIfDonePlaying(); });
        } else {
            signalClearSoundProcessingBuffer();
            m_scene.performAfter(ChirrixViewController::Call::CheckIfDoneRecording, ChirrixViewController::kPollInterval, [this] { checkIfDoneRecording(); });
        }
    } else {
        m_scene.performAfter(ChirrixViewController::Call::CheckIfDoneRecording, ChirrixViewController::kPollInterval, [this] { checkIfDoneRecording(); });
    }
    updateStatus();
}

bool SceneListenLoop::playListenAnimation()
{
    SoundAnimation* listening = m_scene.m_listeningAnim;
    if (!listening || !m_scene.canPlayAnimation(listening))
        return false;
    m_scene.playAnimation(listening);
    m_scene.resetIdleTimer();
    AnimRecording::sharedRecording().markListeningStart();
    return true;
}

bool SceneListenLoop::playTalkAnimation()
{
    SpeakHereController* audio = m_scene.m_audioController.get();
    if (m_scene.m_animationsPaused || !audio)
        return false;
    // Older playback is stopped first; the record toggle below then stops the running recorder,
    // whose buffer becomes the player's input.
    m_scene.stopPlayingAudio();
    bool running = recorderRunning();
    if (running) {
        audio->record(); // listening stops while the character talks
        audio->setupPlayerWithRecordBuffer();
        if (m_scene.m_talkAnimation)
            m_scene.playAnimation(m_scene.m_talkAnimation);
        audio->play();
        // A successful start clears the speaker flag; a failure alerts only once.
        reportStart(playerWasStarted(), m_speakerFailureReported, ChirrixViewController::kSpeakerFailedMessage);
    }
    return running;
}

void SceneListenLoop::reportStart(bool started, bool& reported, const QString& message)
{
    // Failing twice gives one alert; a start clears the flag, so the next failure alerts again.
    if (started) {
        reported = false;
    } else if (!reported) {
        reported = true;
        m_scene.showAlert(message);
    }
}

void SceneListenLoop::reportMicrophoneStart(bool started)
{
    // The combined message comes only when the microphone fails, neither failure was told yet and
    // a test output queue also fails.
    if (started || m_microphoneFailureReported || m_speakerFailureReported || outputCanStart()) {
        reportStart(started, m_microphoneFailureReported, ChirrixViewController::kMicrophoneFailedMessage);
        return;
    }
    // Both flags are set so neither single message follows the combined one.
    m_microphoneFailureReported = true;
    m_speakerFailureReported = true;
    m_scene.showAlert(ChirrixViewController::kNoSoundDevicesMessage);
}

bool SceneListenLoop::outputCanStart()
{
    platform::OSStatus status = platform::kAudioNoErr;
    // The queue uses the recording format with an empty callback, since it only has to start, not
    // play.
    auto queue = platform::AudioOutputQueue::create(
        AQRecorder::GetRecordingAudioFormat(), [](platform::AudioOutputQueue&, platform::AudioQueueBufferRef) { }, &status);
    if (!queue)
        return false;
    const bool started = queue->start() == platform::kAudioNoErr;
    // Disposed whether or not it started.
    queue->dispose();
    return started;
}

void SceneListenLoop::checkIfDonePlaying()
{
    // A started queue means playback goes on, so the poll repeats.
    if (playerWasStarted()) {
        m_scene.performAfter(ChirrixViewController::Call::CheckIfDonePlaying, ChirrixViewController::kPollInterval, [this] { checkIfDonePlaying(); });
        updateStatus();
        return;
    }
    TalkAnimation* talk = m_scene.m_talkAnimation;
    // Taken before the talk animation is paused and reset; only a talk that was current waits for
    // the character below.
    bool talkWasCurrent = talk && m_scene.m_currAnimation == talk;
    if (talk) {
        talk->setAnimationPaused(true);
        talk->resetAnimation();
    }
    m_scene.resetIdleAnimationTimer(false);
    // While the character has not finished talking the poll repeats; after that listening restarts
    // unless the recorder already runs.
    if (talkWasCurrent && !m_scene.characterTalkDidFinish()) {
        m_scene.performAfter(ChirrixViewController::Call::CheckIfDonePlaying, ChirrixViewController::kPollInterval, [this] { checkIfDonePlaying(); });
        return;
    }
    if (!recorderRunning())
        record();
    updateStatus();
}

void SceneListenLoop::checkForListeningAnimationInteruption(SoundAnimation* animation)
{
    SoundAnimation* listening = m_scene.m_listeningAnim;
    // Acts only while the listening animation is current.
    if (!listening || m_scene.m_currAnimation != listening)
        return;
    AnimRecording::sharedRecording().markListeningStop();
    // Another animation with the recorder running toggles listening off and schedules a restart
    // after kListeningRestartDelay.
    if (animation != listening && recorderRunning()) {
        record();
        m_scene.performAfter(ChirrixViewController::Call::StartRecordingAfterInt, ChirrixViewController::kListeningRestartDelay,
            [this] { startRecordingAfterInt(); });
    }
}

void SceneListenLoop::startRecordingAfterInt()
{
    // record toggles, so it is called only while the recorder is still stopped; otherwise it would
    // stop a running one.
    if (!recorderRunning() && !m_scene.m_animationsPaused)
        record();
}

void SceneListenLoop::startRecordingLoop()
{
    // Cancelling both polls first keeps a single poll chain however often this is called.
    cancelRecordingLoop();
    checkIfDoneRecording();
}

void SceneListenLoop::cancelRecordingLoop()
{
    m_scene.cancelPerform(ChirrixViewController::Call::CheckIfDoneRecording);
    m_scene.cancelPerform(ChirrixViewController::Call::CheckIfDonePlaying);
}

void SceneListenLoop::startAudioRecording()
{
    // The pending utterance is dropped first; a running recorder keeps running and only its poll
    // restarts.
    signalClearSoundProcessingBuffer();
    if (!m_scene.m_audioController)
        return;
    if (recorderRunning())
        startRecordingLoop();
    else
        record();
}

void SceneListenLoop::stopAudioRecording()
{
    cancelRecordingLoop();
    m_scene.cancelPerform(ChirrixViewController::Call::StartRecordingAfterInt);
    // Only a running recorder is toggled, since record would start a stopped one.
    if (recorderRunning())
        m_scene.m_audioController->record();
}

void SceneListenLoop::audioInputChanged(SpeakHereController& controller)
{
    if (m_scene.m_animationsPaused)
        return;
    // Input appearing starts listening unless recording or playback is already on; input vanishing
    // stops a running recorder.
    if (controller.audioInputAvailable()) {
        if (!recorderRunning() && !playerRunning())
            record();
    } else if (recorderRunning()) {
        record();
    }
}

void SceneListenLoop::stopPlayingAudio()
{
    // Only a started queue is stopped, and the recording's audio buffer is cleared with it.
    if (playerWasStarted()) {
        m_scene.m_audioController->stopPlayQueue();
        AnimRecording::sharedRecording().clearAudioBufferFromRecordingTime(false);
    }
}

void SceneListenLoop::play()
{
    if (m_scene.m_audioController)
        m_scene.m_audioController->play();
    updateStatus();
}

void SceneListenLoop::setSoundMode(SoundMode mode)
{
    if (!m_scene.m_audioController)
        return;
    m_scene.m_audioController->recorder().soundProcessing().SetSoundMode(mode);
}

bool SceneListenLoop::didDetectTalk() const
{
    return m_scene.m_audioController && m_scene.m_audioController->recorder().soundProcessing().speechStarted();
}

QString SceneListenLoop::statusText() const
{
    // Listening is shown only while the recorder runs and its listening is not paused.
    if (recorderRunning() && !m_scene.m_audioController->recorder().listeningPaused())
        return ChirrixViewController::kStatusListening;
    if (playerRunning())
        return ChirrixViewController::kStatusPlaying;
    return ChirrixViewController::kStatusIdle;
}

void SceneListenLoop::updateStatus()
{
    if (m_scene.m_lblStatus)
        m_scene.m_lblStatus->setText(statusText());
}

}
