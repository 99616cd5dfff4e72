// One download into a file, or one upload of a file, through the app's transfer: the process the
// transfer benchmark (bench/compare-transfer.sh) times and measures against the curl command line.
//   transfer_fetch get URL FILE    the answer's body into FILE
//   transfer_fetch post URL FILE   FILE as the request's body (application/octet-stream)
//   transfer_fetch floor           starts and ends without a transfer (what the process costs anyway)
// Exit code 0 when the transfer ended without a failure and with a 2xx status.
#include "platform/net/Transfer.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args.at(1) == "floor")
        return 0;
    if (args.size() != 4 || (args.at(1) != "get" && args.at(1) != "post")) {
        std::fprintf(stderr, "usage: transfer_fetch get|post URL FILE\n");
        return 2;
    }
    platform::TransferRequest request;
    request.url = QUrl(args.at(2));
    // Bounds far above what the benchmark moves: the figures are the transfer's own cost.
    request.maximumBodyBytes = qint64(1) << 40;
    request.deadline = 600;
    QFile file(args.at(3));
    if (args.at(1) == "get") {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 2;
        }
        request.bodyDevice = &file;
    } else {
        request.method = "POST";
        request.headers.append({ QByteArray("Content-Type"), QByteArray("application/octet-stream") });
        if (!request.body.appendFile(file.fileName())) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            return 2;
        }
    }
    platform::Transfer transfer(std::move(request));
    QObject::connect(&transfer, &platform::Transfer::finished, &app, &QCoreApplication::quit);
    transfer.start();
    app.exec();
    if (transfer.hasFailed() || transfer.status() / 100 != 2) {
        std::fprintf(stderr, "failed: status %d, %s\n", transfer.status(), qPrintable(transfer.errorString()));
        return 1;
    }
    return 0;
}
