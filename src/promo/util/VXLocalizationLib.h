#pragma once

#include <QLocale>
#include <QString>

// The user's language as the promotion server wants it ("en"). Class-level; any thread.

namespace zolto {

class VXLocalizationLib {
public:
    VXLocalizationLib() = delete;

    // The language part of the first preferred UI language; "en" when the system names none.
    static QString getUserLanguageSetting();
    static QLocale getUserLocale();
    static bool isTurkishLanguageSet();
};

}
