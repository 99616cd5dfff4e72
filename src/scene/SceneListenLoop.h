#pragma once

#include <QString>

// The listen-and-talk loop: while listening it polls the voice engine every 0.1 s, shows the
// listening animation once speech starts and, when an utterance is ready, stops listening, plays
// the changed voice with the talk animation, waits for the player to finish and listens again.
// It is the scene's only door to the voice engine. Main thread only; its delayed calls are the
// scene's, so a pause stops the loop.

namespace zolto {

class ChirrixViewController;
class SoundAnimation;
class SpeakHereController;
enum class SoundMode : int;

class SceneListenLoop {
public:
    explicit SceneListenLoop(ChirrixViewController& scene);
    SceneListenLoop(const SceneListenLoop&) = delete;
    SceneListenLoop& operator=(const SceneListenLoop&) = delete;

    // Toggles listening (the audio controller's record toggle) and starts the poll.
    void record();
    void checkIfDoneRecording();
    void checkIfDonePlaying();
    bool playListenAnimation();
    bool playTalkAnimation();
    // The scene's own answers; a character may replace them.
    void setShouldListenFlag(bool listen);
    void resumeListeningFlag();
    void stopPlayingAudio();
    bool shouldListenFlag() const { return m_shouldListenFlag; }
    void signalClearSoundProcessingBuffer();
    void checkForListeningAnimationInteruption(SoundAnimation* animation);
    void startRecordingAfterInt();
    void startRecordingLoop();
    void cancelRecordingLoop();
    void startAudioRecording();
    void stopAudioRecording();
    void audioInputChanged(SpeakHereController& controller);
    void play();
    void setSoundMode(SoundMode mode);
    bool didDetectTalk() const;
    void updateStatus();
    QString statusText() const;

    bool recorderRunning() const;
    bool playerRunning() const;
    bool playerWasStarted() const;

    // Whether the sound output starts: a queue of its own is started and let go at once, so the
    // player is not touched.
    static bool outputCanStart();

private:
    // A sound device that refuses to start is told to the person once, until it starts again.
    void reportStart(bool started, bool& reported, const QString& message);
    // Without a microphone the parrot never talks back, so a dead output would go untold: when both
    // refuse, one message says so.
    void reportMicrophoneStart(bool started);

    ChirrixViewController& m_scene;
    bool m_shouldListenFlag = false;
    bool m_microphoneFailureReported = false;
    bool m_speakerFailureReported = false;
};

}
