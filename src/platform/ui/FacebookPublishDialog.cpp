/*
 * Covers the host view with a dimmed layer and centres a panel on it. The panel shows the post's
 * attachment fields as plain text above Cancel and Share buttons. The attachment JSON is read once
 * in the constructor into the four text fields. The buttons only call the `onCancel` and `onShare`
 * callbacks. `layoutPanel` places the panel and its children from the cover's current size, at
 * construction and on every resize.
 */
#include "platform/ui/FacebookPublishDialog.h"

#include "platform/core/Strings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace platform {

namespace {
constexpr int kMargin = 14;
constexpr int kButtonHeight = 32;
}

FacebookPublishDialog::Attachment FacebookPublishDialog::parseAttachment(const QString& json)
{
    // Malformed or non-object JSON yields an empty object, so every field reads as an empty
    // string.
    const QJsonObject attachment = QJsonDocument::fromJson(json.toUtf8()).object();
    return { attachment.value("name").toString(), attachment.value("caption").toString(), attachment.value("description").toString(),
        attachment.value("href").toString() };
}

FacebookPublishDialog::FacebookPublishDialog(const QString& action, const QVariantMap& params, QWidget* host)
    : QWidget(host)
{
    setObjectName("FacebookPublishDialog");
    setProperty("action", action);
    const Attachment attachment = parseAttachment(params.value("attachment").toString());
    m_name = attachment.name;
    m_caption = attachment.caption;
    m_description = attachment.description;
    m_link = attachment.link;

    m_panel = new QWidget(this);
    m_panel->setObjectName("FacebookPublishPanel");
    // Own colours, whatever style the host view carries.
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet("#FacebookPublishPanel { background-color: rgb(242, 244, 248); border: 1px solid rgb(59, 89, 152); }"
                           "QLabel { color: rgb(28, 30, 33); background: transparent; }"
                           "QLabel#FacebookPublishTitle { color: white; background-color: rgb(59, 89, 152); }");

    m_title = new QLabel(Strings::localized(kTitle), m_panel);
    m_title->setObjectName("FacebookPublishTitle");
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    // The title label spans the panel from x 0, so this indent lines its text up with the body's
    // left margin.
    m_title->setIndent(kMargin);

    // Plain text only: the texts come from the user and from a server.
    QString body;
    // Non-empty fields are joined with a blank line between them. For example, name "A", no
    // caption or description and link "L" give "A\n\nL".
    for (const QString& line : { m_name, m_caption, m_description, m_link })
        if (!line.isEmpty())
            body += (body.isEmpty() ? QString() : QStringLiteral("\n\n")) + line;
    m_body = new QLabel(body, m_panel);
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_cancelButton = new QPushButton(Strings::localized(kCancel), m_panel);
    m_shareButton = new QPushButton(Strings::localized(kShare), m_panel);
    m_shareButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (onCancel)
            onCancel();
    });
    connect(m_shareButton, &QPushButton::clicked, this, [this] {
        m_shareButton->setEnabled(false); // one post per dialog
        if (onShare)
            onShare();
    });
    // With a host, the cover takes the host's whole rect; without one, layout works from its
    // current size.
    if (host)
        setGeometry(host->rect());
    layoutPanel();
}

void FacebookPublishDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Translucent black over the whole cover dims the host view behind the panel.
    painter.fillRect(rect(), QColor(0, 0, 0, 140));
}

void FacebookPublishDialog::resizeEvent(QResizeEvent*)
{
    layoutPanel();
}

void FacebookPublishDialog::layoutPanel()
{
    // The panel is at most 480 wide and keeps a margin on each side. The body height is clamped
    // between 40 and half the cover's height (but never below 40). For example, a 320 wide cover
    // gives panel 292, inner 264, each button (264 - 14) / 2 = 125, and a 60 high body gives panel
    // height 36 + 14 + 60 + 14 + 32 + 14 = 170.
    const int width = std::min(this->width() - 2 * kMargin, 480);
    const int inner = width - 2 * kMargin;
    const int bodyHeight = std::clamp(m_body->heightForWidth(inner), 40, std::max(40, height() / 2));
    const int height = 36 + kMargin + bodyHeight + kMargin + kButtonHeight + kMargin;
    m_panel->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    m_title->setGeometry(0, 0, width, 36);
    m_body->setGeometry(kMargin, 36 + kMargin, inner, bodyHeight);
    const int buttonWidth = (inner - kMargin) / 2;
    const int y = height - kMargin - kButtonHeight;
    m_cancelButton->setGeometry(kMargin, y, buttonWidth, kButtonHeight);
    m_shareButton->setGeometry(kMargin + buttonWidth + kMargin, y, buttonWidth, kButtonHeight);
}

}
