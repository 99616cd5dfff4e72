/*
 * Drives one row of the video gallery: a thumbnail served from a disk cache or the network, text
 * labels, like/unlike/report buttons, a promotion prompt, and an embedded GalleryPlayerView. The
 * thumbnail path runs populateCellWithMedia, getIconImage, showCachedIcon (an off-thread decode),
 * then getImage and iconLoadCallback for a download that saveIcon stores. Every late result is
 * dropped unless showsRecordOf still matches the record's thumbnail address. Selecting a row calls
 * showEmbeded; the player's queued loadFinished reaches webViewDidFinishLoad, which presses the
 * player's play button and shows the buttons and the prompt. The player fetches a video file into
 * a temporary file and plays it with QMediaPlayer, or opens other web pages outside the app.
 */
#include "gallery/MediaInfoTableViewCell.h"

#include "gallery/GalleryWidgets.h"
#include "gallery/MyMediaList.h"
#include "platform/core/BoundedFile.h"
#include "platform/core/Clock.h"
#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/grid/VXAppsGrid.h"
#include "platform/net/Transfer.h"
#include "promo/http/VXAsyncHttpRequest.h"
#include "promo/util/VXURLUtils.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace zolto {

using platform::Button;

// --- the player ---------------------------------------------------------------------------------

GalleryPlayerView::GalleryPlayerView(QWidget* parent)
    : QWidget(parent)
    , m_play(new QPushButton(this))
    , m_message(new QLabel(this))
{
    m_play->setText(QString::fromUtf8("\u25B6"));
    m_play->setStyleSheet("QPushButton { color: white; background: transparent; border: 2px solid white;"
                          " border-radius: 20px; font-size: 20px; }");
    connect(m_play, &QPushButton::clicked, this, [this] { start(); });
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setStyleSheet("color: white; background: transparent;");
    // Mouse events pass through the message to the widgets under it.
    m_message->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_message->hide();
}

// Aborts any download and deletes the player before the child widgets go.
GalleryPlayerView::~GalleryPlayerView() { stop(); }

bool GalleryPlayerView::isMediaFileUrl(const QString& url)
{
    if (!gallery::isWebUrl(url))
        return false;
    static const QStringList suffixes = { "mp4", "m4v", "mov", "webm", "mkv", "ogv", "avi", "3gp", "mpg", "mpeg" };
    return suffixes.contains(QFileInfo(QUrl(url.trimmed()).path()).suffix().toLower());
}

void GalleryPlayerView::load(const QString& mediaUrl)
{
    // A new load first drops the previous video, download and file entirely.
    stop();
    m_mediaUrl = mediaUrl;
    // Only an http or https address can be started. Anything else, including an empty address,
    // leaves a message and no button.
    m_play->setEnabled(gallery::isWebUrl(mediaUrl));
    if (!m_play->isEnabled()) {
        // Nothing to start: no button, only the reason.
        m_play->hide();
        showMessage(gallery::localized(kCannotPlayMessage));
    }
    // The queued loadFinished carries the generation current at this call. stop() or another
    // load() in between raises m_loadGeneration, so a stale call emits nothing. For example, if
    // load takes 5 and stop() raises it to 6, the queued call compares 5 with 6 and does nothing.
    const int generation = ++m_loadGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_loadGeneration)
                emit loadFinished();
        },
        Qt::QueuedConnection);
}

void GalleryPlayerView::release()
{
    if (m_download) {
        // Cut at once; nothing of it reaches this view any more.
        platform::Transfer* download = m_download;
        m_download = nullptr;
        // Disconnected before the abort, so its finished signal cannot reach downloadFinished.
        download->disconnect(this);
        download->abort();
        download->deleteLater();
    }
    if (m_player) {
        // Frames already queued from the sink still arrive after this; showFrame drops them
        // because m_player is null by then.
        m_player->disconnect(this);
        m_sink->disconnect(this);
        m_player->stop();
        delete m_player;
        m_player = nullptr;
        delete m_sink;
        m_sink = nullptr;
    }
    // The file goes after the player that reads it.
    m_file.reset();
    // Only transport state is reset; the address and the started mode stay for start().
    m_playing = false;
    m_failed = false;
}

void GalleryPlayerView::stop()
{
    ++m_loadGeneration;
    release();
    // Unlike release(), stop() also forgets the address and the last frame, and shows the play
    // button again, as on a new view.
    m_started = Started::None;
    m_mediaUrl.clear();
    m_frame = QImage();
    m_framesShown = 0;
    m_message->hide();
    m_play->show();
    layOutOverlay();
    update();
}

void GalleryPlayerView::start()
{
    // Three outcomes. A video file plays inside the view, another http or https page opens outside
    // the app, and anything else fails with the message.
    if (isMediaFileUrl(m_mediaUrl)) {
        m_play->hide();
        m_started = Started::Inside;
        m_playing = true;
        // After EndOfMedia the player and file are kept, so a replay needs no new download. A
        // player marked failed is rebuilt instead.
        if (m_player && !m_failed) {
            // Played to its end before: again from the start.
            m_player->play();
        } else if (!m_download) {
            // Drops a failed player and its file. It also clears m_playing, which is set again
            // right after. When a download is already running, the press only hides the button.
            release();
            m_playing = true;
            download();
        }
    } else if (gallery::openWebUrl(m_mediaUrl)) {
        // The page plays outside the app: the row says where, and the button opens it again.
        m_started = Started::Browser;
        showMessage(gallery::localized(kOpenedInBrowserMessage));
    } else {
        showFailure();
    }
}

void GalleryPlayerView::download()
{
    // QTemporaryFile replaces the XXXXXX in the name with a unique part. The file is removed when
    // m_file is reset.
    const QString folder = platform::Paths::cachesPath(QStringLiteral("GalleryVideo"));
    QDir().mkpath(folder);
    m_file = std::make_unique<QTemporaryFile>(folder + "/XXXXXX.video");
    // A cache folder that cannot be written ends the try with the failure message and the play
    // button.
    if (!m_file->open()) {
        showFailure();
        return;
    }
    // The video streams into the file as it comes, within its bound and the deadline of every
    // download; a declared length past the bound is refused before anything is fetched.
    platform::TransferRequest request;
    request.url = QUrl(m_mediaUrl.trimmed());
    // The bound is read from a setting, with kDefaultMaximumVideoBytes when it is not set.
    request.maximumBodyBytes = platform::Transfer::boundSetting(QStringLiteral("GalleryMaximumVideoBytes"), kDefaultMaximumVideoBytes);
    request.bodyDevice = m_file.get();
    // The player's own transfer: it goes with the player when the row lets it go.
    auto* download = new platform::Transfer(std::move(request), this);
    m_download = download;
    showMessage(gallery::localized(kLoadingMessage));
    connect(download, &platform::Transfer::finished, this, [this] { downloadFinished(); });
    download->start();
}

void GalleryPlayerView::downloadFinished()
{
    platform::Transfer* download = m_download;
    // The member is cleared first, so a second finished call, or a release() during this one, sees
    // no transfer.
    m_download = nullptr;
    if (!download)
        return;
    download->deleteLater();
    const int status = download->status();
    // Success needs all three: no transfer error, a 2xx status, and a flush that wrote the whole
    // file. A 304 or 404 therefore counts as failure.
    if (download->hasFailed() || status < 200 || status > 299 || !m_file->flush()) {
        platform::Log::print("gallery: video %s not fetched (status %d, %s)\n", qPrintable(m_mediaUrl), status,
            qPrintable(download->errorString()));
        // What came of a video that cannot be played is not kept.
        m_file.reset();
        // A refused certificate is no broken video: the person may be able to act on why.
        if (download->error() == platform::Transfer::Error::SecureConnectionFailed)
            showFailure(gallery::localized(kSecureConnectionFailedMessage).arg(download->errorString()));
        else
            showFailure();
        return;
    }
    playFile();
}

void GalleryPlayerView::playFile()
{
    // Qt's GStreamer backend crashes where plugins are missing; its FFmpeg backend ships with Qt
    // itself. Chosen before the first player exists, unless the user chose.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    m_message->hide();
    m_player = new QMediaPlayer(this);
    m_sink = new QVideoSink(this);
    // Qt's FFmpeg player writes the sound to a device it never got when the machine has no audio
    // output, and crashes: there the video plays without sound.
    if (!QMediaDevices::defaultAudioOutput().isNull())
        m_player->setAudioOutput(new QAudioOutput(m_player));
    m_player->setVideoSink(m_sink);
    // Frames may come from the player's own thread: they are painted on the main thread.
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) { showFrame(frame); },
        Qt::QueuedConnection);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError)
            showFailure();
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia) {
            showFailure();
        } else if (status == QMediaPlayer::EndOfMedia) {
            // The last picture stays; the button plays the video again.
            m_playing = false;
            m_play->show();
            layOutOverlay();
        }
    });
    m_player->setSource(QUrl::fromLocalFile(m_file->fileName()));
    // An error reported while the source is being set has already run showFailure, which set
    // m_failed; play() is then not called.
    if (!m_failed)
        m_player->play();
}

void GalleryPlayerView::showFrame(const QVideoFrame& frame)
{
    // No player means it was released; frames that were queued earlier are dropped.
    if (!m_player || !frame.isValid())
        return;
    const QImage image = frame.toImage();
    if (image.isNull())
        return;
    m_frame = image;
    // Counts the frames painted since the last stop().
    ++m_framesShown;
    update();
}

void GalleryPlayerView::showMessage(const QString& text)
{
    m_message->setText(text);
    m_message->show();
    // Raised above the frame and the play button.
    m_message->raise();
    layOutOverlay();
}

void GalleryPlayerView::showFailure(const QString& message)
{
    // The failed player is stopped but kept; start() sees m_failed and rebuilds it with a new
    // download.
    if (m_player)
        m_player->stop();
    m_failed = true;
    m_playing = false;
    showMessage(message.isEmpty() ? gallery::localized(kCannotPlayMessage) : message);
    // The button stays for another try.
    m_play->show();
    m_play->raise();
    layOutOverlay();
}

void GalleryPlayerView::resizeEvent(QResizeEvent*) { layOutOverlay(); }

void GalleryPlayerView::layOutOverlay()
{
    // The font follows the view's height: 10 pixels for a view 100 high, never below 9.
    m_message->setFont(platform::Fonts::system(std::max(9, height() / 10)));
    const int button = 44;
    if (m_message->isHidden()) {
        // With no message the 44-point button sits in the centre.
        m_play->setGeometry((width() - button) / 2, (height() - button) / 2, button, button);
        return;
    }
    if (m_play->isHidden()) {
        // Loading: the message in the middle.
        m_message->setAlignment(Qt::AlignCenter);
        m_message->setGeometry(rect().adjusted(4, 4, -4, -4));
        return;
    }
    // The message above, the button below; a long message (why a secure connection failed) takes
    // a smaller font rather than running under the button.
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // For example, in a view 100 high the message gets the top area (4, 4) of height 44, and the
    // button sits at y = 50 + (50 - 44) / 2 = 53.
    const QRect area(4, 4, width() - 8, height() / 2 - 6);
    m_message->setGeometry(area);
    int size = std::max(9, height() / 10);
    const auto textHeight = [&](int fontSize) {
        return QFontMetrics(platform::Fonts::system(fontSize))
            .boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap, m_message->text())
            .height();
    };
    // Shrinks one pixel at a time until the wrapped text fits the upper area, stopping at 7 even
    // if it still does not fit.
    while (size > 7 && textHeight(size) > area.height())
        --size;
    m_message->setFont(platform::Fonts::system(size));
    m_play->setGeometry((width() - button) / 2, height() / 2 + (height() / 2 - button) / 2, button, button);
}

void GalleryPlayerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    // The whole picture, as large as fits, centred (letterboxed).
    const QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_frame);
}

// --- thumbnail cache ----------------------------------------------------------------------------

QString MediaInfoTableViewCell::iconStorePath() { return platform::Paths::documentsPath(kThumbFolder); }

QString MediaInfoTableViewCell::getKeyFromUrl(const QString& url)
{
    // An empty address gives an empty key, which every caller takes as "no thumbnail".
    if (url.isEmpty())
        return {};
    QString key = url;
    key.remove('/').remove(':');
    key.remove('\\').remove(QChar(0));
    // Names that would be empty, would mean the folder itself or its parent, or would be longer
    // than 200 characters, are replaced by the SHA-1 text of the full address.
    if (key.isEmpty() || key == "." || key == ".." || key.size() > 200)
        return VXURLUtils::sha1StringWithString(url);
    return key;
}

QString MediaInfoTableViewCell::getIconStringPath(const QString& key)
{
    // fileName() keeps only the last part of the key, so the path always stays inside the
    // thumbnail folder.
    return iconStorePath() + "/" + QFileInfo(key).fileName();
}

void MediaInfoTableViewCell::getImage(const MediaInfo& media, const void* owner, IconCallback callback)
{
    // Nothing is sent for a record with no usable thumbnail address, or without a callback.
    if (getKeyFromUrl(media.thumbnailUrl).isEmpty() || !callback)
        return;
    QDir().mkpath(iconStorePath());
    auto request = VXAsyncHttpRequest::createWithStringURL(media.thumbnailUrl);
    request->setMaximumBodySize(maximumThumbnailBytes());
    // The video id rides on the request so that a failed answer can name the video;
    // iconLoadCallback posts it on a 404.
    request->setRequestIdStr(media.videoId);
    // The file is keyed by the record's address, not by the (possibly rewritten) request address.
    const QString thumbnailUrl = media.thumbnailUrl;
    request->setCallback(owner, [callback, thumbnailUrl](VXAsyncHttpRequest& q) { callback(q, thumbnailUrl); });
    request->sendRequest();
}

qint64 MediaInfoTableViewCell::maximumThumbnailBytes()
{
    return platform::Transfer::boundSetting(QStringLiteral("GalleryMaximumThumbnailBytes"), kDefaultMaximumThumbnailBytes);
}

qint64 MediaInfoTableViewCell::maximumThumbnailPixels()
{
    return platform::Transfer::boundSetting(QStringLiteral("GalleryMaximumThumbnailPixels"), kDefaultMaximumThumbnailPixels);
}

platform::ImageDecoder::Bounds MediaInfoTableViewCell::thumbnailBounds()
{
    // Decoded thumbnails are bounded to twice the shown size, 200x200 on a phone and 600x600 on a
    // tablet, as well as by a total pixel count from settings.
    const int pixels = (platform::Device::isTablet() ? 300 : 100) * 2;
    return { maximumThumbnailPixels(), QSize(pixels, pixels) };
}

QImage MediaInfoTableViewCell::cachedIcon(const QString& thumbnailUrl)
{
    const QString key = getKeyFromUrl(thumbnailUrl);
    if (key.isEmpty())
        return {};
    // A synchronous decode with the same limits as the asynchronous path in showCachedIcon.
    return platform::ImageDecoder::decodeFile(getIconStringPath(key), maximumThumbnailBytes(), thumbnailBounds()).image;
}

platform::ImageDecoder::Result MediaInfoTableViewCell::saveIcon(const QByteArray& bytes, const QString& path,
    const platform::ImageDecoder::Bounds& bounds)
{
    // Only a picture goes into the cache: a page or junk answered with success is no thumbnail.
    return platform::ImageDecoder::decodeAndStore(bytes, path, bounds);
}

QImage MediaInfoTableViewCell::thumbnailPlaceholder(int size)
{
    // The image is twice the asked size at a device pixel ratio of 2, so it is drawn in logical
    // coordinates of the asked size.
    QImage image(QSize(size, size) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(QColor(221, 227, 232));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A picture frame with hills and a sun, in grey: a picture belongs here but did not come.
    const double s = size;
    // For size 100, the frame is the rectangle (25, 30) of 50 by 40; the hills and the sun are
    // placed relative to it.
    const QRectF frame(s * 0.25, s * 0.3, s * 0.5, s * 0.4);
    const QColor ink(150, 162, 172);
    p.setPen(QPen(ink, std::max(1.5, s * 0.03), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, s * 0.04, s * 0.04);
    QPainterPath hills;
    hills.moveTo(frame.left() + s * 0.04, frame.bottom() - s * 0.05);
    hills.lineTo(frame.left() + s * 0.17, frame.top() + s * 0.17);
    hills.lineTo(frame.left() + s * 0.26, frame.top() + s * 0.26);
    hills.lineTo(frame.left() + s * 0.34, frame.top() + s * 0.2);
    hills.lineTo(frame.right() - s * 0.04, frame.bottom() - s * 0.05);
    hills.closeSubpath();
    p.setBrush(ink);
    p.drawPath(hills);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(frame.right() - s * 0.11, frame.top() + s * 0.1), s * 0.045, s * 0.045);
    return image;
}

// --- the row ------------------------------------------------------------------------------------

MediaInfoTableViewCell::MediaInfoTableViewCell(const QString& reuseIdentifier, std::shared_ptr<MediaInfo> mediaInfo, QWidget* parent)
    : ListViewCell(reuseIdentifier, parent)
    , m_mediaInfo(std::move(mediaInfo))
    , m_isIpad(platform::Device::isTablet())
{
    // The thumbnail is a square of 100 points (300 on a tablet) at (10, 10); the player and the
    // spinner use the same square.
    m_thumbSize = m_isIpad ? 300 : 100;
    m_frame = QRect(10, 10, m_thumbSize, m_thumbSize);
    // Before any widget exists, so a thumbs notification for this record already reaches
    // updateCell.
    observeRecord();

    m_imgView = new platform::ImageView(this);
    m_imgView->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    m_imgView->setGeometry(m_frame);

    const int f = m_isIpad ? 24 : 12;
    const QColor grey(Qt::gray);
    using platform::Fonts;
    m_title = makeLabel(Fonts::boldSystem(m_isIpad ? 30 : 15), Qt::black, Qt::AlignLeft, 2);
    m_description = makeLabel(Fonts::system(f), Qt::black, Qt::AlignLeft, 3);
    m_ratio = makeLabel(Fonts::boldSystem(f), QColor::fromRgbF(0, 0.58, 0), Qt::AlignLeft, 1);
    m_views = makeLabel(Fonts::system(f), grey, Qt::AlignRight, 1);
    m_views->setAdjustsFontSizeToFitWidth(true);
    m_author = makeLabel(Fonts::boldSystem(f), grey, Qt::AlignLeft, 1);
    m_duration = makeLabel(Fonts::system(f), grey, Qt::AlignRight, 1);
    m_duration->setAdjustsFontSizeToFitWidth(true);
    m_likeView = new platform::ImageView(gallery::image("mini-thumb.png"), this);
    // Labels must exist before the first layout, because layOutInfo measures their fonts.
    layOutInfo();

    getIconImage();
    showAdditionalInfo(true);
}

MediaInfoTableViewCell::~MediaInfoTableViewCell()
{
    // A pending report hold must not fire on a row that is gone.
    flagTouchCancel();
    if (m_confirmAlert)
        m_confirmAlert->setDelegate(nullptr);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

GalleryTextLabel* MediaInfoTableViewCell::makeLabel(const QFont& font, const QColor& color, Qt::Alignment alignment, int lines)
{
    auto* label = new GalleryTextLabel(this);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Several lines start at the top; a single line is centred vertically in its box.
    label->setAlignment(alignment | (lines > 1 ? Qt::AlignTop : Qt::AlignVCenter));
    label->setNumberOfLines(lines);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden until showAdditionalInfo decides what this record shows.
    label->hide();
    return label;
}

void MediaInfoTableViewCell::layOutInfo()
{
    // The column right of the thumbnail keeps the thumbnail's margin on its right too, so that
    // nothing lies under the list's scroll indicator. Each text is as tall as its lines need in its
    // font and starts below the one above it; the description gives up lines before the row's
    // bottom texts leave the row.
    const int x = m_thumbSize + 20;
    // Before the row has a width, the screen's width stands in.
    const int right = (width() > 0 ? width() : platform::Device::screenSize().width()) - 10;
    const int column = right - x;
    const int rowHeight = m_isIpad ? 320 : 120;
    // On a phone each info line is at least 17 points and at least one line of the ratio or views
    // font.
    const int infoHeight = m_isIpad ? 40 : std::max({ 17, GalleryTextLabel::linesHeight(m_ratio->font(), 1),
                                                       GalleryTextLabel::linesHeight(m_views->font(), 1) });
    const QFontMetrics small(m_views->font());
    const QFontMetrics smallBold(m_ratio->font());

    const QRect title(x, 5, column, GalleryTextLabel::linesHeight(m_title->font(), 2));
    int descriptionLines = 3;
    QRect description, info, second;
    // Tries 3, 2, then 1 description lines and keeps the first count whose second info line ends
    // above the row's bottom minus 2 (118 on a phone). If none fits, the loop leaves the 1-line
    // rectangles and descriptionLines at 0.
    for (; descriptionLines >= 1; --descriptionLines) {
        // Each block starts at a fixed minimum (phone: 40, 75 and 95), or lower when the block
        // above runs longer.
        description = QRect(x, std::max(m_isIpad ? 80 : 40, title.bottom() + 1), column,
            GalleryTextLabel::linesHeight(m_description->font(), descriptionLines));
        info = QRect(x, std::max(m_isIpad ? 200 : 75, description.bottom() + 1), column, infoHeight);
        second = QRect(x, std::max(m_isIpad ? 240 : 95, info.bottom() + 1), column, infoHeight);
        if (second.bottom() < rowHeight - 2)
            break;
    }
    m_title->setGeometry(title);
    m_description->setGeometry(description);
    // Raised back to 1 when even one line did not fit.
    m_description->setNumberOfLines(std::max(1, descriptionLines));

    // Rating row: the thumb icon, the ratio (room for "100%"), the views in what is left.
    const QSize icon = m_isIpad ? QSize(39, 31) : QSize(19, 17);
    m_likeView->setGeometry(QRect(QPoint(x, info.top() + (info.height() - icon.height()) / 2), icon));
    // On a phone the ratio starts at 145, after the thumb icon at 120; its width fits "100%" in
    // the bold font.
    const int ratioX = m_thumbSize + (m_isIpad ? 65 : 45);
    const int ratioWidth = smallBold.horizontalAdvance(QStringLiteral("100%")) + 4;
    m_ratio->setGeometry(ratioX, info.top(), ratioWidth, info.height());
    const int viewsX = ratioX + ratioWidth + 4;
    m_views->setGeometry(viewsX, info.top(), right - viewsX, info.height());

    // Author, then the duration (room for "00:00:00") at the right.
    const int durationWidth = small.horizontalAdvance(QStringLiteral("00:00:00")) + 4;
    // The author takes everything left of the duration box, minus a 4-point gap.
    m_duration->setGeometry(right - durationWidth, second.top(), durationWidth, second.height());
    m_author->setGeometry(x, second.top(), right - durationWidth - 4 - x, second.height());

    // The prompt text exists only after the first prompt; until then there is nothing to place.
    if (m_promoText) {
        // The prompt text covers the upper part of the column: 70 points high on a phone, above
        // the YES/NO buttons at y 70.
        const QRect prompt = m_isIpad ? QRect(m_thumbSize + 35, 0, right - m_thumbSize - 35, 200)
                                      : QRect(m_thumbSize + 15, 0, right - m_thumbSize - 15, 70);
        m_promoText->setGeometry(prompt);
    }
}

void MediaInfoTableViewCell::resizeEvent(QResizeEvent* event)
{
    ListViewCell::resizeEvent(event);
    // After the base class, so the labels are placed with the new width.
    layOutInfo();
}

void MediaInfoTableViewCell::observeRecord()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Drops the previous registration, so only notifications whose object is the current record
    // reach updateCell.
    center.removeObserver(this);
    center.addObserver(
        this, MyMediaList::kMediaThumbedNotification, [this](const platform::Notification&) { updateCell(); }, m_mediaInfo.get());
}

void MediaInfoTableViewCell::populateCellWithMedia(std::shared_ptr<MediaInfo> media)
{
    // Reuse order: end the old record's prompt and report hold before the record is swapped.
    hidePromoAlert();
    flagTouchCancel();
    // A reused row starts playback by itself again when selected.
    m_autostart = true;
    m_mediaInfo = std::move(media);
    observeRecord();
    // Tears down any player of the old record; this also restores the info labels for the new
    // record.
    hideEmbeded();
    // Cleared so that the old record's picture never shows under the new one.
    m_imgView->setImage({});
    m_showsPlaceholder = false;
    m_imgView->show();
    getIconImage();
}

void MediaInfoTableViewCell::getIconImage()
{
    // Decodes from the cache for a previous record are cancelled. Network downloads are not
    // cancelled, because they still fill the cache.
    m_thumbnailOwner.cancelDelayedCalls();
    m_thumbnailPending = false;
    if (!m_mediaInfo || getKeyFromUrl(m_mediaInfo->thumbnailUrl).isEmpty()) {
        // With no thumbnail address the spinner stays on over an empty picture.
        setSpinning(true);
        return;
    }
    // The placeholder stands in until the picture is decoded or has come.
    m_imgView->setImage(thumbnailPlaceholder(m_thumbSize));
    m_thumbnailPending = true;
    setSpinning(true);
    const QString thumbnailUrl = m_mediaInfo->thumbnailUrl;
    // The disk cache is tried first; only when it has no file or cannot decode it is the network
    // asked.
    showCachedIcon(thumbnailUrl, [this] {
        // A row that is gone is not called back.
        getImage(*m_mediaInfo, static_cast<const platform::RunLoopOwner*>(this),
            [this](VXAsyncHttpRequest& q, const QString& url) { iconLoadCallback(q, url); });
    });
}

bool MediaInfoTableViewCell::showsRecordOf(const QString& thumbnailUrl) const
{
    // Compares by thumbnail address, so a late result also lands on a record that shares the same
    // address.
    return m_mediaInfo && m_mediaInfo->thumbnailUrl == thumbnailUrl;
}

void MediaInfoTableViewCell::showCachedIcon(const QString& thumbnailUrl, std::function<void()> missing)
{
    const QString path = getIconStringPath(getKeyFromUrl(thumbnailUrl));
    if (!QFileInfo::exists(path)) {
        // With no cached file, missing runs at once, on this call's stack.
        missing();
        return;
    }
    platform::ImageDecoder::decodeLater(
        &m_thumbnailOwner,
        [path, bytes = maximumThumbnailBytes(), bounds = thumbnailBounds()] {
            return platform::ImageDecoder::decodeFile(path, bytes, bounds);
        },
        [this, thumbnailUrl, missing = std::move(missing)](platform::ImageDecoder::Result result) {
            if (!showsRecordOf(thumbnailUrl))
                return;
            if (result.ok())
                showThumbnail(result.image);
            else
                missing();
        });
}

void MediaInfoTableViewCell::iconLoadCallback(VXAsyncHttpRequest& request, const QString& thumbnailUrl)
{
    if (request.isHTTPSuccess()) {
        // Decoded and stored off the main thread. The row may show another record by the time it
        // is done: then the answer only filled the cache.
        platform::ImageDecoder::decodeLater(
            static_cast<const platform::RunLoopOwner*>(this),
            [bytes = request.receivedData(), path = getIconStringPath(getKeyFromUrl(thumbnailUrl)),
                bounds = thumbnailBounds()] { return saveIcon(bytes, path, bounds); },
            [this, thumbnailUrl](platform::ImageDecoder::Result result) {
                if (!showsRecordOf(thumbnailUrl))
                    return;
                if (!result.ok())
                    platform::Log::print("thumbnail %s: %s\n", qPrintable(thumbnailUrl), platform::ImageDecoder::statusText(result.status));
                showIconOrPlaceholder(result.image);
            });
    } else if (showsRecordOf(thumbnailUrl)) {
        showIconOrPlaceholder(QImage());
    }
    // Last: the gallery may take the row away.
    if (!request.isHTTPSuccess() && request.httpStatus() == 404)
        platform::NotificationCenter::defaultCenter().post(
            kMediaUnaccesible, nullptr, { { "videoId", request.requestIdStr().toString() } });
}

void MediaInfoTableViewCell::showIconOrPlaceholder(const QImage& image)
{
    // A download that failed (no answer, an error, no picture, too many pixels) ends the wait:
    // the placeholder stands in until the row is filled again.
    showThumbnail(image.isNull() ? thumbnailPlaceholder(m_thumbSize) : image);
    // After showThumbnail, which clears the flag, so the flag ends true only for the placeholder.
    m_showsPlaceholder = image.isNull();
}

void MediaInfoTableViewCell::showThumbnail(const QImage& image)
{
    // Any real or placeholder picture ends the wait and turns the spinner off.
    setSpinning(false);
    m_showsPlaceholder = false;
    m_thumbnailPending = false;
    m_imgView->setImage(image);
}

void MediaInfoTableViewCell::setSpinning(bool spinning)
{
    // Repaints only on a change.
    if (m_spinning != spinning) {
        m_spinning = spinning;
        update();
    }
}

void MediaInfoTableViewCell::paintEvent(QPaintEvent* event)
{
    ListViewCell::paintEvent(event);
    if (!m_spinning)
        return;
    // The large white activity indicator, centred on the thumbnail.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int s = 37;
    // On a phone the indicator box is 37 points at (41, 41), centred on the 100-point thumbnail at
    // 10.
    const int x = 10 + (m_thumbSize - s) / 2;
    const QRectF box(x, x, s, s);
    p.setBrush(QColor(0, 0, 0, 90));
    p.setPen(Qt::NoPen);
    // A translucent disc 4 points larger than the spokes sits behind them.
    p.drawEllipse(box.adjusted(-4, -4, 4, 4));
    for (int i = 0; i < 12; ++i) {
        p.save();
        p.translate(box.center());
        // Twelve spokes, 30 degrees apart; alpha rises by 16 from 60 to 236, so the spokes fade
        // around the circle.
        p.rotate(i * 30);
        p.setBrush(QColor(255, 255, 255, 60 + i * 16));
        p.drawRoundedRect(QRectF(-2, -s / 2.0, 4, s / 4.0), 2, 2);
        p.restore();
    }
}

void MediaInfoTableViewCell::showAdditionalInfo(bool show)
{
    QWidget* info[] = { m_description, m_author, m_duration, m_views, m_ratio, m_likeView };
    // Hiding leaves the title visible; only the details and the rating go.
    if (!show || !m_mediaInfo) {
        for (QWidget* w : info)
            w->hide();
        return;
    }
    const MediaInfo& media = *m_mediaInfo;
    m_title->setText(media.title);
    m_title->show();
    m_description->setText(media.description);
    m_description->show();
    // 64-bit sums, so two counts near the 32-bit limit plus the user's own thumb cannot overflow.
    qint64 up = media.thumbsUp;
    qint64 down = media.thumbsDown;
    if (auto row = MyMediaList::sharedMyMediaList().mediaReport().rowForVideoId(media.videoId)) {
        // The user's own thumb from the report counts once on top of the server's counts.
        up += row->thumbUp() ? 1 : 0;
        down += row->thumbDown() ? 1 : 0;
    }
    if (up + down <= 0) {
        m_ratio->hide();
        m_likeView->hide();
    } else {
        m_likeView->show();
        // Truncated to a whole percent. For example, 3 up and 1 down give 75%; 2 up and 1 down
        // give 66%.
        m_ratio->setText(QString("%1%").arg(int(double(up) / double(up + down) * 100.0)));
        m_ratio->show();
    }
    // No view count is shown for zero or a negative value.
    if (media.viewCount <= 0) {
        m_views->hide();
    } else {
        m_views->setText(viewCountString(media.viewCount));
        m_views->show();
    }
    m_author->setText(media.author);
    m_author->show();
    if (media.duration > 0) {
        m_duration->setText(durationString(media.duration));
        m_duration->show();
    } else {
        m_duration->hide();
    }
}

void MediaInfoTableViewCell::showButtons(bool show)
{
    if (!show) {
        for (Button* b : { m_like, m_unlike, m_flag })
            if (b)
                b->hide();
        return;
    }
    // The three buttons are created once per row and then only shown or hidden.
    if (!m_like) {
        const int base = m_isIpad ? 125 : 50;
        auto make = [this](const char* picture, int tag) {
            auto* b = new Button(this);
            const QImage image = gallery::image(picture);
            b->setBackgroundImage(image, Button::State::Normal);
            b->setBackgroundImage(image, Button::State::Highlighted);
            b->setProperty("tag", tag);
            b->resize(b->backgroundSize());
            return b;
        };
        m_like = make("thumbs-up-button.png", kLikeTag);
        // On a phone: like at (121, 50), unlike right after it, and report 8 points further right
        // and 8 points higher.
        m_like->move(m_thumbSize + (m_isIpad ? 55 : 21), base);
        m_unlike = make("thumbs-down-button.png", kUnlikeTag);
        m_unlike->move(m_like->geometry().right() + 1, base);
        m_flag = make("report-button.png", kFlagTag);
        m_flag->move(m_unlike->geometry().right() + 1 + 8, base - (m_isIpad ? 16 : 8));
        connect(m_like, &Button::pressed, this, [this] { touchClose(kLikeTag); });
        connect(m_unlike, &Button::pressed, this, [this] { touchClose(kUnlikeTag); });
        connect(m_flag, &Button::pressed, this, [this] { flagTouchDown(); });
        // A release inside clicks (touch-up-inside); a release outside only ends the hold.
        connect(m_flag, &Button::clicked, this, [this] { flagTouchUp(); });
        connect(m_flag, &Button::released, this, [this] {
            // Queued, so the cancel runs after a click from the same release has been handled.
            QMetaObject::invokeMethod(this, [this] { flagTouchCancel(); }, Qt::QueuedConnection);
        });
    }
    for (Button* b : { m_like, m_unlike, m_flag }) {
        b->show();
        b->raise();
    }
}

void MediaInfoTableViewCell::updateCell()
{
    // A thumbs change puts the row back to its info view with the new counts.
    showButtons(false);
    showAdditionalInfo(true);
}

void MediaInfoTableViewCell::showEmbeded(bool autostart)
{
    m_autostart = autostart;
    // The spinner stays until the player reports its load in webViewDidFinishLoad.
    setSpinning(true);
    // One player per embed; hideEmbeded deletes it.
    if (!m_videoView) {
        m_videoView = new GalleryPlayerView(this);
        m_videoView->setGeometry(m_frame);
        connect(m_videoView, &GalleryPlayerView::loadFinished, this, [this] { webViewDidFinishLoad(); });
    }
    m_videoView->show();
    m_videoView->raise();
    // A row without a record loads an empty address, which disables the player's button and shows
    // the cannot-play message.
    m_videoView->load(m_mediaInfo ? m_mediaInfo->mediaUrl : QString());
}

void MediaInfoTableViewCell::webViewDidFinishLoad()
{
    // Only the selected row in autostart mode reacts; otherwise the spinner set in showEmbeded
    // stays on.
    if (!isSelected() || !m_autostart)
        return;
    setSpinning(false);
    flagTouchCancel();
    // One view counts each time the player finishes a load on a selected, autostarting row.
    platform::NotificationCenter::defaultCenter().post(kItemViewed);
    if (!isIphoneAppOnIpad())
        if (QPushButton* button = findButtonInView(m_videoView))
            button->click();
    showButtons(true);
    showAdditionalInfo(false);
    // The prompt needs both an address and a text.
    if (m_mediaInfo && !m_mediaInfo->promoUrl.isEmpty() && !m_mediaInfo->promoText.isEmpty())
        showPromoAlertWithText(m_mediaInfo->promoText);
}

void MediaInfoTableViewCell::hideEmbeded()
{
    setSpinning(false);
    if (m_videoView) {
        // Stopping drops a pending load-finished, so a stopped row counts no view.
        m_videoView->stop();
        m_videoView->deleteLater();
        m_videoView = nullptr;
    }
    showButtons(false);
    showAdditionalInfo(true);
    // Only a row left with no picture reloads it, and only from the disk cache; a missing file
    // leaves the spinner on.
    if (m_imgView->image().isNull() && m_mediaInfo && !getKeyFromUrl(m_mediaInfo->thumbnailUrl).isEmpty()) {
        setSpinning(true);
        showCachedIcon(m_mediaInfo->thumbnailUrl, [] {});
    }
}

void MediaInfoTableViewCell::touchClose(int tag)
{
    if (!m_mediaInfo)
        return;
    // Exactly one of the three is true for a known tag; any other tag still updates the list with
    // all three false.
    const bool up = tag == kLikeTag;
    const bool down = tag == kUnlikeTag;
    const bool flag = tag == kFlagTag;
    if (up)
        VXAnalitics::event("VideoGalleryFlags", { { "flags", "up" } });
    if (down) {
        VXAnalitics::event("VideoGalleryFlags", { { "flags", "down" } });
        // Before the liked list changes, so that the liked tab still finds the row.
        platform::NotificationCenter::defaultCenter().post(kMediaThumbedDown, nullptr, { { "videoId", m_mediaInfo->videoId } });
    }
    auto media = m_mediaInfo; // the row may be reused or removed by the notification
    MyMediaList::sharedMyMediaList().updateMedia(media, up, down, flag);
    showButtons(false);
    // The row shows the info again with the updated counts.
    showAdditionalInfo(true);
}

void MediaInfoTableViewCell::flagTouchDown()
{
    m_flagBtnTouchStart = platform::Clock::shared().now();
    // Any earlier hold is cancelled, so only the latest press can fire the report.
    flagTouchCancel();
    m_flagTimer = callLater(kFlagHoldSeconds, [this] {
        m_flagTimer = 0;
        flagItem();
    });
}

void MediaInfoTableViewCell::flagTouchCancel()
{
    if (m_flagTimer) {
        platform::RunLoop::main().cancel(m_flagTimer);
        m_flagTimer = 0;
    }
}

void MediaInfoTableViewCell::flagTouchUp()
{
    flagTouchCancel();
    // Held at least kFlagHoldSeconds means the timer has already shown the confirmation; a shorter
    // hold only shows the hint.
    if (platform::Clock::shared().now() - m_flagBtnTouchStart < kFlagHoldSeconds) {
        auto* alert = new platform::AlertView(QString(),
            gallery::localized("Hold the button for 3 seconds to report this video as inappropriate."), nullptr,
            gallery::localized("OK"));
        alert->setTag(kFlagHintAlertTag);
        alert->show();
    }
}

void MediaInfoTableViewCell::flagItem()
{
    auto* alert = new platform::AlertView(QString(), gallery::localized("Do you want to report this video as inappropriate?"),
        this, gallery::localized("NO"), { gallery::localized("YES") });
    m_confirmAlert = alert;
    alert->show();
}

void MediaInfoTableViewCell::alertViewDidDismissWithButtonIndex(platform::AlertView*, int index)
{
    // NO (0), or no record, leaves everything as it is.
    if (index < 1 || !m_mediaInfo)
        return;
    VXAnalitics::event("VideoGalleryFlags", { { "flags", "offensive" } });
    showButtons(false);
    showAdditionalInfo(true);
    auto media = m_mediaInfo;
    // Posted before the list is updated, like the thumbs-down notice in touchClose.
    platform::NotificationCenter::defaultCenter().post(kMediaFlagged, nullptr, { { "videoId", media->videoId } });
    MyMediaList::sharedMyMediaList().updateMedia(media, false, false, true);
}

void MediaInfoTableViewCell::showPromoAlertWithText(const QString& text)
{
    m_isPromoShown = true;
    showAdditionalInfo(false);
    showButtons(false);
    // The prompt's buttons and text are created on the first prompt only. On a phone NO sits at
    // (thumb + 20, 70) and YES at (thumb + 120, 70).
    if (!m_btnPromoNo) {
        const QPoint no = m_isIpad ? QPoint(m_thumbSize + 45, 200) : QPoint(m_thumbSize + 20, 70);
        const QPoint yes = m_isIpad ? QPoint(m_thumbSize + 245, 200) : QPoint(m_thumbSize + 120, 70);
        m_btnPromoNo = MediaButton::customMediaButtonAtPosition(no, this);
        m_btnPromoNo->setTitle(gallery::localized("NO"));
        m_btnPromoNo->setFont(platform::Fonts::system(m_isIpad ? 30 : 18));
        m_btnPromoYes = MediaButton::customMediaButtonAtPosition(yes, this);
        m_btnPromoYes->setTitle(gallery::localized("YES"));
        m_btnPromoYes->setFont(platform::Fonts::boldSystem(m_isIpad ? 30 : 18));
        connect(m_btnPromoNo, &Button::pressed, this, [this] { hidePromoAlert(); });
        connect(m_btnPromoYes, &Button::pressed, this, [this] { openURL(); });
        m_promoText = makeLabel(platform::Fonts::boldSystem(m_isIpad ? 30 : 16), Qt::black, Qt::AlignHCenter, m_isIpad ? 4 : 3);
        m_promoText->setAlignment(Qt::AlignCenter);
        m_promoText->setAdjustsFontSizeToFitWidth(true);
        // Places the newly made prompt text now that it exists.
        layOutInfo();
    }
    m_promoText->setText(text);
    m_promoText->show();
    m_btnPromoNo->show();
    m_btnPromoYes->show();
    // The prompt text takes the title's place.
    m_title->hide();
}

void MediaInfoTableViewCell::hidePromoAlert()
{
    if (m_btnPromoNo) {
        m_btnPromoYes->hide();
        m_btnPromoNo->hide();
        m_promoText->hide();
    }
    m_title->show();
    // Only a prompt that was shown returns the row to its playing look, with the buttons on and
    // the info hidden; otherwise only the title comes back.
    if (m_isPromoShown) {
        showAdditionalInfo(false);
        showButtons(true);
    }
    m_isPromoShown = false;
}

void MediaInfoTableViewCell::openURL()
{
    // The address is opened only when it is http or https; the prompt closes in any case.
    if (m_mediaInfo && !m_mediaInfo->promoUrl.isEmpty())
        gallery::openWebUrl(m_mediaInfo->promoUrl);
    hidePromoAlert();
}

void MediaInfoTableViewCell::setSelected(bool selected, bool animated)
{
    ListViewCell::setSelected(selected, animated);
    // A row that loses its selection drops its prompt.
    if (!selected)
        hidePromoAlert();
}

QString MediaInfoTableViewCell::durationString(int seconds)
{
    // For example, 3725 seconds gives "01:02:05", 45 gives "00:45", and 3600 gives "01:00:00".
    const int r = seconds % 3600;
    const int m = r / 60;
    const int c = r % 60;
    QString text;
    if (seconds >= 3600)
        text = QString::asprintf("%02d:", seconds / 3600);
    if (r >= 60)
        text += QString::asprintf("%02d:%02d", m, c);
    else
        text += QString::asprintf("00:%02d", c);
    return text;
}

QString MediaInfoTableViewCell::viewCountString(int count)
{
    // The count is formatted with the current locale's digit grouping, such as "12,345", and
    // replaces "%@" in the translated text.
    return gallery::localized("%@ views").replace("%@", QLocale().toString(count));
}

bool MediaInfoTableViewCell::isIphoneAppOnIpad()
{
    // A tablet build always gives false; otherwise the grid's check decides.
    if (platform::Device::isTablet())
        return false;
    return VXAppsGrid::isIPad();
}

QPushButton* MediaInfoTableViewCell::findButtonInView(QWidget* view)
{
    if (!view)
        return nullptr;
    // Only the exact class matches, not a subclass. The search goes depth first, in children
    // order.
    if (view->metaObject() == &QPushButton::staticMetaObject)
        return static_cast<QPushButton*>(view);
    for (QObject* child : view->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            if (QPushButton* found = findButtonInView(w))
                return found;
    return nullptr;
}

}
