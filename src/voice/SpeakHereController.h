#pragma once

#include "platform/audio/AudioSession.h"
#include "voice/AudioSessionListener.h"

#include <QString>
#include <QVariant>

#include <memory>

// The scene's audio engine: creates the recorder and the player, initialises the audio session,
// keeps its category and route right for play-and-record, reacts to interruptions and route
// changes, and offers toggles to start and stop listening and playback. Main thread only; the
// session's listeners also run there.

namespace zolto {

class AQPlayer;
class AQRecorder;

class SpeakHereController final : public AudioSessionListener::Delegate {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void audioInputChanged(SpeakHereController&) { }
    };

    static constexpr const char* kLongerSilenceListenKey = "longer_silence_listen";
    static constexpr const char* kRecordedFileName = "recordedFile.caf";

    SpeakHereController();
    ~SpeakHereController() override;
    SpeakHereController(const SpeakHereController&) = delete;
    SpeakHereController& operator=(const SpeakHereController&) = delete;

    void initAudio();
    void record();
    void stopRecord();
    void play();
    void pausePlayQueue();
    void stopPlayQueue();
    void setupPlayerWithRecordBuffer();
    void activateAudioSession(bool active, bool setActive = true);
    void setCorrectSessionType(bool force);
    void setSilenceListeningTimeFromSettings();
    void asInterruptionListener(std::uint32_t state) override;
    static QString dataFilePath(const QString& name);

    AQPlayer& player() { return *m_player; }
    AQRecorder& recorder() { return *m_recorder; }
    Delegate* delegate() const { return m_delegate; }
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    bool audioInputAvailable() const { return m_audioInputAvailable; }
    void setAudioInputAvailable(bool available) { m_audioInputAvailable = available; }
    bool recordingWasInterrupted() const { return m_recordingWasInterrupted; }
    void setRecordingWasInterrupted(bool v) { m_recordingWasInterrupted = v; }
    bool playbackWasInterrupted() const { return m_playbackWasInterrupted; }
    void setPlaybackWasInterrupted(bool v) { m_playbackWasInterrupted = v; }

private:
    void propListener(platform::AudioSession::Property property, const QVariant& value);

    // The player holds raw pointers into the recorder: it is declared last so it goes first.
    std::unique_ptr<AQRecorder> m_recorder;
    std::unique_ptr<AQPlayer> m_player;
    Delegate* m_delegate = nullptr; // not owned
    bool m_recordingWasInterrupted = false;
    bool m_playbackWasInterrupted = false;
    bool m_playbackWasPaused = false;
    bool m_audioInputAvailable = false;
};

}
