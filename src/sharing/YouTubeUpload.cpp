/*
 * Builds and drives the YouTube form. loadViewWithDelegate lays out the labels, fields and buttons
 * and fills the account fields from the credentials read in the constructor; shareVideo checks the
 * required fields, saves the account and hands control to the delegate. Focus changes on the title
 * and description (seen through the event filter) and changes in the input method's visibility all
 * lead to followKeyboard, which moves the whole panel with one reused position animation; the move
 * up is delayed through the run loop's delayed calls.
 */
#include "sharing/YouTubeUpload.h"

#include "platform/core/Strings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "sharing/ShareButton.h"
#include "sharing/ShareImages.h"
#include "sharing/ShareLabel.h"
#include "sharing/ShareTextField.h"
#include "sharing/ShareTextView.h"
#include "sharing/YouTubeUploadProgress.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPropertyAnimation>
#include <QPushButton>

namespace zolto {

using platform::Strings;

namespace {

// Blanks and tabs at either end do not count as input.
QString trimmedBlanks(const QString& text)
{
    // Only spaces and tabs are trimmed, unlike QString::trimmed, which also strips newlines; for
    // example "  ab\t" gives "ab", and an all-blank text gives an empty string.
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

}

YouTubeUpload::YouTubeUpload(QWidget* parent)
    : SharePanel(parent)
    , m_credentials(UserCredentials::load())
{
    setObjectName("YouTubeUpload");
}

YouTubeUpload::~YouTubeUpload() = default;

void YouTubeUpload::loadViewWithDelegate(Delegate* delegate)
{
    clear();
    m_delegate = delegate;
    const bool ipad = ShareImages::isIpad();

    // Behind everything: a tap outside the fields hides the keyboard.
    auto* background = new QPushButton(this);
    background->setFlat(true);
    background->setFocusPolicy(Qt::NoFocus);
    background->setStyleSheet("QPushButton { background: transparent; border: none; }");
    // It covers the panel's rect as it is at load time, and it is created first so that every
    // later sibling lies above it and takes its own taps.
    background->setGeometry(rect());
    background->show();
    // Only a tap: released() also fires when a press slides off the form.
    connect(background, &QPushButton::clicked, this, [this] { closeKeyboardVideo(); });
    m_backgroundButton = background;

    addCentredImage(YouTubeUploadProgress::kLogo, YouTubeUploadProgress::kLogoIpad, ipad ? 30 : 28);
    // Each text is a reference to one of the static constants, which outlive the array.
    struct LabelSpec {
        const QString& text;
        QRect phone, tablet;
    };
    const LabelSpec labels[] = {
        { kUsernameLabel, { 24, 95, 200, 20 }, { 70, 135, 130, 20 } },
        { kPasswordLabel, { 24, 155, 200, 20 }, { 70, 200, 130, 20 } },
        { kTitleLabel, { 24, 215, 200, 20 }, { 70, 265, 100, 20 } },
        { kDescriptionLabel, { 24, 275, 200, 20 }, { 70, 330, 200, 20 } },
    };
    for (const LabelSpec& spec : labels) {
        auto* label = new ShareLabel(ipad ? spec.tablet : spec.phone, this);
        label->setText(Strings::localized(spec.text));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->show();
    }

    const QString fieldImage = ShareImages::deviceName(kFieldImage, kFieldImageIpad);
    m_usernameView = new ShareTextField(fieldImage, ipad ? QPoint(70, 158) : QPoint(24, 117), this);
    m_passwordView = new ShareTextField(fieldImage, ipad ? QPoint(70, 223) : QPoint(24, 177), this);
    m_titleView = new ShareTextField(fieldImage, ipad ? QPoint(70, 288) : QPoint(24, 237), this);
    m_usernameView->setPlaceholderText(Strings::localized(kUsernamePlaceholder));
    m_usernameView->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_passwordView->setPlaceholderText(Strings::localized(kPasswordPlaceholder));
    m_passwordView->setEchoMode(QLineEdit::Password);
    m_passwordView->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Return only drops focus: it moves to no other field and starts no upload, though on the
    // title the focus loss lets the form move back down.
    for (ShareTextField* field : { m_usernameView, m_passwordView, m_titleView }) {
        connect(field, &QLineEdit::returnPressed, field, [field] { field->clearFocus(); });
        field->show();
    }

    const QImage descriptionImage = ShareImages::named(kDescriptionImage, kDescriptionImageIpad);
    QSize descriptionSize = ShareImages::pointSize(descriptionImage);
    // These sizes are used when the description picture has no point size, so the text view still
    // gets a frame.
    if (descriptionSize.isEmpty())
        descriptionSize = ipad ? QSize(400, 150) : QSize(270, 100);
    const QRect descriptionFrame(ipad ? QPoint(70, 353) : QPoint(25, 297), descriptionSize);
    if (!descriptionImage.isNull()) {
        auto* picture = new platform::ImageView(descriptionImage, this);
        picture->setGeometry(descriptionFrame);
        picture->show();
    }
    m_descriptionView = new ShareTextView(descriptionFrame, this);
    m_descriptionView->show();
    // Only these two are filtered, because their focus is what decides whether the form moves up.
    m_titleView->installEventFilter(this);
    m_descriptionView->installEventFilter(this);
    // UniqueConnection keeps repeated loads from connecting followKeyboard more than once.
    if (QInputMethod* inputMethod = QGuiApplication::inputMethod())
        connect(inputMethod, &QInputMethod::visibleChanged, this, &YouTubeUpload::followKeyboard, Qt::UniqueConnection);

    // The upload button is centred using the width of the share button's background picture.
    const int buttonWidth = ShareImages::pointSize(ShareImages::named(ShareButton::kBackground, ShareButton::kBackgroundIpad)).width();
    m_shareButton = ShareButton::buttonWithText(Strings::localized(kUploadButton), QString(),
        QPoint((width() - buttonWidth) / 2, ipad ? 516 : 405), this);
    m_shareButton->show();
    connect(m_shareButton, &QAbstractButton::clicked, this, [this] { shareVideo(); });
    m_closeButton = addCloseButton();
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->closeYouTubeUpload();
    });

    // The account fields start with the remembered account, or empty when none was stored.
    m_usernameView->setText(m_credentials.username());
    m_passwordView->setText(m_credentials.password());
}

bool YouTubeUpload::shareVideo()
{
    // Focus is dropped first so that the form goes back down before a warning or the hand-over.
    closeKeyboardVideo();
    const struct {
        ShareTextField* field;
        const QString& message;
    } required[] = {
        { m_usernameView, kEnterUsername },
        { m_passwordView, kEnterPassword },
        { m_titleView, kEnterTitle },
    };
    // The fields are checked in order and only the first empty one is reported: with both the user
    // name and the title blank, only the user-name warning appears. A title of " \t " counts as
    // empty.
    for (const auto& r : required) {
        if (!trimmedBlanks(r.field->text()).isEmpty())
            continue;
        auto* alert = new platform::AlertView(Strings::localized(kWarning), Strings::localized(r.message), nullptr, Strings::localized("OK"));
        // With a default host the alert goes there; otherwise it is shown on this panel's window.
        alert->show(platform::AlertView::defaultHost() ? nullptr : window());
        if (m_delegate)
            m_delegate->closeUploadToYouTubeOnErrorView();
        return false;
    }
    // Kept as typed: surrounding blanks may belong to the account.
    m_credentials.setUsername(m_usernameView->text());
    m_credentials.setPassword(m_passwordView->text());
    // The hand-over below happens whether or not save() succeeds.
    m_credentials.save();
    if (m_delegate)
        m_delegate->showYouTubeUploadProgress();
    return true;
}

void YouTubeUpload::closeKeyboardVideo()
{
    // The null checks let this run before loadViewWithDelegate has made the fields.
    for (QWidget* field : { static_cast<QWidget*>(m_usernameView), static_cast<QWidget*>(m_passwordView),
             static_cast<QWidget*>(m_titleView), static_cast<QWidget*>(m_descriptionView) })
        if (field)
            field->clearFocus();
}

bool YouTubeUpload::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        followKeyboard();
    return SharePanel::eventFilter(watched, event);
}

// Up only while an on-screen keyboard would cover the title or the description being edited.
// Without one (a desktop) the form stays put: moved up, it took the account fields and the close
// button out of the window, with no keyboard to make room for.
void YouTubeUpload::followKeyboard()
{
    const bool editsLowerField = (m_titleView && m_titleView->hasFocus()) || (m_descriptionView && m_descriptionView->hasFocus());
    // Example: with the title focused but no on-screen keyboard, as on a desktop, up is false and
    // the form stays where it is.
    const bool up = editsLowerField && onScreenKeyboardShown();
    // Only a change of state calls setViewMovedUp, so repeated focus events do not restart the
    // animation.
    if (up != m_movedUp)
        setViewMovedUp(up, kMoveUpOffset);
}

void YouTubeUpload::setViewMovedUp(bool up, int offset)
{
    // On a tablet nothing moves, and m_movedUp keeps its value.
    if (ShareImages::isIpad())
        return;
    m_movedUp = up;
    // A pending delayed move up is cancelled, so a quick up followed by down does not leave the
    // form raised.
    cancelDelayedCalls();
    // Example: with offset 190 the panel's top goes to y -190 over 400 ms after a 0.2 s delay;
    // going down returns it to y 0 in 300 ms.
    if (up)
        callLater(0.2, [this, offset] { moveTo(-offset, 400); });
    else
        moveTo(0, 300);
}

void YouTubeUpload::moveTo(int y, int durationMs)
{
    // The animation is made once and reused; stopping it and starting from pos() lets a new move
    // begin wherever the panel is at that moment.
    if (!m_animation) {
        m_animation = new QPropertyAnimation(this, "pos", this);
        m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    }
    m_animation->stop();
    m_animation->setDuration(durationMs);
    m_animation->setStartValue(pos());
    // Only y changes; the panel keeps its current x.
    m_animation->setEndValue(QPoint(x(), y));
    m_animation->start();
}

}
