#pragma once

#include "gallery/GalleryTextLabel.h"
#include "gallery/MediaInfo.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ListView.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

class QLabel;
class QMediaPlayer;
class QTemporaryFile;
class QPushButton;
class QVideoFrame;
class QVideoSink;

namespace platform {
class Button;
class ImageView;
class Transfer;
}

// One row of the gallery: the video's thumbnail from a disk cache filled by download, its title,
// description, like ratio, views, author and duration. Selected, it shows the player over the
// thumbnail, counts the view and offers like, dislike and report (a 3 s hold, then a question).
// A video with a promotion text and address shows a YES/NO prompt while it plays. Main thread.

namespace zolto {

class VXAsyncHttpRequest;

// The player in place of a page with an embedded player: it "loads" an address at once and holds
// exactly one push button that starts the video. An address of a media file (http or https, a
// video or audio file suffix) plays inside. The file is fetched whole into a temporary file first
// (Qt's player would wait for the network on the main thread, and a slow server would freeze the
// app), streamed to disk as it comes, bounded by the setting "GalleryMaximumVideoBytes" and the
// deadline of every download; its
// frames are painted by this widget itself (a native video window cannot be drawn inside the app's
// scaled screen) and its sound goes to the default audio output. Any other http or https address (a
// video page) opens with the desktop's browser, and the player says so, with the button to open it
// again; other addresses start nothing and say that the video cannot be played. While the video
// comes the player says so, and a video that cannot be played says that, with the button for
// another try. Main thread.
class GalleryPlayerView : public QWidget {
    Q_OBJECT
public:
    explicit GalleryPlayerView(QWidget* parent = nullptr);
    ~GalleryPlayerView() override;

    static bool isMediaFileUrl(const QString& url);
    static constexpr const char* kLoadingMessage = "Loading the video…";
    static constexpr const char* kCannotPlayMessage = "This video cannot be played.";
    // A video whose server's certificate was refused: why, in words (short: it fits in a row's player).
    static constexpr const char* kSecureConnectionFailedMessage = "This video cannot be played: the secure connection failed (%1).";
    static constexpr const char* kOpenedInBrowserMessage = "The video opened in your web browser.";
    static constexpr qint64 kDefaultMaximumVideoBytes = 64 * 1024 * 1024;

    // Loading finishes on the next turn of the main loop with loadFinished.
    void load(const QString& mediaUrl);
    // Stops the video and its download and forgets the address; a pending load-finished is dropped.
    void stop();
    const QString& mediaUrl() const { return m_mediaUrl; }
    QPushButton* playButton() const { return m_play; }
    bool isPlaying() const { return m_playing; }
    bool isDownloading() const { return !m_download.isNull(); }
    // What the start button did last: none, played inside or opened in the browser.
    enum class Started { None, Inside, Browser };
    Started started() const { return m_started; }
    // The last frame shown, and how many frames arrived since the start.
    const QImage& currentFrame() const { return m_frame; }
    int framesShown() const { return m_framesShown; }
    QMediaPlayer* mediaPlayer() const { return m_player; }
    QLabel* messageLabel() const { return m_message; }

signals:
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void start();
    void download();
    void downloadFinished();
    void playFile();
    void showFrame(const QVideoFrame& frame);
    void showMessage(const QString& text);
    // The message says why when it is known; otherwise that the video cannot be played.
    void showFailure(const QString& message = {});
    // Drops the player, the download and the fetched file; the address stays.
    void release();
    void layOutOverlay();

    QString m_mediaUrl;
    QPushButton* m_play = nullptr;
    QLabel* m_message = nullptr;
    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
    QPointer<platform::Transfer> m_download;
    std::unique_ptr<QTemporaryFile> m_file;
    QImage m_frame;
    int m_framesShown = 0;
    bool m_playing = false;
    bool m_failed = false;
    Started m_started = Started::None;
    int m_loadGeneration = 0;
};

class MediaInfoTableViewCell : public platform::ListViewCell, public platform::AlertView::Delegate, public platform::RunLoopOwner {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "MediaListCell";
    static constexpr const char* kThumbFolder = "YoutubeThumbPreview";
    static constexpr const char* kItemViewed = "itemViewed";
    static constexpr const char* kMediaThumbedDown = "mediaThumbedDown";
    static constexpr const char* kMediaFlagged = "mediaFlaggedAdInapropriate";
    static constexpr const char* kMediaUnaccesible = "mediaUnaccesible";
    static constexpr double kFlagHoldSeconds = 3.0;
    enum ButtonTag { kLikeTag = 1, kUnlikeTag = 2, kFlagTag = 5 };
    static constexpr int kFlagHintAlertTag = 10;
    // A row's thumbnail is a small picture: a megabyte is far above any real one. Setting
    // "GalleryMaximumThumbnailBytes" bounds downloads and cached files alike.
    static constexpr qint64 kDefaultMaximumThumbnailBytes = 1024 * 1024;
    // In pixels ("GalleryMaximumThumbnailPixels"): a full-HD frame, the largest a video's thumbnail
    // comes in, about six times the 600 x 600 pixels a tablet row draws. A camera-sized JPEG photo
    // passes, as it is decoded at an eighth of its size.
    static constexpr qint64 kDefaultMaximumThumbnailPixels = 1920 * 1080;

    MediaInfoTableViewCell(const QString& reuseIdentifier, std::shared_ptr<MediaInfo> mediaInfo, QWidget* parent = nullptr);
    ~MediaInfoTableViewCell() override;

    // Thumbnail cache.
    static QString iconStorePath();
    // The file name of a thumbnail address: the text without "/" and ":"; empty for no address. A
    // name that could leave the folder or is too long for one ("." "..", over 200 characters) is
    // replaced by the address's SHA-1.
    static QString getKeyFromUrl(const QString& url);
    static QString getIconStringPath(const QString& key);
    static qint64 maximumThumbnailBytes();
    static qint64 maximumThumbnailPixels();
    // The pixel bound, and the box a row's thumbnail covers: twice its points.
    static platform::ImageDecoder::Bounds thumbnailBounds();
    // The cached thumbnail of the address, decoded at the size a row shows; null when there is
    // none, or it is no regular file within the bound, or no picture. One past the pixel bound is
    // deleted unread.
    static QImage cachedIcon(const QString& thumbnailUrl);
    // Starts the download of the record's thumbnail; the callback is dropped once owner cancelled
    // its late calls (platform::RunLoop::cancelAll).
    using IconCallback = std::function<void(VXAsyncHttpRequest&, const QString& thumbnailUrl)>;
    static void getImage(const MediaInfo& media, const void* owner, IconCallback callback);
    // Decodes the bytes of a download for the address and keeps the picture at the size a row
    // shows in the cache, atomically. Any thread.
    static platform::ImageDecoder::Result saveIcon(const QByteArray& bytes, const QString& path,
        const platform::ImageDecoder::Bounds& bounds);
    // What a row shows in place of a thumbnail that could not be had: a picture frame, size points
    // square, drawn at twice the points.
    static QImage thumbnailPlaceholder(int size);

    const std::shared_ptr<MediaInfo>& mediaInfo() const { return m_mediaInfo; }
    void populateCellWithMedia(std::shared_ptr<MediaInfo> media);

    void showEmbeded() { showEmbeded(true); }
    void showEmbeded(bool autostart);
    void hideEmbeded();
    void showButtons(bool show);
    void showAdditionalInfo(bool show);
    void updateCell();
    void showPromoAlertWithText(const QString& text);
    void hidePromoAlert();
    void openURL();
    void touchClose(int tag);
    void flagTouchDown();
    void flagTouchUp();
    void flagTouchCancel();
    void flagItem();
    void alertViewDidDismissWithButtonIndex(platform::AlertView* alert, int index) override;
    void setSelected(bool selected, bool animated) override;

    static QString durationString(int seconds);
    static QString viewCountString(int count);
    static bool isIphoneAppOnIpad();
    static QPushButton* findButtonInView(QWidget* view);

    // What is on screen, for the screen and its tests.
    platform::ImageView* imageView() const { return m_imgView; }
    GalleryTextLabel* titleLabel() const { return m_title; }
    GalleryTextLabel* descriptionLabel() const { return m_description; }
    GalleryTextLabel* ratioLabel() const { return m_ratio; }
    GalleryTextLabel* viewsLabel() const { return m_views; }
    GalleryTextLabel* authorLabel() const { return m_author; }
    GalleryTextLabel* durationLabel() const { return m_duration; }
    GalleryTextLabel* promoTextLabel() const { return m_promoText; }
    platform::Button* likeButton() const { return m_like; }
    platform::Button* unlikeButton() const { return m_unlike; }
    platform::Button* flagButton() const { return m_flag; }
    platform::Button* promoYesButton() const { return m_btnPromoYes; }
    platform::Button* promoNoButton() const { return m_btnPromoNo; }
    GalleryPlayerView* videoView() const { return m_videoView; }
    bool isSpinning() const { return m_spinning; }
    // The thumbnail's download failed: the placeholder shows in its place.
    bool showsPlaceholder() const { return m_showsPlaceholder; }
    // The placeholder shows while the thumbnail is decoded or downloaded.
    bool isThumbnailPending() const { return m_thumbnailPending; }
    bool isPromoShown() const { return m_isPromoShown; }
    bool isFlagHoldRunning() const { return m_flagTimer != 0; }
    int thumbSize() const { return m_thumbSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void getIconImage();
    // Decodes the cached thumbnail off the main thread; missing runs when there is none to show.
    void showCachedIcon(const QString& thumbnailUrl, std::function<void()> missing);
    void iconLoadCallback(VXAsyncHttpRequest& request, const QString& thumbnailUrl);
    bool showsRecordOf(const QString& thumbnailUrl) const;
    void observeRecord();
    void webViewDidFinishLoad();
    void setSpinning(bool spinning);
    void showThumbnail(const QImage& image);
    void showIconOrPlaceholder(const QImage& image);
    GalleryTextLabel* makeLabel(const QFont& font, const QColor& color, Qt::Alignment alignment, int lines);
    // Places the texts in the row's width, each tall enough for its lines in its font.
    void layOutInfo();

    std::shared_ptr<MediaInfo> m_mediaInfo;
    bool m_isIpad = false;
    int m_thumbSize = 100;
    QRect m_frame;
    double m_flagBtnTouchStart = 0;
    platform::TimerId m_flagTimer = 0;
    bool m_autostart = true;
    bool m_isPromoShown = false;
    bool m_spinning = false;
    bool m_showsPlaceholder = false;
    bool m_thumbnailPending = false;
    // Owns the decoding of the thumbnail on show: a row refilled for another record drops it.
    platform::RunLoopOwner m_thumbnailOwner;
    QPointer<platform::AlertView> m_confirmAlert;

    platform::ImageView* m_imgView = nullptr;
    platform::ImageView* m_likeView = nullptr;
    GalleryTextLabel* m_title = nullptr;
    GalleryTextLabel* m_description = nullptr;
    GalleryTextLabel* m_author = nullptr;
    GalleryTextLabel* m_duration = nullptr;
    GalleryTextLabel* m_views = nullptr;
    GalleryTextLabel* m_ratio = nullptr;
    GalleryTextLabel* m_promoText = nullptr;
    platform::Button* m_like = nullptr;
    platform::Button* m_unlike = nullptr;
    platform::Button* m_flag = nullptr;
    platform::Button* m_btnPromoYes = nullptr;
    platform::Button* m_btnPromoNo = nullptr;
    GalleryPlayerView* m_videoView = nullptr;
};

}
