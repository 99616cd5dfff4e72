/*
 * Runs a rotating banner slot. On each sequence, the token list from the grid (or a default list),
 * always ending in the offline token, is parsed into a queue. Providers are asked in order until
 * one yields a banner: network ids through a lazily created client per id, house ids through one
 * shared house view. A load, failure or timeout moves the sequence on. A loaded banner slides into
 * the host's container after a delay, and the sequence restarts after a refresh interval. Pausing
 * cancels pending delayed calls, and callbacks from other threads are queued to the main thread.
 */
#include "promo/ads/AdViewController.h"

#include "platform/core/Device.h"
#include "promo/ads/VXAdManager.h"
#include "promo/grid/VXAppsGrid.h"

#include <QCoreApplication>
#include <QPropertyAnimation>
#include <QThread>
#include <QWidget>

namespace zolto {

namespace {

const QStringList kDefaultProviders { "iad", "inmobi", "admob", "millenialmedia" };

// Ids served through a BannerNetworkClient. An id that is neither this nor a house ad makes
// requestNewAdOfType return null, so the queue skips it.
bool isNetworkProvider(int id)
{
    switch (id) {
    case AdProvider::IAd:
    case AdProvider::InMobi:
    case AdProvider::Mobclix2:
    case AdProvider::MillenialMedia:
    case AdProvider::AdMob:
    case AdProvider::YouMi:
    case AdProvider::Cauly:
        return true;
    default:
        return false;
    }
}

}

AdViewController::AdViewController(Delegate* delegate, const std::optional<QStringList>& adProviders, QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
{
    setNewAdProviders(adProviders);
    startNewAdLoadingSeqence();
}

AdViewController::~AdViewController()
{
    // Pausing first cancels the pending timers, so no delayed call runs into the object being torn
    // down.
    setAdsPaused(true);
    // The house view calls back into this object: it goes first.
    delete m_adVorbex.data();
    for (auto& [id, client] : m_networkClients)
        client->stop();
    m_networkClients.clear();
    m_delegate = nullptr;
}

std::optional<QStringList> AdViewController::adProvidersFromGrid()
{
    // Nothing when the grid has no list, so the defaults apply. Entries that are not strings are
    // dropped, and an empty list stays empty, leaving only the offline token.
    const auto& list = VXAppsGrid::sharedAppsGrid().adProvidersList();
    if (!list)
        return std::nullopt;
    QStringList tokens;
    for (const auto& value : *list)
        if (value.isString())
            tokens << value.toString();
    return tokens;
}

void AdViewController::setNewAdProviders(const std::optional<QStringList>& tokens)
{
    m_adProviders = tokens.value_or(kDefaultProviders);
    // Appended last to every list, so the queue always ends with the house view's offline
    // fallback. With no grid list, this gives the four defaults plus it: five tokens.
    m_adProviders << QString::fromLatin1(kAdProviderOfflineToken);
}

void AdViewController::setAdParentView(QWidget* view)
{
    m_view = view;
    if (!view)
        return;
    updateContainerVisibility();
    if (m_currentAd)
        addAdToParentView();
}

void AdViewController::showAds(bool show)
{
    if (show) {
        // Showing forgets a pause that was in force before ads were hidden, so showAds(true)
        // always resumes.
        m_adsPausedBeforeResignActive = false;
        appWillBecameActive();
    } else {
        appWillResignActive();
    }
}

void AdViewController::appWillResignActive()
{
    // The pause state is remembered so that returning to the foreground does not resume ads that
    // were already paused.
    m_adsPausedBeforeResignActive = m_adsPaused;
    setAdsPaused(true);
    m_didAppResignActive = true;
    // That network's banner must not stay in the view while the app is away.
    if (auto it = m_networkClients.find(AdProvider::YouMi); it != m_networkClients.end())
        removeBanner(it->second->bannerView());
}

void AdViewController::appWillBecameActive()
{
    m_didAppResignActive = false;
    if (!m_adsPausedBeforeResignActive) {
        setAdsPaused(false);
        startNewAdLoadingSeqence();
    }
}

void AdViewController::setAdsPaused(bool paused)
{
    // Unpausing restarts nothing by itself; callers follow it with startNewAdLoadingSeqence.
    // Pausing cancels pending delayed calls and zeroes the three timer ids.
    m_adsPaused = paused;
    if (paused) {
        cancelDelayedCalls();
        m_timeoutTimer = m_displayTimer = m_sequenceTimer = 0;
    }
}

void AdViewController::setAdViewHiddenFlag(bool hidden)
{
    m_adViewHiddenFlag = hidden;
    updateContainerVisibility();
}

void AdViewController::updateContainerVisibility()
{
    if (m_view)
        m_view->setHidden(m_adViewHiddenFlag || !shouldShowAd());
}

bool AdViewController::shouldShowAd() const
{
    return m_currentAd && m_isAdLoaded;
}

void AdViewController::pauseForFullScreenAdDisplay()
{
    setAdsPaused(true);
    if (m_delegate)
        m_delegate->pauseForFullScreenAdDisplay();
}

void AdViewController::resumeAfterFullScreenAdDisplay()
{
    // A full-screen ad closing while the app is in the background leaves ads paused, and the
    // sequence restart below then returns at once.
    if (!m_didAppResignActive)
        setAdsPaused(false);
    m_adsPausedBeforeResignActive = false;
    if (m_view && m_currentAd)
        m_view->setGeometry(getParentViewFrameForAd(m_currentAd));
    callLater(kResumeAnimationsDelay, [this] {
        if (m_delegate)
            m_delegate->resumeAnimations();
    });
    startNewAdLoadingSeqence();
}

bool AdViewController::bannerViewActionShouldBegin(QWidget* banner)
{
    (void)banner;
    pauseForFullScreenAdDisplay();
    return true;
}

void AdViewController::bannerWillPresentFullScreen(QWidget*)
{
    // These callbacks may arrive on another thread; on the main thread the work runs at once.
    if (!queuedToMainThread([this] { pauseForFullScreenAdDisplay(); }))
        pauseForFullScreenAdDisplay();
}

void AdViewController::bannerDidDismissFullScreen(QWidget*)
{
    if (!queuedToMainThread([this] { resumeAfterFullScreenAdDisplay(); }))
        resumeAfterFullScreenAdDisplay();
}

void AdViewController::startNewAdLoadingSeqence()
{
    if (m_adsPaused || m_didAppResignActive)
        return;
    // The queue is rebuilt from the tokens on every sequence, in list order, with unknown tokens
    // dropped; anything left from the previous sequence is discarded.
    m_adProvidersQueue.clear();
    for (const QString& token : m_adProviders)
        if (auto provider = AdProvider::providerFromString(token))
            m_adProvidersQueue.push_back(*provider);
    loadNextAdProviderInQueue();
}

void AdViewController::loadNextAdProviderInQueue()
{
    // Tries providers in order until one returns a banner. For example, a queue of an id with no
    // client followed by the house ad skips the first and ends on the house view. An empty queue
    // schedules the next sequence instead.
    while (!m_adsPaused) {
        if (m_adProvidersQueue.empty()) {
            scheduleRefresh();
            return;
        }
        const AdProvider provider = m_adProvidersQueue.front();
        m_adProvidersQueue.pop_front();
        if (requestNewAdOfType(provider))
            return;
    }
}

QWidget* AdViewController::requestNewAdOfType(const AdProvider& provider)
{
    m_isAdLoaded = false;
    const int id = provider.providerId();
    QWidget* banner = nullptr;
    bool loaded = false;
    double timeout = kLoadTimeout;
    if (isNetworkProvider(id)) {
        // Clients are created on first use and kept per id. A failed creation is erased, so the
        // next sequence tries again.
        auto& client = m_networkClients[id];
        if (!client)
            client = BannerNetworkClient::create(id, VXAdManager::identifierForProvider(id), getParentViewFrameForAd(id), *this);
        if (!client) {
            m_networkClients.erase(id);
            return nullptr;
        }
        banner = client->bannerView();
        if (!banner)
            return nullptr;
        client->requestAd();
        // A client that already holds an ad is reported loaded at once. Otherwise a timeout
        // decides, with the house view using kHouseAdLoadTimeout.
        loaded = client->isAdLoaded();
    } else if (provider.isHouseAd()) {
        if (!m_adVorbex) {
            m_adVorbex = new VorbexAdView(provider, VorbexAdView::formatForDevice(), this);
        } else {
            m_adVorbex->setAdProvider(provider);
            m_adVorbex->refreshAd();
        }
        banner = m_adVorbex;
        timeout = kHouseAdLoadTimeout;
    } else {
        return nullptr;
    }
    m_currentAd = banner;
    m_currentProviderId = id;
    if (loaded) {
        adProviderDidLoadAd(banner);
    } else {
        cancelTimer(m_timeoutTimer);
        m_timeoutTimer = callLater(timeout, [this] {
            m_timeoutTimer = 0;
            if (m_currentAd && !m_isAdLoaded)
                adProviderDidFailToLoadAd(m_currentAd);
        });
    }
    return banner;
}

bool AdViewController::queuedToMainThread(std::function<void()> fn)
{
    // False on the main thread, telling the caller to do the work itself. The queued call is tied
    // to this object, so Qt drops it if the object is destroyed first.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        return false;
    // Queued, not waited for: the main thread may itself be waiting on the caller's thread.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
    return true;
}

void AdViewController::adProviderDidLoadAd(QWidget* banner)
{
    if (queuedToMainThread([this, guarded = QPointer<QWidget>(banner)] {
            if (guarded)
                adProviderDidLoadAd(guarded);
        }))
        return;
    // Ignored while paused, for a banner that is no longer current, and for a second load report
    // of the same ad.
    if (m_adsPaused || !banner || banner != m_currentAd || m_isAdLoaded)
        return;
    cancelTimer(m_timeoutTimer);
    m_isAdLoaded = true;
    cancelTimer(m_displayTimer);
    m_displayTimer = callLater(kDisplayDelay, [this] {
        m_displayTimer = 0;
        addAdToParentView();
    });
    scheduleRefresh();
}

void AdViewController::adProviderDidFailToLoadAd(QWidget* banner)
{
    if (queuedToMainThread([this, guarded = QPointer<QWidget>(banner)] {
            if (guarded)
                adProviderDidFailToLoadAd(guarded);
        }))
        return;
    if (m_adsPaused || !banner || banner != m_currentAd)
        return;
    cancelTimer(m_timeoutTimer);
    loadNextAdProviderInQueue();
}

void AdViewController::scheduleRefresh()
{
    cancelTimer(m_sequenceTimer);
    // The two providers named here refresh on the short interval while their ad is current; any
    // pending refresh is replaced.
    const bool shortRefresh = m_currentAd && (m_currentProviderId == AdProvider::YouMi || m_currentProviderId == AdProvider::Cauly);
    m_sequenceTimer = callLater(shortRefresh ? kShortRefreshInterval : kRefreshInterval, [this] {
        m_sequenceTimer = 0;
        startNewAdLoadingSeqence();
    });
}

void AdViewController::cancelTimer(platform::TimerId& id)
{
    if (id)
        platform::RunLoop::main().cancel(id);
    id = 0;
}

void AdViewController::removeBanner(QWidget* banner)
{
    if (!banner || !m_view || banner->parentWidget() != m_view)
        return;
    // Banners belong to their clients (or to this object): taken out, never deleted here.
    banner->hide();
    banner->setParent(nullptr);
}

void AdViewController::addAdToParentView()
{
    if (!m_view)
        return;
    // This controller's other banners are detached from the container; any other child is only
    // hidden.
    const auto children = m_view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child == m_currentAd)
            continue;
        bool ours = child == m_adVorbex;
        for (const auto& [id, client] : m_networkClients)
            ours = ours || client->bannerView() == child;
        if (ours)
            removeBanner(child);
        else
            child->hide();
    }
    if (!shouldShowAd()) {
        updateContainerVisibility();
        return;
    }
    QWidget* banner = m_currentAd;
    updateContainerVisibility();
    m_view->setGeometry(getParentViewFrameForAd(banner));
    const bool alreadyAdded = banner->parentWidget() == m_view;
    // A banner well above its place is still sliding in from an earlier display.
    const bool aboveItsPlace = alreadyAdded && banner->y() < -10;
    if (!aboveItsPlace)
        banner->move(0, -banner->height());
    if (!alreadyAdded)
        banner->setParent(m_view);
    banner->show();
    auto* slide = new QPropertyAnimation(banner, "pos", banner);
    slide->setObjectName(QString::fromLatin1(kAdBannerSlideInAnimation));
    slide->setDuration(int(kSlideInSeconds * 1000));
    slide->setStartValue(banner->pos());
    slide->setEndValue(QPoint(0, 0));
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

int AdViewController::providerIdOfView(const QWidget* banner, bool* legacy) const
{
    // Zero for a view that belongs to neither the house view nor a client; only clients report
    // legacy views.
    if (legacy)
        *legacy = false;
    if (banner && banner == m_adVorbex)
        return m_adVorbex->adProvider().providerId();
    for (const auto& [id, client] : m_networkClients) {
        if (client->bannerView() == banner) {
            if (legacy)
                *legacy = client->isLegacyView();
            return id;
        }
    }
    return 0;
}

QRect AdViewController::getParentViewFrameForAd(QWidget* banner) const
{
    bool legacy = false;
    const int id = providerIdOfView(banner, &legacy);
    return getParentViewFrameForAd(id, legacy);
}

QRect AdViewController::getParentViewFrameForAd(int providerId, bool legacyView)
{
    // The slot sits at the bottom of the screen. Phones use 320×50 at x 0, or 48 high for the two
    // cases named. Tablets size per provider: on a 1024-high screen a house ad gets QRect(20, 934,
    // 728, 90), and unlisted ids get 748×110 at x 10.
    const int screenHeight = platform::Device::screenSize().height();
    int x = 0, width = 320, height = 50;
    if (!platform::Device::isTablet()) {
        if (providerId == AdProvider::Cauly || (providerId == AdProvider::AdMob && legacyView))
            height = 48;
    } else {
        switch (providerId) {
        case AdProvider::IAd:
            x = 0, width = 768, height = 66;
            break;
        case AdProvider::Vorbex:
        case AdProvider::VorbexPersonalised:
        case AdProvider::VorbexDefault:
        case AdProvider::Mobclix2:
        case AdProvider::MillenialMedia:
        case AdProvider::InMobi:
        case AdProvider::AdMob:
        case AdProvider::YouMi:
        case AdProvider::Cauly:
            x = 20, width = 728, height = 90;
            break;
        default:
            x = 10, width = 748, height = 110;
            break;
        }
    }
    return QRect(x, screenHeight - height, width, height);
}

}
