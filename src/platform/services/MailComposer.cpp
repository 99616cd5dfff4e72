#include "platform/services/MailComposer.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/ui/MailComposeView.h"
#include "platform/ui/ModalPresenter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTextDocumentFragment>
#include <QUuid>

namespace platform {

namespace {

std::unique_ptr<MailComposer>& sharedComposer()
{
    static std::unique_ptr<MailComposer> composer;
    return composer;
}

// One header line's value: line breaks and other control characters become blanks, so a value
// cannot end its header; non-ASCII text is an RFC 2047 encoded word.
QByteArray headerValue(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text)
        clean += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QChar(' ') : c;
    bool ascii = true;
    for (QChar c : clean)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return clean.toLatin1();
    return "=?UTF-8?B?" + clean.toUtf8().toBase64() + "?=";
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

// Addresses are what the user typed; anything that could pass for a command-line option or break
// a header is left out.
QStringList cleanRecipients(const QStringList& recipients)
{
    QStringList clean;
    for (const QString& r : recipients) {
        QString address = r.trimmed();
        if (address.isEmpty() || address.startsWith(QLatin1Char('-')) || address.contains(QRegularExpression("[\\x00-\\x1f,;<>\"]")))
            continue;
        clean << address;
    }
    return clean;
}

QString uniqueStem(const QDir& folder)
{
    const QString base = QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss-zzz");
    QString stem = base;
    for (int i = 1; folder.exists(stem + ".eml"); ++i)
        stem = base + QStringLiteral("-%1").arg(i);
    return stem;
}

bool writeFile(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(QFileInfo(path).fileName(), file.errorString());
        return false;
    }
    return true;
}

}

bool MailComposer::canSendMail() const
{
    QDir folder(outboxFolder());
    return folder.mkpath(QStringLiteral(".")) && QFileInfo(folder.path()).isWritable();
}

void MailComposer::present(const MailMessage& message, Completion completion, QWidget* host)
{
    dismiss();
    m_completion = std::move(completion);
    auto* view = new MailComposeView(message);
    m_view = view;
    view->onCancel = [this] { finish(Result::Cancelled, {}); };
    view->onSave = [this](const MailMessage& edited) {
        QString error;
        Result result = saveDraft(edited, &error);
        finish(result, error);
    };
    view->onSend = [this](const MailMessage& edited) {
        QString error;
        Result result = send(edited, &error);
        finish(result, error);
    };
    ModalPresenter::present(view, host);
}

void MailComposer::dismiss()
{
    if (m_view)
        ModalPresenter::dismiss(m_view);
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

QByteArray MailComposer::rfc5322(const MailMessage& message, const QString& from)
{
    const QString sender = from.isEmpty() ? Settings::shared().string("MailFromAddress",
                                                qEnvironmentVariable("USER", "zolto") + "@" + QSysInfo::machineHostName())
                                          : from;
    QByteArray out;
    out += "From: " + headerValue(sender) + "\r\n";
    const QStringList to = cleanRecipients(message.toRecipients);
    if (!to.isEmpty())
        out += "To: " + headerValue(to.join(QStringLiteral(", "))) + "\r\n";
    out += "Subject: " + headerValue(message.subject) + "\r\n";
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
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + bodyPart();
    for (const MailAttachment& attachment : message.attachments) {
        const QByteArray name = headerValue(safeFileName(attachment.fileName));
        QByteArray type = attachment.mimeType.toLatin1();
        if (type.isEmpty() || type.contains('\r') || type.contains('\n') || type.contains(';'))
            type = "application/octet-stream";
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + type + "; name=\"" + name + "\"\r\n";
        out += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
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

QString MailComposer::writeMessage(const MailMessage& message, const QString& folderPath, QString* error)
{
    QDir folder(folderPath);
    if (!folder.mkpath(QStringLiteral("."))) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1").arg(folderPath);
        return {};
    }
    const QString path = folder.filePath(uniqueStem(folder) + ".eml");
    return writeFile(path, rfc5322(message), error) ? path : QString();
}

MailComposer::Result MailComposer::saveDraft(const MailMessage& message, QString* error)
{
    return writeMessage(message, draftsFolder(), error).isEmpty() ? Result::Failed : Result::Saved;
}

MailComposer::Result MailComposer::send(const MailMessage& message, QString* error)
{
    const QString emlPath = writeMessage(message, outboxFolder(), error);
    if (emlPath.isEmpty())
        return Result::Failed;

    const QString launcher = Settings::shared().string(kLauncherSetting, kDefaultLauncher);
    const QString program = QFileInfo(launcher).isAbsolute() ? launcher : QStandardPaths::findExecutable(launcher);
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        Log::print("no mail client: the message waits in %s\n", qPrintable(emlPath));
        return Result::Saved;
    }
    // The client is given the attachments as files beside the message.
    const QString stem = QFileInfo(emlPath).completeBaseName();
    QStringList arguments { QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject };
    const QString plainBody = message.bodyIsHtml ? QTextDocumentFragment::fromHtml(message.body).toPlainText() : message.body;
    if (!plainBody.isEmpty())
        arguments << QStringLiteral("--body") << plainBody;
    QDir folder(outboxFolder());
    for (const MailAttachment& attachment : message.attachments) {
        const QString path = folder.filePath(stem + "-" + safeFileName(attachment.fileName));
        if (!writeFile(path, attachment.data, error))
            return Result::Failed;
        arguments << QStringLiteral("--attach") << path;
    }
    arguments << cleanRecipients(message.toRecipients);
    if (!QProcess::startDetached(program, arguments)) {
        if (error)
            *error = QStringLiteral("The mail client %1 could not be started").arg(QFileInfo(program).fileName());
        return Result::Failed;
    }
    return Result::Sent;
}

}
