#include "sharing/SaveToPhotosView.h"

#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/services/PhotoAlbum.h"
#include "promo/analytics/VXAnalitics.h"
#include "timeline/AnimRecording.h"
#include "video/AnimRecordingEncoder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

namespace zolto {

namespace {

QString localized(const QString& key)
{
    return QCoreApplication::translate("Localizable", qPrintable(key));
}

}

// Forwards the encoder's progress to the view while it exists. Main thread only, like the view.
struct SaveToPhotosView::Relay final : AnimRecording::Delegate {
    SaveToPhotosView* view = nullptr;
    void updateConvertProgress(float progress) override
    {
        if (view)
            view->updateConvertProgress(progress);
    }
};

SaveToPhotosView::SaveToPhotosView(AnimRecording& recording, Delegate* delegate, QWidget* parent)
    : QWidget(parent)
    , m_recording(recording)
    , m_delegate(delegate)
    , m_relay(std::make_shared<Relay>())
{
    m_relay->view = this;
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
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    layout->addWidget(m_progressBar);
    m_closeButton = new QPushButton(localized(kOkButton), this);
    m_closeButton->hide();
    connect(m_closeButton, &QPushButton::clicked, this, [this] { closeMessage(); });
    layout->addWidget(m_closeButton);
    layout->addStretch(1);
}

SaveToPhotosView::~SaveToPhotosView()
{
    m_relay->view = nullptr;
    // While converting, the thread still reports to the relay it keeps alive; its last call
    // unhooks it from the recording.
    if (m_state != State::Converting && m_recording.delegate() == m_relay.get())
        m_recording.setDelegate(nullptr);
}

void SaveToPhotosView::start()
{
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

    std::shared_ptr<Relay> relay = m_relay;
    AnimRecording* recording = &m_recording;
    std::thread([relay, recording] {
        AnimRecordingEncoder encoder(*recording);
        bool ok = encoder.writeFilesForVideoEncoding(relay.get());
        if (!ok)
            platform::Log::print("video encoding failed: %s\n", qPrintable(encoder.lastError()));
        platform::RunLoop::main().post([relay, recording, ok] {
            if (relay->view)
                relay->view->doneConvertingVideo(ok);
            else if (recording->delegate() == relay.get())
                recording->setDelegate(nullptr); // the relay goes with this call
        });
    }).detach();
}

void SaveToPhotosView::updateConvertProgress(float progress)
{
    m_progress = progress;
    if (m_progressBar)
        m_progressBar->setValue(int(progress * 1000.0f));
}

void SaveToPhotosView::doneConvertingVideo(bool ok)
{
    if (m_recording.delegate() == m_relay.get())
        m_recording.setDelegate(nullptr);
    QString path = m_recording.processedVideoPath();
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
    QPointer<SaveToPhotosView> self(this);
    platform::PhotoAlbum::saveVideo(path, [self](const QString& saved, const QString& error) {
        if (!self)
            return;
        if (!error.isEmpty())
            self->errorSavingToPhotos(localized(kCannotSaveTitle), error); // a reason is shown as it comes
        else
            self->doneSavingToPhotos(saved);
    });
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
    showMessage(QString(), localized(kSavedMessage));
}

void SaveToPhotosView::showMessage(const QString& title, const QString& message)
{
    m_messageTitle = title;
    m_messageText = message;
    m_titleLabel->setText(title);
    m_titleLabel->setVisible(!title.isEmpty());
    m_messageLabel->setText(message);
    m_progressBar->hide();
    m_closeButton->show();
}

void SaveToPhotosView::closeMessage()
{
    if (m_state != State::Saved && m_state != State::Failed)
        return;
    if (m_delegate)
        m_delegate->saveToPhotosViewDidFinish(this);
}

}
