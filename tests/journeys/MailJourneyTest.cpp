// Mailing a recording as a person does: REC twice, Mail in the share menu, the compose screen with
// its title, Send; then what the person is told, and the share menu back with the recording kept.
// Once with a mail client on the machine (a stand-in xdg-email on PATH that records its argument
// vector) and once without one.
#include "journeys/AppJourney.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/MailComposeView.h"
#include "platform/ui/ModalPresenter.h"
#include "scene/ChirrixViewController.h"
#include "scene/ShareMenuHost.h"
#include "sharing/Preshare.h"
#include "sharing/ShareMainView.h"
#include "sharing/ShareLabel.h"
#include "sharing/ShareMessage.h"
#include "timeline/AnimRecording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

// PATH for the length of a test: a folder holding only what the test puts there.
class ProgramPath {
public:
    ProgramPath()
        : m_saved(qgetenv("PATH"))
    {
        qputenv("PATH", m_folder.path().toUtf8());
    }
    ~ProgramPath() { qputenv("PATH", m_saved); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

    // An xdg-email that writes its argument vector, one argument to a line, into argsFile.
    void installRecordingMailClient(const QString& argsFile) const
    {
        QFile script(filePath("xdg-email"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + argsFile.toUtf8() + ".tmp'\n/bin/mv '"
            + argsFile.toUtf8() + ".tmp' '" + argsFile.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_saved;
};

class MailJourney : public ::testing::TestWithParam<JourneyScreen> {
protected:
    // From the share menu to the compose screen: Mail, then the encoding, then the screen.
    platform::MailComposeView* openComposeScreen(AppJourney& app)
    {
        Preshare* menu = app.shareMenu();
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return nullptr;
        EXPECT_TRUE(app.user().tap(menu->button(Preshare::PreshareButtonTag::ShareMail)));
        platform::MailComposeView* compose = nullptr;
        const bool shown = app.user().waitUntil(
            [&] {
                compose = app.user().root()->window()->findChild<platform::MailComposeView*>();
                return compose && app.user().canSee(compose->sendButton());
            },
            120000);
        EXPECT_TRUE(shown) << "no compose screen; shown: " << app.user().visibleTexts().join(" | ").toStdString();
        if (shown) {
            // A sheet sliding up on a tablet; on a phone the screen turns over to the composer.
            EXPECT_EQ(platform::ModalPresenter::transitionOf(compose),
                app.screen.tablet() ? platform::ModalPresenter::Transition::CoverVertical : platform::ModalPresenter::Transition::FlipHorizontal);
        }
        return shown ? compose : nullptr;
    }

    // Launch, REC twice, Mail: the compose screen, whose title shows the subject whole in a font
    // that fits the bar.
    platform::MailComposeView* launchAndCompose(AppJourney& app)
    {
        EXPECT_TRUE(app.launch());
        EXPECT_TRUE(app.recordAndOpenShareMenu());
        platform::MailComposeView* compose = openComposeScreen(app);
        if (!compose)
            return nullptr;
        QLabel* title = compose->titleLabel();
        EXPECT_TRUE(app.user().canSee(title));
        EXPECT_EQ(title->text(), ShareMainView::kMailVideoSubject);
        EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(title->text()), title->width());
        return compose;
    }

    // Send, then the text the person is told.
    static ::testing::AssertionResult sendAndSee(AppJourney& app, platform::MailComposeView* compose, const QString& told)
    {
        if (auto tapped = app.user().tap(compose->sendButton()); !tapped)
            return tapped;
        if (!app.user().waitUntil([&] { return bool(app.user().seesText(told)); }))
            return ::testing::AssertionFailure() << "not told \"" << told.toStdString() << "\"; shown: "
                                                 << app.user().visibleTexts().join(" | ").toStdString();
        return ::testing::AssertionSuccess();
    }

    // The message on the sharing screen once the compose screen has gone from over it.
    static ShareMessage* messageInView(AppJourney& app)
    {
        ShareMainView* screen = app.scene()->shareMenuHost().shareMainView();
        ShareMessage* message = screen ? screen->shareMessage() : nullptr;
        const bool seen = message && app.user().waitUntil([&] { return bool(app.user().canSee(message->closeButton())); });
        EXPECT_TRUE(seen) << app.user().visibleTexts().join(" | ").toStdString();
        return seen ? message : nullptr;
    }

    // The message is closed and the share menu is back with the same recording (no review address
    // is set up, so nobody is asked to rate the app).
    static void backToTheShareMenu(AppJourney& app, ShareMessage* message)
    {
        ASSERT_TRUE(app.user().tap(message->closeButton()));
        ASSERT_TRUE(app.user().waitUntil([&] { return app.shareMenu() != nullptr; }))
            << app.user().visibleTexts().join(" | ").toStdString();
        EXPECT_TRUE(QFileInfo::exists(AnimRecording::sharedRecording().processedVideoPath())) << "the recording is kept";
    }
};

}

TEST_P(MailJourney, WithoutAMailClientTheMailIsSavedWhereThePersonIsTold)
{
    ProgramPath path; // no xdg-email on it
    AppJourney app(GetParam());
    platform::MailComposeView* compose = launchAndCompose(app);
    ASSERT_NE(compose, nullptr);
    EXPECT_TRUE(app.waitForTransitions());
    EXPECT_TRUE(app.saveScreenshot("mail-compose"));
    ASSERT_TRUE(sendAndSee(app, compose, ShareMainView::kMailSaved));
    ShareMessage* message = messageInView(app);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->label()->text().contains(platform::MailComposer::draftsFolderForDisplay())) << "the message names the folder";
    EXPECT_TRUE(app.waitForTransitions());
    EXPECT_TRUE(app.saveScreenshot("mail-saved"));
    const QStringList drafts = QDir(platform::MailComposer::draftsFolder()).entryList({ "*.eml" });
    EXPECT_EQ(drafts.size(), 1) << "the mail is in the drafts folder the person was told of";
    QFile saved(QDir(platform::MailComposer::draftsFolder()).filePath(drafts.value(0)));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("filename=\"ChirraZolto."));

    backToTheShareMenu(app, message);
}

TEST_P(MailJourney, WithAMailClientItGetsTheAttachmentAndAPlainBody)
{
    ProgramPath path;
    QTemporaryDir scratch;
    const QString argsFile = scratch.filePath("xdg-email-args.txt");
    path.installRecordingMailClient(argsFile);
    AppJourney app(GetParam());
    platform::MailComposeView* compose = launchAndCompose(app);
    ASSERT_NE(compose, nullptr);
    ASSERT_TRUE(sendAndSee(app, compose, ShareMainView::kMailSent));
    ASSERT_TRUE(app.user().waitUntil([&] { return QFileInfo::exists(argsFile); }, 20000)) << "the mail client was not started";
    QFile recorded(argsFile);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(recorded.readAll()).split('\n');
    EXPECT_EQ(args.value(args.indexOf("--subject") + 1), ShareMainView::kMailVideoSubject);
    const int attach = int(args.indexOf("--attach"));
    ASSERT_GE(attach, 0);
    QFile attached(args.value(attach + 1)), video(AnimRecording::sharedRecording().processedVideoPath());
    ASSERT_TRUE(attached.open(QIODevice::ReadOnly));
    ASSERT_TRUE(video.open(QIODevice::ReadOnly));
    EXPECT_TRUE(attached.readAll() == video.readAll()) << "the attachment is the recording";
    const int body = int(args.indexOf("--body"));
    ASSERT_GE(body, 0);
    const QString text = args.value(body + 1);
    EXPECT_TRUE(text.startsWith("Video size: ")) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar::ObjectReplacementCharacter));
    EXPECT_FALSE(text.contains('<')) << "plain text, not markup";

    ShareMessage* message = messageInView(app);
    ASSERT_NE(message, nullptr);
    backToTheShareMenu(app, message);
}

INSTANTIATE_TEST_SUITE_P(Screens, MailJourney, ::testing::ValuesIn(allJourneyScreens()), journeyScreenTestName);
