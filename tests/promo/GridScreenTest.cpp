// The apps-grid screen with its pages, rows and tiles: pages built from a grid answer on phone and
// tablet, the tiles' actions, the tell-a-friend mail, icons from the server, paging by the page
// control and by dragging, closing, and pictures of the screen.

#include "PromoTestEnvironment.h"
#include "WidgetShots.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "promo/grid/VXAppsGridGroup.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/screens/VXAppsGridItemView.h"
#include "promo/screens/VXAppsGridRowCell.h"
#include "promo/screens/VXAppsGridTableViewController.h"
#include "promo/screens/VXAppsGridViewController.h"
#include "promo/screens/VXShadowLabel.h"
#include "promo/util/VXResources.h"
#include "support/FakeMailComposer.h"
#include "support/ManualRunLoop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace zolto::test {
namespace {

using platform::DeviceProfile;

// Describes one group of a made-up grid answer: id is the group id and the prefix of its item ids,
// items the item count, hidden how many of those items get the hidden flag, and iconHost the host
// in each item's own icon URL when no shared icon path is given.
struct GroupSpec {
    QString id;
    int items;
    int hidden = 0; // the first ones are hidden
    QString iconHost = QStringLiteral("promo.invalid");
};

// A grid answer with the given groups; item k of group g is "vx<g><k>" with its own icon.
QJsonObject gridAnswer(const std::vector<GroupSpec>& groups, const QString& iconPath = {})
{
    QJsonArray groupArray;
    for (const GroupSpec& g : groups) {
        QJsonArray items;
        for (int k = 0; k < g.items; ++k) {
            // Example for group "a" and k = 3: friendId "vxa3", position 4 (positions start at 1)
            // and store id 103.
            const QString id = QStringLiteral("vx%1%2").arg(g.id).arg(k);
            // Odd k costs 0.99 and even k is free; a non-empty iconPath gives every item the same
            // icon URL.
            QJsonObject item { { "friendId", id }, { "position", k + 1 }, { "title", QStringLiteral("App %1 %2").arg(g.id).arg(k) },
                { "storeUrl", QStringLiteral("http://store.invalid/app?id=%1&mt=8").arg(100 + k) },
                { "iconUrl", iconPath.isEmpty() ? QStringLiteral("http://%1/icons/%2/icon57.png").arg(g.iconHost, id) : iconPath },
                { "price", k % 2 ? 0.99 : 0 } };
            // Hidden is sent as the string "1", and only the first g.hidden items carry it; the
            // others have no hidden key at all.
            if (k < g.hidden)
                item["hidden"] = "1";
            items.append(item);
        }
        groupArray.append(QJsonObject { { "id", g.id }, { "title", QStringLiteral("Group %1").arg(g.id) }, { "color", "green" },
            { "appGroupItems", items } });
    }
    // Only appGroups is set; a test that needs another top-level key such as giftUrl builds its
    // object by hand.
    return QJsonObject { { "appGroups", groupArray } };
}

void applyAnswer(const QJsonObject& answer)
{
    // Goes through the process-wide shared grid, whose contents outlive a single case, which is
    // why cases reset it between answers; the true flag is passed as it stands.
    VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONDict(answer, true);
}

// Builds a standalone item, outside any grid answer, whose title equals its id; every such item
// has store id 42, which the gift case relies on, and an icon URL on promo.invalid keyed by the
// id.
std::shared_ptr<VXAppsGridItem> item(const QString& id, double price = 0)
{
    auto it = std::make_shared<VXAppsGridItem>(id);
    it->setTitle(id);
    it->setPrice(float(price));
    it->setAppStoreURL(QStringLiteral("http://store.invalid/app?id=42&mt=8"));
    it->setIconURL(QStringLiteral("http://promo.invalid/icons/%1/icon57.png").arg(id));
    return it;
}

QStringList eventNames(const platform::AnalyticsMemorySink& sink)
{
    // Keeps the sink's order and any duplicates, so callers can test with contains.
    QStringList names;
    for (const auto& e : sink.events())
        names << e.name;
    return names;
}

// A rounded app icon of one colour with a letter, as the server would serve it.
QByteArray iconPicture(int size, QColor colour, QChar letter)
{
    // Example for size 57: the lighter circle spans 5.7 to 51.3 on both axes and the letter is 28
    // pixels high, since size / 2 is integer division.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour.lighter(140));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(size * 0.1, size * 0.1, size * 0.8, size * 0.8));
    QFont f;
    f.setBold(true);
    f.setPixelSize(size / 2);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, QString(letter));
    // The painter must end before the image is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG bytes, so the fake server can serve them like a real icon file.
    image.save(&buffer, "PNG");
    return bytes;
}

// A mouse event on the pages' content at a point of the scroll view.
void sendToPages(platform::PagingScrollView* pages, QEvent::Type type, int x, int y = 300)
{
    QWidget* content = pages->contentView();
    // The point is given in scroll view coordinates and mapped into the content widget, so the
    // content's own scroll offset is accounted for.
    const QPointF at(content->mapFrom(pages, QPoint(x, y)));
    // A move carries no triggering button but left held; a press reports left for both; a release
    // reports left as the button and no buttons held afterwards.
    QMouseEvent e(type, at, content->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // Sent synchronously, so the drag state is already updated when this returns.
    QCoreApplication::sendEvent(content, &e);
}

class GridScreenTest : public ::testing::Test {
protected:
    // A fresh environment per test; tests read its opened URLs and analytics and set its settings
    // and hosts through it.
    PromoTestEnvironment env;
};

TEST_F(GridScreenTest, PagesAndRowsFromAGridAnswerOnPhoneAndTablet)
{
    // One row of expectations: each page's item count and row count in page order, and how many
    // tiles each row cell holds.
    struct Case {
        DeviceProfile profile;
        bool landscape;
        std::vector<int> itemsPerPage, rowsPerPage;
        int tilesPerRow;
    };
    // Group a: 20 items, 2 hidden (18 visible); b: 7; c: 9; d: 3, all hidden.
    const Case cases[] = {
        { DeviceProfile::Phone, false, { 9, 9, 7, 9, 0 }, { 3, 3, 3, 3, 0 }, 3 },
        { DeviceProfile::Tablet, false, { 9, 9, 7, 9, 0 }, { 3, 3, 3, 3, 0 }, 3 },
        { DeviceProfile::Phone, true, { 8, 8, 2, 7, 8, 1, 0 }, { 2, 2, 1, 2, 2, 1, 0 }, 4 },
    };
    // In landscape a row holds 4 tiles and a page 2 rows, so a's 18 visible items make pages of 8,
    // 8 and 2 (rows 2, 2, 1), b's 7 one page of 2 rows, and c's 9 pages of 8 and 1. Portrait pages
    // hold 9 in 3 rows, so a gives 9 and 9, and b gives 7 in 3 rows. The all-hidden d still yields
    // an empty page.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.profile) << (c.landscape ? " landscape" : ""));
        DeviceProfileScope profile(c.profile);
        // Reset per case so the previous case's pages and orientation do not carry over.
        VXAppsGrid::resetSharedAppsGrid();
        VXAppsGrid::setLandscapeOrientation(c.landscape);
        applyAnswer(gridAnswer({ { "a", 20, 2 }, { "b", 7 }, { "c", 9 }, { "d", 3, 3 } }));
        // getGroupCount is compared with the number of pages, so it counts page-sized groups, not
        // the four groups in the answer.
        ASSERT_EQ(VXAppsGrid::sharedAppsGrid().getGroupCount(), int(c.itemsPerPage.size()));
        VXAppsGridViewController grid(nullptr);
        // Loads every page up front; otherwise only pages near the current one exist and pageAt
        // could give null.
        grid.preload();
        for (int page = 0; page < grid.numberOfPages(); ++page) {
            SCOPED_TRACE(page);
            VXAppsGridTableViewController* p = grid.pageAt(page);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(int(p->gridItems().size()), c.itemsPerPage[std::size_t(page)]);
            EXPECT_EQ(p->numberOfRows(), c.rowsPerPage[std::size_t(page)]);
            EXPECT_FALSE(p->lblTitle()->text().isEmpty());
            int shown = 0;
            for (int r = 0; r < p->numberOfRows(); ++r) {
                ASSERT_EQ(int(p->cellForRow(r)->itemViews().size()), c.tilesPerRow);
                // Rows stack without gaps at multiples of the fixed row height.
                EXPECT_EQ(p->cellForRow(r)->y(), r * VXAppsGridRowCell::heightForRow());
                for (auto* tile : p->cellForRow(r)->itemViews())
                    shown += !tile->isHidden();
            }
            // Tiles past the page's items are hidden: for b in landscape, 7 items in 2 rows of 4
            // leave one of 8 tiles hidden.
            EXPECT_EQ(shown, std::min(int(p->gridItems().size()), p->numberOfRows() * c.tilesPerRow));
        }
    }
    // Orientation is global, so it is put back for later tests.
    VXAppsGrid::setLandscapeOrientation(false);
}

TEST_F(GridScreenTest, RowCellTileFrames)
{
    DeviceProfileScope phone(DeviceProfile::Phone);
    // The third argument picks the landscape layout; its four tiles are 100 wide at uneven steps
    // of 100 and 101.
    VXAppsGridRowCell landscape(VXAppsGridRowCell::kReuseIdentifier, nullptr, true);
    std::vector<int> xs;
    for (auto* tile : landscape.itemViews())
        xs.push_back(tile->x());
    EXPECT_EQ(xs, (std::vector<int> { 0, 100, 201, 301 }));
    EXPECT_EQ(landscape.itemViews()[0]->width(), 100);
    // Three hidden past a short list.
    VXAppsGridRowCell portrait(VXAppsGridRowCell::kReuseIdentifier, nullptr, false);
    portrait.setItems({ item("vxone") });
    EXPECT_FALSE(portrait.itemViews()[0]->isHidden());
    EXPECT_TRUE(portrait.itemViews()[1]->isHidden());
    EXPECT_TRUE(portrait.itemViews()[2]->isHidden());
    // The 57-point icon is centred in a 94-wide tile: (94 - 57) / 2 is 18 with integer division,
    // and it sits 14 from the top.
    EXPECT_EQ(portrait.itemViews()[0]->iconButton()->geometry(), QRect((94 - 57) / 2, 14, 57, 57));
}

// A title too long for its tile shrinks to two thirds of its size at most, then ends with "…", and
// its text keeps clear of the tile's edges, on a phone and on a tablet.
TEST_F(GridScreenTest, ALongTileTitleStaysReadableAndInsideItsTile)
{
    for (auto profile : { DeviceProfile::Phone, DeviceProfile::Tablet }) {
        DeviceProfileScope scope(profile);
        const bool tablet = profile == DeviceProfile::Tablet;
        VXAppsGridRowCell row(VXAppsGridRowCell::kReuseIdentifier, nullptr, false);
        auto it = item("vxlong");
        it->setTitle(QStringLiteral("A friend with an extraordinarily long application title"));
        // The long title goes in the third tile, after two short ones.
        row.setItems({ item("vxshort"), item("vxmid"), it });
        VXShadowLabel* label = row.itemViews()[2]->iconLabel();
        // Unshrunk pixel size per device; the floor is full * 2 / 3 in integers, 8 on a phone and
        // 10 on a tablet.
        const int full = tablet ? 15 : 12;
        const QFont font = label->fittedFont();
        EXPECT_GE(font.pixelSize(), full * 2 / 3) << "shrunk too far";
        const QString shown = label->shownText();
        // 0x2026 is the horizontal ellipsis character.
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        const int advance = QFontMetrics(font).horizontalAdvance(shown);
        // Treats the text as centred in the label, so the left gap is half the spare width; a
        // margin of 3 on a phone and 6 on a tablet is required on both sides.
        const int left = (label->width() - advance) / 2;
        EXPECT_GE(left, tablet ? 6 : 3) << "the text reaches the tile's left edge";
        EXPECT_LE(left + advance, label->width() - (tablet ? 6 : 3)) << "the text reaches the tile's right edge";
        // A short title keeps its full size.
        EXPECT_EQ(row.itemViews()[0]->iconLabel()->fittedFont().pixelSize(), full);
        EXPECT_EQ(row.itemViews()[0]->iconLabel()->shownText(), "vxshort");
    }
}

// Records delegate calls: closes counts closeGridView calls, mails keeps the app ids a
// tell-a-friend mail was asked for, and each mail request reports success.
struct TileDelegate : VXAppsGridItemView::Delegate {
    void closeGridView() override { ++closes; }
    bool sendTellAFriendEmail(const std::shared_ptr<VXAppsGridItem>& item) override
    {
        mails << item->appId();
        return true;
    }
    int closes = 0;
    QStringList mails;
};

TEST_F(GridScreenTest, TileActionsAsATable)
{
    DeviceProfileScope phone(DeviceProfile::Phone);
    // Marks vxinstalled as present on the device, which gives its tile the check mark and makes a
    // tap open its scheme.
    env.set("INSTALLEDAPPSCHEMES", "vxinstalled");
    // The grid offers gift pages.
    applyAnswer(QJsonObject { { "appGroups", QJsonArray {} }, { "giftUrl", "http://gift.invalid/gift?store=%@&x=1" } });
    // Inputs come first: the item's id and price, whether its gift icon is enabled and whether the
    // gift badge rather than the icon is tapped; after the existing comment come the expected
    // check mark, badge, opened URL, logged click parameter, close and mail.
    struct Case {
        const char* name;
        QString id;
        double price;
        bool giftEnabled;
        bool tapGift;
        // What follows.
        bool check;
        const char* badge; // "", "gift" or "send"
        QString opened;
        QString event;
        bool closes;
        bool mail;
    };
    const Case cases[] = {
        { "not installed", "vxother", 0, false, false, false, "", "http://store.invalid/app?id=42&mt=8", "vxother in store", true, false },
        { "installed", "vxinstalled", 0, false, false, true, "", "vxinstalled://", "vxinstalled on device", true, false },
        { "this app", "vxzolto", 0, false, false, true, "", "", "vxzolto on device", true, false },
        { "installed with gift badge", "vxinstalled", 1.99, true, false, false, "gift", "vxinstalled://", "vxinstalled on device", true, false },
        { "gift for a paid app", "vxother", 1.99, true, true, false, "gift", "http://gift.invalid/gift?store=42&x=1", "GridGiftAnApp=vxother", false, false },
        { "tell a friend for a free app", "vxother", 0, true, true, false, "send", "", "", false, true },
    };
    // In the gift case the grid's giftUrl holds %@ and the expected link puts 42 there, the id in
    // the store URL item() gives every test item. A free app with the gift icon enabled gets the
    // send badge, whose tap mails without closing or opening anything.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records are shared across cases and are emptied so each case sees only its own tap.
        env.opened.clear();
        env.analytics->clear();
        auto it = item(c.id, c.price);
        it->setGiftIconEnabled(c.giftEnabled);
        // A fresh delegate and tile per case start the close and mail counts at zero.
        TileDelegate delegate;
        VXAppsGridItemView tile(QRect(0, 0, 94, 96));
        tile.setDelegate(&delegate);
        tile.setGridItem(it);
        EXPECT_FALSE(tile.isHidden());
        EXPECT_EQ(tile.iconLabel()->text(), c.id);
        EXPECT_EQ(!tile.imgCheck()->isHidden(), c.check);
        // The gift button may not exist at all, so a null button counts as no badge.
        const bool hasBadge = tile.giftButton() && !tile.giftButton()->isHidden();
        EXPECT_EQ(hasBadge, QString(c.badge) != "");
        if (hasBadge) {
            // The badge must show the resource image named after it, gift.png or send.png.
            const QImage expected = VXResources::image(QString(c.badge) + ".png");
            EXPECT_EQ(tile.giftButton()->backgroundImage(platform::Button::State::Normal), expected);
        }
        if (c.tapGift)
            tile.giftIconSelected();
        else
            tile.iconSelected();
        QStringList opened;
        for (const QUrl& url : env.opened)
            opened << url.toString();
        EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList {} : QStringList { c.opened });
        QStringList params;
        // Only GridIconClicked parameters are collected; appName is kept as its bare value and any
        // other key as key=value, so "GridGiftAnApp=vxother" is the key GridGiftAnApp with the app
        // id as value.
        for (const auto& e : env.analytics->events())
            if (e.name == "GridIconClicked")
                for (auto p = e.parameters.begin(); p != e.parameters.end(); ++p)
                    params << (p.key() == "appName" ? p.value().toString() : p.key() + "=" + p.value().toString());
        // A case with no event expects no GridIconClicked parameters at all.
        EXPECT_EQ(params, c.event.isEmpty() ? QStringList {} : QStringList { c.event });
        EXPECT_EQ(delegate.closes, c.closes ? 1 : 0);
        EXPECT_EQ(delegate.mails, c.mail ? QStringList { c.id } : QStringList {});
    }
    // Not an item: the tile empties and hides.
    VXAppsGridItemView tile(QRect(0, 0, 94, 96));
    // An item is set first so that clearing is checked on a tile that was showing something.
    tile.setGridItem(item("vxother"));
    tile.setGridItem(nullptr);
    EXPECT_TRUE(tile.isHidden());
    EXPECT_TRUE(tile.iconLabel()->text().isEmpty());
}

TEST_F(GridScreenTest, TellAFriendMailEscapesServerTextAndReportsItsResult)
{
    DeviceProfileScope phone(DeviceProfile::Phone);
    // Manual time makes the composer's delayed dismissal run only when the loop is advanced.
    ManualTime time;
    // The fake composer records composed messages and lets the test choose how each one ends.
    FakeMailComposer::Installed mail;
    applyAnswer(gridAnswer({ { "a", 3 } }));
    QWidget host;
    host.resize(320, 480);
    // Allocated with new and parented to host, which deletes it; the reference keeps a second
    // owner out.
    auto& page = *new VXAppsGridTableViewController(0, VXAppsGrid::sharedAppsGrid().appsGridGroupForPage(0), &host);

    auto it = item("vxevil");
    it->setTitle(QStringLiteral("<b>Evil</b> \"app\""));
    // The title and store URL carry markup and quotes to exercise escaping.
    it->setAppStoreURL(QStringLiteral("http://store.invalid/app?id=1&x=\"><script>"));
    EXPECT_TRUE(page.sendTellAFriendEmail(it));
    ASSERT_EQ(mail->messages.size(), 1);
    const platform::MailMessage& message = mail->messages[0];
    // The subject keeps the raw title, markup included, since it is not HTML.
    EXPECT_EQ(message.subject, QStringLiteral("Check out <b>Evil</b> \"app\""));
    EXPECT_TRUE(message.bodyIsHtml);
    EXPECT_FALSE(message.body.contains("<b>"));
    EXPECT_FALSE(message.body.contains("<script>"));
    // In the HTML body the title is escaped, angle brackets and quotes included.
    EXPECT_TRUE(message.body.contains("&lt;b&gt;Evil&lt;/b&gt; &quot;app&quot;"));
    EXPECT_TRUE(message.body.startsWith("<p><img src=\"http://promo.invalid/icons/vxevil/icon57.png\">"));

    // The grid's promotion HTML replaces the title and link.
    EXPECT_EQ(VXAppsGridTableViewController::tellAFriendBody(*item("vxa"), QStringLiteral("<i>promo</i>")),
        QStringLiteral("<p><img src=\"http://promo.invalid/icons/vxa/icon57.png\"></p><i>promo</i>"));

    // Each composer result maps to the alert expected after it, by title and message, and to
    // whether GridTellAFriendEmailSent is logged; an empty title means no alert. Promotion HTML,
    // by contrast, goes into the body as given, unescaped, after the icon paragraph.
    struct Case {
        platform::MailComposer::Result result;
        QString title, message, event;
    };
    const Case cases[] = {
        { platform::MailComposer::Result::Cancelled, "", "", "" },
        { platform::MailComposer::Result::Saved, "Info", platform::MailComposer::savedNotice("Mail was saved to drafts folder."), "" },
        { platform::MailComposer::Result::Sent, "Info", platform::MailComposer::kHandedOverText, "GridTellAFriendEmailSent" },
        { platform::MailComposer::Result::Failed, "Error", "Mail was not sent. Error: no route", "" },
    };
    for (const Case& c : cases) {
        env.analytics->clear();
        // The dismiss count before this round, so this round's delayed dismissal can be measured.
        const int dismissed = mail->dismissCount;
        page.sendTellAFriendEmail(item("vxa"));
        // Only a failure passes an error text, "no route", which then appears in the error
        // message.
        mail->answer(c.result, c.result == platform::MailComposer::Result::Failed ? "no route" : "");
        const auto alerts = platform::AlertView::visibleAlerts();
        if (c.title.isEmpty()) {
            EXPECT_TRUE(alerts.isEmpty());
        } else {
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts[0]->title(), c.title);
            EXPECT_EQ(alerts[0]->message(), c.message);
            EXPECT_EQ(alerts[0]->buttonTitles(), QStringList { "OK" });
            // Closing the alert keeps it out of the next round's visibleAlerts.
            alerts[0]->dismissWithClickedButtonIndex(0);
        }
        const QStringList events = eventNames(*env.analytics);
        // GridTellAFriend is logged in each round whatever the result; only a sent mail adds
        // GridTellAFriendEmailSent.
        EXPECT_TRUE(events.contains("GridTellAFriend"));
        EXPECT_EQ(events.contains("GridTellAFriendEmailSent"), !c.event.isEmpty());
        // The composer is dismissed later than 0.4 s but by 0.6 s after the result, once per
        // round.
        time.loop.advance(0.4);
        EXPECT_EQ(mail->dismissCount, dismissed);
        time.loop.advance(0.2);
        EXPECT_EQ(mail->dismissCount, dismissed + 1);
    }

    // No mail account.
    mail->canSend = false;
    // With sending impossible no message is composed, so the count must not grow.
    const int shown = int(mail->messages.size());
    page.sendTellAFriendEmail(item("vxa"));
    EXPECT_EQ(int(mail->messages.size()), shown);
    const auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->message(), "Cannot send email, you do not have configured mail client");
    alerts[0]->dismissWithClickedButtonIndex(0);
    // Runs pending deferred deletions before the test's objects go out of scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(GridScreenTest, IconsAreFetchedOnceForManyTilesAndBadAnswersLeaveTheFrame)
{
    DeviceProfileScope phone(DeviceProfile::Phone);
    FakePromoServer server;
    env.setHosts(server.host(), server.host());
    server.setPicture("/icons/shared/icon57.png", iconPicture(57, QColor(200, 60, 60), 'S'));
    // Nine tiles, one icon address.
    applyAnswer(gridAnswer({ { "a", 9 } }, server.url("/icons/shared/icon57.png")));
    {
        // Nine tiles, 3 rows of 3 on a phone, all with the same icon URL.
        VXAppsGridTableViewController page(0, VXAppsGrid::sharedAppsGrid().appsGridGroupForPage(0));
        std::vector<VXAppsGridItemView*> tiles;
        for (int r = 0; r < page.numberOfRows(); ++r)
            for (auto* tile : page.cellForRow(r)->itemViews())
                tiles.push_back(tile);
        ASSERT_EQ(tiles.size(), 9u);
        // Right after construction the icon is still loading, so the image starts empty.
        EXPECT_TRUE(tiles[0]->iconButton()->image().isNull());
        ASSERT_TRUE(spinUntil([&] {
            return std::all_of(tiles.begin(), tiles.end(), [](auto* t) { return !t->iconButton()->image().isNull(); });
        }));
        // Nine tiles waiting on one URL cause a single request.
        EXPECT_EQ(server.requestCount("/icons/shared/icon57.png"), 1);
    }
    // Once cached, a new page reads the disk.
    {
        VXAppsGridTableViewController page(0, VXAppsGrid::sharedAppsGrid().appsGridGroupForPage(0));
        // A new page has the icon at once and no request is added, so the picture came from the
        // cache, not the network.
        EXPECT_FALSE(page.cellForRow(0)->itemViews()[0]->iconButton()->image().isNull());
        EXPECT_EQ(server.requestCount("/icons/shared/icon57.png"), 1);
    }

    // A 404, a page that is no picture, and a picture for another address.
    server.setPicture("/icons/missing/icon57.png", "gone", 404);
    // A 200 answer whose body is HTML, not a picture.
    server.setPicture("/icons/text/icon57.png", "<html>portal</html>", 200);
    for (const char* path : { "/icons/missing/icon57.png", "/icons/text/icon57.png" }) {
        SCOPED_TRACE(path);
        auto it = item("vxbad");
        it->setIconURL(server.url(path));
        VXAppsGridItemView tile(QRect(0, 0, 94, 96));
        tile.setGridItem(it);
        // Waits until the request was made and every request has finished, so the empty image
        // below is not just an early look.
        ASSERT_TRUE(spinUntil([&] { return server.requestCount(path) == 1 && VXAsyncHttpRequest::registeredCount() == 0; }));
        EXPECT_TRUE(tile.iconButton()->image().isNull());
        // A bad answer sets no image on the item either.
        EXPECT_TRUE(it->iconImage().isNull());
    }
    // A tile whose item's icon URL has no picture on the server.
    auto other = item("vxother");
    other->setIconURL(server.url("/icons/unrelated/icon57.png"));
    VXAppsGridItemView tile(QRect(0, 0, 94, 96));
    tile.setGridItem(other);
    server.setPicture("/icons/late/icon57.png", iconPicture(57, Qt::blue, 'L'));
    auto late = VXAsyncHttpRequest::createWithStringURL(server.url("/icons/late/icon57.png"));
    // This request's answer goes to a tile showing another item, so the picture belongs to a
    // different URL.
    late->setCallback([&tile](VXAsyncHttpRequest& r) { tile.iconLoadCallback(r); });
    late->sendRequest();
    ASSERT_TRUE(spinUntil([] { return VXAsyncHttpRequest::registeredCount() == 0; }));
    // The tile takes no picture for a URL other than its item's icon.
    EXPECT_TRUE(tile.iconButton()->image().isNull());
}

TEST_F(GridScreenTest, PageControlMovesCollapseDuringAnAnimatedChange)
{
    DeviceProfileScope phone(DeviceProfile::Phone);
    ManualTime time;
    // 27 + 9 + 9 + 9 items at 9 per page make the six pages checked below.
    applyAnswer(gridAnswer({ { "a", 27 }, { "b", 9 }, { "c", 9 }, { "d", 9 } }));
    VXAppsGridViewController grid(nullptr);
    ASSERT_EQ(grid.numberOfPages(), 6);
    grid.show();
    EXPECT_TRUE(grid.didAppear());
    EXPECT_EQ(grid.pageControl()->currentPage(), 0);
    // After showing, only the current page and its neighbour are loaded.
    EXPECT_EQ(grid.loadedPageCount(), 2);
    EXPECT_EQ(grid.backgroundImageNameShown(), "grid-bg-default.png");
    EXPECT_TRUE(grid.btnClose()->isVisible());
    EXPECT_EQ(grid.btnClose()->pos(), QPoint(270, 12));
    EXPECT_EQ(grid.pageControl()->pos(), QPoint(20, 383));
    // The scroll view is 282 wide, so page n sits at content offset n * 282.
    EXPECT_EQ(grid.scrollView()->geometry(), QRect(19, 34, 282, 344));

    grid.buttonForward();
    // The first forward tap starts an animated move at once, and the page control shows page 1
    // right away.
    EXPECT_TRUE(grid.isScrollingInProgress());
    EXPECT_EQ(grid.pageControl()->currentPage(), 1);
    grid.buttonForward();
    grid.buttonForward();
    // Taps during the move collapse: desiredPage goes to 2 and then 3, while the control stays on
    // 1 until the move ends.
    EXPECT_EQ(grid.desiredPage(), 3);
    EXPECT_EQ(grid.pageControl()->currentPage(), 1);
    // The first move ends after its animation; the collapsed one starts within 0.2 s after that.
    time.loop.advance(platform::PagingScrollView::kAnimationDuration + 0.02);
    // 282 is one page, the end of the first move.
    EXPECT_EQ(grid.scrollView()->contentOffset().x(), 282);
    time.loop.advance(0.2);
    EXPECT_EQ(grid.pageControl()->currentPage(), 3);
    time.loop.advance(1.0);
    // Page 3 is reached without settling on page 2.
    EXPECT_EQ(grid.scrollView()->contentOffset().x(), 3 * 282);
    EXPECT_FALSE(grid.isScrollingInProgress());
    // Group a fills pages 0-2 (default), b is page 3 (blue), c page 4 (red), d page 5 (blue).
    EXPECT_EQ(grid.backgroundImageNameShown(), "grid-bg-blue.png");
    // Ordinals count groups, not pages: pages 0-2 share ordinal 0, page 4 is c's ordinal 2 and
    // page 5 d's ordinal 3.
    EXPECT_EQ(grid.backgroundOrdinal(2), 0);
    EXPECT_EQ(grid.backgroundOrdinal(4), 2);
    EXPECT_EQ(grid.backgroundOrdinal(5), 3);
    // backgroundImageName takes an ordinal: 2 is c's, red.
    EXPECT_EQ(grid.backgroundImageName(2), "grid-bg-red.png");

    QStringList shown;
    for (const auto& e : env.analytics->events())
        if (e.name == "GridPageShown")
            shown << e.parameters.value("group").toString();
    // The pages settled on log GridPageShown: 0 and 1 for a, then 3 for b; page 2 was passed over.
    EXPECT_EQ(shown, QStringList({ "a", "a", "b" }));

    // Dots jump, the back arrow steps back.
    grid.buttonPage(0);
    time.loop.advance(1.0);
    EXPECT_EQ(grid.pageControl()->currentPage(), 0);
    grid.buttonBack();
    time.loop.advance(1.0);
    // Back from page 0 stays on page 0.
    EXPECT_EQ(grid.pageControl()->currentPage(), 0);

    // Memory warning: only the current page and its neighbour stay.
    grid.preload();
    // preload loads all six pages.
    EXPECT_EQ(grid.loadedPageCount(), 6);
    grid.didReceiveMemoryWarning();
    EXPECT_EQ(grid.loadedPageCount(), 2);
    EXPECT_NE(grid.pageAt(1), nullptr);
}

// Taps during an animated change each replace the one pending update: however many arrive, one
// delayed update waits, and it moves straight to the last page asked for.
TEST_F(GridScreenTest, TapsDuringAMoveLeaveOnePendingUpdate)
{
    DeviceProfileScope phone(DeviceProfile::Phone);
    ManualTime time;
    // 54 items make six pages of 9; the icons point at a local port from unusedPort.
    applyAnswer(gridAnswer({ { "a", 54 } }, QStringLiteral("http://127.0.0.1:%1/icon57.png").arg(FakePromoServer::unusedPort())));
    VXAppsGridViewController grid(nullptr);
    ASSERT_EQ(grid.numberOfPages(), 6);
    grid.show();
    // Pending run-loop work is counted per owner, so the grid's own delayed updates are counted
    // apart from any other work.
    const auto* owner = static_cast<const platform::RunLoopOwner*>(&grid);
    // Nothing delayed is pending before the first tap.
    ASSERT_EQ(time.loop.pendingCount(owner), 0u);

    grid.buttonForward(); // starts the move to page 1
    ASSERT_TRUE(grid.isScrollingInProgress());
    for (int tap = 2; tap <= 5; ++tap) {
        grid.buttonForward();
        // Each tap replaces the pending update rather than queuing another.
        EXPECT_EQ(time.loop.pendingCount(owner), 1u) << "after tap " << tap;
    }
    grid.buttonPage(4);
    EXPECT_EQ(time.loop.pendingCount(owner), 1u) << "after a dot";
    // The dot overrides the forward taps, which had reached page 5.
    EXPECT_EQ(grid.desiredPage(), 4);

    std::vector<int> pagesShown;
    // Steps of 0.02 s, at most 100 of them (2 s), until page 4 is reached and the move has
    // stopped; each change of the shown page is recorded once.
    for (int step = 0; step < 100 && !(grid.pageControl()->currentPage() == 4 && !grid.isScrollingInProgress()); ++step) {
        time.loop.advance(0.02);
        if (pagesShown.empty() || pagesShown.back() != grid.pageControl()->currentPage())
            pagesShown.push_back(grid.pageControl()->currentPage());
    }
    EXPECT_EQ(pagesShown, (std::vector<int> { 1, 4 })) << "one further move, straight to the last page asked for";
    EXPECT_EQ(grid.scrollView()->contentOffset().x(), 4 * 282);
    // The delayed update has been used up, leaving nothing pending.
    EXPECT_EQ(time.loop.pendingCount(owner), 0u);
}

// While a finger holds or flings the pages, the page control's taps do not move them: the drag
// decides where they settle. A quick short fling that moves on a page leaves the arrows counting
// from the page it settled on.
TEST_F(GridScreenTest, PageControlTapsWaitForTheDragAndCountFromWhereItSettled)
{
    DeviceProfileScope phone(DeviceProfile::Phone);
    ManualTime time;
    applyAnswer(gridAnswer({ { "a", 54 } }, QStringLiteral("http://127.0.0.1:%1/icon57.png").arg(FakePromoServer::unusedPort())));
    VXAppsGridViewController grid(nullptr);
    grid.show();
    platform::PagingScrollView* pages = grid.scrollView();
    // Each event goes to the page content at the default height.
    auto send = [&](QEvent::Type type, int x) { sendToPages(pages, type, x); };

    // Held: a slow drag of 40 points, then the forward arrow and a dot.
    send(QEvent::MouseButtonPress, 200);
    // Four moves from 190 to 160 every 0.05 s drag 40 points from the press at 200, slowly;
    // clock.advance moves time without running the loop.
    for (int x = 190; x >= 160; x -= 10) {
        time.clock.advance(0.05);
        send(QEvent::MouseMove, x);
    }
    ASSERT_TRUE(pages->isDragging());
    grid.buttonForward();
    grid.buttonPage(3);
    EXPECT_EQ(grid.pageControl()->currentPage(), 0);
    // The content follows the finger: 40 points dragged gives offset 40.
    EXPECT_EQ(pages->contentOffset().x(), 40);
    EXPECT_FALSE(pages->isAnimating()) << "no programmatic move under the finger";
    // Let go standing still: back to the first page.
    time.clock.advance(0.2);
    send(QEvent::MouseButtonRelease, 160);
    time.loop.advance(1.0);
    EXPECT_EQ(grid.pageControl()->currentPage(), 0);
    EXPECT_EQ(pages->contentOffset().x(), 0);

    // A quick fling of a third of a page moves on one page; an arrow tap while it glides is ignored.
    send(QEvent::MouseButtonPress, 200);
    // Six moves of 15 points every 0.01 s, from 185 to 110: 90 points in 0.06 s, about a third of
    // the 282-point page at 1500 points a second.
    for (int x = 185; x >= 110; x -= 15) {
        time.clock.advance(0.01);
        send(QEvent::MouseMove, x);
    }
    send(QEvent::MouseButtonRelease, 110);
    ASSERT_TRUE(pages->isDecelerating());
    grid.buttonBack();
    // The back tap during the glide starts no move.
    EXPECT_TRUE(pages->isDecelerating());
    time.loop.advance(1.0);
    EXPECT_EQ(grid.pageControl()->currentPage(), 1);
    // Settled on page 1 by the fling alone.
    EXPECT_EQ(pages->contentOffset().x(), 282);

    // The next forward tap goes one page on from there.
    grid.buttonForward();
    time.loop.advance(1.0);
    // Counted from page 1, where the fling settled.
    EXPECT_EQ(grid.pageControl()->currentPage(), 2);
    EXPECT_EQ(pages->contentOffset().x(), 2 * 282);
}

TEST_F(GridScreenTest, DraggingChangesThePageAndTheScreenClosesOnce)
{
    DeviceProfileScope phone(DeviceProfile::Phone);
    ManualTime time;
    // Three pages of 9.
    applyAnswer(gridAnswer({ { "a", 9 }, { "b", 9 }, { "c", 9 } }));
    // Counts appGridDidClose notifications.
    struct Closed : VXAppsGridViewController::Delegate {
        void appGridDidClose() override { ++count; }
        int count = 0;
    } closed;
    VXAppsGridViewController grid(nullptr);
    grid.setDelegate(&closed);
    grid.show();
    auto send = [&](QEvent::Type type, int x) { sendToPages(grid.scrollView(), type, x); };
    send(QEvent::MouseButtonPress, 250);
    // Seven moves of 30 points every 0.05 s, 190 points in all from 250 to 60.
    for (int x = 240; x >= 60; x -= 30) {
        time.clock.advance(0.05);
        send(QEvent::MouseMove, x);
    }
    send(QEvent::MouseButtonRelease, 60);
    time.loop.advance(1.0);
    EXPECT_EQ(grid.pageControl()->currentPage(), 1);
    EXPECT_EQ(grid.desiredPage(), 1);
    // All three pages are loaded once page 1 is current.
    EXPECT_EQ(grid.loadedPageCount(), 3);
    // The move came from a drag, not from the page control.
    EXPECT_FALSE(grid.pageControlUsed());

    // Rotation stays within the family it opened in.
    EXPECT_TRUE(grid.shouldAutorotateToInterfaceOrientation(2));
    // 2 and 3 are passed as they stand; the first is accepted and the second refused.
    EXPECT_FALSE(grid.shouldAutorotateToInterfaceOrientation(3));

    // The close button's pressed signal and a direct closeGridView call together notify the
    // delegate only once.
    emit grid.btnClose()->pressed();
    grid.closeGridView();
    EXPECT_EQ(closed.count, 1);
    EXPECT_TRUE(eventNames(*env.analytics).contains("GridClose"));
}

TEST_F(GridScreenTest, OnlyAGridWithMoreThanOneItemIsShown)
{
    EXPECT_FALSE(VXAppsGridViewController::hasItemsToDisplay());
    applyAnswer(gridAnswer({ { "a", 1 } }));
    // A single item is not enough; two are.
    EXPECT_FALSE(VXAppsGridViewController::hasItemsToDisplay());
    applyAnswer(gridAnswer({ { "a", 2 } }));
    EXPECT_TRUE(VXAppsGridViewController::hasItemsToDisplay());
}

TEST_F(GridScreenTest, Screenshots)
{
    FakePromoServer server;
    env.setHosts(server.host(), server.host());
    const QColor colours[] = { { 230, 90, 60 }, { 60, 160, 90 }, { 70, 110, 220 }, { 240, 180, 40 }, { 160, 80, 200 },
        { 40, 170, 190 }, { 230, 90, 150 }, { 120, 120, 120 }, { 90, 60, 40 } };
    // Each item vxa0 to vxa8 gets its own colour and the letter A to I, in three icon sizes; no
    // pictures are set for group b.
    for (int k = 0; k < 9; ++k)
        for (int size : { 57, 72, 114 })
            server.setPicture(QStringLiteral("/icons/vxa%1/icon%2.png").arg(k).arg(size).toStdString(),
                iconPicture(size, colours[k], QChar('A' + k)));
    for (auto [profile, landscape, name] : { std::tuple { DeviceProfile::Phone, false, "grid-screen-phone" },
             std::tuple { DeviceProfile::Phone, true, "grid-screen-phone-landscape" },
             std::tuple { DeviceProfile::Tablet, false, "grid-screen-tablet" } }) {
        DeviceProfileScope scope(profile);
        VXAppsGrid::resetSharedAppsGrid();
        VXAppsGrid::setLandscapeOrientation(landscape);
        // Both groups use the fake server's host in each item's own icon URL.
        QJsonObject answer = gridAnswer({ { "a", 9, 0, server.host() }, { "b", 4, 0, server.host() } });
        // The first tile offers a tell-a-friend mail, the second is installed.
        env.set("INSTALLEDAPPSCHEMES", "vxa1");
        // Qt JSON values are copies, so the changed item is written back level by level: item,
        // item array, group, group array, answer.
        QJsonArray groups = answer["appGroups"].toArray();
        QJsonObject first = groups[0].toObject();
        QJsonArray items = first["appGroupItems"].toArray();
        QJsonObject zolto = items[0].toObject();
        zolto["friendId"] = "vxzolto";
        zolto["title"] = "Zolto the Parrot with a long title";
        items[0] = zolto;
        first["appGroupItems"] = items;
        groups[0] = first;
        answer["appGroups"] = groups;
        applyAnswer(answer);
        QWidget scene;
        // Landscape swaps the screen size's width and height.
        scene.resize(landscape ? platform::Device::screenSize().transposed() : platform::Device::screenSize());
        scene.setStyleSheet("background: #4a7a3a");
        VXAppsGridViewController grid(&scene);
        grid.show();
        // Waits for every visible tile on page 0 to have its icon, vxzolto's excepted; the result
        // is not checked, so the shots are saved even if the wait gives up.
        spinUntil([&] {
            VXAppsGridTableViewController* page = grid.pageAt(0);
            for (int r = 0; page && r < page->numberOfRows(); ++r)
                for (auto* tile : page->cellForRow(r)->itemViews())
                    if (!tile->isHidden() && tile->iconButton()->image().isNull() && tile->gridItem()->appId() != "vxzolto")
                        return false;
            return true;
        });
        EXPECT_TRUE(saveShots(grid, name));
    }
    // Orientation is global, so it is reset for later tests.
    VXAppsGrid::setLandscapeOrientation(false);
}

}
}
