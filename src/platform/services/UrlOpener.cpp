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

QStringList installedSchemes()
{
    QVariant value = Settings::shared().value("InstalledAppSchemes");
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
    return scheme == "http" || scheme == "https" || installedSchemes().contains(scheme);
}

void UrlOpener::setHandler(Handler h)
{
    handler() = std::move(h);
}

}
