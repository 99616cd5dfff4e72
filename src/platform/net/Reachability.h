#pragma once

#include "platform/core/RunLoop.h"

#include <QString>
#include <optional>

// Whether the general internet connection is reachable, with a change notification
// ("kVXNetworkReachabilityChangedNotification", object: the Reachability) posted on the main thread.
// It follows QNetworkInformation when a backend loads; otherwise it checks every few seconds whether
// a non-loopback interface is up and has an address. Main thread only.

namespace platform {

class Reachability {
public:
    // The numbers are the ones callers compare with: 0 means not reachable.
    enum class NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

    static inline const QString kReachabilityChangedNotification = QStringLiteral("kVXNetworkReachabilityChangedNotification");
    // How often the interface fallback looks again while the notifier runs.
    static constexpr double kFallbackPollInterval = 5.0;
    // The system's network backend is loaded this long after the notifier starts (it is slow to load
    // and nothing needs it during start-up); asking for the status earlier loads it at once.
    static constexpr double kBackendStartDelay = 1.0;

    static std::unique_ptr<Reachability> reachabilityForInternetConnection();

    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    bool startNotifier();
    void stopNotifier();
    bool isNotifierRunning() const { return m_notifying; }

    NetworkStatus currentReachabilityStatus() const;
    // Whether QNetworkInformation answers (else the interface fallback is used).
    bool usesNetworkInformation() const;

    // Replaces what the system says, as if the connection changed (tests); nullopt returns to the
    // system's answer. Posts the change notification when the status changes and the notifier runs.
    void setStatusOverride(std::optional<NetworkStatus> status);

    // The fallback's answer: a non-loopback interface that is up, running and has an address.
    static bool anyNonLoopbackInterfaceUp();

private:
    Reachability();
    void checkForChange();

    bool m_notifying = false;
    NetworkStatus m_lastStatus = NetworkStatus::NotReachable;
    std::optional<NetworkStatus> m_override;
    Timer m_pollTimer;
    struct Watcher;
    std::unique_ptr<Watcher> m_watcher;
};

}
