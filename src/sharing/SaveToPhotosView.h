#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// Saves the stopped recording to the photo album: a conversion panel ("Converting video..." and a
// progress bar) while the recording is encoded on a background thread, then the copy into the
// album, then a message that the video was saved or why it was not. Its close button hands back to
// the share menu. A recording that is encoded already is not encoded again.
// Threads: the widget and its delegate live on the main thread; only the encoding runs on its own
// thread (an EncodingJob the view owns), which reports progress and its end through the main run
// loop. Destroying the view while the encoding runs is safe: the encoding finishes and its reports
// are dropped.

namespace zolto {

class AnimRecording;
class EncodingJob;

class SaveToPhotosView : public QWidget {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // The user closed the panel; the share menu comes back. The view may be deleted here.
        virtual void saveToPhotosViewDidFinish(SaveToPhotosView*) { }
    };

    enum class State { Idle, Converting, Saving, Saved, Failed };

    // Texts (also their localisation keys where the user reads them).
    static inline const QString kConvertingText = QStringLiteral("Converting video...");
    static inline const QString kConvertFailedTitle = QStringLiteral("Video converting failed");
    static inline const QString kConvertFailedMessage =
        QStringLiteral("Please ensure you have enough space left on the device to make a video (20MB+).");
    static inline const QString kCannotSaveTitle = QStringLiteral("Cannot save to Photos.");
    static inline const QString kNotCompatibleMessage = QStringLiteral("Converted video is not compatible with photos album!");
    static inline const QString kSavedMessage = QStringLiteral("Your video was saved to Photos.");
    static inline const QString kOkButton = QStringLiteral("OK");
    // The analytics event of a finished share.
    static inline const QString kShareCompletedEvent = QStringLiteral("ShareMenuCompleted");
    static inline const QString kVideoKey = QStringLiteral("video");
    static inline const QString kLibraryTarget = QStringLiteral("library");

    // The recording must stay alive and unchanged while the view exists (the shared recording).
    SaveToPhotosView(AnimRecording& recording, Delegate* delegate, QWidget* parent);
    ~SaveToPhotosView() override;

    // Shows the conversion panel and starts the encoding (or the save, when already encoded).
    void start();
    // The encoder's progress, 0 to 1; main thread.
    void updateConvertProgress(float progress);
    // The close button of the message.
    void closeMessage();

    State state() const { return m_state; }
    float progress() const { return m_progress; }
    QString messageTitle() const { return m_messageTitle; }
    QString messageText() const { return m_messageText; }
    // The album's copy, once saved.
    QString savedPath() const { return m_savedPath; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QPushButton* closeButton() const { return m_closeButton; }

private:
    void doneConvertingVideo(bool ok);
    void saveToPhotos();
    void errorSavingToPhotos(const QString& title, const QString& message);
    void doneSavingToPhotos(const QString& savedPath);
    void showMessage(const QString& title, const QString& message);

    AnimRecording& m_recording;
    Delegate* m_delegate = nullptr;
    State m_state = State::Idle;
    float m_progress = 0;
    QString m_messageTitle, m_messageText, m_savedPath;
    QPointer<QLabel> m_titleLabel, m_messageLabel;
    QPointer<QProgressBar> m_progressBar;
    QPointer<QPushButton> m_closeButton;
    // The running encoding; it reports here only while both exist.
    std::unique_ptr<EncodingJob> m_encoding;
};

}
