// The window's own alerts, the modal presenter and the picture button.
#include "platform/core/Device.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalPresenter.h"
#include "platform/ui/ScaledWindow.h"
#include "support/UserJourney.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using platform::AlertView;
using platform::Button;
using platform::ModalPresenter;

namespace {

// Records each delegate callback in order as a name, the alert's tag and the button index;
// onDismiss, when set, runs inside the dismiss callback, after the call is recorded.
struct AlertSpy : AlertView::Delegate {
    void alertViewClickedButtonAtIndex(AlertView* alert, int index) override { calls.push_back({ "clicked", alert->tag(), index }); }
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int index) override
    {
        calls.push_back({ "dismissed", alert->tag(), index });
        if (onDismiss)
            onDismiss();
    }
    struct Call {
        std::string what;
        int tag;
        int index;
        // The defaulted comparison lets a whole call list be checked with one EXPECT_EQ.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    std::function<void()> onDismiss;
};

// A plain image of one colour, used as a button background so single pixels can be checked against
// it.
QImage filled(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

}

TEST(AlertView, ButtonsReportTheirIndexWithTheTagThenTheAlertGoes)
{
    QWidget host;
    host.resize(320, 480);
    host.show();
    struct Case {
        QString cancel;
        QStringList others;
        int tap;
    };
    // An empty cancel title means no cancel button; the tapped index counts the cancel button
    // first when there is one.
    const Case cases[] = {
        { "OK", {}, 0 },
        { "No thanks", { "Rate It!" }, 1 },
        { "No thanks", { "Rate It!" }, 0 },
        { "Cancel", { "One", "Two" }, 2 },
        { "", { "Only" }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancel.toStdString() + " tap " + std::to_string(c.tap));
        AlertSpy spy;
        // QPointer tracks the alert so its deletion after the tap can be observed.
        QPointer<AlertView> alert = new AlertView("Title", "A message that is long enough to wrap onto more lines.", &spy, c.cancel, c.others);
        alert->setTag(12);
        alert->show(&host);
        EXPECT_EQ(alert->parentWidget(), &host);
        EXPECT_EQ(alert->geometry(), host.rect());
        EXPECT_TRUE(host.rect().contains(alert->panel()->geometry()));
        // Example: "No thanks" plus {"Rate It!"} gives 2 buttons with cancel at index 0; "" plus
        // {"Only"} gives 1 button and cancel index -1.
        EXPECT_EQ(alert->numberOfButtons(), int(c.others.size()) + (c.cancel.isEmpty() ? 0 : 1));
        EXPECT_EQ(alert->cancelButtonIndex(), c.cancel.isEmpty() ? -1 : 0);
        for (int i = 0; i < alert->numberOfButtons(); ++i)
            EXPECT_TRUE(alert->panel()->rect().contains(alert->buttonAt(i)->geometry())) << i;
        // visibleAlerts lists every alert currently shown; here only this one.
        EXPECT_EQ(AlertView::visibleAlerts(), QList<AlertView*>({ alert.data() }));

        QTest::mouseClick(alert->buttonAt(c.tap), Qt::LeftButton);
        // A tap reports clicked then dismissed, both with the tag and the tapped index, and the
        // alert leaves visibleAlerts.
        EXPECT_EQ(spy.calls, (std::vector<AlertSpy::Call> { { "clicked", 12, c.tap }, { "dismissed", 12, c.tap } }));
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        EXPECT_FALSE(alert->isVisible());
        // The alert is deleted through a deferred delete, so the pending deletions must be run
        // before the QPointer is null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alert.isNull());
    }
}

TEST(AlertView, ADelegateMayShowTheNextAlertWhileDismissedAndTheAlertFollowsItsHostsSize)
{
    QWidget host;
    host.resize(768, 1024);
    host.show();
    AlertSpy spy;
    QPointer<AlertView> second;
    // The guard on second makes the next alert appear only once, however often onDismiss runs.
    spy.onDismiss = [&] {
        if (!second) {
            second = new AlertView("Next", {}, nullptr, "OK");
            second->show(&host);
        }
    };
    // The first alert has no title; the second has no delegate, so its dismissal is recorded
    // nowhere.
    auto* first = new AlertView({}, "First", &spy, "OK");
    first->show(&host);
    first->dismissWithClickedButtonIndex(0);
    first->dismissWithClickedButtonIndex(0); // a second tap on a going alert is ignored
    // Only the first dismissal is recorded: one clicked and one dismissed call.
    EXPECT_EQ(spy.calls.size(), 2u);
    ASSERT_TRUE(second);
    EXPECT_EQ(AlertView::visibleAlerts(), QList<AlertView*>({ second.data() }));
    // The alert tracks its host's size: after the host shrinks to 384 × 512 it fills exactly that
    // rectangle, with its panel still inside.
    host.resize(384, 512);
    EXPECT_EQ(second->geometry(), QRect(0, 0, 384, 512));
    EXPECT_TRUE(second->rect().contains(second->panel()->geometry()));
    second->dismissWithClickedButtonIndex(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An alert that quotes a long address (a mail address, a folder, a web address: words a line
// cannot break between) wraps inside the word where it must: every text lies whole inside its
// label, with room for all its lines, the labels inside the panel and clear of each other and of
// the buttons; on a phone and a tablet at half, native and double size. Without the wrap the
// address runs past both edges of the panel and its middle is all the person sees.
TEST(AlertView, ALongAddressWrapsInsideThePanel)
{
    // The three texts mix a long mail address, a long folder path and a long web address, each
    // written without spaces.
    struct Text {
        QString title, message;
    } texts[] = {
        { "Error", QString::fromUtf8("\u201Caveryveryverylongmailboxnamewithoutabreak@averylongdomainnamewithoutbreaks.example.com\u201D is "
                                    "not a mail address. Write each address as name@example.com, separated by commas.") },
        { "Error", "Mail was not sent. Error: The mail cannot be saved: the disk that holds "
                   "/tmp/zolto-home-of-a-person-with-a-long-name-7f3a9c/Documents/Drafts is full." },
        { "https://promo.example/campaigns/zoltoparrotkitchenspecialoffer2024",
            "Open https://promo.example/campaigns/zoltoparrotkitchenspecialoffer2024?ref=newsletterandsourceapp\nin your browser?" },
    };
    // Each screen is shown at half, native and double window scale, six layouts in all.
    struct Screen {
        const char* name;
        QSize size;
        double scale;
    } screens[] = {
        { "phone-half", { 320, 480 }, 0.5 }, { "phone-native", { 320, 480 }, 1.0 }, { "phone-double", { 320, 480 }, 2.0 },
        { "tablet-half", { 768, 1024 }, 0.5 }, { "tablet-native", { 768, 1024 }, 1.0 }, { "tablet-double", { 768, 1024 }, 2.0 },
    };
    for (const Screen& screen : screens) {
        platform::ScaledWindow window(screen.size);
        zolto::test::UserJourney user(window);
        ASSERT_TRUE(user.showAt(screen.scale));
        for (int i = 0; i < int(std::size(texts)); ++i) {
            SCOPED_TRACE(QStringLiteral("%1, text %2").arg(screen.name).arg(i).toStdString());
            QPointer<AlertView> alert = new AlertView(texts[i].title, texts[i].message, nullptr, "NO", { "YES" });
            alert->show(window.rootView());
            // One wait lets the alert lay out before its geometry is read.
            user.wait(1);
            // The panel's inner area, 8 pixels in from each edge, is where both labels must lie.
            const QRect inner = alert->panel()->rect().adjusted(8, 8, -8, -8);
            for (QLabel* label : { alert->titleLabel(), alert->messageLabel() }) {
                // The needed height is measured with wrapping allowed anywhere in the label's
                // width and an almost unlimited height, so no line is cut off in the measurement.
                EXPECT_TRUE(inner.contains(label->geometry())) << label->text().toStdString();
                // Room for every line, even where a line can only break inside a word.
                const QRect needed = QFontMetrics(label->font())
                                         .boundingRect(QRect(0, 0, label->width(), 100000), Qt::AlignCenter | Qt::TextWrapAnywhere, label->text());
                // (Rounding of the line heights aside: less than half a line.)
                EXPECT_GE(label->height(), needed.height() - QFontMetrics(label->font()).height() / 2) << label->text().toStdString();
                // shownLines returns the lines as the label draws them and the rectangle they
                // fill; the 0.01 margin absorbs floating-point rounding.
                QRectF shown;
                const QStringList lines = AlertView::shownLines(label, &shown);
                EXPECT_TRUE(QRectF(label->rect()).adjusted(-0.01, -0.01, 0.01, 0.01).contains(shown))
                    << label->text().toStdString() << ": the text takes " << shown.width() << " x " << shown.height() << " in "
                    << label->width() << " x " << label->height();
                // Spaces and line breaks are removed from both sides because a wrap may drop a
                // space at a line break; every other character must still be shown.
                EXPECT_EQ(lines.join(QString()).remove(' '), QString(label->text()).remove(' ').remove('\n')) << "every character is shown";
            }
            // Title above message, message above every button, panel inside the alert.
            EXPECT_LE(alert->titleLabel()->geometry().bottom(), alert->messageLabel()->geometry().top());
            for (int b = 0; b < alert->numberOfButtons(); ++b)
                EXPECT_LT(alert->messageLabel()->geometry().bottom(), alert->buttonAt(b)->geometry().top());
            EXPECT_TRUE(alert->rect().contains(alert->panel()->geometry()));
            user.saveScreenshot(QStringLiteral("alert-long-address-%1-%2").arg(i).arg(screen.name));
            alert->dismissWithClickedButtonIndex(0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// A folder's path too long for a line breaks after a "/" that ends one of its names, never before
// a "/" and never after the "/" it starts with (a lone "/" at a line's end); the words around it
// break between words as before. A name too long for a line may break inside, but not before its
// "/".
TEST(AlertView, AFoldersPathBreaksAfterASlash)
{
    // The path is longer than a line on either screen width, so it must wrap.
    const QString path = "/tmp/zoltohome7f3a9c/Videos/Zolto/recordings/of/the/parrot/in/its/kitchen/by/the/sink";
    const QString messages[] = {
        "The video cannot be saved: the disk that holds " + path + " is full.",
        "The video cannot be saved: you have no permission to write in the folder ~/Videos/Zolto/recordings/of/the/parrot/in/its/kitchen/and/more.",
    };
    // Both widths are shown at native scale only.
    for (const QSize size : { QSize(320, 480), QSize(768, 1024) }) {
        platform::ScaledWindow window(size);
        zolto::test::UserJourney user(window);
        ASSERT_TRUE(user.showAt(1.0));
        for (const QString& message : messages) {
            SCOPED_TRACE(QStringLiteral("%1 wide: %2").arg(size.width()).arg(message).toStdString());
            QPointer<AlertView> alert = new AlertView("Cannot save to Photos.", message, nullptr, "OK");
            alert->show(window.rootView());
            user.wait(1);
            const QStringList lines = AlertView::shownLines(alert->messageLabel());
            // Here the joined lines must equal the message exactly, spaces included, so a break
            // may not drop or add a space.
            ASSERT_GE(lines.size(), 3) << "the path is not wrapped: " << lines.join(" | ").toStdString();
            EXPECT_EQ(lines.join(QString()), message) << "every character is shown, nothing added";
            for (int i = 0; i + 1 < lines.size(); ++i) {
                // A line may start with "/" only when the line before ended in a space, as when
                // the path begins after a word.
                EXPECT_FALSE(lines[i + 1].startsWith('/') && !lines[i].endsWith(' ')) << "a break before a \"/\"";
                const QString& line = lines[i];
                const QString& next = lines[i + 1];
                // A break with no space on either side lies inside a word; such a break is allowed
                // only right after a "/".
                const bool insideAWord = !line.isEmpty() && !line.back().isSpace() && !next.isEmpty() && !next.front().isSpace();
                const std::string shown = (line + " | " + next).toStdString();
                // Forbids a line ending in the path's leading "/" or "~/" cut off from the name
                // that follows.
                EXPECT_FALSE(line.endsWith(" /") || line.endsWith(" ~/")) << "a lone \"/\" at a line's end: " << shown;
                if (insideAWord)
                    EXPECT_TRUE(line.endsWith('/')) << "a break inside the path not after a \"/\": " << shown;
            }
            alert->dismissWithClickedButtonIndex(0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// The alert in front has the keyboard inside the scaled window: Return presses its default button,
// Escape its cancel button; a key with no button to press does nothing, and the keyboard goes back
// to the field that had it once the last alert is gone.
TEST(AlertView, ReturnAndEscapePressTheButtonsOfTheAlertInFront)
{
    // The field is given focus first so the test can check that keys don't reach it while an alert
    // is up and that focus returns afterwards.
    platform::ScaledWindow window(QSize(320, 480));
    auto* field = new QLineEdit(window.rootView());
    field->setGeometry(20, 20, 200, 30);
    field->show();
    zolto::test::UserJourney user(window);
    ASSERT_TRUE(user.showAt(1.0));
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(user.waitUntil([&] { return field->hasFocus(); }));

    struct Case {
        QString cancel;
        QStringList others;
        int key;
        int pressed; // -1: none
    };
    // Return presses the first other button when there is a cancel button, otherwise index 0;
    // Escape presses the cancel button, or the single button when there is no cancel, and nothing
    // when two buttons and no cancel remain; Space presses nothing.
    const Case cases[] = {
        { "OK", {}, Qt::Key_Return, 0 },
        { "OK", {}, Qt::Key_Escape, 0 },
        { "NO", { "YES" }, Qt::Key_Return, 1 },
        { "NO", { "YES" }, Qt::Key_Enter, 1 },
        { "NO", { "YES" }, Qt::Key_Escape, 0 },
        { "Cancel", { "One", "Two" }, Qt::Key_Return, 1 },
        { "", { "Only" }, Qt::Key_Escape, 0 },
        { "", { "One", "Two" }, Qt::Key_Escape, -1 },
        { "", { "One", "Two" }, Qt::Key_Return, 0 },
        { "NO", { "YES" }, Qt::Key_Space, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancel.toStdString() + "/" + c.others.join(",").toStdString() + " key " + std::to_string(c.key));
        AlertSpy spy;
        QPointer<AlertView> alert = new AlertView("Title", "Message", &spy, c.cancel, c.others);
        alert->show(window.rootView());
        user.pressKey(c.key);
        // When no button is pressed the alert stays up and is dismissed by hand so the next case
        // starts with no alert.
        if (c.pressed < 0) {
            EXPECT_TRUE(spy.calls.empty());
            EXPECT_TRUE(alert->isVisible());
            EXPECT_TRUE(field->text().isEmpty()) << "no key reaches the field behind the alert";
            alert->dismissWithClickedButtonIndex(0);
        } else {
            // No tag was set, so every call carries tag 0.
            EXPECT_EQ(spy.calls, (std::vector<AlertSpy::Call> { { "clicked", 0, c.pressed }, { "dismissed", 0, c.pressed } }));
        }
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        EXPECT_TRUE(field->hasFocus()) << "the keyboard is back";
        // A wait between cases lets focus return to the field before the next alert.
        user.wait(1);
    }

    // Two alerts: the keys go to the one in front, then to the one behind it.
    AlertSpy back, front;
    auto* first = new AlertView({}, "First", &back, "NO", { "YES" });
    first->setTag(1);
    first->show(window.rootView());
    auto* second = new AlertView({}, "Second", &front, "OK");
    second->setTag(2);
    second->show(window.rootView());
    // Escape goes to the alert in front, whose only button is its cancel; the one behind gets
    // nothing.
    user.pressKey(Qt::Key_Escape);
    EXPECT_EQ(front.calls.size(), 2u);
    EXPECT_TRUE(back.calls.empty());
    // With the front alert gone, Return presses "YES", index 1, on the remaining alert.
    user.pressKey(Qt::Key_Return);
    EXPECT_EQ(back.calls, (std::vector<AlertSpy::Call> { { "clicked", 1, 1 }, { "dismissed", 1, 1 } }));
    EXPECT_TRUE(field->hasFocus());
    user.pressKey(Qt::Key_A);
    // Typing after the last alert closes reaches the field again.
    EXPECT_EQ(field->text(), "a") << "keys reach the screen again";
}

TEST(ModalPresenter, FillsThePhonesViewAndCentresASheetOnATablet)
{
    struct Case {
        platform::DeviceProfile profile;
        QSize host;
        QRect screen;
    };
    // Phones fill the host; the tablet centres a 540 × 620 sheet in 768 × 1024: (768 − 540) / 2 =
    // 114 and (1024 − 620) / 2 = 202.
    const Case cases[] = {
        { platform::DeviceProfile::Phone, { 320, 480 }, { 0, 0, 320, 480 } },
        { platform::DeviceProfile::PhoneRetina, { 320, 480 }, { 0, 0, 320, 480 } },
        { platform::DeviceProfile::Tablet, { 768, 1024 }, { 114, 202, 540, 620 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.profile));
        platform::Device::setProfile(c.profile);
        QWidget host;
        host.resize(c.host);
        host.show();
        QPointer<QWidget> screen = new QWidget;
        ModalPresenter::present(screen, &host);
        EXPECT_TRUE(ModalPresenter::isPresented(screen));
        EXPECT_EQ(ModalPresenter::presentedScreen(&host), screen.data());
        EXPECT_EQ(screen->mapTo(&host, QPoint(0, 0)), c.screen.topLeft());
        EXPECT_EQ(screen->size(), c.screen.size());
        EXPECT_TRUE(screen->isVisible());

        // A second screen goes over the first; dismissing it uncovers the first.
        QPointer<QWidget> over = new QWidget;
        // FullScreen style fills the host on every profile, tablet included.
        ModalPresenter::present(over, &host, ModalPresenter::Style::FullScreen);
        EXPECT_EQ(ModalPresenter::presentedScreen(&host), over.data());
        EXPECT_EQ(over->size(), c.host);
        // Dismissing hides the screen at once; it is deleted through a deferred delete, and the
        // screen below becomes the presented one again.
        ModalPresenter::dismiss(over);
        EXPECT_FALSE(over->isVisible()); // at once
        EXPECT_EQ(ModalPresenter::presentedScreen(&host), screen.data());
        ModalPresenter::dismiss(screen);
        EXPECT_EQ(ModalPresenter::presentedScreen(&host), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(screen.isNull());
        EXPECT_TRUE(over.isNull());
    }
    // The device profile is shared state, so the test sets it back to Phone for tests that follow.
    platform::Device::setProfile(platform::DeviceProfile::Phone);
}

TEST(ModalPresenter, TheCoverKeepsTouchesFromTheViewBelow)
{
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
    QWidget host;
    host.resize(768, 1024);
    auto* below = new QPushButton("below", &host);
    below->setGeometry(0, 0, 100, 100);
    int belowClicks = 0;
    QObject::connect(below, &QPushButton::clicked, [&] { ++belowClicks; });
    host.show();
    auto* screen = new QWidget;
    ModalPresenter::present(screen, &host);
    // Whatever lies at (50, 50) after presenting is not the button below, and a click there
    // doesn't reach it.
    QWidget* hit = host.childAt(50, 50);
    EXPECT_NE(hit, below);
    QTest::mouseClick(hit, Qt::LeftButton);
    EXPECT_EQ(belowClicks, 0);
    ModalPresenter::dismiss(screen);
    platform::Device::setProfile(platform::DeviceProfile::Phone);
}

namespace {

// The share of pixels that differ between two pictures of one size by more than a small amount.
double differingShare(const QImage& a, const QImage& b)
{
    // A size mismatch or a null first image counts as entirely different.
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    // Both images are converted to one 32-bit RGB format, so their formats and alpha don't matter.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        // A pixel counts when its red, green and blue differences sum above 24: 10 in each channel
        // sums to 30 and counts, 8 in each sums to 24 and doesn't.
        for (int col = 0; col < x.width(); ++col)
            differing += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                    + std::abs(qBlue(p[col]) - qBlue(q[col]))
                > 24;
    }
    return double(differing) / (double(x.width()) * x.height());
}

// A button with a solid stylesheet background and white text, so it stands out in screenshots.
QPushButton* colouredButton(const QString& text, QColor colour, QWidget* parent, QRect frame)
{
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(colour.name()));
    button->setGeometry(frame);
    button->show();
    return button;
}

}

// A presentation with a transition counts as presented at once and its screen takes touches while
// the transition is drawn over it; the transition starts from the view as it was and ends on the
// screen, and an animated dismissal ends on the view as it was, which takes touches from the start.
TEST(ModalPresenter, TransitionsAreDrawnOverScreensThatTakeTouchesAtOnce)
{
    using Transition = ModalPresenter::Transition;
    using Style = ModalPresenter::Style;
    struct Case {
        const char* name;
        platform::DeviceProfile profile;
        Style style;
        Transition transition;
        double scale;
    } cases[] = {
        { "phone-dissolve", platform::DeviceProfile::Phone, Style::FullScreen, Transition::CrossDissolve, 1.0 },
        { "phone-dissolve-half", platform::DeviceProfile::Phone, Style::FullScreen, Transition::CrossDissolve, 0.5 },
        { "phone-flip", platform::DeviceProfile::Phone, Style::Automatic, Transition::FlipHorizontal, 2.0 },
        { "tablet-sheet-slide", platform::DeviceProfile::Tablet, Style::FormSheet, Transition::CoverVertical, 1.0 },
        { "tablet-sheet-flip", platform::DeviceProfile::Tablet, Style::FormSheet, Transition::FlipHorizontal, 0.5 },
        { "tablet-plain", platform::DeviceProfile::Tablet, Style::FormSheet, Transition::None, 1.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Device::setProfile(c.profile);
        platform::ScaledWindow window(platform::Device::screenSize());
        QWidget* host = window.rootView();
        int belowClicks = 0, insideClicks = 0;
        // The button below covers (10, 10)–(310, 310), so the later tap at (160, 160) lands on it
        // once the screen is gone.
        QObject::connect(colouredButton("below", Qt::darkRed, host, { 10, 10, 300, 300 }), &QPushButton::clicked, [&] { ++belowClicks; });
        zolto::test::UserJourney user(window);
        ASSERT_TRUE(user.showAt(c.scale));
        // The picture before presenting is the reference for how the transition starts and how the
        // dismissal ends.
        const QImage before = user.screenshot();

        QPointer<QWidget> screen = new QWidget;
        screen->setStyleSheet("background: darkgreen;");
        screen->setAttribute(Qt::WA_StyledBackground);
        QPushButton* inside = colouredButton("inside", Qt::darkBlue, screen, { 100, 100, 200, 80 });
        QObject::connect(inside, &QPushButton::clicked, [&] { ++insideClicks; });
        ModalPresenter::present(screen, host, c.style, c.transition);
        const Transition expected = c.transition;
        EXPECT_TRUE(ModalPresenter::isPresented(screen));
        EXPECT_EQ(ModalPresenter::transitionOf(screen), expected);
        const bool animated = expected != Transition::None;
        // A transition of None runs nothing; every other transition is running right after present
        // returns.
        EXPECT_EQ(ModalPresenter::isTransitionRunning(host), animated);
        if (animated) {
            // Under 2% of pixels changed means the transition's first frame shows the view as it
            // was.
            EXPECT_LT(differingShare(user.screenshot(), before), 0.02) << "it starts from the view as it was";
        }
        ASSERT_TRUE(user.tap(inside, 20)) << "the screen is there to be tapped from the start";
        EXPECT_EQ(insideClicks, 1);
        user.saveScreenshot(QStringLiteral("transition-%1-in").arg(c.name));
        ASSERT_TRUE(user.waitUntil([&] { return !ModalPresenter::isTransitionRunning(host); }, 2000));
        const QImage shown = user.screenshot();
        // Once shown, more than 20% of the picture differs from before.
        EXPECT_GT(differingShare(shown, before), 0.2);
        user.saveScreenshot(QStringLiteral("transition-%1-shown").arg(c.name));

        // The animated dismissal makes the screen not presented at once, while its transition
        // still runs.
        ModalPresenter::dismiss(screen, true);
        EXPECT_FALSE(ModalPresenter::isPresented(screen));
        EXPECT_EQ(ModalPresenter::isTransitionRunning(host), animated);
        if (animated) {
            EXPECT_LT(differingShare(user.screenshot(), shown), 0.02) << "it leaves from the screen as it was";
        }
        user.tapAt(QPointF(160, 160), 20);
        EXPECT_EQ(belowClicks, 1) << "the view below takes touches at once";
        // The screen is deleted only after its transition has ended.
        ASSERT_TRUE(user.waitUntil([&] { return !ModalPresenter::isTransitionRunning(host) && screen.isNull(); }, 2000));
        EXPECT_LT(differingShare(user.screenshot(), before), 0.02) << "it ends on the view as it was";
    }
    platform::Device::setProfile(platform::DeviceProfile::Phone);
}

// A screen dismissed while it still comes in goes back from where it got to, once.
TEST(ModalPresenter, ADismissalDuringThePresentationTakesItsPlace)
{
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
    platform::ScaledWindow window(platform::Device::screenSize());
    zolto::test::UserJourney user(window);
    ASSERT_TRUE(user.showAt(1.0));
    QWidget* host = window.rootView();
    QPointer<QWidget> screen = new QWidget;
    ModalPresenter::present(screen, host, ModalPresenter::Style::FormSheet, ModalPresenter::Transition::CoverVertical);
    // 60 lets the cover transition get part of the way before the dismissal.
    user.wait(60);
    ModalPresenter::dismiss(screen, true);
    ModalPresenter::dismiss(screen, true); // already going: nothing more
    int drawn = 0;
    // Transition overlays are found by their object name; only one may be visible, so the
    // dismissal replaced the presentation instead of drawing over it.
    for (QWidget* overlay : host->findChildren<QWidget*>("ModalTransition"))
        drawn += overlay->isVisible();
    EXPECT_EQ(drawn, 1);
    ASSERT_TRUE(user.waitUntil([&] { return !ModalPresenter::isTransitionRunning(host) && screen.isNull(); }, 2000));
    user.wait(1);
    // No overlay is left once the dismissal has finished and a further wait has passed.
    EXPECT_TRUE(host->findChildren<QWidget*>("ModalTransition").isEmpty());
    platform::Device::setProfile(platform::DeviceProfile::Phone);
}

TEST(Button, StatesFallBackToNormalAndTheHeldButtonShowsItsHighlight)
{
    QWidget parent;
    auto* button = new Button(&parent);
    button->setGeometry(0, 0, 120, 40);
    button->setBackgroundImage(filled({ 120, 40 }, Qt::red));
    button->setBackgroundImage(filled({ 120, 40 }, Qt::blue), Button::State::Highlighted);
    button->setTitle("Play");
    button->setTitle("Held", Button::State::Highlighted);
    button->setTitleColor(Qt::black);
    button->setTitleShadowColor(Qt::white);
    button->setTitleShadowColor(Qt::darkGray, Button::State::Highlighted);
    parent.show();

    // The background size comes from the Normal image, 120 × 40.
    EXPECT_EQ(button->backgroundSize(), QSize(120, 40));
    // The Disabled title isn't set and falls back to Normal's "Play"; the Highlighted title colour
    // falls back to black, while the Highlighted shadow colour is set and used.
    EXPECT_EQ(button->title(Button::State::Disabled), "Play");
    EXPECT_EQ(button->titleColor(Button::State::Highlighted), QColor(Qt::black));
    EXPECT_EQ(button->titleShadowColor(Button::State::Highlighted), QColor(Qt::darkGray));
    EXPECT_EQ(button->state(), Button::State::Normal);
    // Pixel (3, 3) shows the background of the current state: red when normal, blue while held.
    EXPECT_EQ(button->grab().toImage().pixelColor(3, 3), QColor(Qt::red));

    int pressed = 0, clicked = 0;
    QObject::connect(button, &QAbstractButton::pressed, [&] { ++pressed; });
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicked; });
    QTest::mousePress(button, Qt::LeftButton);
    // The pressed signal fires on the press, before any release.
    EXPECT_EQ(pressed, 1); // at touch-down
    EXPECT_EQ(button->state(), Button::State::Highlighted);
    EXPECT_EQ(button->currentTitle(), "Held");
    EXPECT_EQ(button->grab().toImage().pixelColor(3, 3), QColor(Qt::blue));
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(button->state(), Button::State::Normal);
    // Disabling sets the Disabled state.
    button->setEnabled(false);
    EXPECT_EQ(button->state(), Button::State::Disabled);
}

TEST(Button, ALongTitleShrinksToItsWidthButNotBelowTheMinimum)
{
    Button button;
    QFont font = button.font();
    font.setPixelSize(24);
    button.setFont(font);
    button.setTitle("A title far too long for this button");
    button.resize(120, 40);
    // Without adjustsFontSizeToFitWidth the fitted font keeps the button's 24-pixel size.
    EXPECT_EQ(button.fittedTitleFont().pixelSize(), 24); // only when asked to
    button.setAdjustsFontSizeToFitWidth(true);
    button.setMinimumFontSize(8);
    QFont fitted = button.fittedTitleFont();
    EXPECT_LT(fitted.pixelSize(), 24);
    EXPECT_GE(fitted.pixelSize(), 8);
    // Either the title fits in 120 pixels or the font stopped at the 8-pixel minimum.
    EXPECT_TRUE(QFontMetrics(fitted).horizontalAdvance(button.currentTitle()) <= 120 || fitted.pixelSize() == 8);
    // Insets of 40 on each side leave 40 pixels of width, so the fitted size can only stay or
    // shrink.
    button.setTitleEdgeInsets(QMargins(40, 0, 40, 0));
    EXPECT_LE(button.fittedTitleFont().pixelSize(), fitted.pixelSize());
    button.setMinimumFontSize(20);
    // With a minimum of 20 the fitted size is exactly 20, the minimum winning over a fit.
    EXPECT_EQ(button.fittedTitleFont().pixelSize(), 20);
}

// A flip turns the button over to its new picture: drawn turned while it runs (sharp at every
// window size), the new picture in place at once for whoever asks, and taps still reach the button.
TEST(Button, AFlipTurnsToTheNewPictureAndTheButtonTakesTapsMeanwhile)
{
    // Each scale gets its own window and button, so one scale's flip can't leak into the next.
    for (double scale : { 0.5, 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        platform::ScaledWindow window(QSize(320, 480));
        auto* button = new Button(window.rootView());
        button->setGeometry(100, 100, 120, 120);
        button->setBackgroundImage(filled({ 120, 120 }, Qt::red));
        button->show();
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        zolto::test::UserJourney user(window);
        ASSERT_TRUE(user.showAt(scale));
        // windowPoint maps a scene point to the scaled window's pixels; (160, 160) is the button's
        // centre, as it spans 100 to 220.
        const QPoint middle = user.windowPoint(QPointF(160, 160));

        button->flipToBackgroundImage(filled({ 120, 120 }, Qt::blue), 0.4);
        EXPECT_TRUE(button->isFlipping());
        // The Normal background already returns the new blue picture while the flip runs.
        EXPECT_EQ(button->backgroundImage(Button::State::Normal).pixelColor(0, 0), QColor(Qt::blue));
        EXPECT_EQ(user.screenshot().pixelColor(middle), QColor(Qt::red)) << "it starts from the old picture";
        user.wait(120);
        user.saveScreenshot(QStringLiteral("button-flip-%1").arg(scale));
        const QImage turning = user.screenshot();
        // Turned about its vertical axis: narrower than the button, as tall in the middle.
        const QPoint left = user.windowPoint(QPointF(102, 160));
        EXPECT_NE(turning.pixelColor(left), QColor(Qt::red));
        EXPECT_NE(turning.pixelColor(left), QColor(Qt::blue));
        // A tap during the flip still counts as a click.
        ASSERT_TRUE(user.tap(button, 20));
        EXPECT_EQ(clicks, 1);
        ASSERT_TRUE(user.waitUntil([&] { return !button->isFlipping(); }, 2000));
        EXPECT_EQ(user.screenshot().pixelColor(middle), QColor(Qt::blue));
        EXPECT_EQ(user.screenshot().pixelColor(left), QColor(Qt::blue));
    }
    // A button never shown doesn't flip: the new picture takes effect at once.
    Button hidden;
    hidden.flipToBackgroundImage(filled({ 10, 10 }, Qt::blue), 0.4);
    EXPECT_FALSE(hidden.isFlipping()) << "a hidden button changes at once";
}
