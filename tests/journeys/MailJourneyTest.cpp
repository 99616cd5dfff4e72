// Mailing a recording as a person does: REC twice, Mail in the share menu, the compose screen with
// its title, Send; then what the person is told, and the share menu back with the recording kept.
// With a mail client on the machine (a stand-in xdg-email on PATH that records its argument
// vector), with an xdg-email that finds no client, without one, with no folder to keep the mail in
// and with a full disk.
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
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

    // An xdg-email that runs the given shell lines.
    void installMailClient(const QByteArray& lines) const
    {
        QFile script(filePath("xdg-email"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + lines + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // An xdg-email that writes its argument vector, one argument to a line, into argsFile.
    void installRecordingMailClient(const QString& argsFile) const
    {
        installMailClient("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + argsFile.toUtf8() + ".tmp'\n/bin/mv '"
            + argsFile.toUtf8() + ".tmp' '" + argsFile.toUtf8() + "'");
    }
    // Debian's xdg-email on a desktop without a mail client.
    void installMailClientThatFindsNoClient() const
    {
        installMailClient("echo \"xdg-email: no method available for opening 'mailto:'\" >&2\nexit 3");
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
    // The mail client only opens the mail: the person is told to send it from there.
    ASSERT_TRUE(sendAndSee(app, compose, platform::MailComposer::kHandedOverText));
    EXPECT_FALSE(app.user().seesText("Mail was sent."));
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
    EXPECT_TRUE(app.waitForTransitions());
    EXPECT_TRUE(app.saveScreenshot("mail-handed-over"));
    backToTheShareMenu(app, message);
}

// xdg-email on a desktop without a mail client ends with "no method available" (status 3): the
// mail, with the address the person typed, is in the drafts folder the person is told of, and
// nobody is told it was sent.
TEST_P(MailJourney, AMailClientThatIsNotThereDoesNotMakeTheMailSent)
{
    ProgramPath path;
    path.installMailClientThatFindsNoClient();
    AppJourney app(GetParam());
    platform::MailComposeView* compose = launchAndCompose(app);
    ASSERT_NE(compose, nullptr);
    EXPECT_TRUE(app.waitForTransitions());
    ASSERT_TRUE(app.user().tap(compose->toField()));
    app.user().typeText("friend@example.com");
    EXPECT_EQ(compose->toField()->text(), "friend@example.com");
    ASSERT_TRUE(sendAndSee(app, compose, ShareMainView::kMailSaved));
    EXPECT_FALSE(app.user().seesText("Mail was sent."));
    ShareMessage* message = messageInView(app);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->label()->text().contains(platform::MailComposer::draftsFolderForDisplay())) << "the message names the folder";
    const QStringList drafts = QDir(platform::MailComposer::draftsFolder()).entryList({ "*.eml" });
    ASSERT_EQ(drafts.size(), 1) << "the mail is in the drafts folder the person was told of";
    QFile saved(QDir(platform::MailComposer::draftsFolder()).filePath(drafts[0]));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("To: friend@example.com"));
    EXPECT_TRUE(text.contains("filename=\"ChirraZolto."));
    EXPECT_TRUE(QDir(platform::MailComposer::outboxFolder()).entryList(QDir::Files).isEmpty()) << "nothing is left in the outbox";

    backToTheShareMenu(app, message);
}

// No mail client and a drafts folder that cannot be written: Mail says the mail cannot be saved
// and why (not that a mail client is not configured), and its OK leads back to the share menu with
// the recording kept.
TEST_P(MailJourney, ADraftsFolderThatCannotBeWrittenIsWhatThePersonIsTold)
{
    ProgramPath path; // no xdg-email on it
    AppJourney app(GetParam());
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(app.recordAndOpenShareMenu());
    // A file where the drafts folder should be.
    const QString drafts = platform::MailComposer::draftsFolder();
    QDir().mkpath(QFileInfo(drafts).path());
    QDir(drafts).removeRecursively();
    QFile blocker(drafts);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ASSERT_TRUE(app.user().tap(app.shareMenu()->button(Preshare::PreshareButtonTag::ShareMail)));
    ASSERT_TRUE(app.user().waitUntil([] { return !platform::AlertView::visibleAlerts().isEmpty(); }, 120000))
        << app.user().visibleTexts().join(" | ").toStdString();
    const QString why = QStringLiteral("The mail cannot be saved: %1 is a file, not a folder.").arg(platform::MailComposer::draftsFolderForDisplay());
    EXPECT_TRUE(app.user().seesText(why)) << app.user().visibleTexts().join(" | ").toStdString();
    EXPECT_FALSE(app.user().seesText("not configured"));
    EXPECT_TRUE(app.waitForTransitions());
    EXPECT_TRUE(app.saveScreenshot("mail-cannot-save"));

    ASSERT_TRUE(app.user().tap(platform::AlertView::visibleAlerts().last()->buttonAt(0)));
    ASSERT_TRUE(app.user().waitUntil([&] { return app.shareMenu() != nullptr; }, 5000)) << app.user().visibleTexts().join(" | ").toStdString();
    EXPECT_EQ(app.user().root()->window()->findChild<platform::MailComposeView*>(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(AnimRecording::sharedRecording().processedVideoPath())) << "the recording is kept";
}

// A long address the person typed that is not a mail address is quoted in the alert whole: it
// wraps inside the word where it must, in a label with room for every line, instead of running
// past both edges of the panel. The compose screen stays for the person to mend it.
TEST_P(MailJourney, ALongAddressThatIsNotAMailAddressIsQuotedWholeInTheAlert)
{
    ProgramPath path;
    AppJourney app(GetParam());
    platform::MailComposeView* compose = launchAndCompose(app);
    ASSERT_NE(compose, nullptr);
    EXPECT_TRUE(app.waitForTransitions());
    const QString typed = "averyveryverylongmailboxnamewithout..anybreakatall@averylongdomainnamewithoutbreaks.example";
    ASSERT_TRUE(app.user().tap(compose->toField()));
    app.user().typeText(typed);
    ASSERT_EQ(compose->toField()->text(), typed);
    ASSERT_TRUE(app.user().tap(compose->sendButton()));
    ASSERT_TRUE(app.user().waitUntil([] { return !platform::AlertView::visibleAlerts().isEmpty(); }))
        << app.user().visibleTexts().join(" | ").toStdString();
    platform::AlertView* alert = platform::AlertView::visibleAlerts().last();
    EXPECT_TRUE(app.user().seesText(platform::MailComposer::invalidRecipientMessage(typed)));
    QLabel* label = alert->messageLabel();
    EXPECT_TRUE(alert->panel()->rect().contains(label->geometry()));
    const QRect needed = QFontMetrics(label->font()).boundingRect(QRect(0, 0, label->width(), 100000), Qt::AlignCenter | Qt::TextWrapAnywhere, label->text());
    EXPECT_GE(label->height(), needed.height() - QFontMetrics(label->font()).height() / 2) << "room for every line";
    QRectF shown;
    const QStringList lines = platform::AlertView::shownLines(label, &shown);
    EXPECT_TRUE(QRectF(label->rect()).contains(shown)) << shown.width() << " x " << shown.height() << " in " << label->width() << " x " << label->height();
    EXPECT_TRUE(lines.join(QString()).contains(typed)) << lines.join(" / ").toStdString();
    EXPECT_TRUE(app.waitForTransitions());
    EXPECT_TRUE(app.saveScreenshot("mail-long-address"));

    ASSERT_TRUE(app.user().tap(alert->buttonAt(0)));
    EXPECT_TRUE(app.user().waitUntil([] { return platform::AlertView::visibleAlerts().isEmpty(); }));
    EXPECT_TRUE(app.user().canSee(compose->sendButton())) << "the compose screen stays";
}

// A full disk when the mail is saved: every file the composer writes goes to /dev/full, so the
// kernel itself answers "no space left on device" on the real write path. The person is told that
// the disk is full and which folder the mail was going to, in an alert whose text lies whole
// inside it; its OK leads back to the share menu with the recording kept, and no half-written
// mail is left behind.
TEST_P(MailJourney, AFullDiskIsWhatThePersonIsTold)
{
    struct stat device;
    ASSERT_TRUE(::stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode)) << "/dev/full is not the kernel's full device";
    ProgramPath path; // no xdg-email on it: Save and Send both write into the drafts folder
    AppJourney app(GetParam());
    platform::MailComposeView* compose = launchAndCompose(app);
    ASSERT_NE(compose, nullptr);
    EXPECT_TRUE(app.waitForTransitions());

    platform::MailComposer::setFaultDevice("/dev/full");
    const bool tapped = app.user().tap(compose->saveButton());
    platform::MailComposer::setFaultDevice({});
    ASSERT_TRUE(tapped);
    ASSERT_TRUE(app.user().waitUntil([] { return !platform::AlertView::visibleAlerts().isEmpty(); }))
        << app.user().visibleTexts().join(" | ").toStdString();
    platform::AlertView* alert = platform::AlertView::visibleAlerts().last();
    const QString folder = platform::MailComposer::draftsFolderForDisplay();
    EXPECT_TRUE(app.user().seesText(QStringLiteral("The mail cannot be saved: the disk that holds %1 is full.").arg(folder)));
    EXPECT_FALSE(app.user().seesText("Unknown error"));
    // The folder, a long word, is shown whole inside the alert.
    QRectF shown;
    const QStringList lines = platform::AlertView::shownLines(alert->messageLabel(), &shown);
    EXPECT_TRUE(QRectF(alert->messageLabel()->rect()).contains(shown));
    EXPECT_TRUE(alert->panel()->rect().contains(alert->messageLabel()->geometry()));
    EXPECT_TRUE(lines.join(QString()).remove(' ').contains(QString(folder).remove(' '))) << lines.join(" / ").toStdString();
    EXPECT_TRUE(app.waitForTransitions());
    EXPECT_TRUE(app.saveScreenshot("mail-disk-full"));

    ASSERT_TRUE(app.user().tap(alert->buttonAt(0)));
    ASSERT_TRUE(app.user().waitUntil([&] { return app.shareMenu() != nullptr; }, 5000)) << app.user().visibleTexts().join(" | ").toStdString();
    EXPECT_TRUE(QFileInfo::exists(AnimRecording::sharedRecording().processedVideoPath())) << "the recording is kept";
    EXPECT_EQ(QDir(platform::MailComposer::draftsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "nothing half-written";
}

INSTANTIATE_TEST_SUITE_P(Screens, MailJourney, ::testing::ValuesIn(allJourneyScreens()), journeyScreenTestName);
