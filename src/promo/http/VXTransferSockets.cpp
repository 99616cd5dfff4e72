/*
 * Finds this process's TCP sockets that are connected to a given server and shuts them down in
 * both directions. shutDownConnectionsTo walks the descriptors listed in /proc/self/fd and keeps
 * only sockets, judged by fstat. peerMatches then checks the socket type, the peer address and the
 * peer port. Each matching descriptor that shutdown() accepts is counted. Nothing is closed, so
 * the owner of each descriptor still closes it.
 */
#include "promo/http/VXTransferSockets.h"

#include <QDir>
#include <QStringList>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace zolto {

namespace {

bool peerMatches(int fd, const QList<QHostAddress>& addresses, quint16 port)
{
    int type = 0;
    socklen_t typeLength = sizeof(type);
    // Datagram and other socket types are skipped even at a matching address.
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
        return false;
    sockaddr_storage peer {};
    socklen_t length = sizeof(peer);
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    QHostAddress address;
    quint16 peerPort = 0;
    if (peer.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
        // QHostAddress takes the IPv4 address in host byte order, hence ntohl.
        address.setAddress(ntohl(in->sin_addr.s_addr));
        peerPort = ntohs(in->sin_port);
    } else if (peer.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
        address.setAddress(in6->sin6_addr.s6_addr);
        peerPort = ntohs(in6->sin6_port);
    } else {
        return false;
    }
    if (peerPort != port)
        return false;
    for (const QHostAddress& wanted : addresses) {
        // An IPv4 peer may show as an IPv4-mapped IPv6 address on a dual-stack socket.
        if (wanted.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

}

int VXTransferSockets::shutDownConnectionsTo(const QList<QHostAddress>& addresses, quint16 port)
{
    // An empty address list or port 0 matches nothing and returns 0 at once.
    if (addresses.isEmpty() || port == 0)
        return 0;
    int count = 0;
    // System is needed because these entries are links to sockets and other non-regular targets,
    // which Files alone would drop.
    const QStringList entries = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& entry : entries) {
        bool ok = false;
        // Entries such as "." or other non-numeric names fail toInt and are skipped.
        const int fd = entry.toInt(&ok);
        struct stat info {};
        if (!ok || ::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        // A descriptor closed and reused meanwhile is only touched when it leads to the same server.
        if (peerMatches(fd, addresses, port) && ::shutdown(fd, SHUT_RDWR) == 0)
            ++count;
    }
    return count;
}

}
