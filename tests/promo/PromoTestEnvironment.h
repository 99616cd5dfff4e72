#pragma once

// A clean promotion-library world for one test: a fresh home folder, settings naming this app and
// (optionally) the fake servers as primary and fallback host, fresh shared instances, a memory
// analytics sink and a recording URL opener.

#include "platform/services/AnalyticsClient.h"
#include "platform/services/AnalyticsMemorySink.h"
#include "platform/services/MessageComposer.h"
#include "platform/services/UrlOpener.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/grid/VXAppsGridInstalls.h"
#include "promo/http/VXAsyncHttpRequest.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/news/VXNews.h"
#include "promo/util/VXFileLib.h"
#include "promo/util/VXNetworkActivityIndicator.h"
#include "support/FakePromoServer.h"
#include "support/SpinUntil.h"
#include "support/TempHome.h"

#include <QStringList>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <ostream>
#include <QUrl>
#include <functional>
#include <vector>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(", ").toStdString() << ']'; }

namespace zolto::test {

inline bool spinUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

class PromoTestEnvironment {
public:
    PromoTestEnvironment()
    {
        set("CFBUNDLEURLSCHEMES", "fb123,vxzolto");
        set("CFBUNDLEIDENTIFIER", "com.vorbex.zolto");
        set("CFBUNDLEVERSION", "1.4");
        set("DEVICEMODEL", "iPhone3,1");
        set("PROMOSERVERSCHEME", "http");
        resetShared();
        platform::AnalyticsClient::shared().setSink(analytics);
        platform::UrlOpener::setHandler([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        VXNetworkActivityIndicator::init();
        // Each test starts with no address held back after an earlier test's header failures.
        platform::Transfer::forgetHeldFailures();
    }

    ~PromoTestEnvironment()
    {
        // Nothing may be left in flight for the next test.
        spinUntil([] { return VXAsyncHttpRequest::registeredCount() == 0; });
        resetShared();
        platform::AnalyticsClient::shared().setSink(nullptr);
        platform::UrlOpener::setHandler(nullptr);
        for (const auto& name : m_set)
            qunsetenv(name.constData());
    }

    void set(const char* name, const QString& value)
    {
        QByteArray key = QByteArray("ZOLTO_SETTING_") + name;
        qputenv(key.constData(), value.toUtf8());
        m_set.push_back(key);
    }

    void setHosts(const QString& primary, const QString& fallback)
    {
        set("PROMOSERVERHOST", primary);
        set("PROMOSERVERFALLBACKHOST", fallback);
    }

    // An earlier launch left a day-old (empty) grid cache, so the next launch asks the server.
    static bool leaveDayOldGridCache()
    {
        QFile cache(VXAppsGrid::dataFilePath());
        if (!cache.open(QIODevice::WriteOnly) || cache.write("{}") != 2)
            return false;
        cache.close();
        VXFileLib::setOldFileDate(VXAppsGrid::dataFilePath());
        return true;
    }

    static void resetShared()
    {
        VXHttpProxyHelper::resetForTesting();
        VXAppsGrid::resetSharedAppsGrid();
        VXAppsGrid::setNewsSource(nullptr);
        VXAppsGrid::setLandscapeOrientation(false);
        VXAppsGridInstalls::resetSharedInstalls();
        VXAnalitics::resetShared();
        VXNews::resetSharedNews();
        platform::MessageComposer::setHandler(nullptr);
    }

    TempHome home;
    std::shared_ptr<platform::AnalyticsMemorySink> analytics = std::make_shared<platform::AnalyticsMemorySink>();
    std::vector<QUrl> opened;

private:
    std::vector<QByteArray> m_set;
};

// Spins the Qt event loop (HTTP needs it) until the predicate holds; false after the time limit.
inline bool spinUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    return spinEventsUntil(predicate, timeoutMs);
}

// Runs every event already posted, and what those post in turn, a few rounds deep: a marker posted
// last arrives after everything queued before it.
inline void drainPostedEvents(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i) {
        bool reached = false;
        QTimer::singleShot(0, QCoreApplication::instance(), [&] { reached = true; });
        while (!reached)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Lets every transfer end and every event it posted run, to catch a request or a callback that must
// not come: a request started by mistake is waited for, so the server has seen it.
inline bool settleTransfers(int timeoutMs = 5000)
{
    if (!spinUntil([] { return VXAsyncHttpRequest::registeredCount() == 0; }, timeoutMs))
        return false;
    drainPostedEvents();
    return true;
}

}
