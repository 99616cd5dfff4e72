#pragma once

// A news manager against the fake promotion server: a fresh promotion world, manual time, a
// delegate that records what it is told, and helpers for news objects and the grid cache.

#include "platform/core/Device.h"
#include "promo/PromoTestEnvironment.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/news/VXNews.h"
#include "promo/news/VXNewsDelegate.h"
#include "promo/news/VXNewsItem.h"
#include "support/ManualRunLoop.h"

#include <QFile>
#include <QJsonObject>
#include <map>
#include <optional>
#include <string>

namespace zolto::test {

class ProfileScope {
public:
    explicit ProfileScope(platform::DeviceProfile p)
        : m_previous(platform::Device::profile())
    {
        platform::Device::setProfile(p);
    }
    ~ProfileScope() { platform::Device::setProfile(m_previous); }

private:
    platform::DeviceProfile m_previous;
};

struct RecordingNewsDelegate : VXNewsDelegate {
    int ready = 0;
    int closed = 0;
    int alertsClosed = 0;
    std::vector<qint64> updates;
    bool push = false;
    bool singleSignOn = false;
    std::optional<bool> canOpen;
    std::optional<bool> handles;

    void VorbexNewsNewSplashScreenReady() override { ++ready; }
    bool didReceivePushNotification() override { return push; }
    bool isSingleSignOnStart() override { return singleSignOn; }
    void VorbexNewsUpdateWithNewsItem(const VXNewsItem& item) override { updates.push_back(item.newsTimestamp()); }
    void VorbexNewsDidClose() override { ++closed; }
    std::optional<bool> canOpenVXNewsItem(const VXNewsItem&) override { return canOpen; }
    std::optional<bool> handleVXNewsItemAction(const VXNewsItem&) override { return handles; }
    void didCloseNewsAlert() override { ++alertsClosed; }
};

inline QJsonObject newsObject(const std::map<QString, QString>& values)
{
    QJsonObject object;
    for (const auto& [key, value] : values)
        object.insert(key, value);
    return object;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A grid cache from an earlier launch: without one the first launch shows no splash.
inline void writeGridCache()
{
    writeFile(VXAppsGrid::dataFilePath(), "{}");
}

class NewsFixture {
public:
    NewsFixture()
    {
        env.setHosts(server.host(), server.host());
        server.setPicture("/news/a194x194.png", FakePromoServer::picture(194, 194));
    }

    // A manager as a launch makes it: created, then the launch check with the delegate.
    std::shared_ptr<VXNews> launch(bool waitLonger = false)
    {
        auto news = std::make_shared<VXNews>();
        news->setWaitLongerAtStartup(waitLonger);
        news->checkForNewsIfNeeded(&delegate);
        return news;
    }

    QJsonObject item(qint64 timestamp, const QString& picturePath = "/news/a194x194.png",
        const QString& action = "https://store.example/app")
    {
        return newsObject({ { "timestamp", QString::number(timestamp) }, { "title", "Meet Vessa" },
            { "description", "A new friend for Zolto." }, { "imageUrl", server.url(picturePath) }, { "url", action },
            { "okButtonText", "Get it" }, { "closeButtonText", "Later" }, { "appId", "vxvessa" } });
    }

    bool waitForPicture() { return spinUntil([] { return QFile::exists(VXNews::dataSplashImagePath()); }, 3000); }
    // Waits for every transfer to end (the news download has no other visible end on failure).
    bool waitIdle() { return spinUntil([] { return VXAsyncHttpRequest::registeredCount() == 0; }, 3000); }

    PromoTestEnvironment env;
    FakePromoServer server;
    ManualTime time;
    RecordingNewsDelegate delegate;
};

}
