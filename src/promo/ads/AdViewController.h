#pragma once

#include "platform/core/RunLoop.h"
#include "promo/ads/AdProvider.h"
#include "promo/ads/BannerNetworkClient.h"
#include "promo/ads/VorbexAdView.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>
#include <optional>

class QWidget;

// Rotates banner ads in a container at the bottom of the screen: works through the provider tokens
// in order (the offline house banner "vxdefault" always last), shows the first banner that loads,
// slides it in, and starts over after a refresh interval. A provider that cannot be used, fails or
// does not load in time gives way to the next. Pausing (the app leaving the foreground, a
// full-screen ad) cancels every pending step. Main thread only: network callbacks from other
// threads are queued to the main thread (never waited for) before they touch any state.

namespace zolto {

inline constexpr const char* kAdBannerSlideInAnimation = "animateAdBannerOn";

class AdViewController : public QObject,
                         public platform::RunLoopOwner,
                         private BannerNetworkClient::Listener,
                         private VorbexAdView::Delegate {
    Q_OBJECT
public:
    static constexpr double kLoadTimeout = 10.0;
    static constexpr double kHouseAdLoadTimeout = 20.0;
    static constexpr double kRefreshInterval = 60.0;
    static constexpr double kShortRefreshInterval = 55.0; // "youmi" and "cauly"
    static constexpr double kDisplayDelay = 0.01;
    static constexpr double kResumeAnimationsDelay = 0.05;
    static constexpr double kSlideInSeconds = 0.3;

    // Each callback is optional (empty by default).
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void pauseForFullScreenAdDisplay() {}
        virtual void resumeAnimations() {}
    };

    // What the rotation answers to the networks' configuration questions.
    struct NetworkConfiguration {
        bool autoplay = false;
        bool locationInquiries = false;
        bool actionsAllowed = true;
        bool accelerometer = true;
        int rollingPeriod = 1;
        int animationType = 0;
    };

    // Starts the first loading sequence at once. Nothing: the default providers.
    AdViewController(Delegate* delegate, const std::optional<QStringList>& adProviders, QObject* parent = nullptr);
    ~AdViewController() override;

    // The grid answer's "adProviderPriority" as tokens (non-text entries dropped); nothing without.
    static std::optional<QStringList> adProvidersFromGrid();
    static void initAds() {}
    static NetworkConfiguration networkConfiguration() { return {}; }

    // Nothing gives "iad", "inmobi", "admob", "millenialmedia"; "vxdefault" is always appended.
    void setNewAdProviders(const std::optional<QStringList>& tokens);
    // The container; it is not owned. The current ad is added when there is one.
    void setAdParentView(QWidget* view);
    QWidget* view() const { return m_view; }

    void showAds(bool show);
    void appWillResignActive();
    void appWillBecameActive();
    void setAdsPaused(bool paused);
    bool adsPaused() const { return m_adsPaused; }
    void setAdViewHiddenFlag(bool hidden);
    bool adViewHiddenFlag() const { return m_adViewHiddenFlag; }
    void pauseForFullScreenAdDisplay();
    void resumeAfterFullScreenAdDisplay();
    // The platform banner wants to begin an action: allowed, and the rotation pauses for it.
    bool bannerViewActionShouldBegin(QWidget* banner);
    bool shouldShowAd() const;

    void startNewAdLoadingSeqence();
    void loadNextAdProviderInQueue();
    // The banner view asked for an ad, or nothing when the provider cannot be used.
    QWidget* requestNewAdOfType(const AdProvider& provider);
    // Callable from any thread.
    void adProviderDidLoadAd(QWidget* banner);
    void adProviderDidFailToLoadAd(QWidget* banner);
    void addAdToParentView();

    // The container frame for a banner of a provider, in points (bottom of the screen).
    static QRect getParentViewFrameForAd(int providerId, bool legacyView = false);
    QRect getParentViewFrameForAd(QWidget* banner) const;

    const QStringList& adProviders() const { return m_adProviders; }
    int queuedProviderCount() const { return int(m_adProvidersQueue.size()); }
    QWidget* currentAd() const { return m_currentAd; }
    int currentProviderId() const { return m_currentProviderId; }
    bool isAdLoaded() const { return m_isAdLoaded; }
    bool didAppResignActive() const { return m_didAppResignActive; }
    bool adsPausedBeforeResignActive() const { return m_adsPausedBeforeResignActive; }
    VorbexAdView* adVorbex() const { return m_adVorbex; }

private:
    // BannerNetworkClient::Listener (any thread).
    void bannerDidLoadAd(QWidget* banner) override { adProviderDidLoadAd(banner); }
    void bannerDidFailToLoadAd(QWidget* banner) override { adProviderDidFailToLoadAd(banner); }
    void bannerWillPresentFullScreen(QWidget* banner) override;
    void bannerDidDismissFullScreen(QWidget* banner) override;
    // VorbexAdView::Delegate.
    void VorbexAdRequestSucceeded(VorbexAdView& view) override { adProviderDidLoadAd(&view); }
    void VorbexAdRequestFailed(VorbexAdView& view) override { adProviderDidFailToLoadAd(&view); }
    void VorbexAdWillPresentFullScreen(VorbexAdView&) override { pauseForFullScreenAdDisplay(); }
    void VorbexAdDidDismissFullScreen(VorbexAdView&) override { resumeAfterFullScreenAdDisplay(); }

    // Off the main thread: queues fn to it (dropped when this is gone) and answers true.
    bool queuedToMainThread(std::function<void()> fn);
    void scheduleRefresh();
    void cancelTimer(platform::TimerId& id);
    void removeBanner(QWidget* banner);
    void updateContainerVisibility();
    int providerIdOfView(const QWidget* banner, bool* legacy) const;

    QStringList m_adProviders;
    std::deque<AdProvider> m_adProvidersQueue;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_currentAd; // not owned: the client's or the house view
    int m_currentProviderId = 0;
    std::map<int, std::unique_ptr<BannerNetworkClient>> m_networkClients;
    QPointer<VorbexAdView> m_adVorbex; // owned
    Delegate* m_delegate = nullptr;
    bool m_isAdLoaded = false;
    bool m_adsPaused = false;
    bool m_didAppResignActive = false;
    bool m_adsPausedBeforeResignActive = true;
    bool m_adViewHiddenFlag = false;
    platform::TimerId m_timeoutTimer = 0;
    platform::TimerId m_displayTimer = 0;
    platform::TimerId m_sequenceTimer = 0;
};

}
