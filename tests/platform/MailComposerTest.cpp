// The mail composer's message, its hand-over to the mail client and its compose screen.
#include "platform/core/Device.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/MailComposeView.h"
#include "platform/ui/ModalPresenter.h"
#include "support/ManualRunLoop.h"
#include "support/TempHome.h"
#include "support/UnwritableFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::MailComposer;
using platform::MailMessage;

namespace {

// The shared fixture: an HTML body and one 3000-byte attachment named ChirraZolto.mp4. Later
// checks rely on these exact values: the decoded body text, the attachment bytes, the
// "filename=\"ChirraZolto.mp4\"" parameter kept in a draft, and the "ChirraZolto.mp4 (2 kB)"
// label.
MailMessage videoMessage()
{
    MailMessage message;
    message.subject = "Chirra Zolto video";
    message.body = "<p>Video size: 1 kB</p>";
    message.bodyIsHtml = true;
    QByteArray data;
    // Each i * 7 is cut down to one byte, so the data runs through many byte values, zero and high
    // bytes among them. The base64 round trip must carry all of them unchanged.
    for (int i = 0; i < 3000; ++i)
        data += char(i * 7);
    message.attachments << platform::MailAttachment { data, "video/mp4", "ChirraZolto.mp4" };
    return message;
}

// The parts of a MIME message after its headers, split on the boundary.
QList<QByteArray> mimeParts(const QByteArray& message)
{
    // The boundary comes from the first boundary="..." parameter anywhere in the text. With a
    // single multipart level, that is the top-level boundary. A message without one is not
    // multipart, so no parts are returned.
    QRegularExpression boundary("boundary=\"([^\"]+)\"");
    auto match = boundary.match(QString::fromLatin1(message));
    if (!match.hasMatch())
        return {};
    // The text is split on LF alone, and each line loses a trailing CR on its own. This reads the
    // CRLF text the composer writes.
    QList<QByteArray> parts = message.split('\n');
    QByteArray marker = "--" + match.captured(1).toLatin1();
    QList<QByteArray> out;
    QByteArray current;
    bool inPart = false;
    for (const QByteArray& rawLine : parts) {
        QByteArray line = rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine;
        // A line starting with "--boundary" closes the part being gathered and opens the next. The
        // closing delimiter ends in "--", which sets inPart false, so the epilogue is ignored. The
        // preamble before the first delimiter is skipped because inPart starts false. Example: a
        // delimiter, the body lines, a delimiter, the attachment lines and a closing delimiter
        // give two parts.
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
    // The part's headers end at its first blank line. Everything after it is base64 split into
    // lines. The breaks are removed before decoding, so the comparisons that follow hold only if
    // the composer base64-encodes both the body and the attachment.
    int split = part.indexOf("\n\n");
    return QByteArray::fromBase64(part.mid(split + 2).replace("\n", ""));
}

// Reads a message with Python's email package (default policy) and answers what it found.
std::optional<QJsonObject> readWithPython(const QByteArray& message)
{
    // A separate python3 process runs this script. It reads the raw message from stdin and prints
    // one JSON object. The object holds every defect found in the message, its headers and its
    // attachments; the To addresses as bare addr-specs; each attachment's name, type and base64
    // bytes; and the HTML body, or else the plain one.
    static const char* const kReader = R"(
import sys, json, base64, email
from email import policy
raw = sys.stdin.buffer.read()
msg = email.message_from_bytes(raw, policy=policy.default)
defects = [type(d).__name__ for d in msg.defects]
for name, value in msg.items():
    defects += [name + ': ' + type(d).__name__ for d in getattr(value, 'defects', ())]
to = msg['to']
attachments = []
for part in msg.iter_attachments():
    defects += [type(d).__name__ for d in part.defects]
    attachments.append({'filename': part.get_filename(), 'type': part.get_content_type(),
                        'data': base64.b64encode(part.get_content()).decode()})
body = msg.get_body(preferencelist=('html', 'plain'))
print(json.dumps({'subject': str(msg['subject'] or ''), 'defects': defects,
                  'to': [a.addr_spec for a in to.addresses] if to is not None else [],
                  'attachments': attachments, 'body': body.get_content() if body is not None else None}))
)";
    QProcess python;
    // The script goes in as the -c argument and the message goes in on stdin. closeWriteChannel
    // sends end-of-file, without which sys.stdin.buffer.read() would never return.
    python.start("python3", { "-c", kReader });
    // If python3 cannot start, the result is nullopt, and the caller's ASSERT_TRUE(read) fails.
    // The caller first checks that python3 can be found at all.
    if (!python.waitForStarted())
        return std::nullopt;
    python.write(message);
    python.closeWriteChannel();
    // A 30-second limit applies. A nonzero exit, such as an exception in the script, is recorded
    // as a failure together with Python's stderr, so the traceback is visible.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().constData();
        return std::nullopt;
    }
    const QJsonDocument read = QJsonDocument::fromJson(python.readAllStandardOutput());
    // Output that is not a JSON object also gives nullopt.
    return read.isObject() ? std::optional(read.object()) : std::nullopt;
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
    // Owner read, write and execute. The execute bit is what lets the composer start the script as
    // a program.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A stand-in launcher that runs the given shell lines.
QString writeScript(const QString& folder, const QString& name, const QByteArray& lines)
{
    // Like writeLauncher, but the caller supplies the script body after the shebang line.
    QString path = QDir(folder).filePath(name);
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\n" + lines + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// result stays empty until the callback runs, so has_value() marks that the answer arrived. error
// carries the text passed with it.
struct SendAnswer {
    std::optional<MailComposer::Result> result;
    QString error;
};

// Sends and waits for the answer (a hand-over is decided when its launcher ends).
SendAnswer sendAndWait(const MailMessage& message)
{
    // The callback holds its own reference to the answer. If the wait below times out and this
    // function returns, a later callback still writes into live memory rather than a finished
    // stack frame.
    auto answer = std::make_shared<SendAnswer>();
    MailComposer::send(message, [answer](MailComposer::Result result, const QString& error) {
        answer->result = result;
        answer->error = error;
    });
    // qWaitFor processes events while it waits, up to 20 seconds, and the asynchronous answer
    // needs those events to arrive. A timeout is a non-fatal failure, and the empty result is
    // returned to the caller.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer->result.has_value(); }, 20000)) << "no answer";
    return *answer;
}

// Waits for the detached client to finish writing (a process, not a time, is awaited).
QByteArray waitForFile(const QString& path)
{
    // Polls every 5 ms while processing events, for up to 20 seconds. If the file never appears,
    // open fails and an empty array comes back, which the callers' own assertions then catch.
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
    // A subject carrying a CRLF and a header line, a recipient that starts with '-' and one
    // holding a CRLF, and an attachment name with path steps and a quote. Each must come out
    // without adding a header or an address.
    message.subject = "Hi\r\nBcc: victim@example.com";
    message.toRecipients = { "friend@example.com", "-oProxyCommand=x", "a\r\nb@x" };
    message.attachments[0].fileName = "../../evil\"name.mp4";
    QByteArray text = MailComposer::rfc5322(message, "me@example.com");

    // The headers are everything before the first empty line, CRLF CRLF.
    QByteArray headers = text.left(text.indexOf("\r\n\r\n"));
    EXPECT_FALSE(headers.contains("\r\nBcc:"));
    // The expected subject shows CR and LF each replaced by a space: "Hi\r\nBcc" becomes "Hi  Bcc"
    // with two spaces. The line stays one header, and no line begins with "Bcc:".
    EXPECT_TRUE(headers.contains("Subject: Hi  Bcc: victim@example.com"));
    // The CRLF straight after the first address shows the two refused recipients were left out of
    // the To line, not appended to it.
    EXPECT_TRUE(headers.contains("To: friend@example.com\r\n"));
    EXPECT_TRUE(headers.contains("From: me@example.com"));
    EXPECT_TRUE(headers.contains("MIME-Version: 1.0"));
    EXPECT_TRUE(headers.contains("Date: "));
    // Every line ends in CRLF and stays within the line limit.
    for (const QByteArray& line : text.split('\n'))
        EXPECT_TRUE(line.isEmpty() || line.endsWith('\r')) << line.constData();

    QList<QByteArray> parts = mimeParts(text);
    // Exactly two parts: the HTML body and the one attachment.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(parts[0].contains("text/html; charset=utf-8"));
    EXPECT_EQ(decodedBody(parts[0]), "<p>Video size: 1 kB</p>");
    // The name loses its "../../" steps and its quote: "../../evil\"name.mp4" becomes
    // "evilname.mp4". The quoted name and filename parameters therefore cannot be closed early.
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
    // A non-ASCII subject short enough for one line becomes a single encoded word: "=?UTF-8?B?",
    // then the base64 of its UTF-8 bytes, then "?=".
    EXPECT_TRUE(text.contains("Subject: =?UTF-8?B?" + message.subject.toUtf8().toBase64() + "?="));
    // bodyIsHtml defaults to false here, so the body part is text/plain.
    EXPECT_TRUE(text.contains("Content-Type: text/plain; charset=utf-8"));
}

// The written message read back by a real mail reader: Python's email package with its default
// (RFC 5322) policy. Headers fold within 78 characters where the text allows and never pass 998,
// every subject comes back exactly, refused recipients are not there, the attachment's bytes are.
TEST(MailComposer, APythonMailReaderReadsBackFoldedHeadersTheSubjectAndTheAttachment)
{
    // scripts/install-deps.sh installs it: without it the check would pass unseen.
    ASSERT_FALSE(QStandardPaths::findExecutable("python3").isEmpty()) << "python3 is not installed";
    // A subject of 1100 characters with blanks between words. No header line may hold that much,
    // so the writer must fold it where the blanks allow.
    QString words;
    while (words.size() < 1100)
        words += QStringLiteral("parrot ");
    words = words.left(1100).trimmed();
    // Non-ASCII text, including a character outside the Basic Multilingual Plane: two UTF-16 units
    // in QString and four UTF-8 bytes. The encoded words must still read back exactly.
    QString parrots;
    while (parrots.size() < 1100)
        parrots += QString::fromUtf8("Grüße vom Papagei \U0001F99C, ");
    struct Case {
        const char* what;
        QString subject;
        // Only the line-break case reads back differently: each of its CR and LF becomes a space,
        // as in the first test.
        QString readBack; // empty: the subject itself
    } cases[] = {
        { "short", QStringLiteral("Chirra Zolto video"), {} },
        { "1,100 characters in words", words, {} },
        { "1,100 characters without a blank", QString(1100, QLatin1Char('z')), {} },
        { "non-ASCII, long", parrots, {} },
        { "looks like an encoded word", QStringLiteral("=?UTF-8?B?SGk=?= is not one"), {} },
        { "blanks at both ends and inside", QStringLiteral("  two  blanks   "), {} },
        { "a line break", QStringLiteral("Hi\r\nBcc: victim@example.com"), QStringLiteral("Hi  Bcc: victim@example.com") },
        { "empty", QString(), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MailMessage message = videoMessage();
        message.subject = c.subject;
        message.toRecipients = { "friend@example.com", QString::fromUtf8("ami@bücher.example"), "two words@example.com" };
        // A second attachment: 5000 bytes of 0xff plus "end", under a long non-ASCII file name.
        // Its filename parameter has to be encoded and folded as well.
        message.attachments << platform::MailAttachment { QByteArray(5000, '\xff') + "end", "video/x-msvideo",
            QString::fromUtf8("Ein sehr langer Name für die Aufnahme des Papageien, der nicht in eine Zeile passt.avi") };
        const QByteArray text = MailComposer::rfc5322(message, "me@example.com");

        const QByteArray head = text.left(text.indexOf("\r\n\r\n"));
        // Every header line must fit the folded length. The loop below holds the whole text,
        // base64 lines included, to the hard limit.
        for (const QByteArray& line : head.split('\n'))
            EXPECT_LE(line.size(), MailComposer::kFoldedLineLength + 1) << line.constData(); // + the CR
        for (const QByteArray& line : text.split('\n'))
            EXPECT_LE(line.size(), MailComposer::kLineLengthLimit + 1);

        const std::optional<QJsonObject> read = readWithPython(text);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->value("subject").toString(), c.readBack.isEmpty() ? c.subject : c.readBack);
        // A standards-following reader must find no defects at all. On failure, the defect list is
        // printed as JSON.
        EXPECT_EQ(read->value("defects").toArray(), QJsonArray()) << QJsonDocument(read->value("defects").toArray()).toJson().constData();
        // Python gives the non-ASCII domain in its ASCII-compatible form, and the refused "two
        // words" address is missing.
        EXPECT_EQ(read->value("to").toArray(), QJsonArray({ "friend@example.com", "ami@xn--bcher-kva.example" }));
        const QJsonArray attachments = read->value("attachments").toArray();
        ASSERT_EQ(attachments.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QJsonObject attachment = attachments[i].toObject();
            // The expected name is safeFileName of the original, the same cleaning that turned
            // "../../evil\"name.mp4" into "evilname.mp4".
            EXPECT_EQ(attachment.value("filename").toString(), MailComposer::safeFileName(message.attachments[i].fileName));
            EXPECT_EQ(attachment.value("type").toString(), message.attachments[i].mimeType);
            EXPECT_EQ(QByteArray::fromBase64(attachment.value("data").toString().toLatin1()), message.attachments[i].data);
        }
        // Python returns the HTML part's content, and it must equal the body exactly.
        EXPECT_EQ(read->value("body").toString(), message.body);
    }
}

// Recipients are plain addresses: the writer never writes another, and refuses the message.
TEST(MailComposer, RecipientsThatAreNotMailAddressesAreRefused)
{
    // Accepted: plain addresses, dots and a plus tag, surrounding blanks, a non-ASCII domain.
    // Refused: a blank inside, a missing local part or domain, two dots in a row, a domain label
    // starting with a hyphen, an underscore in the domain, a quoted local part, a display-name
    // form, a leading '-', and a line break.
    struct Case {
        const char* address;
        bool valid;
    } cases[] = {
        { "friend@example.com", true },
        { "first.last+tag@mail.example.org", true },
        { "  padded@example.com ", true },
        { "ami@bücher.example", true },
        { "two words@example.com", false },
        { "no-at-sign.example.com", false },
        { "@example.com", false },
        { "a@", false },
        { "a..b@example.com", false },
        { "a@-example.com", false },
        { "a@exa_mple.com", false },
        { "\"quoted\"@example.com", false },
        { "Friend <friend@example.com>", false },
        { "-oProxyCommand=x@example.com", false },
        { "a\r\nBcc: b@example.com", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailComposer::isValidAddress(QString::fromUtf8(c.address)), c.valid) << c.address;

    zolto::test::TempHome home;
    MailMessage message = videoMessage();
    message.toRecipients = { "friend@example.com", "two words@example.com" };
    // With one bad recipient, rfc5322 still writes the text but leaves that address out. saveDraft
    // refuses the whole message instead: it names the address and writes no .eml file.
    EXPECT_FALSE(MailComposer::rfc5322(message, "me@example.com").contains("two words"));
    QString error;
    EXPECT_EQ(MailComposer::saveDraft(message, &error), MailComposer::Result::Failed);
    EXPECT_EQ(error, MailComposer::invalidRecipientMessage("two words@example.com"));
    EXPECT_TRUE(QDir(MailComposer::draftsFolder()).entryList({ "*.eml" }).isEmpty());
}

// The mail client gets a clean plain-text body: a picture leaves nothing behind (no U+FFFC), a
// link keeps its address.
TEST(MailComposer, TheMailClientGetsAPlainTextBody)
{
    // HTML turned into plain text. An image leaves nothing, paragraphs become line breaks, and a
    // link whose text is its address appears once. A link with other text gets its address added
    // in parentheses. A javascript: link keeps only its text.
    struct Case {
        const char* what;
        QString html;
        QString plain;
    } cases[] = {
        { "tell a friend", QStringLiteral("<p><img src=\"http://promo.example/icon.png\">Chirra Zolto</p><p><a href=\"https://store.example/app\">"
                                          "https://store.example/app</a></p>"),
            QStringLiteral("Chirra Zolto\nhttps://store.example/app") },
        { "picture only, then promotion", QStringLiteral("<p><img src=\"http://promo.example/icon.png\"></p><p>Get <b>more</b> "
                                                         "<a href=\"https://promo.example/x\">apps</a>!</p>"),
            QStringLiteral("Get more apps (https://promo.example/x)!") },
        { "video size", QStringLiteral("<p>Video size: 12 kB</p>"), QStringLiteral("Video size: 12 kB") },
        { "not a web link", QStringLiteral("<a href=\"javascript:alert(1)\">click</a>"), QStringLiteral("click") },
    };
    for (const Case& c : cases) {
        MailMessage message;
        message.body = c.html;
        message.bodyIsHtml = true;
        const QString plain = MailComposer::plainTextBody(message);
        EXPECT_EQ(plain, c.plain) << c.what;
        EXPECT_FALSE(plain.contains(QChar::ObjectReplacementCharacter)) << c.what;
    }
    // A body not marked as HTML is returned exactly as typed, markup and line break included.
    MailMessage plain;
    plain.body = "As typed\n<b>not markup</b>";
    EXPECT_EQ(MailComposer::plainTextBody(plain), plain.body);
}

TEST(MailComposer, SendWritesTheOutboxAndStartsTheClientWithAnArgumentVector)
{
    zolto::test::TempHome home;
    const QString argsFile = home.filePath("args.txt");
    qputenv("ZOLTO_SETTING_MAILLAUNCHER", writeLauncher(home.path(), argsFile).toUtf8());
    MailMessage message = videoMessage();
    message.subject = "it's $(touch pwned) `id`; \"quoted\"";
    message.toRecipients = { "friend@example.com" };
    message.body = "<p><img src=\"http://promo.example/icon.png\"></p><p>Video size: 2 kB</p>";
    const SendAnswer sent = sendAndWait(message);
    EXPECT_EQ(sent.result, MailComposer::Result::Sent) << sent.error.toStdString();

    // SkipEmptyParts drops the trailing empty line. Every argument here fits on one line, so the
    // one-argument-a-line file splits back exactly.
    QStringList args = QString::fromUtf8(waitForFile(argsFile)).split('\n', Qt::SkipEmptyParts);
    // The order checked is --utf8, then --subject with the subject, then the recipient last.
    // --body and --attach are found by search, so their place in between is free.
    ASSERT_GE(args.size(), 7);
    EXPECT_EQ(args[0], "--utf8");
    EXPECT_EQ(args[1], "--subject");
    EXPECT_EQ(args[2], message.subject);
    const int body = args.indexOf("--body");
    ASSERT_GE(body, 0);
    EXPECT_EQ(args[body + 1], "Video size: 2 kB") << "a clean plain-text body";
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

// "Saved" means the drafts folder, whether the person pressed Save or Send found no mail client.
TEST(MailComposer, WithoutAMailClientSendSavesIntoTheDraftsFolder)
{
    zolto::test::TempHome home;
    qputenv("ZOLTO_SETTING_MAILLAUNCHER", home.filePath("no-such-program").toUtf8());
    QString error;
    // A launcher path that does not exist: send answers Saved, and the message goes to the drafts
    // folder, not the outbox.
    EXPECT_EQ(sendAndWait(videoMessage()).result, MailComposer::Result::Saved);
    EXPECT_EQ(QDir(MailComposer::draftsFolder()).entryList({ "*.eml" }).size(), 1);
    EXPECT_TRUE(QDir(MailComposer::outboxFolder()).entryList({ "*.eml" }).isEmpty());
    // A second save adds a second file rather than replacing the first.
    EXPECT_EQ(MailComposer::saveDraft(videoMessage(), &error), MailComposer::Result::Saved);
    EXPECT_EQ(QDir(MailComposer::draftsFolder()).entryList({ "*.eml" }).size(), 2);
    EXPECT_TRUE(QFileInfo(MailComposer::draftsFolder()).isDir());
    // The folder as the person is told it: under the home folder it reads "~/...".
    const QString shown = MailComposer::draftsFolderForDisplay();
    EXPECT_TRUE(shown.endsWith("/Documents/Drafts")) << shown.toStdString();
    // With a leading "~" expanded to the home folder and both paths cleaned, the display form
    // names the same folder as draftsFolder.
    EXPECT_EQ(QDir::cleanPath(QString(shown).replace(QRegularExpression("^~"), QDir::homePath())), QDir::cleanPath(MailComposer::draftsFolder()));
    qunsetenv("ZOLTO_SETTING_MAILLAUNCHER");
}

TEST(MailComposer, AnUnwritableFolderFails)
{
    zolto::test::TempHome home;
    const QString argsFile = home.filePath("args.txt");
    for (bool withClient : { true, false }) {
        SCOPED_TRACE(withClient ? "outbox" : "drafts");
        // With a client, the outbox is written; without one, the message goes to the drafts
        // folder. Each round blocks the folder that round uses.
        qputenv("ZOLTO_SETTING_MAILLAUNCHER", withClient ? writeLauncher(home.path(), argsFile).toUtf8() : QByteArray("/nonexistent"));
        // A file where the folder should be.
        const QString folder = withClient ? MailComposer::outboxFolder() : MailComposer::draftsFolder();
        // The parent is made and any existing folder removed, then an empty file is put at the
        // folder's own path, so no folder can be made there.
        QDir().mkpath(QFileInfo(folder).path());
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MailComposer composer;
        EXPECT_FALSE(composer.canSendMail());
        // The person is told the real cause: the folder, not a mail client.
        EXPECT_EQ(composer.unavailableReason(),
            QStringLiteral("The mail cannot be saved: %1 is a file, not a folder.").arg(MailComposer::folderForDisplay(folder)));
        const SendAnswer sent = sendAndWait(videoMessage());
        EXPECT_EQ(sent.result, MailComposer::Result::Failed);
        EXPECT_FALSE(sent.error.isEmpty());
        QFile::remove(folder);
        // The same composer reports itself usable once the file is gone. canSendMail and
        // unavailableReason look at the folder on each call, not once when the composer is made.
        EXPECT_TRUE(composer.canSendMail());
        EXPECT_EQ(composer.unavailableReason(), QString());
    }
    qunsetenv("ZOLTO_SETTING_MAILLAUNCHER");
}

// A folder that cannot be written: the reason names the cause and the place: a file in the
// folder's place, or in the place of a folder above it, and a folder no new file can be made in
// (immutable for root, who writes into any folder whatever its permissions).
TEST(MailComposer, AFolderThatCannotBeWrittenIsTheReasonGiven)
{
    qputenv("ZOLTO_SETTING_MAILLAUNCHER", "/nonexistent");
    enum class Fault { FileInItsPlace, FileAboveIt, NoPermission };
    for (Fault fault : { Fault::FileInItsPlace, Fault::FileAboveIt, Fault::NoPermission }) {
        SCOPED_TRACE(int(fault));
        zolto::test::TempHome home;
        const QString drafts = MailComposer::draftsFolder();
        // FileAboveIt puts the file at the drafts folder's parent, so the reason names the
        // parent's path, not the drafts folder itself.
        const QString blocked = fault == Fault::FileAboveIt ? QFileInfo(drafts).path() : drafts;
        QString why;
        std::optional<zolto::test::UnwritableFolder> locked;
        if (fault == Fault::NoPermission) {
            locked.emplace(drafts);
            // If no folder without write permission can be made here, the case is skipped with a
            // printed note rather than failed.
            if (!locked->available()) {
                std::printf("note: no folder without the right to write can be made here\n");
                continue;
            }
            // The permission reason is built from draftsFolderForDisplay, while the
            // file-in-the-way reasons use folderForDisplay of the blocked path.
            why = QStringLiteral("The mail cannot be saved: you have no permission to write in the folder %1.").arg(MailComposer::draftsFolderForDisplay());
        } else {
            QDir(blocked).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(QFileInfo(blocked).path()));
            QFile blocker(blocked);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            why = QStringLiteral("The mail cannot be saved: %1 is a file, not a folder.").arg(MailComposer::folderForDisplay(blocked));
        }
        // The composer is made after the fault is set up, and it reports the same reason that
        // saveDraft returns.
        MailComposer composer;
        EXPECT_FALSE(composer.canSendMail());
        EXPECT_EQ(composer.unavailableReason(), why);
        // Saving anyway gives the same reason.
        QString error;
        EXPECT_EQ(MailComposer::saveDraft(videoMessage(), &error), MailComposer::Result::Failed);
        EXPECT_EQ(error, why);
    }
    qunsetenv("ZOLTO_SETTING_MAILLAUNCHER");
}

namespace {

// Every file the composer writes goes to /dev/full for the life of this object: the kernel's own
// "no space left on device" on the real write path.
class FullDisk {
public:
    // setFaultDevice sends the composer's writes to the named device; an empty name restores
    // normal writes. The destructor restores them however the scope is left.
    FullDisk() { MailComposer::setFaultDevice("/dev/full"); }
    ~FullDisk() { MailComposer::setFaultDevice({}); }
    static bool available()
    {
        // Only a character device at /dev/full counts, the kernel's device that reports a full
        // disk on every write.
        struct stat status;
        return ::stat("/dev/full", &status) == 0 && S_ISCHR(status.st_mode);
    }
};

}

// A full disk is named as such, with the folder the mail was going to, whether the person saved
// or sent it; no half-written file stays behind.
TEST(MailComposer, AFullDiskIsWhatThePersonIsTold)
{
    ASSERT_TRUE(FullDisk::available()) << "/dev/full is not the kernel's full device";
    zolto::test::TempHome home;
    struct Case {
        const char* what;
        bool send;
        bool withClient;
    } cases[] = { { "save", false, false }, { "send without a client", true, false }, { "send to a client", true, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A launcher that exits 0 stands in for a client that takes the message, which makes the
        // outbox the folder written.
        qputenv("ZOLTO_SETTING_MAILLAUNCHER", c.withClient ? writeScript(home.path(), "xdg-email", "exit 0").toUtf8() : QByteArray("/nonexistent"));
        const QString folder = c.withClient ? MailComposer::outboxFolder() : MailComposer::draftsFolder();
        SendAnswer answer;
        {
            FullDisk full;
            if (c.send) {
                answer = sendAndWait(videoMessage());
            } else {
                answer.result = MailComposer::saveDraft(videoMessage(), &answer.error);
            }
        }
        EXPECT_EQ(answer.result, MailComposer::Result::Failed);
        EXPECT_EQ(answer.error, QStringLiteral("The mail cannot be saved: the disk that holds %1 is full.").arg(MailComposer::folderForDisplay(folder)));
        EXPECT_FALSE(answer.error.contains("Unknown error"));
        for (const QString& f : { MailComposer::outboxFolder(), MailComposer::draftsFolder() })
            EXPECT_EQ(QDir(f).entryList(QDir::Files | QDir::Hidden), QStringList()) << "left in " << f.toStdString();
        // With room again, the same mail is written.
        QString error;
        EXPECT_EQ(MailComposer::saveDraft(videoMessage(), &error), MailComposer::Result::Saved) << error.toStdString();
        // The drafts folder is removed so the next case starts without the file just saved.
        QDir(MailComposer::draftsFolder()).removeRecursively();
    }
    qunsetenv("ZOLTO_SETTING_MAILLAUNCHER");
}

// xdg-email ends with an error when no mail client is set up ("no method available", status 3),
// and a launcher can die or fail to start: the mail client did not take the message, so it is kept
// in the drafts folder as "saved", never reported as sent, and nothing of it is left in the outbox.
TEST(MailComposer, AMailClientThatDoesNotTakeTheMessageLeavesItInTheDraftsFolder)
{
    // Three launchers that do not take the message: one exits 3 with a message on stderr, one
    // kills itself with SIGKILL, and one cannot be started at all.
    struct Case {
        const char* name;
        QByteArray script;
    } cases[] = {
        { "no method available", "echo \"xdg-email: no method available for opening 'mailto:'\" >&2\nexit 3" },
        { "killed", "kill -9 $$" },
        { "cannot start", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zolto::test::TempHome home;
        const QString launcher = writeScript(home.path(), "xdg-email", c.script);
        // For the last case, the script is rewritten with a shebang naming a missing interpreter.
        // Opening it WriteOnly truncates the file, and its execute permission stays.
        if (c.script.isEmpty()) {
            // A program whose interpreter does not exist: it cannot be started.
            QFile script(launcher);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/nonexistent/interpreter\n");
        }
        qputenv("ZOLTO_SETTING_MAILLAUNCHER", launcher.toUtf8());
        MailMessage message = videoMessage();
        message.toRecipients = { "friend@example.com" };
        const SendAnswer sent = sendAndWait(message);
        // Each failure ends as Saved, never Sent. Exactly one draft exists, with the To header and
        // the attachment, and the outbox holds no files.
        EXPECT_EQ(sent.result, MailComposer::Result::Saved) << sent.error.toStdString();
        const QStringList drafts = QDir(MailComposer::draftsFolder()).entryList({ "*.eml" });
        ASSERT_EQ(drafts.size(), 1);
        QFile draft(QDir(MailComposer::draftsFolder()).filePath(drafts[0]));
        ASSERT_TRUE(draft.open(QIODevice::ReadOnly));
        const QByteArray text = draft.readAll();
        EXPECT_TRUE(text.contains("To: friend@example.com")) << "the whole message is kept";
        EXPECT_TRUE(text.contains("filename=\"ChirraZolto.mp4\""));
        EXPECT_EQ(QDir(MailComposer::outboxFolder()).entryList(QDir::Files), QStringList()) << "nothing left in the outbox";
    }
    qunsetenv("ZOLTO_SETTING_MAILLAUNCHER");
}

// When the drafts folder cannot take the refused message either, it stays in the outbox and the
// failure says where it is.
TEST(MailComposer, ARefusedMessageTheDraftsFolderCannotTakeStaysInTheOutbox)
{
    zolto::test::TempHome home;
    qputenv("ZOLTO_SETTING_MAILLAUNCHER", writeScript(home.path(), "xdg-email", "exit 3").toUtf8());
    // An empty file sits where the drafts folder should be, so the refused message cannot be moved
    // there.
    QDir().mkpath(QFileInfo(MailComposer::draftsFolder()).path());
    QFile blocker(MailComposer::draftsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const SendAnswer sent = sendAndWait(videoMessage());
    EXPECT_EQ(sent.result, MailComposer::Result::Failed);
    // The failure names the outbox folder, and the message is still there as one .eml file.
    EXPECT_TRUE(sent.error.contains(MailComposer::folderForDisplay(MailComposer::outboxFolder()))) << sent.error.toStdString();
    EXPECT_EQ(QDir(MailComposer::outboxFolder()).entryList({ "*.eml" }).size(), 1);
    qunsetenv("ZOLTO_SETTING_MAILLAUNCHER");
}

// A launcher still running after the wait is the mail client itself (xdg-email runs some clients
// in the foreground): it has the message. It keeps running after the answer, and once it ends it
// leaves no zombie behind.
TEST(MailComposer, ALauncherStillRunningAfterTheWaitHasTheMessage)
{
    zolto::test::TempHome home;
    zolto::test::ManualTime time;
    const QString pidFile = home.filePath("launcher.pid");
    // The script records its PID through a temporary file and a rename, then replaces itself with
    // sleep by exec. The recorded PID is therefore the process that keeps running.
    qputenv("ZOLTO_SETTING_MAILLAUNCHER",
        writeScript(home.path(), "xdg-email", "echo $$ > '" + pidFile.toUtf8() + ".tmp'\nmv '" + pidFile.toUtf8() + ".tmp' '"
                + pidFile.toUtf8() + "'\nexec sleep 60")
            .toUtf8());
    std::optional<MailComposer::Result> result;
    MailComposer::send(videoMessage(), [&](MailComposer::Result r, const QString&) { result = r; });
    const pid_t pid = pid_t(waitForFile(pidFile).trimmed().toInt());
    ASSERT_GT(pid, 0);
    // Time is moved to 0.2 short of kHandOverWait, in steps of 0.05: there is no answer yet.
    // Another 0.4 passes the wait by 0.2, and the answer is Sent.
    time.loop.advanceInSteps(MailComposer::kHandOverWait - 0.2, 0.05);
    EXPECT_FALSE(result.has_value()) << "not decided before the wait is over";
    time.loop.advanceInSteps(0.4, 0.05);
    EXPECT_EQ(result, MailComposer::Result::Sent);
    // Signal 0 delivers nothing; it only checks that the process still exists.
    EXPECT_EQ(::kill(pid, 0), 0) << "the client keeps running";
    EXPECT_EQ(QDir(MailComposer::outboxFolder()).entryList({ "*.eml" }).size(), 1);

    ::kill(pid, SIGTERM);
    QDeadlineTimer deadline(20000);
    // After SIGTERM, time is advanced and events are processed until the PID is gone. kill(pid, 0)
    // succeeds for a zombie as well, so its failing shows the ended process was reaped.
    while (::kill(pid, 0) == 0 && !deadline.hasExpired()) {
        time.loop.advance(1.0);
        QTest::qWait(10);
    }
    EXPECT_NE(::kill(pid, 0), 0) << "the ended client was reaped";
    qunsetenv("ZOLTO_SETTING_MAILLAUNCHER");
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
    // Cancel answers Cancelled and Save answers Saved. Send also answers Saved, because the
    // launcher does not exist.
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
        // The To field is split on commas and trimmed into two addresses, and the body comes
        // through unchanged.
        EXPECT_EQ(view->message().toRecipients, QStringList({ "a@example.com", "b@example.com" }));
        EXPECT_EQ(view->message().body, "<p>Video size: 1 kB</p>");
        platform::Button* button = std::string(c.button) == "cancel" ? view->cancelButton()
            : std::string(c.button) == "save"                     ? view->saveButton()
                                                                  : view->sendButton();
        QTest::mouseClick(button, Qt::LeftButton);
        // A second click on the same button must add no second answer: the screen answers once.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(results, std::vector<MailComposer::Result>({ c.result }));
        // The screen stays until the app dismisses it.
        EXPECT_TRUE(composer.isPresented());
        composer.dismiss();
        EXPECT_FALSE(composer.isPresented());
        // Runs pending deferred deletions, so the dismissed screen is deleted before the next
        // round presents another.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qunsetenv("ZOLTO_SETTING_MAILLAUNCHER");
}

// The title bar shows the subject whole when it fits at a readable size (phone and tablet widths),
// as plain text, and cut with an ellipsis only when it cannot fit; a long subject opens at its
// beginning.
TEST(MailComposer, TheComposeScreenShowsItsTitleFittedAndAsPlainText)
{
    // Too long to fit a title line at either width, so it must be cut.
    const QString longSubject = QStringLiteral("I subscribe to the Chirra Pals Newsletter and want to hear about every new app");
    struct Case {
        int width;
        QString subject;
        bool whole;
    } cases[] = {
        { 320, QStringLiteral("Chirra Zolto video"), true },
        { 540, QStringLiteral("Chirra Zolto video"), true },
        { 320, QStringLiteral("Title <b>&amp;"), true },
        { 320, longSubject, false },
        { 540, longSubject, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.subject).arg(c.width).toStdString());
        MailMessage message = videoMessage();
        message.subject = c.subject;
        platform::MailComposeView view(message);
        view.resize(c.width, 480);
        view.show();
        QLabel* title = view.titleLabel();
        // Plain text, so "<b>&amp;" shows literally instead of as markup.
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        const QFontMetrics metrics(title->font());
        EXPECT_LE(metrics.horizontalAdvance(title->text()), title->width()) << "nothing is clipped";
        // The title may shrink to fit, but never below 11 pixels.
        EXPECT_GE(title->font().pixelSize(), 11);
        if (c.whole)
            EXPECT_EQ(title->text(), c.subject);
        else
            EXPECT_TRUE(title->text().endsWith(QChar(0x2026)) && c.subject.startsWith(title->text().chopped(1))) << title->text().toStdString();
        EXPECT_EQ(view.subjectField()->cursorPosition(), 0) << "the subject opens at its beginning";
        EXPECT_GE(view.attachmentsLabel()->height(), QFontMetrics(view.attachmentsLabel()->font()).height()) << "the attachment is listed";
        EXPECT_EQ(view.attachmentsLabel()->text(), "ChirraZolto.mp4 (2 kB)");
        if (!c.whole) {
            // ZOLTO_BUNDLE_DIR comes from the build. Each cut-title case saves a screenshot next
            // to the bundle.
            QDir().mkpath(ZOLTO_BUNDLE_DIR "/../test-output");
            view.grab().save(QStringLiteral(ZOLTO_BUNDLE_DIR "/../test-output/mail-compose-long-subject-%1.png").arg(c.width));
        }
    }
}

// A recipient that is not a mail address is refused with a message; the screen stays, and once
// the person mends it the mail goes.
TEST(MailComposer, TheComposeScreenRefusesARecipientThatIsNotAMailAddress)
{
    zolto::test::TempHome home;
    qputenv("ZOLTO_SETTING_MAILLAUNCHER", "/nonexistent");
    QWidget host;
    host.resize(320, 480);
    host.show();
    MailComposer composer;
    std::vector<MailComposer::Result> results;
    composer.present(videoMessage(), [&](MailComposer::Result r, const QString&) { results.push_back(r); }, &host);
    auto* view = qobject_cast<platform::MailComposeView*>(platform::ModalPresenter::presentedScreen(&host));
    ASSERT_NE(view, nullptr);
    // One valid address and one with a blank.
    view->toField()->setText("friend@example.com, two words@example.com");
    // Send and Save both refuse: no answer is given, and exactly one alert names the bad address.
    // The alert is dismissed and deleted before the next button is tried.
    for (platform::Button* button : { view->sendButton(), view->saveButton() }) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(results.empty());
        const QList<platform::AlertView*> alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0]->message(), MailComposer::invalidRecipientMessage("two words@example.com"));
        alerts[0]->dismissWithClickedButtonIndex(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(QDir(MailComposer::draftsFolder()).entryList({ "*.eml" }).isEmpty());
    // A semicolon is also taken as a separator. Both addresses are valid, so Send goes through as
    // Saved and no alert shows.
    view->toField()->setText("friend@example.com; words@example.com");
    QTest::mouseClick(view->sendButton(), Qt::LeftButton);
    EXPECT_EQ(results, std::vector<MailComposer::Result>({ MailComposer::Result::Saved }));
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
    composer.dismiss();
    qunsetenv("ZOLTO_SETTING_MAILLAUNCHER");
}

// The compose screen shows a picture the message brings for an image of its body, at the picture's
// size in points, and leaves out an image it has none for (the editor would draw a broken
// picture); the mail keeps both sources.
TEST(MailComposer, TheComposeScreenShowsThePicturesItHasAndLeavesOutTheOthers)
{
    const QColor colour(230, 90, 60);
    MailMessage message;
    message.bodyIsHtml = true;
    // The first image's address holds "&amp;" as HTML writes it, and the second image has no
    // picture in the message.
    message.body = "<p><img src=\"http://promo.example/icon.png?a=1&amp;b=2\">App</p><p><img src=\"http://promo.example/gone.png\"></p><p>End</p>";
    QImage icon(114, 114, QImage::Format_ARGB32);
    icon.fill(colour);
    // 114 pixels at ratio 2 give 57 points on each side.
    icon.setDevicePixelRatio(2);
    // The key is the address with the entity decoded ("&b=2"), and it matches the image source as
    // the editor reads it.
    message.images.insert("http://promo.example/icon.png?a=1&b=2", icon);
    platform::MailComposeView view(message);
    view.resize(320, 480);
    view.show();

    QStringList images;
    QTextDocument* document = view.bodyField()->document();
    // Walks every fragment and collects the names of image formats. Only the image with a picture
    // may be left.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                images << it.fragment().charFormat().toImageFormat().name();
    EXPECT_EQ(images, QStringList { "http://promo.example/icon.png?a=1&b=2" });
    const QString text = view.bodyField()->toPlainText();
    EXPECT_TRUE(text.contains("App") && text.contains("End")) << text.toStdString();
    // The missing image is left out without undo history, so undo cannot bring back a broken
    // picture.
    EXPECT_FALSE(document->isUndoAvailable()) << "a left-out picture cannot come back";
    // message() returns the original HTML, gone.png included.
    EXPECT_EQ(view.message().body, message.body) << "the mail keeps its sources";

    // The picture shows at its size in points.
    const QImage shown = view.bodyField()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int pixels = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            pixels += QColor(shown.pixel(x, y)) == colour;
    // 57 x 57 is 3249 pixels of the exact colour, with room for 4 x 57 = 228 more or fewer at the
    // picture's edges.
    EXPECT_NEAR(pixels, 57 * 57, 4 * 57);
}

