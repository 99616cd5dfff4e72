/*
 * Keeps test homes apart from the user's. setUserFolders() stores a home, and resetUserFolders()
 * points the video and picture variables below it. TempHome swaps ZOLTO_HOME for its life and
 * resets the shared paths, defaults and settings at both ends so they pick up the change.
 */
#include "support/TempHome.h"

#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"

#include <QDir>

namespace zolto::test {

namespace {
QString& userFoldersHome()
{
    // Empty until setUserFolders() is called.
    static QString home;
    return home;
}
}

void setUserFolders(const QString& home)
{
    userFoldersHome() = home;
    resetUserFolders();
}

void resetUserFolders()
{
    const QDir home(userFoldersHome());
    qputenv("XDG_VIDEOS_DIR", home.filePath("Videos").toUtf8());
    qputenv("XDG_PICTURES_DIR", home.filePath("Pictures").toUtf8());
}

static void resetShared()
{
    platform::Paths::reset();
    platform::UserDefaults::resetStandard();
    platform::Settings::resetShared();
}

TempHome::TempHome()
    : m_previous(qgetenv("ZOLTO_HOME"))
    , m_hadPrevious(qEnvironmentVariableIsSet("ZOLTO_HOME"))
{
    qputenv("ZOLTO_HOME", m_dir.path().toUtf8());
    resetShared();
}

TempHome::~TempHome()
{
    if (m_hadPrevious)
        qputenv("ZOLTO_HOME", m_previous);
    else
        qunsetenv("ZOLTO_HOME");
    // The shared objects are reset after the variable is restored, so they stop using the
    // temporary folder, which is removed after this body.
    resetShared();
}

}
