// The newsletter prompt: when it asks, what it sends, and how it ends.
#include "appconfig/NewsletterController.h"
#include "platform/core/Device.h"
#include "platform/core/PropertyList.h"
#include "promo/PromoTestEnvironment.h"
#include "platform/core/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/MailComposeView.h"
#include "platform/ui/ModalPresenter.h"
#include "support/FakeMailComposer.h"
#include "support/ManualRunLoop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

// Counts the controller's close callbacks, so tests can check when a flow is reported finished and
// that this happens once.
struct RecordingPresenter : NewsletterController::Presenter {
    int closed = 0;
    void didCloseNewsletterSubscription() override { ++closed; }
};

// Each test starts with a freshly reset shared controller, a grid that names a subscription
// address and subject, and the manual clock at 100000 seconds. The destructor dismisses leftover
// alerts and resets again, so no prompt state carries into the next test.
class Newsletter : public ::testing::Test {
protected:
    Newsletter()
    {
        // The reset comes first, so the grid and clock below apply to a fresh controller.
        NewsletterController::resetSharedNewsletter();
        useGrid(R"({"subscriptionEmail":"news@vorbex.example","news_subject":"Join"})");
        time.clock.set(100000);
    }
    ~Newsletter() override
    {
        // Leftover alerts, for example after a failed assertion, are dismissed with button 0, the
        // "no" answer to the question alert.
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0);
        NewsletterController::resetSharedNewsletter();
    }

    // Replaces the shared grid's configuration; cases call it again later to change what the
    // controller reads.
    static void useGrid(const QString& json) { VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONStr(json, true); }
    NewsletterController& prompt() { return NewsletterController::sharedNewsletter(); }

    // The one alert on screen with that tag; null when there is none.
    static platform::AlertView* alert(int tag)
    {
        // If several visible alerts share the tag, the last one in visibleAlerts order is
        // returned.
        platform::AlertView* found = nullptr;
        for (platform::AlertView* a : platform::AlertView::visibleAlerts())
            if (a->tag() == tag)
                found = a;
        return found;
    }
    static void press(platform::AlertView* alert, int index)
    {
        // A failed ASSERT here returns only from press; the calling test keeps running.
        ASSERT_NE(alert, nullptr);
        alert->dismissWithClickedButtonIndex(index);
    }
    // Copies the fake composer's recorded messages, so callers index a snapshot rather than the
    // live list.
    const std::vector<platform::MailMessage> mails() const { return { mailer->messages.begin(), mailer->messages.end() }; }
    // Ends the open compose session with the given result and error text, as if the person had
    // acted in the mail view.
    void finish(platform::MailComposer::Result result, const QString& error = {}) { mailer->answer(result, error); }
    QVariantMap letter() const
    {
        // A missing or unreadable letter file gives an empty map, so value() returns an invalid
        // QVariant and toInt() gives 0.
        return platform::PropertyList::readFile(NewsletterController::letterFilePath()).value_or(QVariant()).toMap();
    }

    PromoTestEnvironment env;
    ManualTime time;
    RecordingPresenter presenter;
    FakeMailComposer::Installed mailer;
};

}

TEST_F(Newsletter, AsksAtMostTwiceTwoDaysApart)
{
    // The step deltas bracket two days (172800 s). Step three lands 172799 s after the first ask,
    // so nothing is shown. Step four lands at 172801 s and asks a second time. After the second
    // ask, neither 172801 s nor 3e7 s brings the prompt back.
    struct Step {
        double after;      // seconds since the previous step
        bool asks;
        const char* suffix; // of the analytics value
    } steps[] = {
        { 0, true, " 1" },
        { 3600, false, "" },
        { 172800 - 3601, false, "" },
        { 2, true, " 2" },
        { 172801, false, "" },
        { 3e7, false, "" },
    };
    for (const Step& s : steps) {
        time.clock.advance(s.after);
        const bool subscribed = prompt().checkIfUserHasSubscribedToNewsletter(&presenter);
        // The check returns true when it does not ask, so asking is the negation of its result.
        EXPECT_EQ(!subscribed, s.asks) << s.after;
        platform::AlertView* question = alert(NewsletterController::kQuestionAlertTag);
        ASSERT_EQ(question != nullptr, s.asks) << s.after;
        if (!question)
            continue;
        EXPECT_EQ(question->message(), "Subscribe to Chirra Pals Newsletter?");
        // Clearing first leaves only the event made by the "no" press.
        env.analytics->clear();
        const int closedBefore = presenter.closed;
        press(question, 0);
        // "No" ends the flow at once, with one close callback and no delay.
        EXPECT_EQ(presenter.closed, closedBefore + 1);
        ASSERT_EQ(env.analytics->events().size(), 1u);
        // The suffix is the ask's ordinal: " 1" on the first ask, " 2" on the second.
        EXPECT_EQ(env.analytics->events()[0].parameters.value("subscribeMenu"), QString("no") + s.suffix);
    }
    EXPECT_EQ(letter().value("askCount").toInt(), 2);
    EXPECT_TRUE(prompt().didShowNewsletterAlert());
}

TEST_F(Newsletter, WhatKeepsThePromptAway)
{
    // Each case sets the grid, mail availability and letter file, then reads the subscription
    // state. It is false only when an address is configured, mail can be sent, and the letter file
    // is either absent or holds neither a code nor a count.
    struct Case {
        const char* name;
        QString grid;
        bool canSend;
        QVariantMap letter;
        bool subscribed;
    } cases[] = {
        { "no file yet", R"({"subscriptionEmail":"a@b.example"})", true, {}, false },
        { "the server knows the subscription", R"({"subscriptionEmail":"a@b.example","subscribed":"true"})", true, {}, true },
        { "no newsletter address", R"({})", true, {}, true },
        { "no mail account", R"({"subscriptionEmail":"a@b.example"})", false, {}, true },
        { "a stored code", R"({"subscriptionEmail":"a@b.example"})", true, { { "code", "tkn1" } }, true },
        { "a file without count", R"({"subscriptionEmail":"a@b.example"})", true, { { "other", 1 } }, false },
    };
    for (const Case& c : cases) {
        useGrid(c.grid);
        mailer->canSend = c.canSend;
        // The file is removed first so each case starts clean; only non-empty maps are written
        // back.
        QFile::remove(NewsletterController::letterFilePath());
        if (!c.letter.isEmpty())
            platform::PropertyList::writeFile(NewsletterController::letterFilePath(), c.letter);
        EXPECT_EQ(prompt().hasUserSubscribedToNewsletter(), c.subscribed) << c.name;
    }
}

TEST_F(Newsletter, YesComposesTheMailAndASavedDraftEndsTheAsking)
{
    ASSERT_FALSE(prompt().checkIfUserHasSubscribedToNewsletter(&presenter));
    // Button 1 is "yes", which opens the mail composer instead of closing the flow.
    press(alert(NewsletterController::kQuestionAlertTag), 1);
    ASSERT_EQ(mails().size(), 1u);
    // The token in the mail body is the controller's newly generated code: 43 characters, starting
    // with "tkn".
    const QString token = prompt().getNewCode();
    EXPECT_TRUE(token.startsWith("tkn"));
    EXPECT_EQ(token.size(), 43);
    EXPECT_EQ(mails()[0].subject, "Join");
    EXPECT_EQ(mails()[0].toRecipients, QStringList { "news@vorbex.example" });
    EXPECT_FALSE(mails()[0].bodyIsHtml);
    EXPECT_EQ(mails()[0].body, "Notify me about new apps and other fun stuff from Vorbex.\n\nSubscription token: " + token);
    // The flow stays open while the mail is being composed.
    EXPECT_EQ(presenter.closed, 0);

    // A saved draft counts as an answer. The token is stored as the code, and askCount is raised
    // to 2, the ask limit.
    finish(platform::MailComposer::Result::Saved);
    platform::AlertView* result = alert(NewsletterController::kMailResultAlertTag);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->message(), "Mail was saved to drafts folder.\n" + platform::MailComposer::draftsFolderForDisplay());
    EXPECT_EQ(letter().value("code"), token);
    EXPECT_EQ(letter().value("askCount").toInt(), 2);
    press(result, 0);
    // Pressing the result alert does not close the flow; the close waits for kDismissDelay on the
    // manual run loop.
    EXPECT_EQ(presenter.closed, 0) << "dismissed half a second later";
    time.loop.advance(NewsletterController::kDismissDelay);
    EXPECT_EQ(presenter.closed, 1);
    // A stored code keeps the prompt away for good, even 1e8 seconds later.
    time.clock.advance(1e8);
    EXPECT_TRUE(prompt().hasUserSubscribedToNewsletter());
}

// Without a mail client on the machine, or with an xdg-email that takes nothing (it ends with an
// error when no client is set up), the mail is saved where the person is told it is, and counts as
// saved; it is never reported as sent.
TEST_F(Newsletter, WithoutAMailClientTheMailIsInTheDraftsFolderTheAlertNames)
{
    // The real composer replaces the fake. Its alerts and compose screen need a shown host widget.
    platform::MailComposer::setShared(std::make_unique<platform::MailComposer>());
    QWidget host;
    host.resize(320, 480);
    host.show();
    platform::AlertView::setDefaultHost(&host);
    // The guard restores the host, the launcher variable and the settings even when an ASSERT
    // leaves the test early.
    auto cleanUp = qScopeGuard([] {
        platform::AlertView::setDefaultHost(nullptr);
        qunsetenv("ZOLTO_SETTING_MAILLAUNCHER");
        platform::Settings::resetShared();
    });

    // Two launchers are tried: one that does not exist and one that exits with failure.
    for (const char* launcher : { "/nonexistent/xdg-email", "/bin/false" }) {
        SCOPED_TRACE(launcher);
        qputenv("ZOLTO_SETTING_MAILLAUNCHER", launcher);
        // Shared settings are reset after each change of the variable.
        platform::Settings::resetShared();
        // The drafts folder and the letter file are cleared, so each launcher must produce exactly
        // one draft.
        QDir(platform::MailComposer::draftsFolder()).removeRecursively();
        QFile::remove(NewsletterController::letterFilePath());
        env.analytics->clear();
        prompt().showNewsletterSubscribeDialog(&presenter, 0);
        press(alert(NewsletterController::kQuestionAlertTag), 1);
        auto* compose = qobject_cast<platform::MailComposeView*>(platform::ModalPresenter::presentedScreen(&host));
        ASSERT_NE(compose, nullptr);
        QTest::mouseClick(compose->sendButton(), Qt::LeftButton);

        // The hand-over is decided once the launcher ended.
        platform::AlertView* result = nullptr;
        // This polls for up to 20 s, advancing the manual loop 50 ms at a time and letting real Qt
        // events run for 5 ms, until the result alert appears.
        QDeadlineTimer deadline(20000);
        while (!(result = alert(NewsletterController::kMailResultAlertTag)) && !deadline.hasExpired()) {
            time.loop.advance(0.05);
            QTest::qWait(5);
        }
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->message(), platform::MailComposer::savedNotice("Mail was saved to drafts folder."));
        const QStringList drafts = QDir(platform::MailComposer::draftsFolder()).entryList({ "*.eml" });
        ASSERT_EQ(drafts.size(), 1);
        QFile saved(QDir(platform::MailComposer::draftsFolder()).filePath(drafts[0]));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("To: news@vorbex.example"));
        // An empty outbox shows the mail was not treated as sent.
        EXPECT_TRUE(QDir(platform::MailComposer::outboxFolder()).entryList({ "*.eml" }).isEmpty());
        // As with a Saved result, the token is stored as the code.
        EXPECT_EQ(letter().value("code"), prompt().getNewCode());
        EXPECT_FALSE(env.analytics->eventNames().contains("SubscribeToNewsletterMailSent"));
        press(result, 0);
        time.loop.advance(NewsletterController::kDismissDelay);
    }
}

TEST_F(Newsletter, MailResultsCountAsAsksOrAnswers)
{
    using Result = platform::MailComposer::Result;
    struct Case {
        Result result;
        // An empty message means no result alert is expected.
        const char* message; // empty: no alert
        bool code;
        bool sentEvent;
    } cases[] = {
        { Result::Sent, "Mail was handed to your mail client. Send it from there.", true, true },
        { Result::Failed, "Mail was not sent. Error: no route", false, false },
        { Result::Cancelled, "", false, false },
    };
    for (const Case& c : cases) {
        QFile::remove(NewsletterController::letterFilePath());
        env.analytics->clear();
        presenter.closed = 0;
        prompt().showNewsletterSubscribeDialog(&presenter, 0);
        press(alert(NewsletterController::kQuestionAlertTag), 1);
        // The same error text goes with every result; only Failed shows it.
        finish(c.result, "no route");
        platform::AlertView* result = alert(NewsletterController::kMailResultAlertTag);
        // Dereferencing the C string tests whether it is non-empty.
        EXPECT_EQ(result != nullptr, *c.message != 0) << int(c.result);
        if (result) {
            EXPECT_EQ(result->message(), c.message);
            press(result, 0);
        }
        // In every case, including Cancelled with no alert, the flow closes once after the dismiss
        // delay.
        time.loop.advance(NewsletterController::kDismissDelay);
        EXPECT_EQ(presenter.closed, 1) << int(c.result);
        EXPECT_EQ(letter().contains("code"), c.code) << int(c.result);
        // Only Sent stores the code and raises askCount to 2; Failed and Cancelled leave it at the
        // single ask.
        EXPECT_EQ(letter().value("askCount").toInt(), c.code ? 2 : 1) << int(c.result);
        EXPECT_EQ(env.analytics->eventNames().contains("SubscribeToNewsletterMailSent"), c.sentEvent) << int(c.result);
    }
}

// Without a way to send, the warning gives the composer's reason when it knows one.
TEST_F(Newsletter, TheAboutScreenAlwaysAsksAndWarnsWithoutMail)
{
    const QString folder = QStringLiteral("The mail cannot be saved: the folder ~/Documents/Drafts cannot be written.");
    // The empty reason expects the default warning; the second reason is composer text that must
    // be shown unchanged.
    for (const QString& reason : { QString(), folder }) {
        // askCount 2 would stop the regular prompt, but the about-screen entry still asks.
        platform::PropertyList::writeFile(NewsletterController::letterFilePath(), QVariantMap { { "askCount", 2 } });
        mailer->canSend = false;
        mailer->unavailable = reason;
        // Index -1 is the about-screen entry; its analytics suffix is " about" instead of an ask
        // ordinal.
        prompt().showNewsletterSubscribeDialog(&presenter, -1);
        EXPECT_EQ(prompt().eventAppendAskCount(), " about");
        press(alert(NewsletterController::kQuestionAlertTag), 1);
        EXPECT_TRUE(mails().empty());
        // The warning is the visible alert with tag 0.
        platform::AlertView* error = alert(0);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message(), reason.isEmpty() ? QStringLiteral("Cannot send email, your email client is not configured.") : reason);
        EXPECT_EQ(env.analytics->events().back().parameters.value("subscribeMenu"), "subscribe about");
        press(error, 0);
    }
}

TEST_F(Newsletter, TheDormantServerCheckBacksOff)
{
    // A fake server answers the subscription check, and the phone profile selects the phone path.
    FakePromoServer server;
    env.setHosts(server.host(), server.host());
    VXHttpProxyHelper::resetForTesting();
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    const std::string path = "/rest/chirraPals/v2/newsletter/is-subscribed/iPhone/";
    FakePromoServer::Answer no;
    no.body = R"({"subscribed":"false"})";
    server.setAnswer(path, no);
    prompt().startCheckingForNewsletterSubscription();
    // Starting the check schedules the first request two seconds ahead.
    EXPECT_EQ(prompt().newsletterCheckInterval(), 2);
    time.loop.advance(2);
    // A "false" answer doubles the interval from 2 to 4 seconds.
    ASSERT_TRUE(spinUntil([&] { return prompt().newsletterCheckInterval() == 4; }));
    auto requests = server.requests(path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].param("udid").empty());

    FakePromoServer::Answer yes;
    yes.body = R"({"subscribed":"true"})";
    server.setAnswer(path, yes);
    time.loop.advance(4);
    // A "true" answer sets the interval to 0. After that, 100 more seconds bring no third request.
    ASSERT_TRUE(spinUntil([&] { return prompt().newsletterCheckInterval() == 0; }));
    time.loop.advance(100);
    EXPECT_EQ(server.requestCount(path), 2);
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
}
