/*
 * Serves scripted HTTP answers: every GET, POST, PUT and DELETE goes to one handler that logs the
 * request, then takes the oldest queued answer for its exact path, else the standing one, else a
 * built-in default. Scripts, the log and the wait state share one mutex; held and delayed answers
 * sleep on a condition variable woken by release() and stop(). The body is then sent by a
 * cpp-httplib content provider, which shapes gzip, cut and endless answers.
 */
#include "support/FakePromoServer.h"
#include <QJsonArray>

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTcpServer>
#include <QtEndian>
#include <chrono>
#include <httplib.h>

namespace zolto::test {

namespace {

quint32 crc32(const QByteArray& data)
{
    // Lookup table of the CRC-32 used in the gzip trailer, filled once on the first call.
    static quint32 table[256];
    static bool ready = false;
    if (!ready) {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

}

std::string FakePromoServer::LoggedRequest::param(const std::string& key) const
{
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

std::string FakePromoServer::LoggedRequest::header(const std::string& key) const
{
    // Header names compare without case, so "accept-encoding" finds "Accept-Encoding"; with
    // repeats, the first in map order wins.
    for (const auto& [name, value] : headers) {
        if (strcasecmp(name.c_str(), key.c_str()) == 0)
            return value;
    }
    return {};
}

QByteArray FakePromoServer::gzip(const QByteArray& data)
{
    // qCompress gives a 4-byte length, then a zlib stream (2-byte header, deflate data, adler-32);
    // gzip wants the bare deflate data between its own header and trailer.
    QByteArray z = qCompress(data, 9);
    // Drops 6 leading bytes (length prefix and zlib header) and the 4-byte adler-32 at the end: a
    // 30-byte qCompress result leaves 20 deflate bytes.
    QByteArray deflate = z.mid(6, z.size() - 6 - 4);
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out += deflate;
    // The gzip trailer: CRC-32 of the uncompressed bytes, then their count, both little-endian;
    // the count wraps past 4 GiB as a quint32.
    quint32 trailer[2] = { qToLittleEndian(crc32(data)), qToLittleEndian(quint32(data.size())) };
    out.append(reinterpret_cast<const char*>(trailer), 8);
    return out;
}

int FakePromoServer::unusedPort()
{
    // Port 0 lets the system pick a free loopback port; closing the probe leaves nothing listening
    // there.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    int port = probe.serverPort();
    probe.close();
    return port;
}

FakePromoServer::FakePromoServer()
{
    // Held answers occupy a thread each (the server has plenty), so held requests never block others.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(&req, &res); };
    m_http.server().Get(".*", handler);
    m_http.server().Post(".*", handler);
    m_http.server().Put(".*", handler);
    m_http.server().Delete(".*", handler);
    m_http.start();
}

FakePromoServer::~FakePromoServer()
{
    stop();
}

void FakePromoServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock before notify_all, so a waiter woken now sees the flag in its
        // predicate and cannot miss it.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_http.stop();
}

QString FakePromoServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_http.port());
}

QString FakePromoServer::baseUrl() const
{
    return "http://" + host();
}

void FakePromoServer::setAnswer(const std::string& path, Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_answers[path] = std::move(answer);
}

void FakePromoServer::queueAnswer(const std::string& path, Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_queued[path].push_back(std::move(answer));
}

QByteArray FakePromoServer::appsGridAnswer(int count, const QJsonObject& extra) const
{
    QJsonArray items;
    for (int k = 0; k < count; ++k) {
        // Item 0 is always "vxzolto"; k = 4 gives "vxapp4", store id 504 and icon folder 4 mod 3 =
        // 1.
        const QString id = k == 0 ? QStringLiteral("vxzolto") : QStringLiteral("vxapp%1").arg(k);
        QJsonObject item { { "friendId", id }, { "position", k + 1 }, { "title", QStringLiteral("App %1").arg(k) },
            { "storeUrl", QStringLiteral("https://store.example/app?id=%1").arg(500 + k) },
            { "iconUrl", url(QStringLiteral("/icons/%1/icon57.png").arg(k % 3)) }, { "price", 0 } };
        if (k == 0)
            item["gridButtonUrl"] = url("/buttons/grid60.png");
        items.append(item);
    }
    QJsonObject group { { "id", "pals" }, { "title", "Zolto's friends" }, { "appGroupItems", items } };
    // extra is copied first, so an "appGroups" key in it is overwritten by the generated group.
    QJsonObject answer = extra;
    answer["appGroups"] = QJsonArray { group };
    return QJsonDocument(answer).toJson();
}

QByteArray FakePromoServer::gridAnswerWithNews(const QByteArray& gridJson, const std::map<std::string, std::string>& news)
{
    QJsonObject grid = QJsonDocument::fromJson(gridJson).object();
    QJsonObject object;
    for (const auto& [key, value] : news)
        object.insert(QString::fromStdString(key), QString::fromStdString(value));
    grid.insert("news", object);
    return QJsonDocument(grid).toJson(QJsonDocument::Compact);
}

QByteArray FakePromoServer::picture(int width, int height, int scale)
{
    QImage image(width * scale, height * scale, QImage::Format_ARGB32);
    image.fill(QColor(250, 200, 60));
    QPainter painter(&image);
    painter.setBrush(QColor(40, 120, 200));
    // The ellipse is inset a sixth of each side, 19 pixels on a 114-pixel image, so the picture is
    // not one flat color.
    painter.drawEllipse(image.rect().adjusted(image.width() / 6, image.height() / 6, -image.width() / 6, -image.height() / 6));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void FakePromoServer::setPicture(const std::string& path, const QByteArray& bytes, int status)
{
    Answer answer;
    answer.status = status;
    answer.body = bytes;
    answer.contentType = "image/png";
    setAnswer(path, answer);
}

void FakePromoServer::setGridAnswer(const QByteArray& json)
{
    Answer answer;
    answer.body = json;
    setAnswer(kGridPhonePath, answer);
    setAnswer(kGridTabletPath, answer);
}

void FakePromoServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        // A new generation frees only requests that took their snapshot before this call; a
        // request held later waits for the next release().
        ++m_releaseGeneration;
    }
    m_wake.notify_all();
}

int FakePromoServer::heldCount() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::vector<FakePromoServer::LoggedRequest> FakePromoServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::vector<FakePromoServer::LoggedRequest> FakePromoServer::requests(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<LoggedRequest> out;
    for (const auto& r : m_log) {
        if (r.path == path)
            out.push_back(r);
    }
    return out;
}

int FakePromoServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_log.size());
}

int FakePromoServer::requestCount(const std::string& path) const
{
    return int(requests(path).size());
}

void FakePromoServer::clearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

// Caller must hold m_mutex. Order: the oldest queued answer for the exact path (consumed), the
// standing answer (copied, reused), an empty grid for both grid paths, an empty 200 for the two
// ping paths, then 404.
FakePromoServer::Answer FakePromoServer::pickAnswer(const std::string& path)
{
    auto queued = m_queued.find(path);
    if (queued != m_queued.end() && !queued->second.empty()) {
        Answer a = std::move(queued->second.front());
        queued->second.pop_front();
        return a;
    }
    auto it = m_answers.find(path);
    if (it != m_answers.end())
        return it->second;
    if (path == kGridPhonePath || path == kGridTabletPath) {
        Answer grid;
        grid.body = R"({"appGroups":[]})";
        return grid;
    }
    if (path == kPingPath || path == "/rest/chirraPals/v1/testPing")
        return Answer {};
    Answer notFound;
    notFound.status = 404;
    notFound.body = "not found";
    notFound.contentType = "text/plain";
    return notFound;
}

void FakePromoServer::handle(const void* request, void* response)
{
    const auto& req = *static_cast<const httplib::Request*>(request);
    auto& res = *static_cast<httplib::Response*>(response);

    // Read before the lock; a substring match, so any header value mentioning gzip counts.
    const bool acceptsGzip = req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
    Answer answer;
    std::size_t logIndex;
    {
        std::unique_lock lock(m_mutex);
        LoggedRequest logged;
        logged.method = req.method;
        logged.path = req.path;
        for (const auto& [k, v] : req.params)
            logged.params.emplace(k, v);
        for (const auto& [k, v] : req.headers)
            logged.headers.emplace(k, v);
        logged.body = req.body;
        // Logged before any hold or delay, so a test sees a held request in the log while it
        // waits.
        m_log.push_back(std::move(logged));
        logIndex = m_log.size() - 1;
        answer = pickAnswer(req.path);

        if (answer.hold) {
            ++m_held;
            // The wait lets go of the mutex, so other requests and the getters run while this one
            // is held.
            unsigned generation = m_releaseGeneration;
            m_wake.wait(lock, [&] { return m_stopping || m_releaseGeneration != generation; });
            --m_held;
        }
        if (answer.delayMs > 0) {
            // The delay ends after delayMs or at once on stop(); a release() also notifies, but
            // the predicate sends that wakeup back to sleep.
            m_wake.wait_for(lock, std::chrono::milliseconds(answer.delayMs), [&] { return m_stopping; });
        }
        // A stop during a hold or delay answers 503 instead of the scripted answer.
        if (m_stopping) {
            res.status = 503;
            return;
        }
    }

    res.status = answer.status;
    if (!answer.location.empty()) {
        // A redirect with the default status becomes a 302; any other status is kept, so 301 stays
        // 301.
        if (answer.status == 200)
            res.status = 302;
        res.set_header("Location", answer.location);
    }
    for (int i = 0; i < answer.headerFlood; ++i)
        res.set_header("X-Flood-" + std::to_string(i), std::string(90, 'v'));
    auto body = std::make_shared<QByteArray>(answer.body);
    // Compressed only when scripted and offered by the client; the log entry then records gzipSent
    // for assertions.
    if (answer.gzip && acceptsGzip) {
        *body = gzip(*body);
        res.set_header("Content-Encoding", "gzip");
        std::lock_guard lock(m_mutex);
        m_log[logIndex].gzipSent = true;
    }
    if (answer.endless) {
        // Chunked, with no length: only the client's limits end it (or stop()). A type that
        // cpp-httplib never compresses, or its compressor would hold back the repeated body.
        const int trickleMs = answer.trickleMs;
        if (body->isEmpty())
            *body = "x";
        // Blocks of at least 64 KiB, as a fast hostile server sends them.
        *body = body->repeated(int((64 * 1024 + body->size() - 1) / body->size()));
        ++m_openEndless;
        // Counts the answer as open until cpp-httplib lets go of the provider (the client left).
        auto open = std::shared_ptr<void>(nullptr, [this](void*) { --m_openEndless; });
        res.set_chunked_content_provider("application/octet-stream", [this, body, trickleMs, open](std::size_t, httplib::DataSink& sink) {
            if (trickleMs > 0) {
                std::unique_lock lock(m_mutex);
                if (m_wake.wait_for(lock, std::chrono::milliseconds(trickleMs), [&] { return m_stopping; }))
                    return false;
                // Trickle sends 16 bytes per interval; the body holds at least 64 KiB, so the read
                // stays in range.
                return sink.write(body->constData(), 16);
            }
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return false;
            }
            // A failed write means the client is gone; returning false ends the answer.
            if (!sink.write(body->constData(), std::size_t(body->size())))
                return false;
            // Added only after the write succeeded.
            m_endlessBytes += body->size();
            return true;
        });
        return;
    }
    // A content provider with a length keeps cpp-httplib from compressing on its own, and lets a
    // cut answer stop half-way.
    if (body->isEmpty()) {
        res.set_content("", answer.contentType);
        return;
    }
    const bool cut = answer.cut;
    res.set_content_provider(std::size_t(body->size()), answer.contentType,
        [body, cut](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (cut) {
                // Only half the body is sent, rounded down: of 10 bytes, 5 go out, then false ends
                // the connection.
                std::size_t half = std::size_t(body->size()) / 2;
                if (offset < half)
                    sink.write(body->constData() + offset, half - offset);
                return false; // drops the connection
            }
            sink.write(body->constData() + offset, length);
            return true;
        });
}

}
