/*
 * Runs the save-to-album flow as a small state machine. start moves from Idle to Converting, or
 * straight to Saving when the recording is already processed. The EncodingJob's callbacks feed
 * progress and then doneConvertingVideo. saveToPhotos checks compatibility and asks PhotoAlbum for
 * the copy, and each outcome passes through showMessage into Saved or Failed. Only in those two
 * states does the close button reach the delegate.
 */
#include "sharing/SaveToPhotosView.h"

#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/services/PhotoAlbum.h"
#include "promo/analytics/VXAnalitics.h"
#include "timeline/AnimRecording.h"
#include "video/AnimRecordingEncoder.h"
#include "video/EncodingJob.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolto {

namespace {

QString localized(const QString& key)
{
    // The key is itself the source text, translated in the Localizable context.
    return QCoreApplication::translate("Localizable", qPrintable(key));
}

}

SaveToPhotosView::SaveToPhotosView(AnimRecording& recording, Delegate* delegate, QWidget* parent)
    : QWidget(parent)
    , m_recording(recording)
    , m_delegate(delegate)
{
    setObjectName("SaveToPhotosView");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#SaveToPhotosView { background-color: rgba(20, 40, 20, 220); } QLabel { color: white; }");
    setFixedSize(platform::Device::isTablet() ? QSize(540, 620) : platform::Device::screenSize());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(25, 25, 25, 25);
    layout->addStretch(1);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);
    QFont font = m_titleLabel->font();
    font.setBold(true);
    font.setPointSize(22);
    m_titleLabel->setFont(font);
    layout->addWidget(m_titleLabel);
    m_messageLabel = new QLabel(this);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    layout->addWidget(m_messageLabel);
    m_progressBar = new QProgressBar(this);
    // The range 0 to 1000 lets a progress from 0 to 1 show in steps of a thousandth.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    layout->addWidget(m_progressBar);
    m_closeButton = new QPushButton(localized(kOkButton), this);
    // The button stays hidden until showMessage, so the panel offers no close during the flow.
    m_closeButton->hide();
    connect(m_closeButton, &QPushButton::clicked, this, [this] { closeMessage(); });
    layout->addWidget(m_closeButton);
    layout->addStretch(1);
}

SaveToPhotosView::~SaveToPhotosView()
{
    // A running encoding goes on without us (the recording stays encoded for a later share); its
    // reports stop with the job. The album's answer finds us gone.
    platform::RunLoop::main().cancelAll(this);
}

void SaveToPhotosView::start()
{
    // Any call outside Idle is ignored, so a run is never started twice or restarted after it
    // ends.
    if (m_state != State::Idle)
        return;
    m_progress = 0;
    if (m_progressBar)
        m_progressBar->setValue(0);
    if (m_recording.isVideoProcessed()) {
        // Shared before: the same file goes to the album again without a new encoding.
        m_state = State::Saving;
        saveToPhotos();
        return;
    }
    m_state = State::Converting;
    m_titleLabel->setText(localized(kConvertingText));

    // The job lives in m_encoding. Its progress goes to updateConvertProgress and its end to
    // doneConvertingVideo, which drops the job's error text.
    m_encoding = std::make_unique<EncodingJob>(
        m_recording, [this](float progress) { updateConvertProgress(progress); },
        [this](bool ok, const QString&) { doneConvertingVideo(ok); });
}

void SaveToPhotosView::updateConvertProgress(float progress)
{
    m_progress = progress;
    if (m_progressBar)
        m_progressBar->setValue(int(progress * 1000.0f));
}

void SaveToPhotosView::doneConvertingVideo(bool ok)
{
    m_encoding.reset();
    QString path = m_recording.processedVideoPath();
    // A reported success still counts as a failure when the output path is empty or the file does
    // not exist.
    if (!ok || path.isEmpty() || !QFileInfo::exists(path)) {
        m_state = State::Failed;
        showMessage(localized(kConvertFailedTitle), localized(kConvertFailedMessage));
        return;
    }
    m_state = State::Saving;
    saveToPhotos();
}

void SaveToPhotosView::saveToPhotos()
{
    QString path = m_recording.processedVideoPath();
    if (!platform::PhotoAlbum::isVideoCompatible(path)) {
        errorSavingToPhotos(localized(kCannotSaveTitle), localized(kNotCompatibleMessage));
        return;
    }
    // bind ties the callback to this view. The answer brings either an error text or the album's
    // path for the saved copy.
    platform::PhotoAlbum::saveVideo(path, platform::RunLoop::bind(this, [this](const QString& saved, const QString& error) {
        if (!error.isEmpty())
            errorSavingToPhotos(localized(kCannotSaveTitle), error); // a reason is shown as it comes
        else
            doneSavingToPhotos(saved);
    }));
}

void SaveToPhotosView::errorSavingToPhotos(const QString& title, const QString& message)
{
    m_state = State::Failed;
    showMessage(title, message);
}

void SaveToPhotosView::doneSavingToPhotos(const QString& savedPath)
{
    m_state = State::Saved;
    m_savedPath = savedPath;
    VXAnalitics::event(kShareCompletedEvent, { { kVideoKey, kLibraryTarget } });
    // An empty title hides the title label and leaves only the message.
    showMessage(QString(), localized(kSavedMessage));
}

void SaveToPhotosView::showMessage(const QString& title, const QString& message)
{
    m_messageTitle = title;
    m_messageText = message;
    m_titleLabel->setText(title);
    m_titleLabel->setVisible(!title.isEmpty());
    m_messageLabel->setText(message);
    // Both end messages replace the bar with the close button.
    m_progressBar->hide();
    m_closeButton->show();
}

void SaveToPhotosView::closeMessage()
{
    // Clicks before an end are ignored. The delegate may delete the view, so nothing runs after
    // its call.
    if (m_state != State::Saved && m_state != State::Failed)
        return;
    if (m_delegate)
        m_delegate->saveToPhotosViewDidFinish(this);
}

}
