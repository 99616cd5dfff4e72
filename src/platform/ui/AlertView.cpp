#include "platform/ui/AlertView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

QPointer<QWidget> g_defaultHost;
QList<QPointer<AlertView>> g_visible;

constexpr int kPanelWidth = 284;
constexpr int kMargin = 16;
constexpr int kButtonHeight = 40;
constexpr int kButtonGap = 8;
const QColor kPanelColor(22, 58, 36, 238);
const QColor kPanelBorder(255, 255, 255, 190);
const QColor kCoverColor(0, 0, 0, 110);

// A rounded button face, lighter for the default (non-cancel) buttons.
QImage buttonFace(QSize size, bool strong, bool held)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor top = strong ? QColor(120, 190, 90) : QColor(80, 120, 95);
    QColor bottom = strong ? QColor(60, 135, 45) : QColor(45, 80, 60);
    if (held) {
        top = top.darker(130);
        bottom = bottom.darker(130);
    }
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    QRectF r = QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
    p.setBrush(gradient);
    p.drawRoundedRect(r, 8, 8);
    return image;
}

constexpr QChar kBreakHere(0x200B); // zero-width space: a line may break after it
constexpr QChar kKeepTogether(0x2060); // word joiner: no break at it

// Inside a folder's path (a word with a "/") a line breaks after a "/" that ends one of its names,
// never before a "/" and never after the "/", "~/" or "//" a path starts with (a lone "/" at a
// line's end). Only what is drawn changes.
QString withPathBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        if (end == at) {
            out += text[at++];
            continue;
        }
        const QStringView word = QStringView(text).mid(at, end - at);
        at = end;
        if (!word.contains(QLatin1Char('/'))) {
            out += word;
            continue;
        }
        bool named = false; // a letter or digit came before in the word
        for (qsizetype k = 0; k < word.size(); ++k) {
            const QChar c = word[k];
            const bool slash = c == QLatin1Char('/');
            if (slash && k > 0 && !word[k - 1].isHighSurrogate())
                out += kKeepTogether;
            out += c;
            named = named || c.isLetterOrNumber();
            if (!slash || k + 1 == word.size() || word[k + 1] == QLatin1Char('/') || word[k + 1].isMark())
                continue;
            out += named && word[k - 1] != QLatin1Char('/') ? kBreakHere : kKeepTogether;
        }
    }
    return out;
}

// Whether a line ending at this position breaks a word just before a "/".
bool breaksBeforeSlash(const QString& text, qsizetype at)
{
    qsizetype next = at;
    while (next < text.size() && text[next] == kKeepTogether)
        ++next;
    qsizetype last = at - 1;
    while (last >= 0 && text[last] == kKeepTogether)
        --last;
    return next < text.size() && text[next] == QLatin1Char('/') && last >= 0 && !text[last].isSpace()
        && text[last] != QChar::LineSeparator;
}

// Lays a label's text out at a width: lines break between words and, inside a word too long for
// a line (an address, a folder), where they must, so that no text runs past the label's edges. The
// height the lines take.
qreal layOutText(QTextLayout& layout, const QLabel& label, int width)
{
    QString text = withPathBreaks(label.text());
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(label.font());
    QTextOption option(label.alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A name too long for a line is broken where it must be, but never just before a "/".
        for (int length = line.textLength(); length > 1 && breaksBeforeSlash(text, line.textStart() + length);)
            line.setNumColumns(--length, width);
        line.setPosition(QPointF(0, y));
        // Whole points per line, as the label's own text is laid out.
        y += std::ceil(line.height());
    }
    layout.endLayout();
    return y;
}

// Where the laid-out lines start from the label's top: centred up and down, as a label's text is.
qreal textTop(const QLabel& label, qreal height)
{
    return (label.alignment() & Qt::AlignVCenter) ? (label.height() - height) / 2 : 0;
}

// The alert's texts: plain text that wraps inside a word when it must.
class WrappingLabel final : public QLabel {
public:
    WrappingLabel(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QTextLayout layout;
        return int(std::ceil(layOutText(layout, *this, width)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QTextLayout layout;
        const qreal height = layOutText(layout, *this, width());
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        layout.draw(&painter, QPointF(0, textTop(*this, height)));
    }
};

}

AlertView::AlertView(const QString& title, const QString& message, Delegate* delegate, const QString& cancelButtonTitle,
    const QStringList& otherButtonTitles)
    : m_title(title)
    , m_message(message)
    , m_delegate(delegate)
{
    setObjectName("AlertView");
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_hasCancel = !cancelButtonTitle.isEmpty();
    if (m_hasCancel)
        m_buttonTitles << cancelButtonTitle;
    m_buttonTitles << otherButtonTitles;

    m_panel = new QWidget(this);
    m_panel->setObjectName("AlertPanel");
    m_panel->setAttribute(Qt::WA_NoSystemBackground);

    // Alert texts may come from a server: never read as rich text.
    m_titleLabel = new WrappingLabel(title, m_panel);
    m_titleLabel->setFont(Fonts::boldSystem(17));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet("color: white; background: transparent;");
    m_titleLabel->setVisible(!title.isEmpty());

    m_messageLabel = new WrappingLabel(message, m_panel);
    m_messageLabel->setFont(Fonts::system(14));
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setStyleSheet("color: white; background: transparent;");
    m_messageLabel->setVisible(!message.isEmpty());

    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        auto* button = new Button(m_panel);
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        button->setTitle(m_buttonTitles[i]);
        button->setFont(i == 0 && m_hasCancel ? Fonts::system(16) : Fonts::boldSystem(16));
        button->setTitleColor(Qt::white);
        button->setTitleShadowColor(QColor(0, 0, 0, 150));
        button->setTitleShadowOffset(QPointF(0, 1));
        button->setAdjustsFontSizeToFitWidth(true);
        button->setMinimumFontSize(10);
        connect(button, &QAbstractButton::clicked, this, [this, i] { dismissWithClickedButtonIndex(i); });
        m_buttons << button;
    }
}

AlertView::~AlertView()
{
    g_visible.removeAll(QPointer<AlertView>(this));
    g_visible.removeAll(QPointer<AlertView>());
    if (!m_dismissed)
        giveKeyboardBack();
}

int AlertView::defaultButtonIndex() const
{
    if (m_buttons.isEmpty())
        return -1;
    return m_hasCancel && m_buttons.size() > 1 ? 1 : 0;
}

int AlertView::escapeButtonIndex() const
{
    if (m_hasCancel)
        return 0;
    return m_buttons.size() == 1 ? 0 : -1;
}

QStringList AlertView::shownLines(const QLabel* label, QRectF* rect)
{
    QTextLayout layout;
    const qreal height = layOutText(layout, *label, label->width());
    const qreal top = textTop(*label, height);
    QStringList lines;
    QRectF taken;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines << layout.text().mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).remove(kBreakHere).remove(kKeepTogether);
        taken |= line.naturalTextRect().translated(0, top);
    }
    if (rect)
        *rect = taken;
    return lines;
}

Button* AlertView::buttonAt(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

void AlertView::setDefaultHost(QWidget* host)
{
    g_defaultHost = host;
}

QWidget* AlertView::defaultHost()
{
    return g_defaultHost;
}

QList<AlertView*> AlertView::visibleAlerts()
{
    QList<AlertView*> alerts;
    for (const QPointer<AlertView>& alert : g_visible)
        if (alert && !alert->m_dismissed)
            alerts << alert.data();
    return alerts;
}

void AlertView::show(QWidget* host)
{
    if (!host)
        host = g_defaultHost;
    if (host) {
        setParent(host);
        host->installEventFilter(this); // follow the host's size
        setGeometry(host->rect());
    } else {
        // No window to draw in: the alert is a window of the panel's size.
        setWindowFlag(Qt::FramelessWindowHint);
        resize(kPanelWidth + 2 * kMargin, 600);
        layOut();
        resize(m_panel->width() + 2 * kMargin, m_panel->height() + 2 * kMargin);
    }
    layOut();
    g_visible.removeAll(QPointer<AlertView>());
    g_visible << QPointer<AlertView>(this);
    QWidget::show();
    raise();
    takeKeyboard();
}

void AlertView::takeKeyboard()
{
    QWidget* focus = window()->focusWidget();
    if (!focus)
        focus = QApplication::focusWidget();
    if (focus != this)
        m_previousFocus = focus;
    // Inside the scaled window the screen is an item of a graphics scene; its proxy must hold the
    // scene's focus for keys to reach a widget on the screen.
    if (QGraphicsProxyWidget* proxy = window()->graphicsProxyWidget()) {
        proxy->setFlag(QGraphicsItem::ItemIsFocusable);
        if (!proxy->hasFocus())
            proxy->setFocus(Qt::OtherFocusReason);
    }
    setFocus(Qt::OtherFocusReason);
}

// Back to the widget that had the keyboard, skipping alerts that went in the meantime; nowhere when
// that widget is gone or hidden.
void AlertView::giveKeyboardBack()
{
    if (!hasFocus() && QApplication::focusWidget() != this && window()->focusWidget() != this)
        return;
    QWidget* target = m_previousFocus;
    while (auto* alert = qobject_cast<AlertView*>(target)) {
        if (!alert->m_dismissed && alert->isVisible())
            break;
        target = alert->m_previousFocus;
    }
    if (target && target->isVisible() && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
}

void AlertView::keyPressEvent(QKeyEvent* event)
{
    // The alert is modal: no key reaches what lies below it.
    event->accept();
    if (event->isAutoRepeat() || m_dismissed)
        return;
    int index = -1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        index = defaultButtonIndex();
        break;
    case Qt::Key_Escape:
        index = escapeButtonIndex();
        break;
    default:
        return;
    }
    if (index >= 0)
        dismissWithClickedButtonIndex(index);
}

void AlertView::layOut()
{
    const int width = std::min(kPanelWidth, std::max(160, this->width() - 2 * kMargin));
    const int inner = width - 2 * kMargin;
    int y = kMargin + 4;
    if (!m_title.isEmpty()) {
        int h = m_titleLabel->heightForWidth(inner);
        m_titleLabel->setGeometry(kMargin, y, inner, std::max(h, 20));
        y += m_titleLabel->height() + 6;
    }
    if (!m_message.isEmpty()) {
        int h = m_messageLabel->heightForWidth(inner);
        m_messageLabel->setGeometry(kMargin, y, inner, std::max(h, 18));
        y += m_messageLabel->height() + 6;
    }
    y += 8;
    // Two buttons share a row (cancel on the left), more are stacked.
    if (m_buttons.size() == 2) {
        const int w = (inner - kButtonGap) / 2;
        for (int i = 0; i < 2; ++i)
            m_buttons[i]->setGeometry(kMargin + i * (w + kButtonGap), y, w, kButtonHeight);
        y += kButtonHeight + kButtonGap;
    } else {
        // Stacked, the cancel button comes last, as the user expects it at the bottom.
        QList<int> order;
        for (int i = m_hasCancel ? 1 : 0; i < m_buttons.size(); ++i)
            order << i;
        if (m_hasCancel)
            order << 0;
        for (int i : order) {
            m_buttons[i]->setGeometry(kMargin, y, inner, kButtonHeight);
            y += kButtonHeight + kButtonGap;
        }
    }
    for (int i = 0; i < m_buttons.size(); ++i) {
        const bool strong = !(i == 0 && m_hasCancel) || m_buttons.size() == 1;
        QSize size = m_buttons[i]->size();
        m_buttons[i]->setBackgroundImage(buttonFace(size, strong, false));
        m_buttons[i]->setBackgroundImage(buttonFace(size, strong, true), Button::State::Highlighted);
    }
    const int height = y - kButtonGap + kMargin;
    m_panel->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

bool AlertView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layOut();
    }
    return QWidget::eventFilter(watched, event);
}

void AlertView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (parentWidget())
        painter.fillRect(rect(), kCoverColor);
    QRectF panel = QRectF(m_panel->geometry()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(kPanelBorder, 2));
    painter.setBrush(kPanelColor);
    painter.drawRoundedRect(panel, 12, 12);
}

void AlertView::dismissWithClickedButtonIndex(int index)
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    // Keep this alive through the delegate's calls, which may show other alerts or close screens.
    QPointer<AlertView> self(this);
    if (m_delegate)
        m_delegate->alertViewClickedButtonAtIndex(this, index);
    if (!self)
        return;
    giveKeyboardBack();
    hide();
    if (m_delegate)
        m_delegate->alertViewDidDismissWithButtonIndex(this, index);
    if (!self)
        return;
    if (onDismiss)
        onDismiss(index);
    if (self)
        deleteLater();
}

}
