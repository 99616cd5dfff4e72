/*
 * Runs an in-process HTTP server that plays the OAuth authorisation and token endpoints and a few
 * API paths for tests. Every GET and POST goes to handle, which logs the request and then picks an
 * answer under one mutex shared with the setters and queries. A queued one-shot answer comes
 * first, then the authorisation redirect, then the code-for-token exchange, then a fixed reply for
 * a known path whose access_token matches kToken. Issued codes live in m_codes until a token
 * request uses them. Held answers block their server thread until release or stop wakes the shared
 * condition.
 */
#include "support/FakeFacebookServer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <chrono>
#include <httplib.h>

namespace zolto::test {

std::string FakeFacebookServer::s256(const std::string& verifier)
{
    // The output is base64url without '=' padding, so it compares directly with the code_challenge
    // a client sends.
    return QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

std::string FakeFacebookServer::LoggedRequest::field(const std::string& key) const
{
    auto it = fields.find(key);
    // A missing key reads as an empty string, so an absent access_token or code simply fails the
    // comparisons in handle.
    return it == fields.end() ? std::string() : it->second;
}

FakeFacebookServer::FakeFacebookServer()
{
    // One catch-all handler serves both methods, and handle does the routing by path.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(&req, &res); };
    m_http.server().Get(".*", handler);
    m_http.server().Post(".*", handler);
    m_http.start();
}

FakeFacebookServer::~FakeFacebookServer()
{
    stop();
}

void FakeFacebookServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the lock before the wake, so held handlers see it in their wait
        // predicate and answer before the HTTP server stops. The destructor's second call only
        // repeats this.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_http.stop();
}

QString FakeFacebookServer::baseUrl() const
{
    return m_http.baseUrl();
}

void FakeFacebookServer::installSettings(const QString& appId) const
{
    qputenv("ZOLTO_SETTING_FACEBOOKAPPID", appId.toUtf8());
    qputenv("ZOLTO_SETTING_FACEBOOKAUTHORIZEURL", (baseUrl() + kAuthorizePath).toUtf8());
    qputenv("ZOLTO_SETTING_FACEBOOKGRAPHURL", baseUrl().toUtf8());
    // The REST base ends in /method, so kUploadLimitsPath and kIsFanPath resolve under it.
    qputenv("ZOLTO_SETTING_FACEBOOKRESTURL", (baseUrl() + "/method").toUtf8());
}

void FakeFacebookServer::removeSettings()
{
    for (const char* name : { "ZOLTO_SETTING_FACEBOOKAPPID", "ZOLTO_SETTING_FACEBOOKAUTHORIZEURL", "ZOLTO_SETTING_FACEBOOKGRAPHURL",
             "ZOLTO_SETTING_FACEBOOKRESTURL", "ZOLTO_SETTING_FACEBOOKPAGEID", "ZOLTO_SETTING_FACEBOOKVIDEOPAGEPREFIX",
             "ZOLTO_SETTING_FACEBOOKSITELINK" })
        qunsetenv(name);
}

void FakeFacebookServer::setDenyLogin(bool deny)
{
    std::lock_guard lock(m_mutex);
    m_denyLogin = deny;
}

void FakeFacebookServer::setUploadLimit(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    m_uploadLimit = bytes;
}

void FakeFacebookServer::setIsFanAnswer(const QByteArray& json)
{
    std::lock_guard lock(m_mutex);
    m_isFan = json;
}

void FakeFacebookServer::queueAnswer(const std::string& path, Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_queued[path].push_back(std::move(answer));
}

FakeFacebookServer::Answer FakeFacebookServer::error(int code, const QString& message, int status)
{
    QJsonObject e { { "code", code }, { "message", message }, { "type", "OAuthException" } };
    return { status, QJsonDocument(QJsonObject { { "error", e } }).toJson(QJsonDocument::Compact) };
}

void FakeFacebookServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        // This is a counter rather than a flag. Every handler waiting now sees a changed value and
        // proceeds, while answers held after this call wait for the next release.
        ++m_releaseGeneration;
    }
    m_wake.notify_all();
}

int FakeFacebookServer::heldCount() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::vector<FakeFacebookServer::LoggedRequest> FakeFacebookServer::requests(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<LoggedRequest> out;
    for (const auto& r : m_log)
        if (r.path == path)
            out.push_back(r);
    return out;
}

int FakeFacebookServer::requestCount(const std::string& path) const
{
    return int(requests(path).size());
}

std::string FakeFacebookServer::lastRedirect() const
{
    std::lock_guard lock(m_mutex);
    return m_lastRedirect;
}

void FakeFacebookServer::handle(const void* request, void* response)
{
    // The httplib types arrive as void pointers, so the header needs none of them.
    const auto& req = *static_cast<const httplib::Request*>(request);
    auto& res = *static_cast<httplib::Response*>(response);
    LoggedRequest logged;
    logged.method = req.method;
    logged.path = req.path;
    for (const auto& [key, value] : req.params)
        logged.fields[key] = value;
    for (const auto& [name, file] : req.files) {
        // Parts without a filename count as text fields. File parts record only their size, and
        // each one overwrites fileContentType.
        if (file.filename.empty()) {
            logged.fields[name] = file.content;
        } else {
            logged.files[name] = file.content.size();
            logged.fileContentType = file.content_type;
        }
    }

    // The request is logged before any answer is chosen, so held, rejected and unknown requests
    // also appear in requests().
    std::unique_lock lock(m_mutex);
    m_log.push_back(logged);
    auto send = [&res](int status, const QByteArray& body) {
        res.status = status;
        res.set_content(body.toStdString(), "application/json");
    };

    auto queued = m_queued.find(req.path);
    // Queued answers take priority for their path, including the authorisation and token
    // endpoints, and they skip the access_token check.
    if (queued != m_queued.end() && !queued->second.empty()) {
        Answer answer = queued->second.front();
        queued->second.pop_front();
        if (answer.hold) {
            ++m_held;
            const unsigned generation = m_releaseGeneration;
            // wait releases m_mutex while blocked, so other requests and release() can proceed.
            // m_held lets a test poll until a request is actually waiting.
            m_wake.wait(lock, [&] { return m_stopping || m_releaseGeneration != generation; });
            --m_held;
        }
        send(answer.status, answer.body);
        return;
    }

    if (req.path == kAuthorizePath) {
        const std::string redirect = logged.field("redirect_uri");
        const std::string state = logged.field("state");
        QUrl target(QString::fromStdString(redirect));
        if (!target.isValid() || target.scheme().isEmpty()) {
            send(400, "{\"error\":{\"code\":191,\"message\":\"bad redirect_uri\"}}");
            return;
        }
        std::string query;
        const std::string challenge = logged.field("code_challenge");
        if (m_denyLogin) {
            query = "error=access_denied&error_reason=user_denied";
        } else if (challenge.empty() || logged.field("code_challenge_method") != "S256") {
            // A public client must bind its code to a verifier (PKCE, S256).
            query = "error=invalid_request&error_description=code_challenge%20required";
        } else {
            // Codes are unique per server and carry its port; for example, the first code on port
            // 5000 is code1x5000.
            const std::string code = "code" + std::to_string(++m_issued) + "x" + std::to_string(m_http.port());
            m_codes[code] = { redirect, challenge };
            query = "code=" + code;
        }
        // state is returned percent-encoded on every branch, including denial and a missing
        // challenge.
        query += "&state=" + QUrl::toPercentEncoding(QString::fromStdString(state)).toStdString();
        m_lastRedirect = redirect + (redirect.find('?') == std::string::npos ? "?" : "&") + query;
        res.status = 302;
        res.set_header("Location", m_lastRedirect);
        return;
    }
    if (req.path == kTokenPath) {
        auto code = m_codes.find(logged.field("code"));
        if (code == m_codes.end() || code->second.redirect != logged.field("redirect_uri")) {
            send(400, "{\"error\":{\"code\":100,\"message\":\"Invalid verification code\"}}");
            return;
        }
        // The verifier must hash to the challenge the authorisation was given; a code is tried once.
        const std::string challenge = code->second.challenge;
        // The code is erased before the verifier check, so a wrong verifier still uses it up. A
        // redirect mismatch above leaves it in place.
        m_codes.erase(code);
        if (s256(logged.field("code_verifier")) != challenge) {
            send(400, "{\"error\":{\"code\":100,\"message\":\"Invalid code verifier\"}}");
            return;
        }
        send(200, QByteArray("{\"access_token\":\"") + kToken.c_str() + "\",\"token_type\":\"bearer\",\"expires_in\":5183944}");
        return;
    }
    const bool known = req.path == kUploadLimitsPath || req.path == kIsFanPath || req.path == kVideosPath || req.path == kPhotosPath
        || req.path == kFeedPath;
    // Unknown paths get 404 before the token is checked.
    if (!known) {
        send(404, "{\"error\":{\"code\":803,\"message\":\"Unknown path\"}}");
        return;
    }
    if (logged.field("access_token") != kToken) {
        send(400, "{\"error\":{\"code\":190,\"message\":\"Invalid OAuth access token.\"}}");
        return;
    }
    if (req.path == kUploadLimitsPath)
        send(200, "{\"length\":1200,\"size\":" + QByteArray::number(m_uploadLimit) + "}");
    else if (req.path == kIsFanPath)
        send(200, m_isFan);
    else if (req.path == kFeedPath)
        send(200, "{\"id\":\"123_456\"}");
    else
        send(200, QByteArray("{\"id\":\"") + kVideoId.c_str() + "\"}");
}

}
