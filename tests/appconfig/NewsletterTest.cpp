// The newsletter prompt: when it asks, what it sends, and how it ends.
#include "appconfig/NewsletterController.h"
#include "platform/core/Device.h"
#include "platform/core/PropertyList.h"
#include "promo/PromoTestEnvironment.h"
#include "promo/util/VXAlertView.h"
#include "support/ManualRunLoop.h"

#include <QMessageBox>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

struct RecordingPresenter : NewsletterController::Presenter {
    int closed = 0;
    void didCloseNewsletterSubscription() override { ++closed; }
};

class Newsletter : public ::testing::Test {
protected:
    Newsletter()
    {
        NewsletterController::resetSharedNewsletter();
        useGrid(R"({"subscriptionEmail":"news@vorbex.example","news_subject":"Join"})");
        NewsletterController::setMailComposer({ [this] { return canSend; },
            [this](QWidget*, const NewsletterController::Mail& mail, NewsletterController::MailFinished finished) {
                mails.push_back(mail);
                finish = std::move(finished);
            } });
        time.clock.set(100000);
    }
    ~Newsletter() override
    {
        for (QMessageBox* alert : VXAlertView::visibleAlerts())
            alert->close();
        NewsletterController::setMailComposer({});
        NewsletterController::resetSharedNewsletter();
    }

    static void useGrid(const QString& json) { VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONStr(json, true); }
    NewsletterController& prompt() { return NewsletterController::sharedNewsletter(); }

    // The one alert on screen with that tag; null when there is none.
    static QMessageBox* alert(int tag)
    {
        const auto alerts = VXAlertView::visibleAlerts();
        QMessageBox* found = nullptr;
        for (QMessageBox* a : alerts)
            if (VXAlertView::tagOf(a) == tag)
                found = a;
        return found;
    }
    QVariantMap letter() const
    {
        return platform::PropertyList::readFile(NewsletterController::letterFilePath()).value_or(QVariant()).toMap();
    }

    PromoTestEnvironment env;
    ManualTime time;
    RecordingPresenter presenter;
    bool canSend = true;
    std::vector<NewsletterController::Mail> mails;
    NewsletterController::MailFinished finish;
};

}

TEST_F(Newsletter, AsksAtMostTwiceTwoDaysApart)
{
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
        EXPECT_EQ(!subscribed, s.asks) << s.after;
        QMessageBox* question = alert(NewsletterController::kQuestionAlertTag);
        ASSERT_EQ(question != nullptr, s.asks) << s.after;
        if (!question)
            continue;
        EXPECT_EQ(question->text(), "Subscribe to Chirra Pals Newsletter?");
        env.analytics->clear();
        const int closedBefore = presenter.closed;
        VXAlertView::pressButton(question, 0);
        EXPECT_EQ(presenter.closed, closedBefore + 1);
        ASSERT_EQ(env.analytics->events().size(), 1u);
        EXPECT_EQ(env.analytics->events()[0].parameters.value("subscribeMenu"), QString("no") + s.suffix);
    }
    EXPECT_EQ(letter().value("askCount").toInt(), 2);
    EXPECT_TRUE(prompt().didShowNewsletterAlert());
}

TEST_F(Newsletter, WhatKeepsThePromptAway)
{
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
        canSend = c.canSend;
        QFile::remove(NewsletterController::letterFilePath());
        if (!c.letter.isEmpty())
            platform::PropertyList::writeFile(NewsletterController::letterFilePath(), c.letter);
        EXPECT_EQ(prompt().hasUserSubscribedToNewsletter(), c.subscribed) << c.name;
    }
}

TEST_F(Newsletter, YesComposesTheMailAndASavedDraftEndsTheAsking)
{
    ASSERT_FALSE(prompt().checkIfUserHasSubscribedToNewsletter(&presenter));
    VXAlertView::pressButton(alert(NewsletterController::kQuestionAlertTag), 1);
    ASSERT_EQ(mails.size(), 1u);
    const QString token = prompt().getNewCode();
    EXPECT_TRUE(token.startsWith("tkn"));
    EXPECT_EQ(token.size(), 43);
    EXPECT_EQ(mails[0].subject, "Join");
    EXPECT_EQ(mails[0].recipients, QStringList { "news@vorbex.example" });
    EXPECT_EQ(mails[0].body, "Notify me about new apps and other fun stuff from Vorbex.\n\nSubscription token: " + token);
    EXPECT_EQ(presenter.closed, 0);

    finish(NewsletterController::MailSaved, {});
    QMessageBox* result = alert(NewsletterController::kMailResultAlertTag);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->text(), "Mail was saved to drafts folder.");
    EXPECT_EQ(letter().value("code"), token);
    EXPECT_EQ(letter().value("askCount").toInt(), 2);
    VXAlertView::pressButton(result, 0);
    EXPECT_EQ(presenter.closed, 0) << "dismissed half a second later";
    time.loop.advance(NewsletterController::kDismissDelay);
    EXPECT_EQ(presenter.closed, 1);
    time.clock.advance(1e8);
    EXPECT_TRUE(prompt().hasUserSubscribedToNewsletter());
}

TEST_F(Newsletter, MailResultsCountAsAsksOrAnswers)
{
    struct Case {
        int result;
        const char* message; // empty: no alert
        bool code;
        bool sentEvent;
    } cases[] = {
        { NewsletterController::MailSent, "Mail was sent.", true, true },
        { NewsletterController::MailFailed, "Mail was not sent. Error: no route", false, false },
        { NewsletterController::MailCancelled, "", false, false },
    };
    for (const Case& c : cases) {
        QFile::remove(NewsletterController::letterFilePath());
        env.analytics->clear();
        presenter.closed = 0;
        prompt().showNewsletterSubscribeDialog(&presenter, 0);
        VXAlertView::pressButton(alert(NewsletterController::kQuestionAlertTag), 1);
        finish(c.result, "no route");
        QMessageBox* result = alert(NewsletterController::kMailResultAlertTag);
        EXPECT_EQ(result != nullptr, *c.message != 0) << c.result;
        if (result) {
            EXPECT_EQ(result->text(), c.message);
            VXAlertView::pressButton(result, 0);
        }
        time.loop.advance(NewsletterController::kDismissDelay);
        EXPECT_EQ(presenter.closed, 1) << c.result;
        EXPECT_EQ(letter().contains("code"), c.code) << c.result;
        EXPECT_EQ(letter().value("askCount").toInt(), c.code ? 2 : 1) << c.result;
        EXPECT_EQ(env.analytics->eventNames().contains("SubscribeToNewsletterMailSent"), c.sentEvent) << c.result;
    }
}

TEST_F(Newsletter, TheAboutScreenAlwaysAsksAndWarnsWithoutMail)
{
    platform::PropertyList::writeFile(NewsletterController::letterFilePath(), QVariantMap { { "askCount", 2 } });
    canSend = false;
    prompt().showNewsletterSubscribeDialog(&presenter, -1);
    EXPECT_EQ(prompt().eventAppendAskCount(), " about");
    VXAlertView::pressButton(alert(NewsletterController::kQuestionAlertTag), 1);
    EXPECT_TRUE(mails.empty());
    QMessageBox* error = alert(0);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), "Cannot send email, your email client is not configured.");
    EXPECT_EQ(env.analytics->events().back().parameters.value("subscribeMenu"), "subscribe about");
}

TEST_F(Newsletter, TheDormantServerCheckBacksOff)
{
    FakePromoServer server;
    env.setHosts(server.host(), server.host());
    VXHttpProxyHelper::resetForTesting();
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    const std::string path = "/rest/chirraPals/v2/newsletter/is-subscribed/iPhone/";
    FakePromoServer::Answer no;
    no.body = R"({"subscribed":"false"})";
    server.setAnswer(path, no);
    prompt().startCheckingForNewsletterSubscription();
    EXPECT_EQ(prompt().newsletterCheckInterval(), 2);
    time.loop.advance(2);
    ASSERT_TRUE(spinUntil([&] { return prompt().newsletterCheckInterval() == 4; }));
    auto requests = server.requests(path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].param("udid").empty());

    FakePromoServer::Answer yes;
    yes.body = R"({"subscribed":"true"})";
    server.setAnswer(path, yes);
    time.loop.advance(4);
    ASSERT_TRUE(spinUntil([&] { return prompt().newsletterCheckInterval() == 0; }));
    time.loop.advance(100);
    EXPECT_EQ(server.requestCount(path), 2);
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
}
