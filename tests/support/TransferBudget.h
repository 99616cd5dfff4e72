#pragma once

#include <QFile>
#include <QtGlobal>
#include <algorithm>

// What a bounded download may cost, seen from outside the client: the server manages to hand the
// kernel the body's bound, plus what the kernel's buffers hold on the way (the server's send
// buffer and the client's receive buffer), plus the one read the client takes past the bound.
// The client asks for a receive buffer the size of a small bound (a quarter of a megabyte at
// most), which the kernel clamps to net.core.rmem_max and doubles; a large download keeps the kernel's own tuning, up to the third
// value of net.ipv4.tcp_rmem. Also the process's resident memory, for the memory checks.

namespace zolto::test {

inline qint64 readProcNumber(const char* path, int field)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> values = file.readAll().simplified().split(' ');
    return field < values.size() ? values.at(field).toLongLong() : 0;
}

// The most the client's kernel may buffer of an answer to a download of that bound.
inline qint64 clientKernelBuffer(qint64 bound)
{
    constexpr qint64 kSmallBound = 4 * 1024 * 1024;
    constexpr qint64 kMinimumReceiveBuffer = 64 * 1024;
    constexpr qint64 kMaximumSmallReceiveBuffer = 256 * 1024;
    if (bound <= kSmallBound) {
        const qint64 rmemMax = std::max<qint64>(readProcNumber("/proc/sys/net/core/rmem_max", 0), 4096);
        return 2 * std::min(std::clamp(bound, kMinimumReceiveBuffer, kMaximumSmallReceiveBuffer), rmemMax);
    }
    return std::max<qint64>(readProcNumber("/proc/sys/net/ipv4/tcp_rmem", 2), 6 * 1024 * 1024);
}

// Bytes a server may have handed its kernel, at most, before a download of that bound is cut.
inline qint64 sentBudget(qint64 bound, qint64 serverSendBuffer)
{
    constexpr qint64 kOneRead = 64 * 1024;
    return bound + serverSendBuffer + clientKernelBuffer(bound) + kOneRead;
}

// Under the address sanitizer freed memory waits in its quarantine: resident memory tells nothing
// of what the code under test holds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryTellsWhatIsHeld = false;
#else
inline constexpr bool kResidentMemoryTellsWhatIsHeld = true;
#endif

// The process's resident memory in KiB, and its peak so far.
inline qint64 residentKiB(const char* field = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

}
