#include "platform/services/UrlOpener.h"

#include "platform/core/Settings.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QStringList>

namespace platform {

namespace {
UrlOpener::Handler& handler()
{
    static UrlOpener::Handler h;
    return h;
}

QStringList schemesSetting(const char* name)
{
    QVariant value = Settings::shared().value(name);
    QStringList list;
    // A list setting is taken item by item; any other value is split at commas, so "a, B" gives
    // "a" and "b".
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        for (const QVariant& v : value.toList())
            list.append(v.toString().trimmed().toLower());
    } else {
        for (const QString& s : value.toString().split(',', Qt::SkipEmptyParts))
            list.append(s.trimmed().toLower());
    }
    return list;
}

bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// "scheme://" and nothing else: all an app link ever is here.
bool isBareAppLink(const QUrl& url)
{
    return url.host().isEmpty() && url.path().isEmpty() && !url.hasQuery() && !url.hasFragment()
        && url.userInfo().isEmpty() && url.port() == -1 && url.toString() == url.scheme() + QLatin1String("://");
}
}

bool UrlOpener::isInstalledAppScheme(const QString& scheme)
{
    static const QRegularExpression kScheme(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
    // The text must already be lower case: "Foo" fails here instead of being folded.
    if (!kScheme.match(scheme).hasMatch() || scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return false;
    return schemesSetting("InstalledAppSchemes").contains(scheme) || schemesSetting("CFBundleURLSchemes").contains(scheme);
}

bool UrlOpener::openUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    // A mailto URL needs an address in its path; "mailto:" alone is refused.
    const bool mail = url.scheme() == QLatin1String("mailto") && !url.path().isEmpty();
    if (!isWebUrl(url) && !mail && !(isInstalledAppScheme(url.scheme()) && isBareAppLink(url)))
        return false;
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

bool UrlOpener::canOpenUrl(const QUrl& url)
{
    return url.isValid() && (isWebUrl(url) || isInstalledAppScheme(url.scheme()));
}

void UrlOpener::setHandler(Handler h)
{
    handler() = std::move(h);
}

}
