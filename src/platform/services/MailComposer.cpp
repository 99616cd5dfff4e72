#include "platform/services/MailComposer.h"

#include "platform/core/Device.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/services/FileWriter.h"
#include "platform/ui/MailComposeView.h"
#include "platform/ui/ModalPresenter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace platform {

namespace {

std::unique_ptr<MailComposer>& sharedComposer()
{
    static std::unique_ptr<MailComposer> composer;
    return composer;
}

constexpr int kFold = MailComposer::kFoldedLineLength;
// An encoded word is at most 75 characters; "=?UTF-8?B?" and "?=" take 12 of them.
constexpr int kEncodedWordLength = 75;
const QByteArray kEncodedWordStart = "=?UTF-8?B?";
const QByteArray kEncodedWordEnd = "?=";

// Line breaks and other control characters become blanks, so a value cannot end its header.
QString withoutControls(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text)
        clean += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QChar(' ') : c;
    return clean;
}

// Plain text that needs no encoding: printable ASCII, no blank at either end (readers drop them),
// nothing a reader could take for an encoded word, and every word short enough that the header
// folds within the line length before its blanks.
bool foldsAsPlainText(const QString& text, int leadLength)
{
    if (text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' ')) || text.contains(QLatin1String("=?")))
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    static const QRegularExpression token(QStringLiteral(" *[^ ]+"));
    bool first = true;
    for (auto it = token.globalMatch(text); it.hasNext(); first = false) {
        const qsizetype length = it.next().capturedLength();
        if ((first ? leadLength + length : length) > kFold)
            return false;
    }
    return true;
}

// Folds before a run of blanks, never inside a word, so unfolding gives the text back.
QByteArray foldedPlainText(const QString& text, int leadLength)
{
    static const QRegularExpression token(QStringLiteral(" *[^ ]+"));
    QByteArray out;
    qsizetype line = leadLength;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QByteArray piece = it.next().captured().toLatin1();
        if (line + piece.size() > kFold && line > leadLength) {
            out += "\r\n";
            line = 0;
        }
        out += piece;
        line += piece.size();
    }
    return out;
}

// RFC 2047 B-encoded words of whole characters, one per line: readers join adjacent encoded
// words without the folding between them, so any text comes back exactly.
QByteArray encodedWords(const QString& text, int leadLength)
{
    auto room = [](qsizetype used) {
        // The most UTF-8 bytes whose base64 fits the line (and the encoded-word limit).
        const qsizetype chars = std::min<qsizetype>(kEncodedWordLength, kFold - used) - kEncodedWordStart.size() - kEncodedWordEnd.size();
        return std::max<qsizetype>(3, chars / 4 * 3);
    };
    QByteArray out;
    QByteArray chunk;
    qsizetype limit = room(leadLength);
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += kEncodedWordStart + chunk.toBase64() + kEncodedWordEnd;
        chunk.clear();
        limit = room(1);
    };
    for (char32_t code : text.toUcs4()) {
        const QByteArray bytes = QString::fromUcs4(&code, 1).toUtf8();
        if (chunk.size() + bytes.size() > limit)
            flush();
        chunk += bytes;
    }
    flush();
    return out;
}

// An unstructured header (the subject) as folded lines, CRLF at the end.
QByteArray unstructuredHeader(const QByteArray& name, const QString& text)
{
    const QString clean = withoutControls(text);
    if (clean.isEmpty())
        return name + ":\r\n";
    const QByteArray lead = name + ": ";
    const int leadLength = int(lead.size());
    return lead + (foldsAsPlainText(clean, leadLength) ? foldedPlainText(clean, leadLength) : encodedWords(clean, leadLength)) + "\r\n";
}

// An address as it goes into a header: the domain in its ASCII form.
QString headerAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    const qsizetype at = trimmed.lastIndexOf(QLatin1Char('@'));
    return trimmed.left(at + 1) + QString::fromLatin1(QUrl::toAce(trimmed.mid(at + 1))).toLower();
}

// A list of addresses folded after its commas.
QByteArray addressHeader(const QByteArray& name, const QStringList& addresses)
{
    QByteArray out = name + ":";
    qsizetype line = out.size();
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const QByteArray piece = ' ' + headerAddress(addresses[i]).toLatin1() + (i + 1 < addresses.size() ? "," : "");
        if (line + piece.size() > kFold && i > 0) {
            out += "\r\n";
            line = 0;
        }
        out += piece;
        line += piece.size();
    }
    return out + "\r\n";
}

// A MIME parameter as one or more "key=value" pieces: quoted when it is short printable ASCII,
// otherwise RFC 2231 (UTF-8, percent-encoded, continued over several pieces).
QList<QByteArray> parameter(const QByteArray& key, const QString& value)
{
    bool simple = true;
    for (QChar c : value)
        simple = simple && c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') && c != QLatin1Char('\\');
    if (simple && key.size() + value.size() + 4 <= kFold - 2)
        return { key + "=\"" + value.toLatin1() + '"' };
    const QByteArray encoded = value.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
    QList<QByteArray> pieces;
    constexpr qsizetype kPiece = 60;
    for (qsizetype at = 0; at < encoded.size();) {
        qsizetype length = std::min(kPiece, encoded.size() - at);
        // A %XX triple stays in one piece.
        const qsizetype percent = encoded.lastIndexOf('%', at + length - 1);
        if (at + length < encoded.size() && percent >= at && percent > at + length - 3)
            length = percent - at;
        const QByteArray index = QByteArray::number(pieces.size());
        pieces << key + '*' + index + "*=" + (pieces.isEmpty() ? "utf-8''" : "") + encoded.mid(at, length);
        at += length;
    }
    return pieces;
}

QByteArray headerWithParameters(const QByteArray& name, const QByteArray& value, const QList<QByteArray>& parameters)
{
    QByteArray out = name + ": " + value;
    qsizetype line = out.size();
    for (const QByteArray& p : parameters) {
        // "; " + p on this line, or ";" and p on a line of its own.
        if (line + 2 + p.size() + 1 > kFold) {
            out += ";\r\n " + p;
            line = 1 + p.size();
        } else {
            out += "; " + p;
            line += 2 + p.size();
        }
    }
    return out + "\r\n";
}

QByteArray wrappedBase64(const QByteArray& data)
{
    QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (int i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QByteArray mimeType(const QString& type)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    return valid.match(type).hasMatch() ? type.toLatin1() : QByteArray("application/octet-stream");
}

QStringList validRecipients(const QStringList& recipients)
{
    QStringList valid;
    for (const QString& r : recipients)
        if (MailComposer::isValidAddress(r))
            valid << headerAddress(r);
    return valid;
}

QString uniqueStem(const QDir& folder)
{
    const QString base = QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss-zzz");
    QString stem = base;
    for (int i = 1; folder.exists(stem + ".eml"); ++i)
        stem = base + QStringLiteral("-%1").arg(i);
    return stem;
}

using WriteFailure = FileWriter::Failure;

QString failureCause(const WriteFailure& failure)
{
    return FileWriter::cause(failure, QStringLiteral("the mail"));
}

QString cannotSaveText(const WriteFailure& failure)
{
    return QStringLiteral("The mail cannot be saved: %1.").arg(failureCause(failure));
}

// The program that hands a message to the mail client, or empty when there is none.
QString mailLauncher()
{
    const QString launcher = Settings::shared().string(MailComposer::kLauncherSetting, MailComposer::kDefaultLauncher);
    const QString program = QFileInfo(launcher).isAbsolute() ? launcher : QStandardPaths::findExecutable(launcher);
    return !program.isEmpty() && QFileInfo(program).isExecutable() ? program : QString();
}

// Why a message cannot be written into the folder, for the person; empty when it can.
QString unwritableFolderReason(const QString& path)
{
    if (const WriteFailure failure = FileWriter::checkFolder(path))
        return cannotSaveText(failure);
    return {};
}

// Starts the launcher in a session of its own, with the app's environment and no input: it may be
// the mail client itself, which outlives the app. The process id, or -1.
pid_t startLauncher(const QString& program, const QStringList& arguments)
{
    QList<QByteArray> encoded { QFile::encodeName(program) };
    for (const QString& argument : arguments)
        encoded << argument.toUtf8();
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    // Signals the app ignores or handles itself start out as the system has them.
    for (int number : { SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD })
        sigaddset(&mask, number);
    posix_spawnattr_setsigdefault(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed ? -1 : pid;
}

constexpr double kLauncherPoll = 0.05;
// A launcher still running after the hand-over is the mail client: looked at now and then until
// it ends, so that it leaves no zombie behind.
constexpr double kClientPoll = 2.0;
// The owner of the launchers' polls: they outlive the composer that started them.
const char kLaunchers = 0;

// A started launcher, followed until it ends. decided gets whether the message was handed over
// (with what went wrong when not), once.
struct Launcher {
    pid_t pid;
    QString name;
    int polls = 0;
    std::function<void(bool handedOver, const QString& why)> decided;
};

void pollLauncher(const std::shared_ptr<Launcher>& launcher)
{
    int status = 0;
    const pid_t ended = ::waitpid(launcher->pid, &status, WNOHANG);
    if (ended == 0) {
        if (launcher->decided && ++launcher->polls * kLauncherPoll >= MailComposer::kHandOverWait)
            std::exchange(launcher->decided, nullptr)(true, {});
        RunLoop::main().callLater(&kLaunchers, launcher->decided ? kLauncherPoll : kClientPoll, [launcher] { pollLauncher(launcher); });
        return;
    }
    if (!launcher->decided)
        return;
    auto decided = std::exchange(launcher->decided, nullptr);
    if (ended < 0) // someone else took its status: nothing says it failed
        decided(true, {});
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        decided(true, {});
    else if (WIFEXITED(status))
        decided(false, QStringLiteral("%1 ended with status %2").arg(launcher->name).arg(WEXITSTATUS(status)));
    else
        decided(false, QStringLiteral("%1 ended by signal %2").arg(launcher->name).arg(WTERMSIG(status)));
}

// A message the mail client did not take goes into the drafts folder, where the person is told it
// is; its attachment files go (the message holds them). When the drafts folder cannot take it, it
// stays in the outbox and the error says why and where it is.
MailComposer::Result keepAsDraft(const QString& emlPath, const QStringList& attachmentPaths, QString* error)
{
    for (const QString& path : attachmentPaths)
        QFile::remove(path);
    const QString drafts = MailComposer::draftsFolder();
    WriteFailure failure = FileWriter::makeFolder(drafts);
    if (!failure) {
        const QString draft = QDir(drafts).filePath(uniqueStem(QDir(drafts)) + ".eml");
        if (::rename(QFile::encodeName(emlPath).constData(), QFile::encodeName(draft).constData()) == 0)
            return MailComposer::Result::Saved;
        failure = { errno, drafts };
        // Another disk: the drafts folder gets a copy.
        if (failure.error == EXDEV) {
            QFile eml(emlPath);
            failure = eml.open(QIODevice::ReadOnly) ? FileWriter::writeFile(draft, eml.readAll()) : WriteFailure { EIO, MailComposer::outboxFolder() };
            if (!failure) {
                QFile::remove(emlPath);
                return MailComposer::Result::Saved;
            }
        }
    }
    if (error)
        *error = QStringLiteral("No mail client took it, and it cannot be saved in the drafts folder: %1. The mail is kept in %2.")
                     .arg(failureCause(failure), MailComposer::folderForDisplay(MailComposer::outboxFolder()));
    return MailComposer::Result::Failed;
}

}

void MailComposer::setFaultDevice(const QString& device)
{
    FileWriter::setFaultDevice(device);
}

bool MailComposer::canSendMail() const
{
    return unavailableReason().isEmpty();
}

QString MailComposer::unavailableReason() const
{
    return unwritableFolderReason(mailLauncher().isEmpty() ? draftsFolder() : outboxFolder());
}

void MailComposer::present(const MailMessage& message, Completion completion, QWidget* host)
{
    dismiss();
    m_completion = std::move(completion);
    const quint64 presentation = ++m_presentation;
    auto* view = new MailComposeView(message);
    m_view = view;
    view->onCancel = [this] { finish(Result::Cancelled, {}); };
    view->onSave = [this](const MailMessage& edited) {
        QString error;
        Result result = saveDraft(edited, &error);
        finish(result, error);
    };
    view->onSend = [this, presentation](const MailMessage& edited) {
        send(edited, m_lateCalls.bindOwned([this, presentation](Result result, const QString& error) {
            if (presentation == m_presentation)
                finish(result, error);
        }));
    };
    // A sheet sliding up on a tablet; on a phone the screen turns over to show the composer.
    ModalPresenter::present(view, host, ModalPresenter::Style::Automatic,
        Device::isTablet() ? ModalPresenter::Transition::CoverVertical : ModalPresenter::Transition::FlipHorizontal);
}

void MailComposer::dismiss()
{
    if (m_view)
        ModalPresenter::dismiss(m_view, true);
    m_view = nullptr;
}

bool MailComposer::isPresented() const
{
    return m_view && m_view->isVisible();
}

void MailComposer::finish(Result result, const QString& error)
{
    // One answer per presentation; buttons pressed after it are ignored.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(result, error);
}

MailComposer& MailComposer::shared()
{
    auto& composer = sharedComposer();
    if (!composer)
        composer = std::make_unique<MailComposer>();
    return *composer;
}

void MailComposer::setShared(std::unique_ptr<MailComposer> composer)
{
    sharedComposer() = std::move(composer);
}

QString MailComposer::safeFileName(const QString& name)
{
    QString clean;
    for (QChar c : QFileInfo(name).fileName())
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c != QLatin1Char('"') && c != QLatin1Char('\\') && c != QLatin1Char('/'))
            clean += c;
    clean = clean.trimmed();
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        clean = QStringLiteral("attachment");
    if (clean.startsWith(QLatin1Char('-')) || clean.startsWith(QLatin1Char('.')))
        clean.prepend(QLatin1Char('_'));
    return clean;
}

bool MailComposer::isValidAddress(const QString& address)
{
    static const QRegularExpression localPart(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*$"));
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    const QString trimmed = address.trimmed();
    const qsizetype at = trimmed.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at > 64 || trimmed.startsWith(QLatin1Char('-')))
        return false;
    if (!localPart.match(trimmed.left(at)).hasMatch())
        return false;
    const QString domain = QString::fromLatin1(QUrl::toAce(trimmed.mid(at + 1)));
    if (domain.isEmpty() || at + 1 + domain.size() > 254)
        return false;
    for (const QString& part : domain.split(QLatin1Char('.')))
        if (!label.match(part).hasMatch())
            return false;
    return true;
}

QStringList MailComposer::invalidRecipients(const QStringList& recipients)
{
    QStringList invalid;
    for (const QString& r : recipients)
        if (!isValidAddress(r))
            invalid << r.trimmed();
    return invalid;
}

QString MailComposer::invalidRecipientMessage(const QString& recipient)
{
    return QStringLiteral("\u201C%1\u201D is not a mail address. Write each address as name@example.com, separated by commas.")
        .arg(recipient);
}

QString MailComposer::plainTextBody(const MailMessage& message)
{
    if (!message.bodyIsHtml)
        return message.body;
    QTextDocument document;
    document.setHtml(message.body);
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line, anchorText, anchorHref;
        auto endAnchor = [&] {
            // A link whose text is not its address keeps the address, so the reader can follow it.
            const QUrl url(anchorHref);
            if (!anchorHref.isEmpty() && anchorText.trimmed() != anchorHref
                && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("mailto")))
                line += QStringLiteral(" (%1)").arg(anchorHref);
            anchorText.clear();
            anchorHref.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const QString href = format.isAnchor() ? format.anchorHref() : QString();
            if (href != anchorHref)
                endAnchor();
            if (format.isImageFormat())
                continue; // a picture has no text
            QString text = fragment.text();
            text.remove(QChar::ObjectReplacementCharacter);
            text.replace(QChar::Nbsp, QLatin1Char(' '));
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            anchorHref = href;
            anchorText += text;
            line += text;
        }
        endAnchor();
        lines << line;
    }
    // Trailing blanks go, and runs of empty lines become one.
    QStringList out;
    for (QString line : std::as_const(lines)) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        if (line.isEmpty() && (out.isEmpty() || out.last().isEmpty()))
            continue;
        out << line;
    }
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out.join(QLatin1Char('\n'));
}

QByteArray MailComposer::rfc5322(const MailMessage& message, const QString& from)
{
    QString sender = from.isEmpty() ? Settings::shared().string("MailFromAddress",
                                          qEnvironmentVariable("USER", "zolto") + "@" + QSysInfo::machineHostName())
                                    : from;
    if (!isValidAddress(sender))
        sender = QStringLiteral("zolto@localhost");
    QByteArray out;
    out += addressHeader("From", { sender });
    const QStringList to = validRecipients(message.toRecipients);
    if (!to.isEmpty())
        out += addressHeader("To", to);
    out += unstructuredHeader("Subject", message.subject);
    out += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    out += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@zolto>\r\n";
    out += "MIME-Version: 1.0\r\n";

    const QByteArray textType = message.bodyIsHtml ? "text/html" : "text/plain";
    auto bodyPart = [&] {
        QByteArray part = "Content-Type: " + textType + "; charset=utf-8\r\n";
        part += "Content-Transfer-Encoding: base64\r\n\r\n";
        part += wrappedBase64(message.body.toUtf8());
        return part;
    };
    if (message.attachments.isEmpty()) {
        out += bodyPart();
        return out;
    }
    const QByteArray boundary = "=_zolto_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    out += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + bodyPart();
    for (const MailAttachment& attachment : message.attachments) {
        const QString name = safeFileName(attachment.fileName);
        out += "--" + boundary + "\r\n";
        out += headerWithParameters("Content-Type", mimeType(attachment.mimeType), parameter("name", name));
        out += headerWithParameters("Content-Disposition", "attachment", parameter("filename", name));
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += wrappedBase64(attachment.data);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

QString MailComposer::outboxFolder()
{
    return Paths::documentsPath(kOutboxFolder);
}

QString MailComposer::draftsFolder()
{
    return Paths::documentsPath(kDraftsFolder);
}

QString MailComposer::folderForDisplay(const QString& path)
{
    const QString folder = QDir::cleanPath(path);
    const QString home = QDir::cleanPath(QDir::homePath());
    if (home != QLatin1String("/") && folder.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + folder.mid(home.size());
    return QDir::toNativeSeparators(folder);
}

QString MailComposer::draftsFolderForDisplay()
{
    return folderForDisplay(draftsFolder());
}

QString MailComposer::savedNotice(const QString& savedText)
{
    return savedText + QLatin1Char('\n') + draftsFolderForDisplay();
}

QString MailComposer::writeMessage(const MailMessage& message, const QString& folderPath, QString* error)
{
    // A recipient the person did not mean must not be dropped quietly.
    if (const QStringList invalid = invalidRecipients(message.toRecipients); !invalid.isEmpty()) {
        if (error)
            *error = invalidRecipientMessage(invalid.first());
        return {};
    }
    if (const WriteFailure failure = FileWriter::makeFolder(folderPath)) {
        if (error)
            *error = cannotSaveText(failure);
        return {};
    }
    QDir folder(folderPath);
    const QString path = folder.filePath(uniqueStem(folder) + ".eml");
    if (const WriteFailure failure = FileWriter::writeFile(path, rfc5322(message))) {
        if (error)
            *error = cannotSaveText(failure);
        return {};
    }
    return path;
}

MailComposer::Result MailComposer::saveDraft(const MailMessage& message, QString* error)
{
    return writeMessage(message, draftsFolder(), error).isEmpty() ? Result::Failed : Result::Saved;
}

void MailComposer::send(const MailMessage& message, Completion completion)
{
    QString error;
    const QString program = mailLauncher();
    if (program.isEmpty()) {
        // Nothing can send it: it is kept where the person is told it is.
        const Result saved = saveDraft(message, &error);
        if (saved == Result::Saved)
            Log::print("no mail client: the message was saved into %s\n", qPrintable(draftsFolder()));
        completion(saved, error);
        return;
    }
    const QString emlPath = writeMessage(message, outboxFolder(), &error);
    if (emlPath.isEmpty()) {
        completion(Result::Failed, error);
        return;
    }
    // The client is given the attachments as files beside the message.
    const QString stem = QFileInfo(emlPath).completeBaseName();
    QStringList arguments { QStringLiteral("--utf8"), QStringLiteral("--subject"), withoutControls(message.subject) };
    const QString plainBody = plainTextBody(message);
    if (!plainBody.isEmpty())
        arguments << QStringLiteral("--body") << plainBody;
    QDir folder(outboxFolder());
    QStringList attachmentPaths;
    for (const MailAttachment& attachment : message.attachments) {
        const QString path = folder.filePath(stem + "-" + safeFileName(attachment.fileName));
        if (const WriteFailure failure = FileWriter::writeFile(path, attachment.data)) {
            // Nothing half-made stays behind in the outbox; the recording itself is untouched.
            for (const QString& written : std::as_const(attachmentPaths))
                QFile::remove(written);
            QFile::remove(emlPath);
            completion(Result::Failed, cannotSaveText(failure));
            return;
        }
        attachmentPaths << path;
        arguments << QStringLiteral("--attach") << path;
    }
    arguments << validRecipients(message.toRecipients);

    // A hand-over that fails keeps the message as a draft, as if there were no client.
    auto handOverFailed = [emlPath, attachmentPaths, completion](const QString& why) {
        QString keptError;
        const Result kept = keepAsDraft(emlPath, attachmentPaths, &keptError);
        const QString outcome = kept == Result::Saved ? "it was saved into " + draftsFolder() : keptError;
        Log::print("the mail client did not take the message (%s); %s\n", qPrintable(why), qPrintable(outcome));
        completion(kept, keptError);
    };
    const pid_t pid = startLauncher(program, arguments);
    if (pid < 0) {
        handOverFailed(QStringLiteral("%1 could not be started").arg(QFileInfo(program).fileName()));
        return;
    }
    auto launcher = std::make_shared<Launcher>(Launcher { pid, QFileInfo(program).fileName(), 0, nullptr });
    launcher->decided = [completion, handOverFailed](bool handedOver, const QString& why) {
        if (handedOver)
            completion(Result::Sent, {});
        else
            handOverFailed(why);
    };
    RunLoop::main().callLater(&kLaunchers, kLauncherPoll, [launcher] { pollLauncher(launcher); });
}

}
