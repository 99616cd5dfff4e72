#pragma once

#include <QString>

// A folder in which no new file can be made, whoever runs the test: root writes into any folder
// whatever its permission bits, so for root the folder is made immutable (the kernel refuses even
// root, "operation not permitted"); for another user its write permission is taken away
// ("permission denied"). Both are undone when the object goes. A file system that keeps no
// immutable flag leaves root's folder writable: available() says so.

namespace zolto::test {

class UnwritableFolder {
public:
    // Creates the folder when missing.
    explicit UnwritableFolder(const QString& path);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    // Whether a new file in the folder is really refused.
    bool available() const;
    const QString& path() const { return m_path; }

private:
    QString m_path;
    bool m_immutable = false;
    bool m_readOnly = false;
};

}
