#pragma once

#include <QString>

// The app's folders: Documents (state), Caches (recording work files) and a temporary folder.
// ZOLTO_HOME puts all three under one folder (tests use a fresh one each). Folders are created on
// first use.

namespace platform {

class Paths {
public:
    static QString documents();
    static QString caches();
    static QString temporary();
    // The user's config folder (user defaults live there); under ZOLTO_HOME, ZOLTO_HOME/Config.
    static QString config();

    static QString documentsPath(const QString& name);
    static QString cachesPath(const QString& name);

    // Re-reads ZOLTO_HOME; tests call it after changing the variable.
    static void reset();
};

}
