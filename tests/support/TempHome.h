#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh ZOLTO_HOME for one test: Documents, Caches, tmp and Config under a temporary folder that
// is removed afterwards. Resets the shared user defaults and settings so they read the new home.

namespace zolto::test {

class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};

// The desktop's photo and video folders of a test program: below the program's own temporary home,
// never the user's. setUserFolders() points them there at start; a test that points one elsewhere
// puts it back with resetUserFolders().
void setUserFolders(const QString& home);
void resetUserFolders();

}
