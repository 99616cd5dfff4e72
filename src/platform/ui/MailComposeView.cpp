/*
 * The compose screen copies the MailMessage, builds one widget per field in the constructor, and
 * places them in layOut on every resize. fitTitle refits the bar title whenever the subject text
 * changes or the layout runs. message() rebuilds the outgoing message from the fields on demand,
 * with the body taken from the editor only after the person changed it. Each bar button checks its
 * callback (and, for Save and Send, the recipients), then calls setAnswered before the callback,
 * so a second press is impossible.
 */
#include "platform/ui/MailComposeView.h"

#include "platform/core/Strings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

namespace platform {

namespace {

constexpr int kMargin = 12;
constexpr int kBarHeight = 44;
constexpr int kFieldHeight = 30;
constexpr int kBarButtonWidth = 76;
// The title sits between the bar's buttons.
constexpr int kTitleInset = kMargin / 2 + kBarButtonWidth + 6;
constexpr int kTitleFontSize = 17;
constexpr int kMinimumTitleFontSize = 11;

// Send gets the bold font. The three title colours cover the normal, highlighted and disabled
// states.
Button* barButton(const QString& title, bool strong, QWidget* parent)
{
    auto* button = new Button(parent);
    button->setTitle(Strings::localized(title));
    button->setFont(strong ? Fonts::boldSystem(16) : Fonts::system(16));
    button->setTitleColor(Qt::white);
    button->setTitleColor(QColor(200, 230, 200), Button::State::Highlighted);
    button->setTitleColor(QColor(255, 255, 255, 110), Button::State::Disabled);
    button->setTitleShadowColor(QColor(0, 0, 0, 140));
    button->setTitleShadowOffset(QPointF(0, 1));
    button->setAdjustsFontSizeToFitWidth(true);
    return button;
}

QString kilobytes(qint64 bytes)
{
    // Integer division truncates: 1500 bytes shows as "1 kB" and anything under 1024 as "0 kB".
    return QStringLiteral("%1 kB").arg(bytes / 1024);
}

// Shows the pictures the message brings for its images and leaves out the others, which the
// editor would draw as a broken picture (it loads nothing from the network).
void showPictures(QTextDocument* document, const QHash<QString, QImage>& images)
{
    // Each picture is registered under its image name as a URL, so the editor resolves it from the
    // document instead of loading it.
    for (auto it = images.begin(); it != images.end(); ++it)
        document->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    // Fragments are collected first, because removing text while walking the blocks would
    // invalidate the iteration.
    QList<QTextFragment> missing;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextFragment fragment = it.fragment();
                fragment.isValid() && fragment.charFormat().isImageFormat() && !images.contains(fragment.charFormat().toImageFormat().name()))
                missing << fragment;
    QTextCursor cursor(document);
    // Removal goes back to front, so earlier positions stay valid. With fragments at 10 and 40,
    // removing 40 first leaves 10 in place.
    for (auto it = missing.crbegin(); it != missing.crend(); ++it) {
        cursor.setPosition(it->position());
        cursor.setPosition(it->position() + it->length(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // The person cannot bring a left-out picture back with undo.
    document->clearUndoRedoStacks();
}

}

MailComposeView::MailComposeView(const MailMessage& message, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
{
    setObjectName("MailComposeView");
    setAttribute(Qt::WA_NoSystemBackground);
    const QString fieldStyle = "QLineEdit, QTextEdit { background: white; color: black; border: 1px solid #8a9; "
                               "border-radius: 4px; padding: 2px 4px; }";
    // Set on the view, the sheet styles every child line edit and the text edit.
    setStyleSheet(fieldStyle);

    // The subject is the person's or a server's text: shown as it is, never as markup.
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet("color: white; background: transparent;");

    m_toLabel = new QLabel(Strings::localized("To:"), this);
    m_subjectLabel = new QLabel(Strings::localized("Subject:"), this);
    for (QLabel* label : { m_toLabel, m_subjectLabel }) {
        label->setFont(Fonts::system(14));
        label->setStyleSheet("color: #333; background: transparent;");
    }
    // Recipients are joined with ", ", so message() splitting on commas and semicolons gets the
    // same list back.
    m_to = new QLineEdit(message.toRecipients.join(QStringLiteral(", ")), this);
    m_to->setFont(Fonts::system(14));
    m_subject = new QLineEdit(message.subject, this);
    m_subject->setFont(Fonts::system(14));
    // A long text opens at its beginning, where it can be read.
    for (QLineEdit* field : { m_to, m_subject })
        field->setCursorPosition(0);
    connect(m_subject, &QLineEdit::textChanged, this, [this] { fitTitle(); });
    m_body = new QTextEdit(this);
    m_body->setFont(Fonts::system(14));
    if (message.bodyIsHtml) {
        m_body->setHtml(message.body);
        showPictures(m_body->document(), message.images);
    } else {
        m_body->setPlainText(message.body);
    }
    // Connected after the body is filled and its pictures are pruned, so that setup does not count
    // as an edit.
    connect(m_body, &QTextEdit::textChanged, this, [this] { m_bodyEdited = true; });

    QStringList names;
    for (const MailAttachment& attachment : message.attachments)
        names << QStringLiteral("%1 (%2)").arg(attachment.fileName, kilobytes(attachment.data.size()));
    m_attachments = new QLabel(names.join(QStringLiteral("\n")), this);
    m_attachments->setFont(Fonts::system(13));
    m_attachments->setStyleSheet("color: #245; background: transparent;");
    m_attachments->setVisible(!names.isEmpty());

    m_cancel = barButton("Cancel", false, this);
    m_save = barButton("Save", false, this);
    m_send = barButton("Send", true, this);
    // The screen answers once: its buttons stay off from then on, while the message is handed over
    // and until the screen goes.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        // Without a callback, the button does nothing and the screen stays unanswered.
        if (!onCancel)
            return;
        setAnswered();
        onCancel();
    });
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        // A refused recipient shows an alert and leaves the buttons on, so the person can correct
        // it and try again.
        if (!onSave || !acceptsRecipients())
            return;
        setAnswered();
        onSave(this->message());
    });
    connect(m_send, &QAbstractButton::clicked, this, [this] {
        if (!onSend || !acceptsRecipients())
            return;
        setAnswered();
        onSend(this->message());
    });
    resize(320, 480);
}

void MailComposeView::setAnswered()
{
    for (Button* button : { m_cancel, m_save, m_send })
        button->setEnabled(false);
}

bool MailComposeView::acceptsRecipients()
{
    // Recipients are checked in their parsed form from message(), not as the raw field text.
    const QStringList invalid = MailComposer::invalidRecipients(message().toRecipients);
    if (invalid.isEmpty())
        return true;
    // Only the first invalid recipient is named.
    auto* alert = new AlertView(Strings::localized("Error"), MailComposer::invalidRecipientMessage(invalid.first()), nullptr,
        Strings::localized("OK"));
    alert->show(this);
    m_to->setFocus();
    return false;
}

QString MailComposeView::titleText() const
{
    // simplified collapses runs of whitespace, so a subject of only spaces falls back to the
    // localized "New Message".
    const QString subject = m_subject->text().simplified();
    return subject.isEmpty() ? Strings::localized("New Message") : subject;
}

void MailComposeView::fitTitle()
{
    // The largest size down to a readable one that shows the whole title, else cut with an ellipsis.
    const QString text = titleText();
    QFont font = Fonts::boldSystem(kTitleFontSize);
    // Sizes 17 down to 12 are tried. When none fits, the font ends at 12 and the text is elided
    // below.
    for (int size = kTitleFontSize; size > kMinimumTitleFontSize; --size) {
        font = Fonts::boldSystem(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= m_title->width())
            break;
    }
    m_title->setFont(font);
    // Eliding changes nothing when the text already fits the label.
    m_title->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, m_title->width()));
}

MailMessage MailComposeView::message() const
{
    // Starting from the stored copy keeps the attachments, images and body format that are not
    // edited here.
    MailMessage edited = m_message;
    edited.toRecipients.clear();
    static const QRegularExpression separator(QStringLiteral("[,;]"));
    for (const QString& part : m_to->text().split(separator, Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            edited.toRecipients << part.trimmed();
    edited.subject = m_subject->text();
    // An untouched body goes out as the app wrote it, not as the editor re-encodes it.
    if (m_bodyEdited) {
        // An HTML body is taken back as the editor's own HTML.
        edited.body = edited.bodyIsHtml ? m_body->toHtml() : m_body->toPlainText();
    }
    return edited;
}

void MailComposeView::resizeEvent(QResizeEvent*)
{
    layOut();
}

void MailComposeView::layOut()
{
    const int w = width();
    m_cancel->setGeometry(kMargin / 2, 4, kBarButtonWidth, kBarHeight - 8);
    m_send->setGeometry(w - kBarButtonWidth - kMargin / 2, 4, kBarButtonWidth, kBarHeight - 8);
    // The title spans w - 2 × 88 (6 + 76 + 6 on each side), 144 points at width 320.
    m_title->setGeometry(kTitleInset, 0, w - 2 * kTitleInset, kBarHeight);
    fitTitle();
    int y = kBarHeight + kMargin;
    m_toLabel->setGeometry(kMargin, y, 64, kFieldHeight);
    m_to->setGeometry(kMargin + 68, y, w - 2 * kMargin - 68, kFieldHeight);
    y += kFieldHeight + 6;
    m_subjectLabel->setGeometry(kMargin, y, 64, kFieldHeight);
    m_subject->setGeometry(kMargin + 68, y, w - 2 * kMargin - 68, kFieldHeight);
    y += kFieldHeight + 8;
    // Laid out before the screen is shown, when nothing is visible yet: the message decides.
    const int attachmentsHeight = 20 * int(m_message.attachments.size());
    // Save sits 48 points above the bottom: 432 at height 480.
    const int saveTop = height() - kMargin - 36;
    // Example at 320 × 480 with no attachments: y is 130, so the body gets 432 - 130 - 16 = 286
    // points. Its height never drops below 40.
    m_body->setGeometry(kMargin, y, w - 2 * kMargin, std::max(40, saveTop - y - attachmentsHeight - 16));
    m_attachments->setGeometry(kMargin, m_body->geometry().bottom() + 6, w - 2 * kMargin, attachmentsHeight);
    m_save->setGeometry((w - 120) / 2, saveTop, 120, 36);
    // Each face is drawn at the button's current size on every layout. Send gets the lighter
    // green.
    for (Button* button : { m_cancel, m_save, m_send }) {
        QImage face(button->size(), QImage::Format_ARGB32_Premultiplied);
        face.fill(Qt::transparent);
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
        p.setBrush(button == m_send ? QColor(70, 140, 60) : QColor(40, 80, 55));
        p.drawRoundedRect(QRectF(face.rect()).adjusted(1, 1, -1, -1), 7, 7);
        p.end();
        button->setBackgroundImage(face);
    }
}

void MailComposeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Paints the whole background because of WA_NoSystemBackground, then the bar's gradient behind
    // the buttons and title.
    painter.fillRect(rect(), QColor(236, 240, 232));
    QLinearGradient bar(0, 0, 0, kBarHeight);
    bar.setColorAt(0, QColor(50, 110, 60));
    bar.setColorAt(1, QColor(25, 70, 40));
    painter.fillRect(QRect(0, 0, width(), kBarHeight), bar);
}

}
