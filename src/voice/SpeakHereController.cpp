/*
 * Builds the voice engine's recorder and player, sets up the shared audio session and keeps this
 * controller as its delegate. Construction runs initAudio at once, so recorder() and player() are
 * valid for the object's whole life. record() and play() are toggles: each call starts or stops
 * (or resumes) depending on whether the queue runs. Session events come back through
 * asInterruptionListener and propListener, which stop and restart recording or playback and
 * reapply the session type and route.
 */
#include "voice/SpeakHereController.h"

#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "voice/AQPlayer.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"

namespace zolto {

SpeakHereController::SpeakHereController()
{
    initAudio();
}

SpeakHereController::~SpeakHereController()
{
    // Session listeners outlive us; their calls find us gone.
    platform::RunLoop::main().cancelAll(this);
    if (AudioSessionListener::delegate() == this)
        AudioSessionListener::setDelegate(nullptr);
    // The explicit resets release the player before the recorder whose processor it reads.
    m_player.reset();
    m_recorder.reset();
}

void SpeakHereController::initAudio()
{
    m_recorder = std::make_unique<AQRecorder>();
    m_player = std::make_unique<AQPlayer>();
    // The player needs the recorder before it can play a recorded buffer, and the next call reads
    // the recorder's processor, so both must already exist.
    m_player->setRecorder(m_recorder.get());
    setSilenceListeningTimeFromSettings();
    m_player->SetDataFormat(AQRecorder::GetRecordingAudioFormat());

    auto& session = platform::AudioSession::shared();
    // Interruptions reach whichever object activated the session last.
    const platform::OSStatus status
        = session.initialize([](std::uint32_t state) { AudioSessionListener::callDelegate(state); });
    // An already initialised session counts as success, so listeners are still added; any other
    // error only logs and skips all session setup.
    if (status != platform::kAudioNoErr && status != platform::kAudioSessionAlreadyInitialized) {
        platform::Log::print("ERROR INITIALIZING AUDIO SESSION! %d\n", int(status));
    } else {
        setCorrectSessionType(false);
        AudioSessionListener::fixAudioRouteIfNeeded();
        // One bound listener serves both properties; propListener tells them apart.
        auto listener = platform::RunLoop::bind(this, [this](platform::AudioSession::Property property, const QVariant& value) {
            propListener(property, value);
        });
        if (const auto s = session.addPropertyListener(platform::AudioSession::Property::AudioRouteChange, listener))
            platform::Log::print("ERROR ADDING AUDIO SESSION PROP LISTENER! %d\n", int(s));
        // The current value is read here; later changes reach the controller only through
        // propListener.
        m_audioInputAvailable = session.inputAvailable();
        if (const auto s = session.addPropertyListener(platform::AudioSession::Property::AudioInputAvailable, listener))
            platform::Log::print("ERROR ADDING AUDIO SESSION PROP LISTENER! %d\n", int(s));
        activateAudioSession(true);
    }
    // Reset whether or not the session came up.
    m_playbackWasInterrupted = false;
    m_playbackWasPaused = false;
}

QString SpeakHereController::dataFilePath(const QString& name)
{
    return platform::Paths::documentsPath(name);
}

void SpeakHereController::record()
{
    if (m_recorder->IsRunning())
        stopRecord();
    else
        m_recorder->StartRecord(dataFilePath(QString::fromLatin1(kRecordedFileName)));
}

void SpeakHereController::stopRecord()
{
    m_recorder->StopRecord();
}

void SpeakHereController::play()
{
    // Three cases: paused resumes the same queue, running stops and disposes it, and idle
    // activates the session and starts a new queue.
    if (m_player->IsRunning()) {
        if (m_playbackWasPaused) {
            m_player->StartQueue(true);
            m_playbackWasPaused = false;
            platform::NotificationCenter::defaultCenter().post(
                QString::fromLatin1(AQPlayer::kPlaybackQueueResumedNotification), this);
        } else {
            stopPlayQueue();
        }
        return;
    }
    activateAudioSession(true);
    // The resumed notification is posted only when the queue started.
    const platform::OSStatus status = m_player->StartQueue(false);
    if (status != platform::kAudioNoErr)
        platform::Log::print("ERROR STARTING AUDIO QUEUE! %d\n", int(status));
    else
        platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(AQPlayer::kPlaybackQueueResumedNotification), this);
}

void SpeakHereController::pausePlayQueue()
{
    m_player->PauseQueue();
    // Makes the next play() resume this queue instead of stopping it.
    m_playbackWasPaused = true;
}

void SpeakHereController::stopPlayQueue()
{
    if (m_player->IsRunning())
        m_player->StopQueue();
    // Disposed even when not running, and the pause flag is cleared, so the next play() builds a
    // fresh queue.
    m_player->DisposeQueue(true);
    m_playbackWasPaused = false;
}

void SpeakHereController::setupPlayerWithRecordBuffer()
{
    // Any earlier queue goes first; the new one reads the recorder's processed utterance in the
    // recorder's format.
    m_player->DisposeQueue(true);
    m_player->CreateQueueForSoundProcessingBuffer(&m_recorder->soundProcessing(), m_recorder->recordFormat());
}

void SpeakHereController::activateAudioSession(bool active, bool setActive)
{
    // Clearing the delegate stops interruption calls reaching this controller; with setActive
    // false only the delegate changes.
    AudioSessionListener::setDelegate(active ? this : nullptr);
    if (setActive)
        platform::AudioSession::shared().setActive(active);
}

void SpeakHereController::setCorrectSessionType(bool force)
{
    AudioSessionListener::setCorrectSessionType(force);
    activateAudioSession(true);
}

void SpeakHereController::setSilenceListeningTimeFromSettings()
{
    const bool longer = platform::UserDefaults::standard().boolForKey(QString::fromLatin1(kLongerSilenceListenKey));
    // The stored bool becomes the 1 or 0 that SetSilenceListeningTime takes.
    m_recorder->soundProcessing().SetSilenceListeningTime(longer ? 1 : 0);
}

void SpeakHereController::asInterruptionListener(std::uint32_t state)
{
    // State 1 stops whatever runs and remembers it; state 0 restarts only recording; other values
    // do nothing.
    if (state == 1) {
        if (m_recorder->IsRunning()) {
            m_recordingWasInterrupted = true;
            stopRecord();
        }
        if (m_player->IsRunning()) {
            // Playback is disposed, not paused, and is never restarted when the interruption ends:
            // only its flag is cleared.
            m_player->DisposeQueue(true);
            platform::NotificationCenter::defaultCenter().post(
                QString::fromLatin1(AQPlayer::kPlaybackQueueStoppedNotification), this);
            m_playbackWasInterrupted = true;
        }
    } else if (state == 0) {
        if (m_recordingWasInterrupted) {
            // Recording is stopped at this point, so the toggle starts it again.
            record();
            m_recordingWasInterrupted = false;
        }
        m_playbackWasInterrupted = false;
    }
}

void SpeakHereController::propListener(platform::AudioSession::Property property, const QVariant& value)
{
    using Property = platform::AudioSession::Property;
    if (property == Property::AudioRouteChange) {
        const int reason = value.toMap().value(QString::fromLatin1(platform::AudioSession::kRouteChangeReasonKey)).toInt();
        (void)reason; // the route is checked whatever the reason
        // Any route change, whatever its reason, rechecks the route.
        AudioSessionListener::fixAudioRouteIfNeeded();
    } else if (property == Property::AudioInputAvailable) {
        // The flag is stored before the route and session type are refreshed, and the delegate
        // hears of it last.
        setAudioInputAvailable(value.toUInt() != 0);
        AudioSessionListener::getAudioRoute();
        setCorrectSessionType(false);
        if (m_delegate)
            m_delegate->audioInputChanged(*this);
    }
}

}
