/*
 * Derives a lowercase language code from the system's preferred UI languages; the locale and the
 * Turkish check are both built on that code.
 */
#include "promo/util/VXLocalizationLib.h"

#include <QRegularExpression>
#include <QStringList>

namespace zolto {

QString VXLocalizationLib::getUserLanguageSetting()
{
    QStringList languages = QLocale::system().uiLanguages();
    QString first = languages.isEmpty() ? QString() : languages.first();
    // Keeps the part before the first "-" or "_": "pt-BR" gives "pt", and "C" gives "c", which
    // falls back to "en".
    QString language = first.section(QRegularExpression("[-_]"), 0, 0).toLower();
    if (language.isEmpty() || language == "c")
        return QStringLiteral("en");
    return language;
}

QLocale VXLocalizationLib::getUserLocale()
{
    return QLocale(getUserLanguageSetting());
}

bool VXLocalizationLib::isTurkishLanguageSet()
{
    return getUserLanguageSetting() == "tr";
}

}
