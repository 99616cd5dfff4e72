/*
 * Looks a key up in the "Localizable" translation context; an empty key is returned without a
 * lookup.
 */
#include "platform/core/Strings.h"

#include <QCoreApplication>

namespace platform {

QString Strings::localized(const QString& key)
{
    if (key.isEmpty())
        return key;
    return QCoreApplication::translate("Localizable", key.toUtf8().constData());
}

}
