#include "platform/services/UrlOpener.h"

#include "platform/core/Settings.h"

#include <QDesktopServices>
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
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        for (const QVariant& v : value.toList())
            list.append(v.toString().trimmed().toLower());
    } else {
        for (const QString& s : value.toString().split(',', Qt::SkipEmptyParts))
            list.append(s.trimmed().toLower());
    }
    return list;
}
}

bool UrlOpener::openUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

bool UrlOpener::canOpenUrl(const QUrl& url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    QString scheme = url.scheme().toLower();
    // This app handles its own schemes; other apps' schemes count only when configured.
    return scheme == "http" || scheme == "https" || schemesSetting("InstalledAppSchemes").contains(scheme)
        || schemesSetting("CFBundleURLSchemes").contains(scheme);
}

void UrlOpener::setHandler(Handler h)
{
    handler() = std::move(h);
}

}
