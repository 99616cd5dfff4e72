#pragma once

#include "platform/core/RunLoop.h"
#include "platform/graphics/ImageDecoder.h"
#include "promo/ads/AdProvider.h"

#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <optional>

namespace platform {
class ImageView;
}

// The maker's own banner: asks the ad server named by its provider for an ad description
// ({"ad": [{"imageURL", "actionURL"}]}, personalised for "vorbexp:"), downloads the banner picture,
// shows it cropped to the banner's size and opens the ad's action when touched. The offline
// provider shows one of the bundle's banners instead. Only the answers of the latest request are
// taken; each request has its own sequence number. Main thread only.

namespace zolto {

class VorbexAdSmsHandler;

inline constexpr const char* kVorbexAdCidSaltSetting = "HouseAdCidSalt";
inline constexpr const char* kVorbexAdOfflineTablet = "offline-zolto-729x90.jpg";
inline constexpr const char* kVorbexAdOfflineRetinaPhone = "offline-zolto-640x100.jpg";
inline constexpr const char* kVorbexAdOfflinePhone = "offline-zolto-320x50.jpg";
inline constexpr const char* kVorbexAdErrorMalformedJson = "Malformed JSON received.";
inline constexpr const char* kVorbexAdErrorMalformedImage = "Malformed image data received.";
inline constexpr const char* kVorbexAdErrorNoPendingAd = "No pending ad?!";
inline constexpr const char* kVorbexAdErrorNoDefaultImage = "Default ad image not found.";
inline constexpr const char* kVorbexAdAnalyticsSource = "ad";
inline constexpr const char* kVorbexAdSmsSendEvent = "smsSend";

class VorbexAdView : public QWidget, public platform::RunLoopOwner {
    Q_OBJECT
public:
    static constexpr int kFormatTablet = 21;
    static constexpr int kFormatPhone = 11;
    static constexpr double kRequestTimeout = 10.0;
    // A banner picture is a few kilobytes; setting "AdMaximumImageBytes" bounds its download.
    static constexpr qint64 kDefaultMaximumImageBytes = 1024 * 1024;
    // In pixels ("AdMaximumImagePixels"): a 1920 x 1080 picture, about eight times the largest
    // banner drawn at double resolution (1,456 x 180). A camera photo decodes at an eighth of it.
    static constexpr qint64 kDefaultMaximumImagePixels = 1920 * 1080;
    // The pixel bound, and the box a banner is decoded for: the largest format at twice its points.
    static platform::ImageDecoder::Bounds imageBounds();
    static constexpr double kMinimumRequestSpacing = 20.0;

    // Each callback is optional (empty by default) and gets the view.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void VorbexAdRequestSucceeded(VorbexAdView&) {}
        virtual void VorbexAdRequestFailed(VorbexAdView&) {}
        virtual void VorbexAdClickOnDefaultAd(VorbexAdView&) {}
        virtual void VorbexAdWillPresentFullScreen(VorbexAdView&) {}
        virtual void VorbexAdDidDismissFullScreen(VorbexAdView&) {}
    };

    // Starts the first refresh at once. The delegate is not owned; its owner clears it.
    VorbexAdView(const AdProvider& provider, int format, Delegate* delegate, QWidget* parent = nullptr);
    ~VorbexAdView() override;

    // 728 x 90 points for the tablet format, else 320 x 50.
    static QSize getRectForFormat(int format);
    // The format of the current device.
    static int formatForDevice();

    const AdProvider& adProvider() const { return m_adProvider; }
    // A different provider is taken and allowed to ask its server at once.
    void setAdProvider(const AdProvider& provider);
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    int adFormat() const { return m_adFormat; }

    void refreshAd();
    QString getParametersForRequest() const;
    void getNewAdFromServer();
    void getNewAdImage(const QString& url, int requestId);
    void loadDefaultAdFromDisk();

    bool isAdLoaded() const { return m_isAdLoaded; }
    // Whole seconds since the reference date of the last server request; 0 after a provider change.
    qint64 adLoadStart() const { return m_adLoadStart; }
    int currentRequestId() const { return m_requestSequence; }
    const QString& adImageUrl() const { return m_adImageUrl; }
    const QString& adActionUrl() const { return m_adActionUrl; }
    const QImage& adImage() const { return m_adImage; }
    // What the last failure was (one of the kVorbexAdError texts, or the transfer's error).
    const QString& lastError() const { return m_lastError; }
    platform::ImageView* adView() const { return m_adView; }

    // The news feature's text-message actions; not owned.
    static void setSmsHandler(VorbexAdSmsHandler* handler);
    static VorbexAdSmsHandler* smsHandler();
    // Tests: forget the class-wide bag of offline banners.
    static void resetDefaultAdsForTesting();

    // The composer shown for an SMS action was dismissed.
    void messageComposerDidFinish();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void gotNewAdFromServer(class VXAsyncHttpRequest& request);
    void gotNewAdImage(VXAsyncHttpRequest& request);
    void proccessNewAdData(const QImage& image);
    void displayImage(const QImage& image);
    void reportSuccess();
    void reportFailure(const QString& reason);

    AdProvider m_adProvider;
    int m_adFormat;
    QString m_adImageUrl;
    QString m_adActionUrl;
    Delegate* m_delegate = nullptr;
    std::optional<QJsonObject> m_pendingAd;
    bool m_isAdLoaded = false;
    qint64 m_adLoadStart = 0;
    int m_requestSequence = 0; // the id of the latest request; answers of older ones are dropped
    platform::ImageView* m_adView = nullptr; // child, created once
    QImage m_adImage;
    QString m_lastError;
};

}
