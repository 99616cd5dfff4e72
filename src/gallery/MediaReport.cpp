#include "gallery/MediaReport.h"

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/net/Transfer.h"
#include "platform/services/DeviceIdentity.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/util/VXURLUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <cmath>

namespace zolto {

namespace {

constexpr const char* kArchiveRows = "mr";
// How long an upload may go without a byte moving; setting "MediaReportTimeoutSeconds".
constexpr double kDefaultTimeoutSeconds = 60.0;
// The answer's body is never used; a server that sends more than this is cut off.
constexpr qint64 kMaximumAnswerBytes = 64 * 1024;

double timeoutSeconds()
{
    bool ok = false;
    const double seconds = platform::Settings::shared().value(QStringLiteral("MediaReportTimeoutSeconds")).toDouble(&ok);
    return ok && std::isfinite(seconds) && seconds > 0 && seconds <= 3600 ? seconds : kDefaultTimeoutSeconds;
}

}

MediaReport::MediaReport()
    : m_context(std::make_unique<QObject>())
{
}

MediaReport::~MediaReport() = default;

void MediaReport::addRow(const std::shared_ptr<MediaReportRow>& row)
{
    m_mediaReportRows.push_back(row);
    m_mediaReportMap.insert(row->videoId(), row);
    if (row->flag())
        m_flaggedMedia.insert(row->videoId());
}

void MediaReport::updateMedia(const QString& videoId, bool thumbUp, bool thumbDown, bool flag)
{
    std::shared_ptr<MediaReportRow> row = m_mediaReportMap.value(videoId);
    if (!row) {
        row = std::make_shared<MediaReportRow>(videoId);
        addRow(row);
    }
    if (thumbUp || thumbDown)
        row->setThumbUp(thumbUp, thumbDown);
    if (flag) {
        row->setFlag(true);
        m_flaggedMedia.insert(videoId);
    }
}

QString MediaReport::signature(const QString& deviceId, qint64 msecs, const QByteArray& body)
{
    const QString key = platform::Settings::shared().string(kSignatureKeySetting);
    return VXURLUtils::sha1StringWithString(
        QString(kServiceName) + deviceId + QString::number(msecs) + QString::fromUtf8(body) + key);
}

bool MediaReport::sendData()
{
    struct Sent {
        std::shared_ptr<MediaReportRow> row;
        std::uint64_t changeCount;
    };
    std::vector<Sent> sent;
    QJsonArray reports;
    for (const auto& row : m_mediaReportRows) {
        if (!row->dirty())
            continue;
        sent.push_back({ row, row->changeCount() });
        reports.append(row->proxyForJson());
    }
    if (sent.empty())
        return false;
    const QString host = VXHttpProxyHelper::primaryHost();
    if (host.isEmpty())
        return false;

    // The body is serialised once: the bytes signed are the bytes sent.
    const QByteArray body = QJsonDocument(QJsonObject { { "eventReports", reports } }).toJson(QJsonDocument::Compact);
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    const QString deviceId = platform::DeviceIdentity::uniqueIdentifier();
    const QString query = QStringLiteral("did=%1&timestamp=%2&sig=%3")
                              .arg(VXURLUtils::URL_UTF8EncodedString(deviceId), QString::number(msecs),
                                  VXURLUtils::URL_UTF8EncodedString(signature(deviceId, msecs, body)));
    const QString url = VXHttpProxyHelper::getUrl(VXHttpProxyHelper::serverScheme() + "://" + host + kReportPath + "/"
        + kServiceName + "/?" + query);

    platform::TransferRequest request;
    request.url = QUrl(url);
    request.method = "POST";
    request.idleTimeout = timeoutSeconds();
    // What a form post would say; the server reads the body as JSON whatever it is called.
    request.headers.push_back({ "Content-Type", "application/x-www-form-urlencoded" });
    request.body = platform::TransferBody(body);
    // The answer's body is never used: a server that sends more than a little is cut off.
    request.maximumBodyBytes = kMaximumAnswerBytes;
    // A store destroyed first leaves nobody to answer: the report goes, the answer is dropped.
    auto* transfer = new platform::Transfer(std::move(request), QCoreApplication::instance());
    ++m_sending;
    QObject::connect(transfer, &platform::Transfer::finished, m_context.get(), [this, transfer, sent = std::move(sent)] {
        --m_sending;
        // Headers that say 2xx mean the server has the report, whatever happens to the rest.
        const int status = transfer->status();
        if (status < 200 || status > 299) {
            platform::Log::print("gallery: vote report not taken (status %d); it goes again later\n", status);
            return;
        }
        for (const Sent& s : sent) {
            if (s.row->changeCount() == s.changeCount)
                s.row->updateSentData();
        }
    });
    QObject::connect(transfer, &platform::Transfer::finished, transfer, &QObject::deleteLater);
    transfer->start();
    return true;
}

void MediaReport::dataUpdateSent()
{
    for (const auto& row : m_mediaReportRows)
        row->updateSentData();
}

QVariantMap MediaReport::archive() const
{
    QVariantList rows;
    for (const auto& row : m_mediaReportRows)
        rows.append(row->archive());
    return { { kArchiveRows, rows } };
}

std::unique_ptr<MediaReport> MediaReport::unarchive(const QVariantMap& values)
{
    auto report = std::make_unique<MediaReport>();
    for (const QVariant& value : values.value(kArchiveRows).toList()) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        auto row = MediaReportRow::unarchive(value.toMap());
        if (row->videoId().isEmpty() || report->m_mediaReportMap.contains(row->videoId()))
            continue;
        report->addRow(row);
    }
    return report;
}

}
