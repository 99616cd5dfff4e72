/*
 * Writes files and makes folders with POSIX calls, reporting a failure as an error number plus the
 * path to name, which cause() turns into a sentence. writeFile writes a randomly named ".part"
 * sibling through NewFile, syncs and closes it, then renames it over the target; copyFile writes
 * straight into a target that must not yet exist. makeFolder creates a path one component at a
 * time. In tests a process-wide fault device, set under a mutex, takes the written bytes while the
 * real file is still created and synced.
 */
#include "platform/services/FileWriter.h"

#include "platform/services/MailComposer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

std::mutex faultMutex; // guards faultDevice
QString faultDevice;

QString currentFaultDevice()
{
    std::lock_guard lock(faultMutex);
    // Returns a copy taken under the lock, so a concurrent setFaultDevice() cannot change it while
    // in use.
    return faultDevice;
}

// A new file being written: made with O_EXCL, so nothing that exists is ever written over. Its
// bytes go to the fault device in tests. Removed unless finished.
class NewFile {
public:
    // error is the error number of the creation, 0 when made.
    explicit NewFile(const QByteArray& path)
        : m_path(path)
    {
        // The 0666 mode is narrowed by the process umask; O_CLOEXEC keeps the descriptor out of
        // child processes.
        m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        m_created = true;
        m_out = m_fd;
        // Only the data goes to the device; the real file is still synced and closed by finish().
        if (const QString device = currentFaultDevice(); !device.isEmpty()) {
            m_out = ::open(QFile::encodeName(device).constData(), O_WRONLY | O_CLOEXEC);
            if (m_out < 0)
                fail(errno);
        }
    }
    ~NewFile()
    {
        // Any path that does not reach finish() removes the file, keeping the first error or else
        // EIO.
        if (!m_finished)
            fail(m_error ? m_error : EIO);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int error() const { return m_error; }
    bool write(const char* data, qsizetype size)
    {
        // Loops over short writes (100 bytes may go as 60, then 40); EINTR retries, and a zero
        // return counts as EIO since nothing moved.
        for (qsizetype done = 0; !m_error && done < size;) {
            const ssize_t written = ::write(m_out, data + done, size_t(size - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return fail(written < 0 ? errno : EIO);
            done += written;
        }
        return !m_error;
    }
    // Synced and closed: each step's error number is kept, since a full disk may show only there.
    bool finish()
    {
        if (m_error)
            return false;
        if (m_out != m_fd)
            ::close(std::exchange(m_out, m_fd));
        if (::fsync(m_fd) != 0)
            return fail(errno);
        // m_fd is set to -1 before the check, so fail() does not close it again but still unlinks
        // the file.
        const int closed = ::close(std::exchange(m_fd, -1));
        m_out = -1;
        if (closed != 0)
            return fail(errno);
        m_finished = true;
        return true;
    }
    bool fail(int error)
    {
        if (m_out >= 0 && m_out != m_fd)
            ::close(m_out);
        if (m_fd >= 0)
            ::close(m_fd);
        // Unlinks at most once, so a second fail() (from the destructor) only sets the error
        // again.
        if (std::exchange(m_created, false))
            ::unlink(m_path.constData());
        m_fd = m_out = -1;
        m_error = error;
        return false;
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    int m_out = -1; // m_fd, or the fault device
    int m_error = 0;
    bool m_created = false; // made and not yet removed
    bool m_finished = false;
};

}

void FileWriter::setFaultDevice(const QString& device)
{
    std::lock_guard lock(faultMutex);
    faultDevice = device;
}

FileWriter::Failure FileWriter::makeFolder(const QString& path)
{
    // Made absolute and clean, then walked from the root: "b" in /home/u gives /home, /home/u,
    // /home/u/b.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QString current;
    QString parent = QStringLiteral("/");
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(current);
        // Each component is looked at at most twice: stat, mkdir when missing, stat again; a
        // second miss is charged to the parent.
        for (bool created = false;;) {
            struct stat status;
            if (::stat(name.constData(), &status) == 0) {
                if (!S_ISDIR(status.st_mode))
                    return { ENOTDIR, current };
                break;
            }
            if (errno != ENOENT || created)
                return { errno, parent };
            // Made by someone else meanwhile is as good: the next look decides.
            if (::mkdir(name.constData(), 0777) != 0 && errno != EEXIST)
                return { errno, parent };
            created = true;
        }
        parent = current;
    }
    return {};
}

FileWriter::Failure FileWriter::checkFolder(const QString& path)
{
    if (Failure failure = makeFolder(path))
        return failure;
    // Besides existing, the folder must allow writing and entering.
    if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0)
        return { errno, path };
    return {};
}

FileWriter::Failure FileWriter::writeFile(const QString& path, const QByteArray& data)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray target = QFile::encodeName(path);
    // Only a name collision tries another name; any other creation error comes back through
    // write(), which returns false once an error is set.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A random 32-bit number in base 36, as in "target.k3x9q1.part".
        const QByteArray partial = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".part";
        NewFile file(partial);
        if (file.error() == EEXIST)
            continue;
        if (!file.write(data.constData(), data.size()) || !file.finish())
            return { file.error(), folder };
        // rename replaces the target in one step, so the old or the complete new file is seen; on
        // failure the synced part is removed.
        if (::rename(partial.constData(), target.constData()) != 0) {
            const int error = errno;
            ::unlink(partial.constData());
            return { error, folder };
        }
        return {};
    }
    return { EEXIST, folder };
}

FileWriter::Failure FileWriter::copyFile(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return { EACCES, source, true };
    // O_EXCL makes the copy fail with EEXIST when the target exists.
    NewFile out(QFile::encodeName(target));
    const QString folder = QFileInfo(target).absolutePath();
    if (out.error())
        return { out.error(), folder };
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0) {
            // Removes the partial target now and records EIO for it.
            out.fail(EIO);
            return { EIO, source, true };
        }
        if (read == 0)
            break;
        if (!out.write(buffer.constData(), read))
            return { out.error(), folder };
    }
    if (!out.finish())
        return { out.error(), folder };
    return {};
}

QString FileWriter::cause(const Failure& failure, const QString& what)
{
    // The path (folder, or source when reading) is shown as MailComposer::folderForDisplay()
    // formats it.
    const QString where = MailComposer::folderForDisplay(failure.where);
    if (failure.reading)
        return QStringLiteral("%1 cannot be read").arg(where);
    switch (failure.error) {
    case ENOSPC:
        return QStringLiteral("the disk that holds %1 is full").arg(where);
    case EDQUOT:
        return QStringLiteral("your disk quota for %1 is used up").arg(where);
    case EACCES:
    case EPERM:
        return QStringLiteral("you have no permission to write in the folder %1").arg(where);
    case EROFS:
        return QStringLiteral("%1 is on a read-only disk").arg(where);
    case ENOTDIR:
        return QStringLiteral("%1 is a file, not a folder").arg(where);
    case EFBIG:
        // what, the item being written, appears only in this sentence.
        return QStringLiteral("%1 is too large for the disk that holds %2").arg(what, where);
    default:
        // Any other error number is shown with its system description.
        return QStringLiteral("%1 cannot be written (%2)").arg(where, QString::fromLocal8Bit(std::strerror(failure.error)));
    }
}

}
