#pragma once

#include "platform/core/RunLoop.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// The mail composer: a compose screen over the app's view with the subject, the body and the
// attachments the app filled in. Send writes the message (RFC 5322: header lines folded within 78
// characters, non-ASCII text as RFC 2047 encoded words, MIME with the attachments in base64) into
// the outbox folder and hands it to the desktop's mail client through xdg-email, started with an
// argument vector (never a shell) and a plain-text body; Save writes it into the drafts folder.
// Files are written whole or not at all, and a failed write says why and where (a full disk, no
// permission, a file in a folder's place), from the system's own error number.
// "Sent" means the mail client took the message: xdg-email ended well, or still runs (it is the
// client) after kHandOverWait. The person sends it from the client, and is told so. Without a mail
// client, or when xdg-email refuses the message (it ends with an error when no client is set up),
// Send saves it into the drafts folder instead, and the result says "saved". Recipients must be
// plain addresses (name@example.com): the compose screen refuses others with a message, and the
// writer never writes them. The result codes are 0 cancelled, 1 saved, 2 sent, 3 failed. Main
// thread; the completion runs on the main thread after present() returned. Tests install a fake
// through setShared().

namespace platform {

struct MailAttachment {
    QByteArray data;
    QString mimeType;
    QString fileName;
};

struct MailMessage {
    QStringList toRecipients;
    QString subject;
    QString body;
    bool bodyIsHtml = false;
    QList<MailAttachment> attachments;
    // Pictures the compose screen shows for the HTML body's images, by their source as written in
    // the body (the mail itself keeps the sources). The screen leaves out an image without one.
    QHash<QString, QImage> images;
};

class MailComposer {
public:
    enum class Result { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };
    using Completion = std::function<void(Result result, const QString& error)>;

    static inline const QString kOutboxFolder = QStringLiteral("Outbox");
    static inline const QString kDraftsFolder = QStringLiteral("Drafts");
    // The setting naming the program that hands a message to the mail client.
    static inline const QString kLauncherSetting = QStringLiteral("MailLauncher");
    static inline const QString kDefaultLauncher = QStringLiteral("xdg-email");
    // Header lines are folded to this length where the text allows, and never exceed the limit.
    static constexpr int kFoldedLineLength = 78;
    static constexpr int kLineLengthLimit = 998;
    // How long a started xdg-email may take to refuse the message. It ends at once when it hands the
    // message over or finds no client; one still running then is the mail client itself.
    static constexpr double kHandOverWait = 3.0;
    // What the person is told of a message the mail client took: it is not sent yet.
    static inline const QString kHandedOverText = QStringLiteral("Mail was handed to your mail client. Send it from there.");

    virtual ~MailComposer() = default;

    // Whether a composed message can go anywhere (the folder Send writes to can be written).
    virtual bool canSendMail() const;
    // Why a composed message cannot go anywhere, for the person; empty when it can.
    virtual QString unavailableReason() const;
    // Shows the compose screen over host (the app's view when null). The screen stays up after the
    // completion until dismiss().
    virtual void present(const MailMessage& message, Completion completion, QWidget* host = nullptr);
    virtual void dismiss();
    virtual bool isPresented() const;

    static MailComposer& shared();
    static void setShared(std::unique_ptr<MailComposer> composer);

    // The message as RFC 5322 text with CRLF line ends. Control characters in header values become
    // blanks, so no text the app puts in a header can add a header of its own; recipients that are
    // not plain addresses are left out (writeMessage() refuses them).
    static QByteArray rfc5322(const MailMessage& message, const QString& from = {});
    // Writes the message into folder (a fresh unique name); the path, or empty with error set.
    static QString writeMessage(const MailMessage& message, const QString& folder, QString* error);
    // Writes the message into the outbox and hands it to the mail client (Sent); without a client,
    // or when the client refuses it, it is saved into the drafts folder instead (Saved). The
    // completion runs on the main thread: at once, or once the hand-over is decided.
    static void send(const MailMessage& message, Completion completion);
    static Result saveDraft(const MailMessage& message, QString* error);
    static QString outboxFolder();
    static QString draftsFolder();
    // A folder as the person can find it (the home folder written "~").
    static QString folderForDisplay(const QString& path);
    static QString draftsFolderForDisplay();
    // What the person is told of a saved mail: savedText with the drafts folder on a line of its own.
    static QString savedNotice(const QString& savedText);
    // A file name for an attachment: one path component without quotes or control characters.
    static QString safeFileName(const QString& name);
    // Tests: the bytes of every file the composer (or the photo album) writes go to this device
    // instead (the file is still made and then removed), so "/dev/full" gives a real full disk;
    // empty writes the files.
    static void setFaultDevice(const QString& device);

    // A plain address (local@domain, a dot-atom local part, a domain of letters, digits and hyphens
    // or an international name) that cannot pass for a command-line option.
    static bool isValidAddress(const QString& address);
    // The recipients that are not plain addresses, as typed.
    static QStringList invalidRecipients(const QStringList& recipients);
    // What the person is told about a refused recipient.
    static QString invalidRecipientMessage(const QString& recipient);
    // The body as plain text for the mail client: an HTML body's text with its line structure, a
    // link's address after its text when the two differ, and nothing for a picture.
    static QString plainTextBody(const MailMessage& message);

protected:
    void finish(Result result, const QString& error);

private:
    QPointer<QWidget> m_view;
    Completion m_completion;
    // Counts presentations, so a hand-over that ends late answers only its own.
    quint64 m_presentation = 0;
    // The late answers of hand-overs: none arrives once the composer is gone.
    RunLoopOwner m_lateCalls;
};

}
