/*
 * Makes a folder refuse new files by one of two means, chosen by effective user id, and records
 * which one worked so the destructor undoes only that. available() confirms the refusal by trying
 * to create a probe file.
 */
#include "support/UnwritableFolder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zolto::test {

namespace {

// Sets or clears the immutable flag of a folder; false when the file system or the user cannot.
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so only the immutable bit changes.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

}

UnwritableFolder::UnwritableFolder(const QString& path)
    : m_path(QDir::cleanPath(path))
{
    QDir().mkpath(m_path);
    if (::geteuid() == 0) {
        m_immutable = setImmutable(m_path, true);
        return;
    }
    // Read and execute for the owner only: listing and entering still work, creating files does
    // not.
    m_readOnly = QFile(m_path).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
}

UnwritableFolder::~UnwritableFolder()
{
    if (m_immutable)
        setImmutable(m_path, false);
    if (m_readOnly)
        QFile(m_path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool UnwritableFolder::available() const
{
    if (!m_immutable && !m_readOnly)
        return false;
    const QByteArray probe = QFile::encodeName(m_path + "/.probe");
    // Any failure to create the probe counts as refused; a probe that was created is removed at
    // once.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    ::close(fd);
    ::unlink(probe.constData());
    return false;
}

}
