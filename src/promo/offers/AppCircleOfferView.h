#pragma once

#include "promo/offers/AppCircleOffer.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <memory>

class QAbstractButton;
class QLabel;

namespace platform {
class ImageView;
}

// A small modal screen that shows one offer: the offered app's title and icon (or the offer-wall
// service's display ad in their place), an install button (a tap anywhere else on the screen
// installs too), a refresh button that fetches another offer from the service or steps through
// the offers of a pack, and a close button. Installing opens the offer through its client with the
// reward cookies, so the reward status is credited once the app is installed. Built from a layout
// resource by viewDidLoad(). Closing hides it and tells the opener, which owns and dismisses it.
// Main thread only.

namespace zolto {

class CharacterStatus;
class PurchasePack;
class VXActivityIndicator;

inline constexpr const char* kAppCircleOfferViewLayout = "AppCircleOfferView";
inline constexpr const char* kAppCircleOfferViewLayoutTablet = "AppCircleOfferViewIpad";

class AppCircleOfferView : public QWidget {
    Q_OBJECT
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void closeAppCircleView() {}
    };

    // Keeps the offer and listens for the service client's offers.
    AppCircleOfferView(const QString& layoutName, std::shared_ptr<AppCircleOffer> offer, QWidget* parent = nullptr);
    ~AppCircleOfferView() override;

    // The layout of the current device.
    static QString layoutNameForDevice();

    // Set by the opener before viewDidLoad().
    void setCharacterStatus(std::shared_ptr<CharacterStatus> status) { m_characterStatus = std::move(status); }
    void setFlurryOfferCookies(const QVariantMap& cookies) { m_flurryOfferCookies = cookies; }
    void setPurchasePack(std::shared_ptr<PurchasePack> pack) { m_purchasePack = std::move(pack); }
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }

    // Builds the screen from its layout and shows the first offer; false when the layout is missing.
    bool viewDidLoad();

    void touchInstall();
    void touchRefresh();
    void touchClose();
    // The display ad was tapped.
    void openTapJoyAdUrl() { touchInstall(); }

    void displayCurrentOffer();
    void displayCurrentPackOffer();
    bool canBeRefreshed() const;
    // Gives the view a diameter x diameter size around its centre and a round mask.
    static void setRoundedView(QWidget* view, double diameter);

    const std::shared_ptr<AppCircleOffer>& flurryOffer() const { return m_flurryOffer; }
    int purchasePackOfferIndex() const { return m_purchasePackOfferIndex; }
    QAbstractButton* btnClose() const { return m_btnClose; }
    QAbstractButton* btnRefresh() const { return m_btnRefresh; }
    QAbstractButton* offerBtn() const { return m_offerBtn; }
    QAbstractButton* installAnywhereButton() const { return m_installAnywhere; }
    VXActivityIndicator* spinRefresh() const { return m_spinRefresh; }
    QLabel* offerLblTitle() const { return m_offerLblTitle; }
    platform::ImageView* offerIcon() const { return m_offerIcon; }
    QWidget* adView() const { return m_adView; }

    // Tests: show another offer as an answer of the service would; hand the ad view back.
    void showOfferForTesting(const std::shared_ptr<AppCircleOffer>& offer) { showOffer(offer); }
    void releaseAdViewForTesting() { releaseAdView(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopRefreshSpinner();
    void showOffer(const std::shared_ptr<AppCircleOffer>& offer);
    QImage roundedIcon(const QImage& icon) const;
    void releaseAdView();

    QString m_layoutName;
    std::shared_ptr<CharacterStatus> m_characterStatus;
    QVariantMap m_flurryOfferCookies;
    std::shared_ptr<AppCircleOffer> m_flurryOffer;
    std::shared_ptr<PurchasePack> m_purchasePack;
    int m_purchasePackOfferIndex = 0;
    Delegate* m_delegate = nullptr; // not owned
    QAbstractButton* m_btnClose = nullptr;
    QAbstractButton* m_btnRefresh = nullptr;
    QAbstractButton* m_offerBtn = nullptr;
    QAbstractButton* m_installAnywhere = nullptr;
    VXActivityIndicator* m_spinRefresh = nullptr;
    QLabel* m_offerLblTitle = nullptr;
    platform::ImageView* m_offerIcon = nullptr;
    QPointer<QWidget> m_adView; // the service client's view, shown here while the offer is an ad
    bool m_adPressed = false;   // a press began on the ad; only its release inside taps it
};

}
