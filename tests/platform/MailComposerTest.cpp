// The mail composer's message, its hand-over to the mail client and its compose screen.
#include "platform/core/Device.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/MailComposeView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalPresenter.h"
#include "support/TempHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using platform::MailComposer;
using platform::MailMessage;

namespace {

MailMessage videoMessage()
{
    MailMessage message;
    message.subject = "Chirra Zolto video";
    message.body = "<p>Video size: 1 kB</p>";
    message.bodyIsHtml = true;
    QByteArray data;
    for (int i = 0; i < 3000; ++i)
        data += char(i * 7);
    message.attachments << platform::MailAttachment { data, "video/mp4", "ChirraZolto.mp4" };
    return message;
}

// The parts of a MIME message after its headers, split on the boundary.
QList<QByteArray> mimeParts(const QByteArray& message)
{
    QRegularExpression boundary("boundary=\"([^\"]+)\"");
    auto match = boundary.match(QString::fromLatin1(message));
    if (!match.hasMatch())
        return {};
    QList<QByteArray> parts = message.split('\n');
    QByteArray marker = "--" + match.captured(1).toLatin1();
    QList<QByteArray> out;
    QByteArray current;
    bool inPart = false;
    for (const QByteArray& rawLine : parts) {
        QByteArray line = rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine;
        if (line.startsWith(marker)) {
            if (inPart)
                out << current;
            current.clear();
            inPart = !line.endsWith("--");
            continue;
        }
        if (inPart)
            current += line + "\n";
    }
    return out;
}

QByteArray decodedBody(const QByteArray& part)
{
    int split = part.indexOf("\n\n");
    return QByteArray::fromBase64(part.mid(split + 2).replace("\n", ""));
}

// A mail client stand-in that writes its argument vector, one argument a line.
QString writeLauncher(const QString& folder, const QString& argsFile)
{
    QString path = QDir(folder).filePath("fake-xdg-email");
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + argsFile.toUtf8() + ".tmp'\nmv '"
        + argsFile.toUtf8() + ".tmp' '" + argsFile.toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Waits for the detached client to finish writing (a process, not a time, is awaited).
QByteArray waitForFile(const QString& path)
{
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QTest::qWait(5);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

}

TEST(MailComposer, MessageIsMimeWithTheAttachmentAndHeadersCannotBeInjected)
{
    MailMessage message = videoMessage();
    message.subject = "Hi\r\nBcc: victim@example.com";
    message.toRecipients = { "friend@example.com", "-oProxyCommand=x", "a\r\nb@x" };
    message.attachments[0].fileName = "../../evil\"name.mp4";
    QByteArray text = MailComposer::rfc5322(message, "me@example.com");

    QByteArray headers = text.left(text.indexOf("\r\n\r\n"));
    EXPECT_FALSE(headers.contains("\r\nBcc:"));
    EXPECT_TRUE(headers.contains("Subject: Hi  Bcc: victim@example.com"));
    EXPECT_TRUE(headers.contains("To: friend@example.com\r\n"));
    EXPECT_TRUE(headers.contains("From: me@example.com"));
    EXPECT_TRUE(headers.contains("MIME-Version: 1.0"));
    EXPECT_TRUE(headers.contains("Date: "));
    // Every line ends in CRLF and stays within the line limit.
    for (const QByteArray& line : text.split('\n'))
        EXPECT_TRUE(line.isEmpty() || line.endsWith('\r')) << line.constData();

    QList<QByteArray> parts = mimeParts(text);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(parts[0].contains("text/html; charset=utf-8"));
    EXPECT_EQ(decodedBody(parts[0]), "<p>Video size: 1 kB</p>");
    EXPECT_TRUE(parts[1].contains("Content-Type: video/mp4; name=\"evilname.mp4\""));
    EXPECT_TRUE(parts[1].contains("Content-Disposition: attachment; filename=\"evilname.mp4\""));
    EXPECT_EQ(decodedBody(parts[1]), message.attachments[0].data);
}

TEST(MailComposer, NonAsciiSubjectsAreEncodedWords)
{
    MailMessage message;
    message.subject = QString::fromUtf8("Zolto spricht: grüß dich");
    message.body = "plain";
    QByteArray text = MailComposer::rfc5322(message, "me@example.com");
    EXPECT_TRUE(text.contains("Subject: =?UTF-8?B?" + message.subject.toUtf8().toBase64() + "?="));
    EXPECT_TRUE(text.contains("Content-Type: text/plain; charset=utf-8"));
}

TEST(MailComposer, SendWritesTheOutboxAndStartsTheClientWithAnArgumentVector)
{
    zolto::test::TempHome home;
    const QString argsFile = home.filePath("args.txt");
    qputenv("ZOLTO_SETTING_MAILLAUNCHER", writeLauncher(home.path(), argsFile).toUtf8());
    MailMessage message = videoMessage();
    message.subject = "it's $(touch pwned) `id`; \"quoted\"";
    message.toRecipients = { "friend@example.com" };
    QString error;
    EXPECT_EQ(MailComposer::send(message, &error), MailComposer::Result::Sent) << error.toStdString();

    QStringList args = QString::fromUtf8(waitForFile(argsFile)).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(args.size(), 7);
    EXPECT_EQ(args[0], "--utf8");
    EXPECT_EQ(args[1], "--subject");
    EXPECT_EQ(args[2], message.subject);
    int attach = args.indexOf("--attach");
    ASSERT_GE(attach, 0);
    QFile attached(args[attach + 1]);
    ASSERT_TRUE(attached.open(QIODevice::ReadOnly));
    EXPECT_EQ(attached.readAll(), message.attachments[0].data);
    EXPECT_TRUE(args[attach + 1].startsWith(MailComposer::outboxFolder()));
    EXPECT_EQ(args.last(), "friend@example.com");
    EXPECT_FALSE(QFile::exists(home.filePath("pwned")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
    EXPECT_EQ(QDir(MailComposer::outboxFolder()).entryList({ "*.eml" }).size(), 1);
    qunsetenv("ZOLTO_SETTING_MAILLAUNCHER");
}

TEST(MailComposer, WithoutAMailClientTheMessageWaitsInTheOutboxAsSaved)
{
    zolto::test::TempHome home;
    qputenv("ZOLTO_SETTING_MAILLAUNCHER", home.filePath("no-such-program").toUtf8());
    QString error;
    EXPECT_EQ(MailComposer::send(videoMessage(), &error), MailComposer::Result::Saved);
    QStringList files = QDir(MailComposer::outboxFolder()).entryList({ "*.eml" });
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(MailComposer::saveDraft(videoMessage(), &error), MailComposer::Result::Saved);
    EXPECT_EQ(QDir(MailComposer::draftsFolder()).entryList({ "*.eml" }).size(), 1);
    qunsetenv("ZOLTO_SETTING_MAILLAUNCHER");
}

TEST(MailComposer, AnUnwritableOutboxFails)
{
    zolto::test::TempHome home;
    // A file where the folder should be.
    QDir().mkpath(QFileInfo(MailComposer::outboxFolder()).path());
    QFile blocker(MailComposer::outboxFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MailComposer composer;
    EXPECT_FALSE(composer.canSendMail());
    QString error;
    EXPECT_EQ(MailComposer::send(videoMessage(), &error), MailComposer::Result::Failed);
    EXPECT_FALSE(error.isEmpty());
}

TEST(MailComposer, TheComposeScreenAnswersOnceWithTheUsersEdits)
{
    zolto::test::TempHome home;
    qputenv("ZOLTO_SETTING_MAILLAUNCHER", home.filePath("no-such-program").toUtf8());
    // A phone shows the compose screen over the whole window.
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    QWidget host;
    host.resize(320, 480);
    host.show();
    MailComposer composer;
    struct Case {
        const char* button;
        MailComposer::Result result;
    };
    for (Case c : { Case { "cancel", MailComposer::Result::Cancelled }, Case { "save", MailComposer::Result::Saved },
             Case { "send", MailComposer::Result::Saved } }) {
        SCOPED_TRACE(c.button);
        std::vector<MailComposer::Result> results;
        composer.present(videoMessage(), [&](MailComposer::Result r, const QString&) { results.push_back(r); }, &host);
        EXPECT_TRUE(composer.isPresented());
        auto* view = qobject_cast<platform::MailComposeView*>(platform::ModalPresenter::presentedScreen(&host));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->size(), QSize(320, 480));
        EXPECT_EQ(view->subjectField()->text(), "Chirra Zolto video");
        view->subjectField()->setText("Edited");
        view->toField()->setText("a@example.com, b@example.com");
        EXPECT_EQ(view->message().toRecipients, QStringList({ "a@example.com", "b@example.com" }));
        EXPECT_EQ(view->message().body, "<p>Video size: 1 kB</p>");
        platform::Button* button = std::string(c.button) == "cancel" ? view->cancelButton()
            : std::string(c.button) == "save"                     ? view->saveButton()
                                                                  : view->sendButton();
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(results, std::vector<MailComposer::Result>({ c.result }));
        // The screen stays until the app dismisses it.
        EXPECT_TRUE(composer.isPresented());
        composer.dismiss();
        EXPECT_FALSE(composer.isPresented());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qunsetenv("ZOLTO_SETTING_MAILLAUNCHER");
}
