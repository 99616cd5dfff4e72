#pragma once

#include "platform/core/RunLoop.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QLabel;

// Records the scene's play as a video and replays it in the scene: the record button (its blink
// while recording, the countdown before the time limit, its replay picture), starting and stopping
// the shared recording, laying the utterance in progress into it at the stop, and the in-app replay
// that ends in the share menu. Main thread only.

namespace zolto {

class ChirrixViewController;
class RecordButton;
class RecordingAnimation;
class SoundAnimation;

class SceneVideoRecorder {
public:
    explicit SceneVideoRecorder(ChirrixViewController& scene);
    ~SceneVideoRecorder();
    SceneVideoRecorder(const SceneVideoRecorder&) = delete;
    SceneVideoRecorder& operator=(const SceneVideoRecorder&) = delete;

    // Gives the scene a replay animation of its own when the character made none.
    void createDefaultRecAnimation();
    // Pauses the scene's own replay animation and lets it go (before the views it draws into).
    void releaseDefaultRecAnimation();
    void setUpRecordVideoButton();
    void positionRecordAndAboutButton();

    void toggleRecording();
    void startAnimationRecording();
    void animationRecordingLoop();
    void stopAnimationRecording(bool showShareMenu, bool stopAudio);
    void stopRecording();
    void processBufferedAnimationRecording(SoundAnimation* animation);
    void startAnimationReplay();
    void stopAnimationReplay();

    void setRecButtonImage(const QString& imageFile, bool animated);
    void animateRecButtonImage();
    void startRecButtonAnimation();
    void stopRecButtonAnimation();

    static QString recButtonImageFile(const QString& name);
    static QString durationBucket(double recordingTime);

    RecordButton* recordVideoButton() const;
    RecordingAnimation* recordingAnimation() const;
    QLabel* countDownLabel() const { return m_countDownLabel.data(); }
    bool recTimerRunning() const { return m_recTimer && m_recTimer->isRunning(); }
    unsigned recButtonAnimImageIndex() const { return m_recButtonAnimImageIndex; }
    const QStringList& recButtonAnimImages() const { return m_recButtonAnimImages; }
    bool isAnimationsReplayInProgress() const { return m_isAnimationsReplayInProgress; }
    bool idleTimerDisabled() const { return m_idleTimerDisabled; }

private:
    ChirrixViewController& m_scene;
    QPointer<QLabel> m_countDownLabel;
    QStringList m_recButtonAnimImages;
    unsigned m_recButtonAnimImageIndex = 0;
    std::unique_ptr<platform::Timer> m_recTimer; // exists only while recording
    std::shared_ptr<SoundAnimation> m_defaultRecAnimation; // when the character made none
    bool m_idleTimerDisabled = false;
    bool m_isAnimationsReplayInProgress = false;
};

}
