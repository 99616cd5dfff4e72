#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QWidget;

// What the launch sequence and the scene need from the promotion library's grid and news and from
// the sharing accounts, as narrow interfaces. The grid and the news are the promotion library's own
// (PromotionGrid, PromotionNews); the sharing accounts do not exist yet, and their stand-in below
// does what the app does when there is no data: no logged-in accounts. GridWithoutData and
// NewsWithoutData are the grid and news with no server and no files, for tests of the launch
// alone. Main thread.

namespace zolto {

class VXNewsDelegate;

class LaunchGrid {
public:
    static inline const QString kGridHasBeenLoadedNotification = QStringLiteral("VXGridHasBeenLoaded");

    virtual ~LaunchGrid() = default;
    virtual void startUpGridLoadSequence() = 0;
    virtual void invalidateLastCheckDate() = 0;
    virtual bool arePushNotificationsEnabled() const = 0;
    virtual void resetUsageTimeStartTime() = 0;
    virtual void updateUsageTime(bool save) = 0;
    // The device token from the push registration; a grid without a server has no use for it.
    virtual void registerForPushWithProvider(const QByteArray& token) { (void)token; }
    // "1024" on a tablet, "960" on a double-resolution phone, else "480".
    static QString getDisplayResolutionStr();
};

class LaunchNews {
public:
    virtual ~LaunchNews() = default;
    virtual void checkForNewsIfNeeded() = 0;
    virtual void setWaitLongerAtStartup(bool wait) = 0;
    virtual void invalidateLastCheckDate() = 0;
    virtual bool hasPendingNewsToShow() const = 0;
    // The scene hears about splashes and shows them over its view.
    virtual void setDelegate(VXNewsDelegate* delegate) { (void)delegate; }
    virtual void showPendingNews(QWidget* parent) { (void)parent; }
    // Shows the grid's one-time promotion alert when there is one; false when there is none.
    virtual bool checkIfInAppNewsAlertToShow() { return false; }
};

class SharingAccounts {
public:
    virtual ~SharingAccounts() = default;
    // Logs out of YouTube and Facebook and forgets their stored credentials.
    virtual void logoutFromAllSites() = 0;
};

// The app's promotion grid (AppsGridNews, the shared instance).
class PromotionGrid final : public LaunchGrid {
public:
    void startUpGridLoadSequence() override;
    void invalidateLastCheckDate() override;
    bool arePushNotificationsEnabled() const override;
    void resetUsageTimeStartTime() override;
    void updateUsageTime(bool save) override;
    void registerForPushWithProvider(const QByteArray& token) override;
};

// The app's news manager (VorbexNews, the shared instance).
class PromotionNews final : public LaunchNews {
public:
    void checkForNewsIfNeeded() override;
    void setWaitLongerAtStartup(bool wait) override;
    void invalidateLastCheckDate() override;
    bool hasPendingNewsToShow() const override;
    void setDelegate(VXNewsDelegate* delegate) override;
    void showPendingNews(QWidget* parent) override;
    bool checkIfInAppNewsAlertToShow() override;
};

// No grid server and no cached grid: the start-up sequence has nothing to request.
class GridWithoutData final : public LaunchGrid {
public:
    void startUpGridLoadSequence() override;
    void invalidateLastCheckDate() override { ++m_invalidations; }
    bool arePushNotificationsEnabled() const override { return false; }
    void resetUsageTimeStartTime() override { }
    void updateUsageTime(bool) override { }
    int invalidations() const { return m_invalidations; }

private:
    int m_invalidations = 0;
};

// No news arrive, so none is ever pending.
class NewsWithoutData final : public LaunchNews {
public:
    void checkForNewsIfNeeded() override { }
    void setWaitLongerAtStartup(bool wait) override { m_waitLonger = wait; }
    void invalidateLastCheckDate() override { ++m_invalidations; }
    bool hasPendingNewsToShow() const override { return false; }
    bool waitLonger() const { return m_waitLonger; }
    int invalidations() const { return m_invalidations; }

private:
    bool m_waitLonger = false;
    int m_invalidations = 0;
};

// The sharing screens' accounts: the remembered YouTube account and the Facebook session.
class SiteAccounts final : public SharingAccounts {
public:
    void logoutFromAllSites() override;
};

// No YouTube or Facebook client yet, so no account is ever logged in.
class NoSharingAccounts final : public SharingAccounts {
public:
    void logoutFromAllSites() override { }
};

}
