// The asynchronous HTTP request against a real loopback server: the concurrency limit and queue
// order, merging of equal requests, and exactly one completion for every outcome.
#include "PromoTestEnvironment.h"
#include "promo/util/VXURLUtils.h"
#include "support/FakePromoServer.h"

#include <gtest/gtest.h>
#include <thread>

using namespace zolto;
using namespace zolto::test;
using Answer = FakePromoServer::Answer;

namespace {

// Each test gets the promo test environment and a local FakePromoServer that serves a canned
// answer per path.
class AsyncHttpRequestTest : public ::testing::Test {
protected:
    PromoTestEnvironment env;
    FakePromoServer server;
};

// Builds a plain-text answer that the server holds back for ms milliseconds. This keeps requests
// in flight long enough for the test to observe the registry and the queue.
Answer delayed(int ms, QByteArray body = "ok")
{
    Answer a;
    a.delayMs = ms;
    a.body = std::move(body);
    a.contentType = "text/plain";
    return a;
}

}

// The n query parameter makes all 25 URLs distinct, so no two requests are merged as equal and the
// limit and queue order can be watched directly.
TEST_F(AsyncHttpRequestTest, TwentyFiveRequestsKeepTheLimitAndStartInQueueOrder)
{
    server.setAnswer("/slow", delayed(20));
    std::vector<std::shared_ptr<VXAsyncHttpRequest>> requests;
    std::vector<int> calls(25, 0);
    int maxActive = 0;
    bool prefixHeld = true;
    // Checks that the requests which have received data form a leading run in creation order.
    // After the first request without data, any later request with data means one jumped the
    // queue: the pattern yes, yes, no, yes returns false.
    auto startedArePrefix = [&] {
        bool gap = false;
        for (const auto& r : requests) {
            if (!r->hasReceivedData())
                gap = true;
            else if (gap)
                return false;
        }
        return true;
    };
    for (int i = 0; i < 25; ++i) {
        auto r = VXAsyncHttpRequest::createWithStringURL(server.url(QString("/slow?n=%1").arg(i)));
        // Every callback records the highest concurrent count it sees and whether the queue order
        // still held at that moment. calls[i] must end at exactly 1.
        r->setCallback([&, i](VXAsyncHttpRequest& req) {
            ++calls[i];
            EXPECT_TRUE(req.isHTTPSuccess());
            maxActive = std::max(maxActive, VXAsyncHttpRequest::activeCount());
            prefixHeld = prefixHeld && startedArePrefix();
        });
        requests.push_back(r);
    }
    for (auto& r : requests)
        ASSERT_TRUE(r->sendRequest());

    // The start path counts the registry (running and waiting) against the limit: 9 start, 16 wait.
    EXPECT_EQ(VXAsyncHttpRequest::activeCount(), 9);
    // 9 running plus 16 waiting accounts for all 25 requests.
    EXPECT_EQ(VXAsyncHttpRequest::waitingCount(), 16);
    EXPECT_TRUE(startedArePrefix());

    // The registry reaching zero means every request has left both the running and the waiting
    // sets. settleTransfers must then succeed before the final counts mean anything.
    ASSERT_TRUE(spinUntil([&] { return VXAsyncHttpRequest::registeredCount() == 0; }));
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(calls, std::vector<int>(25, 1));
    // Draining fills up to the limit, never past it.
    EXPECT_EQ(maxActive, 10);
    EXPECT_TRUE(prefixHeld);
    EXPECT_EQ(VXAsyncHttpRequest::activeCount(), 0);
    EXPECT_EQ(VXNetworkActivityIndicator::count(), 0);
    // The server saw all 25 requests, confirming that distinct URLs were never merged.
    EXPECT_EQ(server.requestCount("/slow"), 25);
}

// Three sends of one URL while the first is in flight join a single registry entry
// (registeredCount 1), yet each still counts on the activity indicator. Their callbacks run in
// send order and read one shared body.
TEST_F(AsyncHttpRequestTest, EqualRequestsShareOneTransfer)
{
    server.setAnswer("/same", delayed(50, "shared body"));
    const QString url = server.url("/same");
    std::vector<int> order;
    std::vector<const char*> buffers;
    std::shared_ptr<VXAsyncHttpRequest> late;
    auto make = [&](int index) {
        auto r = VXAsyncHttpRequest::createWithStringURL(url);
        r->setCallback([&, index](VXAsyncHttpRequest& req) {
            order.push_back(index);
            // Records the data pointer rather than the bytes, so the test shows that all three
            // requests read the same buffer and not separate copies.
            buffers.push_back(req.receivedData().constData());
            EXPECT_EQ(req.receivedData(), "shared body");
            EXPECT_EQ(req.httpStatus(), 200);
            if (index == 0) {
                // Started from inside the finishing request's callback (a fallback after a
                // failure would be): a request of its own that goes out.
                late = VXAsyncHttpRequest::createWithStringURL(url);
                late->setCallback([&](VXAsyncHttpRequest& again) {
                    EXPECT_EQ(again.receivedData(), "shared body");
                    order.push_back(3);
                });
                EXPECT_TRUE(late->sendRequest());
            }
        });
        return r;
    };
    auto a = make(0), b = make(1), c = make(2);
    EXPECT_TRUE(a->sendRequest());
    EXPECT_TRUE(b->sendRequest());
    EXPECT_TRUE(c->sendRequest());
    EXPECT_EQ(VXNetworkActivityIndicator::count(), 3);
    EXPECT_EQ(VXAsyncHttpRequest::registeredCount(), 1);

    ASSERT_TRUE(spinUntil([&] { return order.size() == 4; }));
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(buffers[0], buffers[1]);
    EXPECT_EQ(buffers[1], buffers[2]);
    // Two server hits: one transfer shared by a, b and c, and one for late.
    EXPECT_EQ(server.requestCount("/same"), 2);
    EXPECT_EQ(VXNetworkActivityIndicator::count(), 0);
}

// With a limit of 2, only first starts and second waits. rider equals the waiting second, so it
// joins it instead of adding a waiting entry: waitingCount stays 1 and /second is fetched once.
TEST_F(AsyncHttpRequestTest, RequestEqualToAWaitingOneCompletesWithIt)
{
    VXAsyncHttpRequest::setMaximumConcurrentRequests(2);
    server.setAnswer("/first", delayed(30));
    server.setAnswer("/second", delayed(0, "second"));
    std::vector<QString> done;
    auto first = VXAsyncHttpRequest::createWithStringURL(server.url("/first"));
    auto second = VXAsyncHttpRequest::createWithStringURL(server.url("/second"));
    auto rider = VXAsyncHttpRequest::createWithStringURL(server.url("/second"));
    first->setCallback([&](VXAsyncHttpRequest&) { done.push_back("first"); });
    second->setCallback([&](VXAsyncHttpRequest& r) { done.push_back("second:" + *r.getDataAsString()); });
    rider->setCallback([&](VXAsyncHttpRequest& r) { done.push_back("rider:" + *r.getDataAsString()); });
    EXPECT_TRUE(first->sendRequest());
    EXPECT_TRUE(second->sendRequest());
    EXPECT_EQ(VXAsyncHttpRequest::waitingCount(), 1);
    EXPECT_TRUE(rider->sendRequest());
    EXPECT_EQ(VXAsyncHttpRequest::waitingCount(), 1);
    bool finished = spinUntil([&] { return done.size() == 3; });
    // The default limit is restored before the ASSERT, so a failure here cannot leave later tests
    // running with a limit of 2.
    VXAsyncHttpRequest::setMaximumConcurrentRequests(VXAsyncHttpRequest::kDefaultMaximumConcurrentRequests);
    ASSERT_TRUE(finished);
    EXPECT_EQ(done, (std::vector<QString> { "first", "second:second", "rider:second" }));
    EXPECT_EQ(server.requestCount("/second"), 1);
}

// Every case must call back exactly once and never from inside sendRequest. Transport failures
// report status 0 with an error. A body cut short after a 200 header reports -1 with an error. 404
// and 500 are plain statuses without the error flag, and isHTTPSuccess holds only for 2xx.
TEST_F(AsyncHttpRequestTest, EveryOutcomeCallsBackExactlyOnce)
{
    Answer ok = delayed(0, "{\"a\":1}");
    Answer notFound = delayed(0, "missing");
    notFound.status = 404;
    Answer serverError = delayed(0, "boom");
    serverError.status = 500;
    // A 3000 ms delay is far beyond the 0.3 s time-out of the time-out case, so that request times
    // out before the server answers.
    Answer slow = delayed(3000);
    // The server drops the connection partway through this 4000-byte body.
    Answer cut = delayed(0, QByteArray(4000, 'x'));
    cut.cut = true;
    Answer redirect;
    redirect.location = server.url("/ok").toStdString();
    // The same redirect to /ok, served under a second path whose case turns following off.
    Answer redirectFound = redirect;
    server.setAnswer("/ok", ok);
    server.setAnswer("/missing", notFound);
    server.setAnswer("/error", serverError);
    server.setAnswer("/slow", slow);
    server.setAnswer("/cut", cut);
    server.setAnswer("/redirect", redirect);
    server.setAnswer("/redirect-kept", redirectFound);
    // No server listens on this port, so the connection is refused.
    const QString refused = QString("http://127.0.0.1:%1/x").arg(FakePromoServer::unusedPort());

    struct Case {
        const char* name;
        QString url;
        int expectedStatus;
        bool expectError;
        QByteArray expectedBody = {};
        bool redirectDisabled = false;
        // Only the time-out case gets a short limit, so that a loaded machine times out nothing else.
        double timeout = 10;
    } cases[] = {
        { "success", server.url("/ok"), 200, false, "{\"a\":1}" },
        { "404", server.url("/missing"), 404, false, "missing" },
        { "500", server.url("/error"), 500, false, "boom" },
        { "time-out", server.url("/slow"), 0, true, {}, false, 0.3 },
        { "refused", refused, 0, true },
        { "cut after 200", server.url("/cut"), -1, true },
        { "not a URL", "not a url", 0, true },
        { "file URL from a server", "file:///etc/passwd", 0, true },
        { "redirect followed", server.url("/redirect"), 200, false, "{\"a\":1}" },
        { "redirect refused", server.url("/redirect-kept"), 302, false, {}, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        auto r = VXAsyncHttpRequest::create(c.url, "GET", false);
        r->setTimeoutInterval(c.timeout);
        r->setRedirectDisabled(c.redirectDisabled);
        r->setCallback([&](VXAsyncHttpRequest&) { ++calls; });
        ASSERT_TRUE(r->sendRequest());
        EXPECT_EQ(calls, 0) << "never from inside sendRequest";
        ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
        ASSERT_TRUE(settleTransfers());
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(r->httpStatus(), c.expectedStatus);
        EXPECT_EQ(r->hasHttpError(), c.expectError) << r->getErrorString().toStdString();
        EXPECT_EQ(r->isHTTPSuccess(), c.expectedStatus >= 200 && c.expectedStatus < 300);
        // Cases that give no body leave expectedBody default-constructed, which is a null
        // QByteArray, so the body check is skipped. An empty literal would not be null.
        if (!c.expectedBody.isNull()) {
            EXPECT_EQ(r->receivedData(), c.expectedBody);
        }
        // Only with following disabled does the request report the redirect itself (status 302)
        // through the redirect callback, instead of fetching /ok.
        EXPECT_EQ(r->redirectDidCallback(), c.redirectDisabled);
    }
    EXPECT_EQ(server.requestCount("/ok"), 2); // once directly, once after the redirect
    EXPECT_EQ(VXAsyncHttpRequest::activeCount(), 0);
    EXPECT_EQ(VXNetworkActivityIndicator::count(), 0);
}

// The POST accepts gzip, and its compressed answer must come back decompressed. By default the
// request sends JSON Accept and Content-Type headers and a fixed User-Agent, and the UTF-8 body
// containing é must arrive byte for byte.
TEST_F(AsyncHttpRequestTest, HeadersBodyAndGzip)
{
    Answer gz;
    gz.gzip = true;
    gz.body = "{\"grid\":\"compressed\"}";
    server.setAnswer("/gz", gz);

    std::optional<QString> text;
    auto r = VXAsyncHttpRequest::create(server.url("/gz"), "POST");
    r->setAcceptEncodingGZip(true);
    r->setCallback([&](VXAsyncHttpRequest& req) { text = req.getDataAsString(); });
    ASSERT_TRUE(r->sendRequestWithBody(QString::fromUtf8("ia=vxzolto,é")));
    ASSERT_TRUE(spinUntil([&] { return text.has_value(); }));
    EXPECT_EQ(*text, "{\"grid\":\"compressed\"}");

    auto logged = server.requests("/gz").at(0);
    EXPECT_TRUE(logged.gzipSent);
    EXPECT_EQ(logged.method, "POST");
    EXPECT_EQ(logged.body, "ia=vxzolto,é");
    EXPECT_EQ(logged.header("Accept"), "application/json");
    EXPECT_EQ(logged.header("Content-Type"), "application/json");
    EXPECT_EQ(logged.header("User-Agent"), "vxzolto 1.4 gzip");
    EXPECT_NE(logged.header("Accept-Encoding").find("gzip"), std::string::npos);

    bool done = false;
    auto plain = VXAsyncHttpRequest::create(server.url("/gz"), "GET");
    // With the JSON content type turned off, the second request must send neither the Accept nor
    // the Content-Type value.
    plain->setIsContentTypeJSON(false);
    plain->setCallback([&](VXAsyncHttpRequest&) { done = true; });
    ASSERT_TRUE(plain->sendRequest());
    ASSERT_TRUE(spinUntil([&] { return done; }));
    auto second = server.requests("/gz").at(1);
    EXPECT_EQ(second.header("Accept"), std::string());
    EXPECT_EQ(second.header("Content-Type"), std::string());
}

TEST_F(AsyncHttpRequestTest, InvalidUtf8BodyReadsAsNoText)
{
    // The explicit length of 5 keeps the embedded zero byte in the body. The bytes are not valid
    // UTF-8, so no text is returned even though the status is a success.
    server.setAnswer("/bytes", delayed(0, QByteArray("\xff\xfe\x00 x", 5)));
    bool done = false;
    auto r = VXAsyncHttpRequest::createWithStringURL(server.url("/bytes"));
    r->setCallback([&](VXAsyncHttpRequest& req) {
        done = true;
        EXPECT_TRUE(req.isHTTPSuccess());
        EXPECT_FALSE(req.getDataAsString().has_value());
    });
    ASSERT_TRUE(r->sendRequest());
    ASSERT_TRUE(spinUntil([&] { return done; }));
}

// Three starts are refused: a second send of the same request; a send while an equal request is in
// progress, with the disable flag set; and a send from another thread. Each returns false and
// never calls back, so only the first request's callback runs.
TEST_F(AsyncHttpRequestTest, RefusedStartsNeverCallBack)
{
    server.setAnswer("/held", delayed(50));
    int calls = 0;
    auto count = [&](VXAsyncHttpRequest&) { ++calls; };

    auto r = VXAsyncHttpRequest::createWithStringURL(server.url("/held"));
    r->setCallback(count);
    EXPECT_TRUE(r->sendRequest());
    EXPECT_FALSE(r->sendRequest()) << "a second start";

    auto dropped = VXAsyncHttpRequest::createWithStringURL(server.url("/held"));
    dropped->setCallbackDisbledIfEqualRequestInProgress(true);
    dropped->setCallback(count);
    EXPECT_FALSE(dropped->sendRequest()) << "an equal request is in progress";

    auto offThread = VXAsyncHttpRequest::createWithStringURL(server.url("/other"));
    offThread->setCallback(count);
    bool answer = true;
    // join waits for the thread to finish, so answer is read only after the other thread has
    // written it.
    std::thread([&] { answer = offThread->sendRequest(); }).join();
    EXPECT_FALSE(answer) << "off the main thread";

    ASSERT_TRUE(spinUntil([&] { return VXAsyncHttpRequest::registeredCount() == 0; }));
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(VXNetworkActivityIndicator::count(), 0);
}

// The callback is tied to a RunLoopOwner that is destroyed before the answer arrives. The callback
// is then skipped, but the request still completes and leaves the registry, so nothing queued
// behind it is blocked.
TEST_F(AsyncHttpRequestTest, GoneTargetIsSkippedAndTheQueueMovesOn)
{
    server.setAnswer("/t", delayed(20));
    int calls = 0;
    auto target = std::make_unique<platform::RunLoopOwner>();
    auto r = VXAsyncHttpRequest::createWithStringURL(server.url("/t"));
    r->setCallback(target.get(), [&](VXAsyncHttpRequest&) { ++calls; });
    ASSERT_TRUE(r->sendRequest());
    target.reset();
    ASSERT_TRUE(spinUntil([&] { return r->isCompleted(); }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(VXAsyncHttpRequest::registeredCount(), 0);
    EXPECT_EQ(VXAsyncHttpRequest::activeCount(), 0);
}

// Credentials are part of request equality. The two requests differ only in authorisation, so both
// reach the server and exactly one carries the Basic header.
TEST_F(AsyncHttpRequestTest, CredentialsKeepEqualRequestsApart)
{
    server.setAnswer("/private", delayed(30, "secret"));
    int calls = 0;
    auto withAuth = VXAsyncHttpRequest::createWithStringURL(server.url("/private"));
    withAuth->setBase64Auth("dXNlcjpwYXNz");
    auto without = VXAsyncHttpRequest::createWithStringURL(server.url("/private"));
    withAuth->setCallback([&](VXAsyncHttpRequest&) { ++calls; });
    without->setCallback([&](VXAsyncHttpRequest&) { ++calls; });
    ASSERT_TRUE(withAuth->sendRequest());
    ASSERT_TRUE(without->sendRequest());
    ASSERT_TRUE(spinUntil([&] { return calls == 2; }));
    auto logged = server.requests("/private");
    ASSERT_EQ(logged.size(), 2u) << "an anonymous request never receives an authorised answer";
    int authorised = 0;
    for (const auto& r : logged)
        authorised += r.header("Authorization") == "Basic dXNlcjpwYXNz";
    EXPECT_EQ(authorised, 1);
}

// The synchronous download sends a JSON Accept header and the given value as Basic authorisation,
// and returns the text. On failure it returns nothing and fills error: a 404 gives code -1000 with
// the status text in domain, a refused connection gives another code, and a file URL gives no
// text.
TEST_F(AsyncHttpRequestTest, SynchronousJsonDownload)
{
    server.setAnswer("/doc", delayed(0, "{\"k\":1}"));
    VXURLError error;
    auto text = VXURLUtils::jsonStringWithContentsOfURL(server.url("/doc"), "dXNlcjpwYXNz", &error);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "{\"k\":1}");
    auto logged = server.requests("/doc").at(0);
    EXPECT_EQ(logged.header("Accept"), "application/json");
    EXPECT_EQ(logged.header("Authorization"), "Basic dXNlcjpwYXNz");

    EXPECT_FALSE(VXURLUtils::jsonStringWithContentsOfURL(server.url("/nothing"), {}, &error));
    EXPECT_EQ(error.code, -1000);
    EXPECT_EQ(error.domain, "HTTP status code 404.");
    EXPECT_FALSE(VXURLUtils::jsonStringWithContentsOfURL(
        QString("http://127.0.0.1:%1/").arg(FakePromoServer::unusedPort()), {}, &error));
    EXPECT_NE(error.code, -1000);
    EXPECT_FALSE(VXURLUtils::jsonStringWithContentsOfURL("file:///etc/hostname", {}, &error));
}
