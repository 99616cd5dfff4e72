#include "platform/net/Reachability.h"

#include "platform/core/NotificationCenter.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QObject>

namespace platform {

namespace {

// Loads a reachability backend once per process; answers null when none exists on this system.
QNetworkInformation* networkInformation()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    if (info && !info->supports(QNetworkInformation::Feature::Reachability))
        return nullptr;
    return info;
}

}

// Connects to the backend's signal only while the notifier runs.
struct Reachability::Watcher {
    QMetaObject::Connection connection;
    ~Watcher() { QObject::disconnect(connection); }
};

std::unique_ptr<Reachability> Reachability::reachabilityForInternetConnection()
{
    return std::unique_ptr<Reachability>(new Reachability);
}

Reachability::Reachability() = default;

Reachability::~Reachability()
{
    stopNotifier();
}

bool Reachability::usesNetworkInformation() const
{
    return networkInformation() != nullptr;
}

bool Reachability::anyNonLoopbackInterfaceUp()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        auto flags = iface.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        if (!iface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

Reachability::NetworkStatus Reachability::currentReachabilityStatus() const
{
    if (m_override)
        return *m_override;
    if (QNetworkInformation* info = networkInformation()) {
        switch (info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected:
            return NetworkStatus::NotReachable;
        case QNetworkInformation::Reachability::Local:
        case QNetworkInformation::Reachability::Site:
        case QNetworkInformation::Reachability::Online:
            return NetworkStatus::ReachableViaWiFi;
        case QNetworkInformation::Reachability::Unknown:
            break; // the backend cannot tell: ask the interfaces
        }
    }
    return anyNonLoopbackInterfaceUp() ? NetworkStatus::ReachableViaWiFi : NetworkStatus::NotReachable;
}

bool Reachability::startNotifier()
{
    if (m_notifying)
        return true;
    m_notifying = true;
    // Loading the system's network backend takes a while; it waits until the launch is over,
    // and a status asked for before then is worked out at once.
    RunLoop::main().callLater(this, kBackendStartDelay, [this] {
        if (!m_notifying || m_watcher)
            return;
        m_lastStatus = currentReachabilityStatus();
        m_watcher = std::make_unique<Watcher>();
        if (QNetworkInformation* info = networkInformation())
            m_watcher->connection = QObject::connect(info, &QNetworkInformation::reachabilityChanged, info,
                [this](QNetworkInformation::Reachability) { checkForChange(); });
    });
    // Even with a backend, "unknown" falls back to the interfaces, which only polling notices.
    m_pollTimer.start(kFallbackPollInterval, true, [this] { checkForChange(); });
    return true;
}

void Reachability::stopNotifier()
{
    m_notifying = false;
    RunLoop::main().cancelAll(this);
    m_watcher.reset();
    m_pollTimer.stop();
}

void Reachability::setStatusOverride(std::optional<NetworkStatus> status)
{
    m_override = status;
    checkForChange();
}

void Reachability::checkForChange()
{
    if (!m_watcher && !m_override)
        return; // not watching yet: there is no earlier status to compare with
    NetworkStatus status = currentReachabilityStatus();
    if (status == m_lastStatus)
        return;
    m_lastStatus = status;
    if (m_notifying)
        NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, this);
}

}
