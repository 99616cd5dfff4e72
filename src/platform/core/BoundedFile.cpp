/*
 * Reads a file after two checks. stat() on the path decides whether to open it at all. fstat() on
 * the open descriptor confirms that what was opened is still a regular file within the cap. The
 * read loop then stops one byte past the cap. Failures other than a missing file are logged once
 * per path through a process-wide set.
 */
#include "platform/core/BoundedFile.h"

#include "platform/core/Log.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::mutex g_loggedMutex;
QSet<QString> g_logged; // guarded by g_loggedMutex

// The path is recorded whatever the failure, so a later, different failure on the same path is not
// logged.
void logOnce(const QString& path, const BoundedFile::Result& result)
{
    {
        std::lock_guard lock(g_loggedMutex);
        if (g_logged.contains(path))
            return;
        g_logged.insert(path);
    }
    Log::print("%s: %s; treated as missing\n", qPrintable(path), qPrintable(result.error));
}

// The type is checked before the size, so a large device reports NotRegularFile, not TooLarge.
BoundedFile::Status classify(const struct stat& st, qint64 maximumSize, QString* error)
{
    if (!S_ISREG(st.st_mode)) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return BoundedFile::Status::NotRegularFile;
    }
    if (st.st_size > maximumSize) {
        if (error)
            *error = QStringLiteral("too large (%1 bytes, more than %2)").arg(st.st_size).arg(maximumSize);
        return BoundedFile::Status::TooLarge;
    }
    return BoundedFile::Status::Ok;
}

// ENOTDIR also counts as missing: for "a/b" where a is a plain file. Any other code is Unreadable
// and carries the strerror text.
BoundedFile::Status fromErrno(int code, QString* error)
{
    if (error)
        *error = code == ENOENT || code == ENOTDIR ? QStringLiteral("missing") : QString::fromLocal8Bit(std::strerror(code));
    return code == ENOENT || code == ENOTDIR ? BoundedFile::Status::Missing : BoundedFile::Status::Unreadable;
}

}

const char* BoundedFile::statusText(Status status)
{
    switch (status) {
    case Status::Ok: return "ok";
    case Status::Missing: return "missing";
    case Status::NotRegularFile: return "not a regular file";
    case Status::TooLarge: return "too large";
    case Status::Unreadable: return "unreadable";
    }
    // Reached only for a value outside the enumerators.
    return "unreadable";
}

BoundedFile::Status BoundedFile::check(const QString& path, qint64 maximumSize, QString* error)
{
    struct stat st {};
    // An empty path is treated as ENOENT without calling stat().
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return fromErrno(path.isEmpty() ? ENOENT : errno, error);
    return classify(st, maximumSize, error);
}

BoundedFile::Result BoundedFile::read(const QString& path, qint64 maximumSize)
{
    Result result;
    // Looked at before it is opened, so that opening never blocks on a pipe or wakes a device.
    result.status = check(path, maximumSize, &result.error);
    if (result.status != Status::Ok) {
        if (result.status != Status::Missing)
            logOnce(path, result);
        return result;
    }
    // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.status = fromErrno(errno, &result.error);
        if (result.status != Status::Missing)
            logOnce(path, result);
        return result;
    }
    // The path may have been swapped between the look and the open: look again at what is open.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        result.status = fromErrno(errno, &result.error);
    else
        result.status = classify(st, maximumSize, &result.error);
    if (result.status == Status::Ok) {
        // One byte past the cap tells a file that grew since the look.
        result.data.resize(qsizetype(st.st_size) + 1);
        qsizetype filled = 0;
        while (filled < result.data.size()) {
            const ssize_t n = ::read(fd, result.data.data() + filled, std::size_t(result.data.size() - filled));
            // A read interrupted by a signal is retried.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.status = fromErrno(errno, &result.error);
                break;
            }
            if (n == 0)
                break;
            filled += n;
            // The buffer grows only while it stays within the cap plus one. With cap 100 and a
            // 40-byte stat, it starts at 41, then grows to 82, then to 101. A file that reaches
            // 101 bytes stops growing the buffer and is reported TooLarge below.
            if (filled == result.data.size() && filled <= maximumSize)
                result.data.resize(std::min<qsizetype>(filled * 2, qsizetype(maximumSize) + 1));
        }
        if (result.status == Status::Ok && filled > maximumSize) {
            result.status = Status::TooLarge;
            result.error = QStringLiteral("too large (grew past %1 bytes)").arg(maximumSize);
        }
        // On any failure the data is emptied, so a caller never sees a partial file.
        result.data.resize(result.status == Status::Ok ? filled : 0);
    }
    ::close(fd);
    if (result.status != Status::Ok)
        logOnce(path, result);
    return result;
}

}
