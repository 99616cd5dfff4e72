/*
 * Fakes three endpoints on one local server: a form login that checks the configured account and
 * returns a fixed token, a multipart upload that is parsed, logged and answered, and a fetch of
 * the uploaded entry. A test can stall an upload part-way, cut it, or hold the finished answer or
 * the entry fetch; those handlers sleep on one condition variable until release() or stop().
 * Scripted settings, counters and logs sit behind one mutex, and the getters return copies.
 */
#include "support/FakeYouTubeServer.h"

#include <QList>
#include <chrono>
#include <httplib.h>
#include <strings.h>

namespace zolto::test {

namespace {

// The value of a parameter in a header such as `multipart/related; boundary="x"`.
std::string headerParameter(const std::string& value, const std::string& name)
{
    // Finds the first "name=" anywhere in the value: `multipart/related; boundary="x"` gives x,
    // `boundary=ab; type=c` gives ab, and no match gives empty.
    const std::string key = name + "=";
    std::size_t at = value.find(key);
    if (at == std::string::npos)
        return {};
    std::string rest = value.substr(at + key.size());
    if (!rest.empty() && rest.front() == '"') {
        std::size_t end = rest.find('"', 1);
        return rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return rest.substr(0, rest.find(';'));
}

struct Part {
    std::string contentType;
    QByteArray body;
};

std::vector<Part> splitMultipart(const QByteArray& body, const std::string& boundary)
{
    std::vector<Part> parts;
    // No boundary yields no parts, as when Content-Type had none.
    if (boundary.empty())
        return parts;
    const QByteArray delimiter = "--" + QByteArray::fromStdString(boundary);
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        qsizetype start = at + delimiter.size();
        // A delimiter followed by "--" closes the body, so nothing after it is read.
        if (body.mid(start, 2) == "--")
            break;
        // The part ends before the CRLF that precedes the next delimiter, so its body keeps none
        // of it.
        qsizetype next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        QByteArray part = body.mid(start, next - start);
        if (part.startsWith("\r\n"))
            part.remove(0, 2);
        // Headers end at the first blank line; a part without one stops the whole split.
        qsizetype split = part.indexOf("\r\n\r\n");
        if (split < 0)
            break;
        Part p;
        for (const QByteArray& line : part.left(split).split('\n')) {
            // Header lines still end in CR after splitting on LF; trimmed() drops it, and 13 is
            // the length of "content-type:".
            if (line.toLower().startsWith("content-type:"))
                p.contentType = line.mid(13).trimmed().toStdString();
        }
        p.body = part.mid(split + 4);
        parts.push_back(std::move(p));
        // Skips the CRLF so the next search starts on the delimiter itself.
        at = next + 2;
    }
    return parts;
}

std::map<std::string, std::string> parseForm(const std::string& body)
{
    httplib::Params params;
    httplib::detail::parse_query_text(body, params);
    // Repeated form fields collapse to one value per key.
    return { params.begin(), params.end() };
}

}

std::string FakeYouTubeServer::Upload::header(const std::string& key) const
{
    for (const auto& [name, value] : headers)
        if (strcasecmp(name.c_str(), key.c_str()) == 0)
            return value;
    return {};
}

FakeYouTubeServer::FakeYouTubeServer()
{
    // A client that went away mid-upload is noticed soon.
    m_http.server().set_read_timeout(1, 0);

    m_http.server().Post(kLoginPath, [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        ++m_logins;
        m_lastLogin = parseForm(req.body);
        // A forced error code wins over the credential check; absent fields compare as empty.
        std::string code = m_loginErrorCode;
        if (code.empty() && (m_lastLogin["Email"] != m_username || m_lastLogin["Passwd"] != m_password))
            code = "BadAuthentication";
        if (!code.empty()) {
            res.status = 403;
            res.set_content("Error=" + code + "\n", "text/plain");
            return;
        }
        // A successful login always returns the same kToken that the upload check expects.
        res.set_content(std::string("SID=sid\nLSID=lsid\nAuth=") + kToken + "\n", "text/plain");
    });

    httplib::Server::HandlerWithContentReader upload = [this](const httplib::Request& req, httplib::Response& res,
                                                               const httplib::ContentReader& reader) {
        QByteArray body;
        std::size_t stallAfter;
        bool stallCut;
        bool holdAnswer;
        {
            std::lock_guard lock(m_mutex);
            // Settings are copied once, so changing them mid-upload affects only the next upload.
            stallAfter = m_stallAfter;
            stallCut = m_stallCut;
            holdAnswer = m_holdAnswer;
            // Cleared here so a release() from before this upload does not skip its stall.
            m_released = false;
        }
        bool complete = reader([&](const char* data, std::size_t length) {
            body.append(data, qsizetype(length));
            // Checked after each received chunk, so the stall comes at the first chunk that brings
            // the body to afterBytes or more.
            if (stallAfter && std::size_t(body.size()) >= stallAfter) {
                if (stallCut)
                    return false;
                std::unique_lock lock(m_mutex);
                m_stalled = true;
                // The wait releases the mutex, so isStalled() and release() run while the upload
                // sleeps.
                m_wake.wait(lock, [this] { return m_released || m_stopping; });
                m_stalled = false;
                // Zero disables the check, so each upload stalls at most once.
                stallAfter = 0;
                if (m_stopping)
                    return false;
            }
            return true;
        });
        if (complete && holdAnswer) {
            // Every byte is in; the answer waits.
            std::unique_lock lock(m_mutex);
            // Cleared again so a release() that ended the stall does not also skip this hold.
            m_released = false;
            m_holding = true;
            m_wake.wait(lock, [this] { return m_released || m_stopping; });
            m_holding = false;
            // A stop during the hold turns the finished upload into a dropped connection.
            complete = !m_stopping;
        }
        std::lock_guard lock(m_mutex);
        // Counted whether or not the upload finished, so uploadCount includes cut and stopped
        // uploads; only finished ones reach the uploads() log.
        ++m_answeredUploads;
        if (!complete) {
            // Drop the connection without an answer. The server writes a status line before it can
            // drop it, and the failed read would make that a 400 the client sometimes takes for an
            // answer; a status of 0 is none the client can take for one.
            res.status = 0;
            // The provider writes nothing and returns false, so no body follows the status line.
            res.set_content_provider(64, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        Upload logged;
        logged.headers = { req.headers.begin(), req.headers.end() };
        logged.contentType = req.get_header_value("Content-Type");
        std::vector<Part> parts = splitMultipart(body, headerParameter(logged.contentType, "boundary"));
        // The first part is the Atom metadata and the second the video with its own content type;
        // further parts are ignored.
        if (parts.size() >= 1)
            logged.atomPart = parts[0].body;
        if (parts.size() >= 2) {
            logged.videoContentType = parts[1].contentType;
            logged.video = parts[1].body;
        }
        m_uploads.push_back(logged);
        // A non-zero raw status answers before the token and error checks, so it applies even to
        // unauthorized uploads.
        if (m_uploadAnswer.status) {
            res.status = m_uploadAnswer.status;
            res.set_content(m_uploadAnswer.body.toStdString(), m_uploadAnswer.contentType);
            return;
        }
        // The Authorization value must equal "GoogleLogin auth=" plus kToken exactly; the header
        // name is matched without case.
        if (logged.header("Authorization") != std::string("GoogleLogin auth=") + kToken) {
            res.status = 401;
            res.set_content("<errors><error><domain>yt:authentication</domain><code>InvalidToken</code></error></errors>",
                "application/xml");
            return;
        }
        // An empty code disables the scripted error; the status comes from setUploadErrorCode.
        if (!m_uploadErrorCode.empty()) {
            res.status = m_uploadErrorStatus;
            res.set_content("<?xml version='1.0' encoding='UTF-8'?><errors><error><domain>yt:service</domain><code>"
                    + m_uploadErrorCode + "</code></error></errors>",
                "application/xml");
            return;
        }
        res.status = 201;
        // The upload answer is the short entry, without the player and thumbnail links the entry
        // fetch returns.
        res.set_content(entryXml(false).toStdString(), "application/atom+xml; charset=UTF-8");
    };
    m_http.server().Post(kUploadPath, upload);

    m_http.server().Get(std::string(kUploadPath) + "/.*", [this](const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(m_mutex);
        ++m_entryFetches;
        if (req.has_header("Authorization"))
            m_entryAuthorization = true;
        if (m_entryAnswer.hold) {
            // Shares m_released and m_holding with the upload hold, so one release() frees both.
            m_released = false;
            m_holding = true;
            m_wake.wait(lock, [this] { return m_released || m_stopping; });
            m_holding = false;
            if (m_stopping) {
                res.status = 503;
                return;
            }
        }
        if (m_entryAnswer.status) {
            res.status = m_entryAnswer.status;
            res.set_content(m_entryAnswer.body.toStdString(), m_entryAnswer.contentType);
            return;
        }
        res.set_content(entryXml(true).toStdString(), "application/atom+xml; charset=UTF-8");
    });

    m_http.start();
}

FakeYouTubeServer::~FakeYouTubeServer()
{
    stop();
}

void FakeYouTubeServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock before notify_all so every stall and hold predicate sees it, then the
        // server is stopped.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_http.stop();
}

QString FakeYouTubeServer::baseUrl() const
{
    return m_http.baseUrl();
}

QString FakeYouTubeServer::videoId() const
{
    // A fixed id, so every URL below and both entry forms name the same video.
    return QStringLiteral("zoltoVid01");
}

QString FakeYouTubeServer::watchUrl() const
{
    return baseUrl() + "/watch?v=" + videoId();
}

QString FakeYouTubeServer::selfUrl() const
{
    return baseUrl() + kUploadPath + "/" + videoId();
}

QString FakeYouTubeServer::playerUrl() const
{
    return baseUrl() + "/v/" + videoId() + "?version=3&f=user_uploads";
}

QString FakeYouTubeServer::thumbnailUrl() const
{
    return baseUrl() + "/vi/" + videoId() + "/0.jpg";
}

QByteArray FakeYouTubeServer::entryXml(bool full) const
{
    QString xml = "<?xml version='1.0' encoding='UTF-8'?>"
                  "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:media='http://search.yahoo.com/mrss/' "
                  "xmlns:yt='http://gdata.youtube.com/schemas/2007'>"
                  "<id>tag:youtube.com,2008:video:"
        + videoId() + "</id><title>Chirra Zolto</title>"
        + "<link rel='alternate' type='text/html' href='" + watchUrl() + "'/>"
        + "<link rel='self' type='application/atom+xml' href='" + selfUrl() + "'/><media:group>";
    // The player URL carries "&", escaped because it sits inside an XML attribute.
    if (full)
        xml += "<media:content url='" + playerUrl().toHtmlEscaped() + "' type='application/x-shockwave-flash' medium='video'/>"
            + "<media:thumbnail url='" + thumbnailUrl() + "' height='360' width='480'/>";
    xml += "<media:title type='plain'>Chirra Zolto</media:title></media:group></entry>";
    return xml.toUtf8();
}

void FakeYouTubeServer::setAccount(const std::string& username, const std::string& password)
{
    std::lock_guard lock(m_mutex);
    m_username = username;
    m_password = password;
}

void FakeYouTubeServer::setLoginErrorCode(const std::string& code)
{
    std::lock_guard lock(m_mutex);
    m_loginErrorCode = code;
}

void FakeYouTubeServer::setUploadErrorCode(const std::string& code, int status)
{
    std::lock_guard lock(m_mutex);
    m_uploadErrorCode = code;
    m_uploadErrorStatus = status;
}

void FakeYouTubeServer::setUploadAnswer(RawAnswer answer)
{
    std::lock_guard lock(m_mutex);
    m_uploadAnswer = std::move(answer);
}

void FakeYouTubeServer::setEntryAnswer(RawAnswer answer)
{
    std::lock_guard lock(m_mutex);
    m_entryAnswer = std::move(answer);
}

void FakeYouTubeServer::setUploadStall(std::size_t afterBytes, bool cut)
{
    std::lock_guard lock(m_mutex);
    m_stallAfter = afterBytes;
    m_stallCut = cut;
}

bool FakeYouTubeServer::isStalled() const
{
    std::lock_guard lock(m_mutex);
    return m_stalled;
}

void FakeYouTubeServer::setHoldAnswer(bool hold)
{
    std::lock_guard lock(m_mutex);
    m_holdAnswer = hold;
}

bool FakeYouTubeServer::isHoldingAnswer() const
{
    std::lock_guard lock(m_mutex);
    return m_holding;
}

void FakeYouTubeServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        // A flag, not a counter: it frees every stall and hold waiting now, and stays set until
        // the next upload or hold clears it.
        m_released = true;
    }
    m_wake.notify_all();
}

int FakeYouTubeServer::loginCount() const
{
    std::lock_guard lock(m_mutex);
    return m_logins;
}

int FakeYouTubeServer::uploadCount() const
{
    std::lock_guard lock(m_mutex);
    return m_answeredUploads;
}

int FakeYouTubeServer::entryFetchCount() const
{
    std::lock_guard lock(m_mutex);
    return m_entryFetches;
}

std::vector<FakeYouTubeServer::Upload> FakeYouTubeServer::uploads() const
{
    std::lock_guard lock(m_mutex);
    return m_uploads;
}

std::map<std::string, std::string> FakeYouTubeServer::lastLogin() const
{
    std::lock_guard lock(m_mutex);
    return m_lastLogin;
}

bool FakeYouTubeServer::entryFetchCarriedAuthorization() const
{
    std::lock_guard lock(m_mutex);
    return m_entryAuthorization;
}

}
