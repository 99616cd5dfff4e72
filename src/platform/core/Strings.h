#pragma once

#include <QString>

// The app's user-visible texts are English keys looked up in the "Localizable" table; a key with no
// translation is shown as it stands. Any thread.

namespace platform {

class Strings {
public:
    static QString localized(const QString& key);
};

}
