#pragma once

#include "voice/AQPlayer.h"
#include "voice/AudioSessionListener.h"

#include <QString>

#include <memory>

// A stand-alone player of one sound file at a time, with its own output queue and no recorder (it
// never pauses listening). It activates the audio session for itself and takes over the session's
// interruptions while active. Memory sounds can be mixed into its player like into the scene's.
// Main thread only; the player's notifications arrive on the main thread.

namespace zolto {

class AQSoundPlayer : public AudioSessionListener::Delegate {
public:
    // Posted with the player as object when it activates the session; nothing observes it.
    static constexpr const char* kInterruptionListenerChangedNotification = "AQInterruptionListenerChanged";

    AQSoundPlayer();
    ~AQSoundPlayer() override;
    AQSoundPlayer(const AQSoundPlayer&) = delete;
    AQSoundPlayer& operator=(const AQSoundPlayer&) = delete;

    // Becomes (or stops being) the session's interruption listener and sets the session active.
    void activateAudioSession(bool active);
    // Stops what plays and plays the file from its start. Answers 0, or the status of what failed:
    // the file could not be opened (a broken or missing file), is not 16-bit mono PCM, or the queue
    // could not start; lastError() then says which.
    platform::OSStatus playSoundFromFile(const QString& path, float volume = 1.0f);
    // Starts (or, with resume, resumes) the queue; 0 or the failing status.
    platform::OSStatus startPlayQueue(bool resume);
    void stopPlayQueue();
    void pausePlayQueue();
    void playToggle();
    void setQueueVolume(float volume);
    void asInterruptionListener(std::uint32_t state) override;

    static QString dataFilePath(const QString& name);

    AQPlayer& player() { return *m_player; }
    bool isPlaying() const { return m_player->IsRunning(); }
    bool playbackWasInterrupted() const { return m_playbackWasInterrupted; }
    void setPlaybackWasInterrupted(bool interrupted) { m_playbackWasInterrupted = interrupted; }
    bool playbackWasPaused() const { return m_playbackWasPaused; }
    bool audioSessionActive() const { return m_audioSessionActive; }
    const QString& lastError() const { return m_lastError; }

private:
    void initAudio();

    std::unique_ptr<AQPlayer> m_player;
    bool m_playbackWasInterrupted = false;
    bool m_playbackWasPaused = false;
    bool m_audioSessionActive = false;
    QString m_lastError;
};

}
