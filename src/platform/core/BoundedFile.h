#pragma once

#include <QByteArray>
#include <QString>

// Reads a small file whole, but only when it is a regular file no larger than a cap. A named pipe,
// a device or a link to one would hang or grow the reader without end, so anything that is not a
// regular file, or is too large, counts as missing; each such path is logged once per process.
// Links are followed: they are the user's own. Thread-safe.

namespace platform {

class BoundedFile {
public:
    enum class Status {
        Ok,
        Missing,        // no such file (a dangling link too)
        NotRegularFile, // a pipe, a device, a folder...
        TooLarge,
        Unreadable,     // present, but it cannot be opened or read (permission denied, I/O error)
    };
    struct Result {
        Status status = Status::Missing;
        QByteArray data;
        QString error; // what went wrong, for a log line
        bool ok() const { return status == Status::Ok; }
    };

    // Sizes of the files this app keeps (settings, caches): far above any real one.
    static constexpr qint64 kDefaultMaximumSize = 4 * 1024 * 1024;

    static Result read(const QString& path, qint64 maximumSize = kDefaultMaximumSize);
    // What is at the path, without opening it: Ok for a regular file within the cap.
    static Status check(const QString& path, qint64 maximumSize = kDefaultMaximumSize, QString* error = nullptr);

    static const char* statusText(Status status);
};

}
