/*
 * Plays one file at a time through its own AQPlayer and manages the shared audio session around
 * it. Construction sets the category and route, then activates the session, which registers this
 * object as the interruption delegate. playSoundFromFile checks the file before the player opens
 * it. Start, stop, pause and toggle keep m_playbackWasPaused in step with the queue, and when an
 * interruption ends, a queue that was running when it began is resumed.
 */
#include "voice/AQSoundPlayer.h"

#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "timeline/RecordingFormat.h"
#include "voice/AQRecorder.h"

namespace zolto {

AQSoundPlayer::AQSoundPlayer()
{
    initAudio();
}

AQSoundPlayer::~AQSoundPlayer()
{
    // The player goes first so its queue is gone before the session is deactivated. When the
    // session is inactive, the delegate is still unregistered so the listener keeps no pointer to
    // this object.
    m_player.reset();
    if (m_audioSessionActive)
        activateAudioSession(false);
    else if (AudioSessionListener::delegate() == this)
        AudioSessionListener::setDelegate(nullptr);
}

void AQSoundPlayer::initAudio()
{
    m_audioSessionActive = false;
    m_player = std::make_unique<AQPlayer>();
    // Memory sounds mixed into this player get a queue in the app's sample format.
    m_player->SetDataFormat(AQRecorder::GetRecordingAudioFormat());
    // Without the scene's audio controller nobody else relays the session's interruptions.
    const platform::OSStatus status = platform::AudioSession::shared().initialize(
        [](std::uint32_t state) { AudioSessionListener::callDelegate(state); });
    // The shared session may already have been initialized by another owner, which is not treated
    // as an error.
    if (status != platform::kAudioNoErr && status != platform::kAudioSessionAlreadyInitialized)
        platform::Log::print("ERROR INITIALIZING AUDIO SESSION! %d\n", int(status));
    AudioSessionListener::setCorrectSessionType(false);
    AudioSessionListener::fixAudioRouteIfNeeded();
    activateAudioSession(true);
    m_playbackWasInterrupted = false;
    m_playbackWasPaused = false;
}

void AQSoundPlayer::activateAudioSession(bool active)
{
    AudioSessionListener::setDelegate(active ? this : nullptr);
    const platform::OSStatus status = platform::AudioSession::shared().setActive(active);
    if (status != platform::kAudioNoErr) {
        // On failure the flag keeps the opposite of the request: a failed activation leaves it
        // inactive, and a failed deactivation leaves it active. The delegate has already changed
        // either way.
        m_audioSessionActive = !active;
        return;
    }
    m_audioSessionActive = active;
    if (active)
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kInterruptionListenerChangedNotification),
            this);
}

platform::OSStatus AQSoundPlayer::playSoundFromFile(const QString& path, float volume)
{
    stopPlayQueue();
    m_player->DisposeQueue(true);
    m_lastError.clear();
    // Checked here first so the caller learns why a file does not play (the player only logs it).
    platform::OSStatus status = platform::kAudioNoErr;
    auto file = platform::AudioFile::open(path, &status);
    if (!file) {
        m_lastError = QStringLiteral("can't open file %1").arg(path);
        return status;
    }
    if (!AQPlayer::IsPlayableFileFormat(file->dataFormat())) {
        m_lastError = QStringLiteral("not a 16-bit mono sound at %1 Hz: %2").arg(s_APP_RECORD_SAMPLE_RATE).arg(path);
        return platform::kAudioFormatUnsupportedError;
    }
    // The checking handle is closed before the player opens the same path itself.
    file.reset();
    m_player->CreateQueueForFile(path);
    m_player->SetQueueVolume(volume);
    status = startPlayQueue(false);
    // A message already set by startPlayQueue, such as a failed session activation, is kept.
    if (status != platform::kAudioNoErr && m_lastError.isEmpty())
        m_lastError = QStringLiteral("can't start playing %1").arg(path);
    return status;
}

platform::OSStatus AQSoundPlayer::startPlayQueue(bool resume)
{
    // A session that is not active is activated here; if that fails, nothing starts.
    if (!m_audioSessionActive) {
        activateAudioSession(true);
        if (!m_audioSessionActive) {
            m_lastError = QStringLiteral("can't activate the audio session");
            return platform::kAudioStartFailedError;
        }
    }
    m_playbackWasPaused = false;
    const platform::OSStatus status = m_player->StartQueue(resume);
    if (status != platform::kAudioNoErr)
        platform::Log::print("ERROR STARTING AUDIO QUEUE! %d\n", int(status));
    else
        platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(AQPlayer::kPlaybackQueueResumedNotification), this);
    return status;
}

void AQSoundPlayer::stopPlayQueue()
{
    if (m_player->IsRunning())
        m_player->StopQueue();
    m_player->DisposeQueue(true);
    m_playbackWasPaused = false;
}

void AQSoundPlayer::pausePlayQueue()
{
    if (m_player->IsRunning()) {
        m_player->PauseQueue();
        m_playbackWasPaused = true;
    }
}

void AQSoundPlayer::playToggle()
{
    // A running, unpaused queue stops; otherwise the queue starts, resuming when it was paused.
    if (m_player->IsRunning() && !m_playbackWasPaused)
        stopPlayQueue();
    else
        startPlayQueue(m_playbackWasPaused);
}

void AQSoundPlayer::setQueueVolume(float volume)
{
    m_player->SetQueueVolume(volume);
}

void AQSoundPlayer::asInterruptionListener(std::uint32_t state)
{
    // State 1 marks the interruption only if something was playing, so its end (state 0) restarts
    // only that playback. Any other state is ignored.
    if (state == 1) {
        if (m_player->IsRunning()) {
            platform::NotificationCenter::defaultCenter().post(
                QString::fromLatin1(AQPlayer::kPlaybackQueueStoppedNotification), this);
            m_playbackWasInterrupted = true;
        }
    } else if (state == 0 && m_playbackWasInterrupted) {
        m_player->StartQueue(true);
        m_playbackWasInterrupted = false;
    }
}

QString AQSoundPlayer::dataFilePath(const QString& name)
{
    return platform::Paths::documentsPath(name);
}

}
