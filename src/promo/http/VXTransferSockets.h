#pragma once

#include <QHostAddress>
#include <QList>

// Cuts the TCP connections this process holds to one server. Qt's network thread reads a plain-http
// answer's header block one byte per system call for as long as bytes keep coming, and only looks at
// its event queue again once the socket runs dry: an abort or a quit queued to it waits until a
// server that floods headers stops. Shutting the socket down makes that read loop end at once; the
// descriptor stays Qt's, which then closes it as after any dropped connection. Linux; any thread.

namespace zolto {

class VXTransferSockets {
public:
    // Shuts down (both directions) every TCP socket of this process connected to one of the
    // addresses at that port; answers how many it shut down.
    static int shutDownConnectionsTo(const QList<QHostAddress>& addresses, quint16 port);
};

}
