// The community video gallery as a person meets it: the gallery button on the scene opens the
// server's lists; a tapped row plays its video on screen, a row pressed and left plays nothing;
// like, dislike and report from a playing row reach the server when the gallery closes and show in
// the table; the promotion prompt of a playing row; the liked tab, also when it is empty; a phone
// build on a tablet waits for a tap on the player.
#include "gallery/MediaInfoTableViewCell.h"
#include "gallery/MediaList.h"
#include "gallery/MediaPreviewViewController.h"
#include "gallery/MyMediaList.h"
#include "gallery/GalleryWidgets.h"
#include "journeys/AppJourney.h"
#include "platform/TlsTestServer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "promo/util/VXURLUtils.h"
#include "scene/ChirrixViewController.h"
#include "scene/RecordButton.h"
#include "scene/SceneGalleryHost.h"

#include <QAudioOutput>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFontMetrics>
#include <QLabel>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

const std::string kReportPath = "/rest/chirraPals/v1/video/report-event/YouTube/";
const std::string kClipPath = "/video/clip.mp4";
const char* const kSignatureKey = "journey-key";

// A short MP4 whose picture keeps moving (ffmpeg's test pattern with its running counter) with a
// tone, made once per run by the ffmpeg command-line tool.
const QByteArray& clip()
{
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath("clip.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=15", "-f", "lavfi", "-i",
                                   "sine=frequency=440:sample_rate=22050", "-t", "10", "-c:v", "mpeg4", "-q:v", "6", "-c:a", "aac",
                                   "-b:a", "32k", "-movflags", "+faststart", path });
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
            return QByteArray();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

struct Video {
    QString id;
    int up = 3;
    int down = 1;
    bool promo = false;
    // Texts as long as a server may send, and counts as large as it may count.
    bool wordy = false;
    // Where the server has the video.
    std::string videoPath = kClipPath;
    // Addresses elsewhere than this server's, when set: the video's, the thumbnail's.
    QString videoUrl {};
    QString thumbnailUrl {};
};

QJsonObject item(const FakePromoServer& server, const Video& v)
{
    QJsonObject o { { "videoId", v.id }, { "title", "Zolto sings " + v.id }, { "description", "A parrot in a kitchen" },
        { "thumbnailUrl", v.thumbnailUrl.isEmpty() ? server.url("/thumb/" + v.id + ".png") : v.thumbnailUrl },
        { "videoUrl", v.videoUrl.isEmpty() ? server.url(QString::fromStdString(v.videoPath)) : v.videoUrl },
        { "author", "zolto" }, { "viewCount", 1234 }, { "duration", 10 }, { "thumbsUpCount", v.up }, { "thumbsDownCount", v.down } };
    if (v.wordy) {
        o["title"] = "Zolto sings the whole song of the kitchen " + v.id + " with the blender, the sink and every friend";
        o["description"] = "A parrot in a kitchen sings along with the blender and the dripping sink, then says all of it "
                           "back again, pitched up, twice as fast, and once more for the neighbours who missed it.";
        o["author"] = "someone with a rather long name indeed";
        o["viewCount"] = v.id.endsWith('2') ? 2147483647 : 1234567;
        o["duration"] = v.id.endsWith('3') ? 359999 : 3725;
        o["thumbsUpCount"] = 99;
        o["thumbsDownCount"] = 0;
    }
    if (v.promo) {
        o["promoText"] = v.wordy ? "Meet the parrot's friends: seven more birds who sing, talk back and dance in their own kitchens, free today only"
                                 : "Meet the parrot's friends";
        o["promoUrl"] = "https://friends.example/" + v.id;
    }
    return o;
}

// The grid answer at launch carries the gallery's lists; the server has their thumbnails, the clip
// and takes vote reports.
::testing::AssertionResult serveGallery(AppJourney& app, const std::vector<Video>& top, const std::vector<Video>& fresh = {})
{
    if (clip().isEmpty())
        return ::testing::AssertionFailure() << "ffmpeg made no clip";
    QJsonArray topList, newList;
    for (const Video& v : top)
        topList.append(item(app.server, v));
    for (const Video& v : fresh)
        newList.append(item(app.server, v));
    app.server.setGridAnswer(QJsonDocument(QJsonObject { { "appGroups", QJsonArray {} },
                                                 { "videoLists", QJsonObject { { "topList", topList }, { "newList", newList } } } })
                                 .toJson());
    for (const auto* list : { &top, &fresh })
        for (const Video& v : *list)
            app.server.setPicture(("/thumb/" + v.id + ".png").toStdString(), FakePromoServer::picture(100, 100));
    FakePromoServer::Answer video;
    video.body = clip();
    video.contentType = "video/mp4";
    app.server.setAnswer(kClipPath, video);
    app.server.setAnswer(kReportPath, FakePromoServer::Answer {});
    app.setSetting("MEDIAREPORTSIGNATUREKEY", kSignatureKey);
    if (!PromoTestEnvironment::leaveDayOldGridCache())
        return ::testing::AssertionFailure() << "no grid cache written";
    return ::testing::AssertionSuccess();
}

class GalleryJourney : public ::testing::TestWithParam<JourneyScreen> {
protected:
    void SetUp() override
    {
        MediaList::resetShared();
        MyMediaList::resetShared();
    }
    void TearDown() override
    {
        MediaList::resetShared();
        MyMediaList::resetShared();
    }

    // Taps the scene's gallery button once it shows and waits for the gallery with its first row.
    ::testing::AssertionResult openGallery(AppJourney& app)
    {
        SceneGalleryHost& host = app.scene()->galleryHost();
        UserJourney& user = app.user();
        if (!user.waitUntil([&] { return host.mediaButton() && user.canSee(host.mediaButton()); }, 10000))
            return ::testing::AssertionFailure() << "no gallery button on the scene";
        auto tapped = user.tap(host.mediaButton());
        if (!tapped)
            return tapped;
        if (!user.waitUntil([&] { return host.mediaView() && user.canSee(host.mediaView()); }))
            return ::testing::AssertionFailure() << "the gallery did not open";
        gallery = host.mediaView();
        return ::testing::AssertionSuccess();
    }
    MediaListTableView* table() const { return gallery->tableView(); }
    MediaInfoTableViewCell* row(int i) const { return table()->mediaCell(i); }

    // Waits until the row plays: its player has frames.
    ::testing::AssertionResult playing(AppJourney& app, int i)
    {
        if (!app.user().waitUntil([&] { return row(i) && row(i)->videoView() && row(i)->videoView()->framesShown() >= 2; }, 15000))
            return ::testing::AssertionFailure() << "row " << i << " shows no frames; shown: "
                                                 << app.user().visibleTexts().join(" | ").toStdString();
        return ::testing::AssertionSuccess();
    }

    QPointer<MediaPreviewViewController> gallery;
};

// How much of the picture is lit and how much changed between two screenshots of one area.
double litShare(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 40;
    return image.isNull() ? 0 : double(lit) / (image.width() * image.height());
}

double changedShare(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return 0;
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            changed += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60;
        }
    return double(changed) / (a.width() * a.height());
}

// The video area shows a moving picture: lit, and changing from one moment to the next.
::testing::AssertionResult movesOnScreen(UserJourney& user, GalleryPlayerView* player)
{
    const QImage first = user.screenshotOf(player);
    const int frames = player->framesShown();
    user.waitUntil([&] { return player->framesShown() >= frames + 6; }, 5000);
    const QImage later = user.screenshotOf(player);
    if (litShare(first) < 0.3 || litShare(later) < 0.3)
        return ::testing::AssertionFailure() << "the video area is dark (" << litShare(first) << ", " << litShare(later) << " lit)";
    if (changedShare(first, later) < 0.005)
        return ::testing::AssertionFailure() << "the picture does not move (" << changedShare(first, later) << " changed)";
    return ::testing::AssertionSuccess();
}

}

TEST_P(GalleryJourney, ATappedRowPlaysItsMovingPictureWithSound)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGallery(app, { { "a" }, { "b" }, { "c" } }));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGallery(app));
    UserJourney& user = app.user();
    ASSERT_TRUE(user.waitUntil([&] { return row(1) && !row(1)->isSpinning(); })) << "the thumbnails arrive";
    app.saveScreenshot("gallery-rows");

    // The row's text is part of the row: a tap there plays its video inside the row.
    ASSERT_TRUE(user.tap(row(1)->titleLabel()));
    ASSERT_TRUE(user.waitUntil([&] { return app.server.requestCount(kClipPath) > 0; })) << "the server was not asked for the video";
    ASSERT_TRUE(playing(app, 1));
    GalleryPlayerView* player = row(1)->videoView();
    EXPECT_TRUE(user.canSee(player));
    EXPECT_TRUE(movesOnScreen(user, player));
    // The sound goes to the machine's audio output; a machine without one shows the video silently.
    ASSERT_TRUE(player->mediaPlayer());
    EXPECT_TRUE(player->mediaPlayer()->hasAudio());
    if (!QMediaDevices::defaultAudioOutput().isNull()) {
        QAudioOutput* sound = player->mediaPlayer()->audioOutput();
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->device(), QMediaDevices::defaultAudioOutput());
        EXPECT_FALSE(sound->isMuted());
        EXPECT_GT(sound->volume(), 0.5);
    }
    EXPECT_TRUE(user.canSee(row(1)->likeButton()));
    app.saveScreenshot("gallery-playing");

    // The thumbnail of another row: the first video stops, the other plays.
    ASSERT_TRUE(user.tap(row(0)->imageView()));
    ASSERT_TRUE(playing(app, 0));
    EXPECT_EQ(row(1)->videoView(), nullptr);
    EXPECT_TRUE(movesOnScreen(user, row(0)->videoView()));

    // The close button ends the gallery and the scene is back.
    ASSERT_TRUE(user.tap(gallery->closeButton()));
    EXPECT_TRUE(user.waitUntil([&] { return gallery.isNull() || !gallery->isVisible(); }));
    EXPECT_EQ(app.scene()->galleryHost().mediaView(), nullptr);
    EXPECT_TRUE(user.canSee(app.scene()->galleryHost().mediaButton()));
}

// A video slow to come: the player says it is loading and the gallery stays in the person's hands.
// A video the server does not have says that it cannot be played. Another row still plays.
TEST_P(GalleryJourney, AVideoSlowToComeOrMissingSaysSoAndTheGalleryStaysUsable)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGallery(app, { { "slow", 3, 1, false, false, "/video/slow.mp4" }, { "gone", 3, 1, false, false, "/video/gone.mp4" }, { "good" } }));
    FakePromoServer::Answer slow;
    slow.body = clip();
    slow.contentType = "video/mp4";
    slow.delayMs = 4000;
    app.server.setAnswer("/video/slow.mp4", slow);
    FakePromoServer::Answer gone;
    gone.status = 404;
    app.server.setAnswer("/video/gone.mp4", gone);
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGallery(app));
    UserJourney& user = app.user();

    ASSERT_TRUE(user.tap(row(0)->imageView()));
    EXPECT_TRUE(user.waitUntil([&] { return user.seesText(gallery::localized(GalleryPlayerView::kLoadingMessage)); }, 2000));
    EXPECT_TRUE(user.waitUntil([&] { return app.server.requestCount("/video/slow.mp4") == 1; }, 2000));
    app.saveScreenshot("gallery-loading");

    // While it loads, another row: the server has no such video.
    ASSERT_TRUE(user.tap(row(1)->imageView()));
    ASSERT_TRUE(user.waitUntil([&] { return row(1)->videoView() && user.seesText(gallery::localized(GalleryPlayerView::kCannotPlayMessage)); }))
        << user.visibleTexts().join(" | ").toStdString();
    EXPECT_EQ(row(0)->videoView(), nullptr) << "the slow one stopped";
    EXPECT_FALSE(user.seesText(gallery::localized(GalleryPlayerView::kLoadingMessage)));
    EXPECT_TRUE(user.canSee(row(1)->videoView()->playButton())) << "a way to try again";
    app.saveScreenshot("gallery-cannot-play");

    ASSERT_TRUE(user.tap(row(2)->imageView()));
    ASSERT_TRUE(playing(app, 2));
    EXPECT_TRUE(movesOnScreen(user, row(2)->videoView()));
    ASSERT_TRUE(user.tap(gallery->closeButton()));
    EXPECT_EQ(app.scene()->galleryHost().mediaView(), nullptr);
}

TEST_P(GalleryJourney, AVideoWhoseServerCertificateIsRefusedSaysWhy)
{
    // Told as "This video cannot be played.", as if the video were broken.
    zolto::test::UntrustedTlsServer videos(QString {});
    AppJourney app(GetParam());
    Video secure { "secure" };
    secure.videoUrl = videos.url(QStringLiteral("/video.mp4"));
    ASSERT_TRUE(serveGallery(app, { secure, { "good" } }));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGallery(app));
    UserJourney& user = app.user();

    ASSERT_TRUE(user.tap(row(0)->imageView()));
    const QString expected = gallery::localized(GalleryPlayerView::kSecureConnectionFailedMessage)
                                 .arg(QStringLiteral("its certificate is not trusted"));
    ASSERT_TRUE(user.waitUntil([&] { return row(0)->videoView() && user.seesText(expected); }))
        << user.visibleTexts().join(" | ").toStdString();
    EXPECT_TRUE(user.canSee(row(0)->videoView()->playButton())) << "a way to try again";
    app.saveScreenshot("gallery-certificate-refused");

    // The gallery stays usable: another row plays.
    ASSERT_TRUE(user.tap(row(1)->imageView()));
    ASSERT_TRUE(playing(app, 1));
}

namespace {

QStringList rowIds(const MediaListTableView* table)
{
    QStringList ids;
    for (const auto& media : *table->tableData())
        ids << media->videoId;
    return ids;
}

// The alert on screen with that message, or null.
platform::AlertView* alertSaying(const QString& message)
{
    for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
        if (alert->message() == message)
            return alert;
    return nullptr;
}

}

// Like, dislike and report from a playing row: the table shows each outcome at once, the liked tab
// holds the liked video, a reported video leaves every list, and the server receives the signed
// votes when the gallery closes.
TEST_P(GalleryJourney, VotesAndAReportShowInTheTableAndReachTheServer)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGallery(app, { { "a", 3, 1 }, { "b", 3, 1 }, { "c" }, { "d" } }));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGallery(app));
    UserJourney& user = app.user();

    // Like the first video: the buttons go, the row's ratio counts the vote, the liked tab has it.
    ASSERT_TRUE(user.tap(row(0)->imageView()));
    ASSERT_TRUE(playing(app, 0));
    ASSERT_TRUE(user.tap(row(0)->likeButton()));
    EXPECT_FALSE(user.canSee(row(0)->likeButton()));
    EXPECT_TRUE(user.canSee(row(0)->ratioLabel()));
    EXPECT_EQ(row(0)->ratioLabel()->text(), "80%");
    ASSERT_TRUE(user.tap(gallery->segmentedControl()->button(2)));
    EXPECT_EQ(rowIds(table()), QStringList { "a" });
    ASSERT_TRUE(user.tap(gallery->segmentedControl()->button(0)));
    EXPECT_EQ(rowIds(table()), (QStringList { "a", "b", "c", "d" }));

    // Dislike the second one under Top: the row stays and counts the vote.
    ASSERT_TRUE(user.tap(row(1)->titleLabel()));
    ASSERT_TRUE(playing(app, 1));
    ASSERT_TRUE(user.tap(row(1)->unlikeButton()));
    EXPECT_EQ(rowIds(table()), (QStringList { "a", "b", "c", "d" }));
    EXPECT_EQ(row(1)->ratioLabel()->text(), "60%");

    // Report the first: a short press only explains; a three-second hold asks; YES removes the row.
    ASSERT_TRUE(user.tap(row(0)->imageView()));
    ASSERT_TRUE(playing(app, 0));
    ASSERT_TRUE(user.tap(row(0)->flagButton()));
    platform::AlertView* hint = alertSaying(gallery::localized("Hold the button for 3 seconds to report this video as inappropriate."));
    ASSERT_TRUE(hint) << "no hint after a short press";
    ASSERT_TRUE(user.tap(hint->buttonAt(0)));
    EXPECT_TRUE(user.waitUntil([&] { return platform::AlertView::visibleAlerts().isEmpty(); }));
    const QPointF flag = user.centreOf(row(0)->flagButton());
    user.pressAt(flag);
    const QString question = gallery::localized("Do you want to report this video as inappropriate?");
    ASSERT_TRUE(user.waitUntil([&] { return alertSaying(question) != nullptr; }, 6000)) << "no question after a long hold";
    user.releaseAt(flag);
    user.wait(50);
    EXPECT_EQ(alertSaying(gallery::localized("Hold the button for 3 seconds to report this video as inappropriate.")), nullptr);
    app.saveScreenshot("gallery-report-question");
    ASSERT_TRUE(user.tap(alertSaying(question)->buttonAt(1)));
    EXPECT_TRUE(user.waitUntil([&] { return rowIds(table()) == QStringList({ "b", "c", "d" }); })) << rowIds(table()).join(",").toStdString();
    EXPECT_EQ(table()->selectedMediaRow(), -1) << "the reported video no longer plays";
    ASSERT_TRUE(user.tap(gallery->segmentedControl()->button(2)));
    EXPECT_TRUE(rowIds(table()).isEmpty()) << "a reported video is no longer liked";

    // Closing sends the votes: one signed report with a row per video, in the order voted.
    app.server.clearLog();
    ASSERT_TRUE(user.tap(gallery->closeButton()));
    ASSERT_TRUE(user.waitUntil([&] { return app.server.requestCount(kReportPath) == 1; }));
    const auto report = app.server.requests(kReportPath).front();
    EXPECT_EQ(report.method, "POST");
    const QString did = QString::fromStdString(report.param("did"));
    const QString timestamp = QString::fromStdString(report.param("timestamp"));
    EXPECT_EQ(QString::fromStdString(report.param("sig")),
        VXURLUtils::sha1StringWithString("YouTube" + did + timestamp + QString::fromStdString(report.body) + kSignatureKey));
    const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(report.body)).object().value("eventReports").toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject(), (QJsonObject { { "videoId", "a" }, { "up", 1 }, { "down", 0 }, { "flag", 1 } }));
    EXPECT_EQ(rows[1].toObject(), (QJsonObject { { "videoId", "b" }, { "up", 0 }, { "down", 1 }, { "flag", 0 } }));

    // Opened again, the gallery no longer lists the reported video.
    ASSERT_TRUE(openGallery(app));
    EXPECT_EQ(rowIds(table()), (QStringList { "b", "c", "d" }));
}

// A press on a row that slides off it and lets go over the next row is no tap: nothing plays and the
// server is not asked for a video, whether the finger slips just over the row's edge or slides well
// away. A press and release on the row plays it. The report button of the playing row, pressed and
// left, neither explains nor reports.
TEST_P(GalleryJourney, APressThatLeavesARowPlaysNothing)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGallery(app, { { "a" }, { "b" }, { "c" } }));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGallery(app));
    UserJourney& user = app.user();
    ASSERT_TRUE(user.waitUntil([&] { return row(2) && !row(1)->isSpinning(); })) << "the thumbnails arrive";

    const struct {
        const char* name;
        double distance;
        double inset;
    } leaves[] = { { "a slip over the edge", 4, 3 }, { "a slide away", 40, 0 } };
    for (const auto& leave : leaves) {
        SCOPED_TRACE(leave.name);
        ASSERT_TRUE(user.pressAndSlideOff(row(1), leave.distance, leave.inset));
        user.wait(300);
        EXPECT_EQ(app.server.requestCount(kClipPath), 0) << "the server was asked for a video";
        EXPECT_EQ(table()->selectedMediaRow(), -1);
        for (int i : { 0, 1, 2 })
            EXPECT_EQ(row(i)->videoView(), nullptr) << "row " << i << " plays";
    }

    // Where the slip pressed is the row's: a tap there plays it.
    user.tapAt(user.insideEdge(user.areaOf(row(1)), leaves[0].inset));
    ASSERT_TRUE(user.waitUntil([&] { return app.server.requestCount(kClipPath) > 0; })) << "the server was not asked for the video";
    ASSERT_TRUE(playing(app, 1));
    EXPECT_EQ(table()->selectedMediaRow(), 1);

    const QString hint = gallery::localized("Hold the button for 3 seconds to report this video as inappropriate.");
    ASSERT_TRUE(user.pressAndSlideOff(row(1)->flagButton(), 4, 3));
    user.wait(300);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty()) << "a release outside the report button explained it";
    user.tapAt(user.insideEdge(user.areaOf(row(1)->flagButton()), 3));
    ASSERT_TRUE(user.waitUntil([&] { return alertSaying(hint) != nullptr; }, 2000)) << "a short press explains";
    ASSERT_TRUE(user.tap(alertSaying(hint)->buttonAt(0)));
    EXPECT_TRUE(user.waitUntil([&] { return platform::AlertView::visibleAlerts().isEmpty(); }));
    EXPECT_TRUE(row(1)->videoView()) << "the row plays on";
}

// The liked tab says when it is empty; a like fills it, a dislike there empties it again.
TEST_P(GalleryJourney, TheLikedTabSaysWhenItIsEmpty)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGallery(app, { { "a" }, { "b" } }));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGallery(app));
    UserJourney& user = app.user();
    const QString nothingYet = gallery::localized(MediaPreviewViewController::kNoLikedVideosMessage);
    EXPECT_FALSE(user.seesText(nothingYet)) << "the Top tab has videos";

    ASSERT_TRUE(user.tap(gallery->segmentedControl()->button(2)));
    EXPECT_TRUE(user.seesText(nothingYet));
    EXPECT_TRUE(user.canSee(gallery->emptyListLabel()));
    app.saveScreenshot("gallery-liked-empty");

    ASSERT_TRUE(user.tap(gallery->segmentedControl()->button(0)));
    ASSERT_TRUE(user.tap(row(1)->imageView()));
    ASSERT_TRUE(playing(app, 1));
    ASSERT_TRUE(user.tap(row(1)->likeButton()));
    ASSERT_TRUE(user.tap(gallery->segmentedControl()->button(2)));
    EXPECT_EQ(rowIds(table()), QStringList { "b" });
    EXPECT_FALSE(user.seesText(nothingYet));

    ASSERT_TRUE(user.tap(row(0)->imageView()));
    ASSERT_TRUE(playing(app, 0));
    ASSERT_TRUE(user.tap(row(0)->unlikeButton()));
    EXPECT_TRUE(rowIds(table()).isEmpty());
    EXPECT_TRUE(user.seesText(nothingYet));
}

// A playing row with a promotion shows its prompt in place of the buttons: NO puts the buttons
// back, YES opens the promotion's address.
TEST_P(GalleryJourney, ThePromotionPromptOfAPlayingRowAnswersYesAndNo)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGallery(app, { { "a", 3, 1, true }, { "b", 3, 1, true } }));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGallery(app));
    UserJourney& user = app.user();

    ASSERT_TRUE(user.tap(row(0)->imageView()));
    ASSERT_TRUE(playing(app, 0));
    ASSERT_TRUE(user.waitUntil([&] { return row(0)->promoNoButton() && user.canSee(row(0)->promoNoButton()); }));
    EXPECT_TRUE(user.seesText("Meet the parrot's friends"));
    EXPECT_TRUE(user.canSee(row(0)->promoYesButton()));
    EXPECT_FALSE(user.canSee(row(0)->likeButton()));
    app.saveScreenshot("gallery-promo");
    ASSERT_TRUE(user.tap(row(0)->promoNoButton()));
    EXPECT_FALSE(user.canSee(row(0)->promoYesButton()));
    EXPECT_TRUE(user.canSee(row(0)->likeButton()));
    EXPECT_TRUE(app.env.opened.empty());

    ASSERT_TRUE(user.tap(row(1)->titleLabel()));
    ASSERT_TRUE(playing(app, 1));
    ASSERT_TRUE(user.waitUntil([&] { return row(1)->promoYesButton() && user.canSee(row(1)->promoYesButton()); }));
    ASSERT_TRUE(user.tap(row(1)->promoYesButton()));
    ASSERT_EQ(app.env.opened.size(), 1u);
    EXPECT_EQ(app.env.opened[0].toString(), "https://friends.example/b");
    EXPECT_FALSE(user.canSee(row(1)->promoYesButton()));
    EXPECT_TRUE(user.canSee(row(1)->likeButton()));
}

// The phone build on a tablet does not start the video by itself: the person taps the player.
namespace {

std::string rectText(const QRect& r)
{
    return QString("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The lines a row's label draws fit its frame in the font it draws them with, and hold its text (cut
// only at the end, with "…").
::testing::AssertionResult fitsItsFrame(const GalleryTextLabel* label, const char* name)
{
    const QFontMetrics metrics(label->fittedFont());
    const QStringList lines = label->shownLines();
    const QString text = label->text().simplified();
    if (lines.size() > label->numberOfLines())
        return ::testing::AssertionFailure() << name << ": " << lines.size() << " lines in a label of " << label->numberOfLines();
    const int height = lines.isEmpty() ? 0 : metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
    if (height > label->height())
        return ::testing::AssertionFailure() << name << ": " << lines.size() << " lines need " << height << " points, the label has "
                                             << label->height();
    for (const QString& line : lines)
        if (metrics.horizontalAdvance(line) > label->width())
            return ::testing::AssertionFailure() << name << ": \"" << line.toStdString() << "\" needs "
                                                 << metrics.horizontalAdvance(line) << " points, the label has " << label->width();
    QString joined = lines.join(' ');
    if (joined.endsWith(QChar(0x2026))) {
        joined.chop(1);
        if (!text.startsWith(joined.trimmed()))
            return ::testing::AssertionFailure() << name << ": shows \"" << lines.join('|').toStdString() << "\" of \"" << text.toStdString() << "\"";
    } else if (joined != text) {
        return ::testing::AssertionFailure() << name << ": shows \"" << lines.join('|').toStdString() << "\" of \"" << text.toStdString() << "\"";
    }
    return ::testing::AssertionSuccess();
}

// Every text of a row that shows lies inside the row and its frame, none runs into another, the
// counts are never cut, and nothing lies under the list's scroll indicator.
::testing::AssertionResult rowLaysOutItsTexts(const MediaListTableView* table, const MediaInfoTableViewCell* cell)
{
    const std::pair<const GalleryTextLabel*, const char*> labels[] = { { cell->titleLabel(), "title" },
        { cell->descriptionLabel(), "description" }, { cell->ratioLabel(), "ratio" }, { cell->viewsLabel(), "views" },
        { cell->authorLabel(), "author" }, { cell->durationLabel(), "duration" }, { cell->promoTextLabel(), "promotion" } };
    std::vector<std::pair<QRect, const char*>> shown;
    for (auto [label, name] : labels) {
        if (!label || !label->isVisible())
            continue;
        if (!cell->rect().contains(label->geometry()))
            return ::testing::AssertionFailure() << name << " " << rectText(label->geometry()) << " leaves the row " << rectText(cell->rect());
        auto fits = fitsItsFrame(label, name);
        if (!fits)
            return fits;
        shown.push_back({ label->geometry(), name });
    }
    for (auto [label, name] : { std::pair<const GalleryTextLabel*, const char*> { cell->viewsLabel(), "views" }, { cell->durationLabel(), "duration" } })
        if (label->isVisible() && !label->showsWholeText())
            return ::testing::AssertionFailure() << name << " is cut: " << label->shownLines().join('|').toStdString();
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i].first.intersects(shown[j].first))
                return ::testing::AssertionFailure() << shown[i].second << " " << rectText(shown[i].first) << " runs into " << shown[j].second
                                                     << " " << rectText(shown[j].first);
    const QScrollBar* indicator = table->scrollIndicator();
    if (indicator->isVisible()) {
        for (const QObject* child : cell->children()) {
            const auto* w = qobject_cast<const QWidget*>(child);
            if (!w || !w->isVisible() || w == cell->imageView())
                continue;
            const QRect inList(w->mapTo(table, QPoint(0, 0)), w->size());
            if (inList.intersects(indicator->geometry()))
                return ::testing::AssertionFailure() << w->metaObject()->className() << " " << rectText(inList)
                                                     << " lies under the scroll indicator " << rectText(indicator->geometry());
        }
    }
    return ::testing::AssertionSuccess();
}

}

// Long titles, descriptions and names and large counts stay inside each row's frame on every
// screen, idle, playing and with the promotion prompt up.
TEST_P(GalleryJourney, RowTextsStayInsideTheirFrames)
{
    AppJourney app(GetParam());
    std::vector<Video> top;
    for (int i = 0; i < 6; ++i)
        top.push_back({ QString("long%1").arg(i), 99, 0, i == 1, true });
    ASSERT_TRUE(serveGallery(app, top));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGallery(app));
    UserJourney& user = app.user();
    ASSERT_TRUE(user.waitUntil([&] { return row(1) && !row(1)->isSpinning(); }));
    ASSERT_TRUE(user.canSee(table()->scrollIndicator())) << "six rows are more than a screen";
    for (int i : table()->visibleRows())
        EXPECT_TRUE(rowLaysOutItsTexts(table(), row(i))) << "row " << i;
    EXPECT_TRUE(row(0)->viewsLabel()->isVisible());
    app.saveScreenshot("gallery-long-rows");

    ASSERT_TRUE(user.tap(row(0)->imageView()));
    ASSERT_TRUE(playing(app, 0));
    EXPECT_TRUE(rowLaysOutItsTexts(table(), row(0)));
    ASSERT_TRUE(user.tap(row(1)->imageView()));
    ASSERT_TRUE(playing(app, 1));
    ASSERT_TRUE(user.waitUntil([&] { return row(1)->isPromoShown(); }));
    EXPECT_TRUE(rowLaysOutItsTexts(table(), row(1)));
    app.saveScreenshot("gallery-long-promo");

    // The indicator moves the list: dragged down, later rows come into view, laid out alike.
    const QScrollBar* indicator = table()->scrollIndicator();
    const QPointF handle = user.centreOf(indicator) - QPointF(0, indicator->height() / 2 - 14);
    user.drag(handle, handle + QPointF(0, indicator->height()));
    EXPECT_TRUE(user.waitUntil([&] { return table()->mediaCell(5) && table()->mediaCell(5)->isVisible(); })) << "the last row came into view";
    for (int i : table()->visibleRows())
        EXPECT_TRUE(rowLaysOutItsTexts(table(), row(i))) << "row " << i;
    app.saveScreenshot("gallery-long-rows-end");
}

namespace {

// The gallery's close button takes the person back to the scene.
::testing::AssertionResult closesToTheScene(AppJourney& app, MediaPreviewViewController* gallery)
{
    UserJourney& user = app.user();
    auto tapped = user.tap(gallery->closeButton());
    if (!tapped)
        return tapped;
    if (!user.waitUntil([&] { return app.scene()->galleryHost().mediaView() == nullptr && !app.scene()->animationsPaused(); }))
        return ::testing::AssertionFailure() << "the gallery did not close";
    return user.canSee(app.scene()->recordVideoButton());
}

}

// The server loses its videos after the scene showed the gallery button: every row drops out as its
// thumbnail is not found, and Top and New say that their videos could not be loaded; the tabs and
// the close button still answer.
TEST_P(GalleryJourney, VideosTheServerLostLeaveTabsThatSaySo)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGallery(app, { { "a" }, { "b" } }, { { "c" } }));
    ASSERT_TRUE(app.launch());
    UserJourney& user = app.user();
    ASSERT_TRUE(user.waitUntil([&] { return app.scene()->galleryHost().mediaButton() && user.canSee(app.scene()->galleryHost().mediaButton()); }, 10000));
    for (const char* id : { "a", "b", "c" })
        app.server.setPicture(std::string("/thumb/") + id + ".png", "not found", 404);
    ASSERT_TRUE(openGallery(app));
    const QString lost = gallery::localized(MediaPreviewViewController::kVideosUnreachableMessage);
    ASSERT_TRUE(user.waitUntil([&] { return table()->numberOfRows() == 0; }, 10000)) << "rows of missing videos stay";
    EXPECT_TRUE(user.waitUntil([&] { return user.seesText(lost); })) << user.visibleTexts().join(" | ").toStdString();
    EXPECT_TRUE(user.canSee(gallery->emptyListLabel()));
    app.saveScreenshot("gallery-lost-top");

    ASSERT_TRUE(user.tap(gallery->segmentedControl()->button(1)));
    ASSERT_TRUE(user.waitUntil([&] { return table()->numberOfRows() == 0 && user.seesText(lost); }, 10000))
        << user.visibleTexts().join(" | ").toStdString();
    EXPECT_TRUE(user.canSee(gallery->emptyListLabel()));
    ASSERT_TRUE(user.tap(gallery->segmentedControl()->button(2)));
    EXPECT_TRUE(user.seesText(gallery::localized(MediaPreviewViewController::kNoLikedVideosMessage)));
    EXPECT_FALSE(user.seesText(lost));
    ASSERT_TRUE(user.tap(gallery->segmentedControl()->button(0)));
    EXPECT_TRUE(user.seesText(lost));
    EXPECT_TRUE(closesToTheScene(app, gallery));
}

// A list the server sent empty says there are no videos there yet; the other tab shows its rows.
TEST_P(GalleryJourney, AListWithoutVideosSaysSo)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGallery(app, {}, { { "a" }, { "b" } }));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGallery(app));
    UserJourney& user = app.user();
    const QString none = gallery::localized(MediaPreviewViewController::kNoVideosMessage);
    EXPECT_TRUE(user.seesText(none)) << user.visibleTexts().join(" | ").toStdString();
    EXPECT_TRUE(user.canSee(gallery->emptyListLabel()));
    app.saveScreenshot("gallery-no-videos");
    ASSERT_TRUE(user.tap(gallery->segmentedControl()->button(1)));
    ASSERT_TRUE(user.waitUntil([&] { return row(1) && user.canSee(row(1)->titleLabel()); }));
    EXPECT_FALSE(user.seesText(none));
    EXPECT_TRUE(closesToTheScene(app, gallery));
}

// A video on a web page opens in the browser; its row says so instead of a dark box, keeps its
// title and votes, and the button opens the page again.
TEST_P(GalleryJourney, AVideoOnAWebPageOpensInTheBrowserAndItsRowSaysSo)
{
    AppJourney app(GetParam());
    Video page { "page" };
    page.videoUrl = "https://videos.example/watch?v=abc";
    ASSERT_TRUE(serveGallery(app, { { "a" }, page }));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGallery(app));
    UserJourney& user = app.user();
    ASSERT_TRUE(user.waitUntil([&] { return row(1) && !row(1)->isSpinning(); }));
    ASSERT_TRUE(user.tap(row(1)->imageView()));
    ASSERT_TRUE(user.waitUntil([&] { return app.env.opened.size() == 1; })) << "the browser was not asked";
    EXPECT_EQ(app.env.opened[0].toString(), page.videoUrl);
    const QString said = gallery::localized(GalleryPlayerView::kOpenedInBrowserMessage);
    ASSERT_TRUE(user.waitUntil([&] { return user.seesText(said); })) << user.visibleTexts().join(" | ").toStdString();
    GalleryPlayerView* player = row(1)->videoView();
    ASSERT_TRUE(player);
    EXPECT_TRUE(user.canSee(player->messageLabel()));
    EXPECT_TRUE(user.canSee(row(1)->titleLabel()));
    EXPECT_TRUE(user.canSee(row(1)->likeButton()));
    EXPECT_EQ(app.server.requestCount(kClipPath), 0);
    app.saveScreenshot("gallery-web-page");
    ASSERT_TRUE(user.tap(player->playButton()));
    EXPECT_EQ(app.env.opened.size(), 2u) << "the button opens the page again";
    EXPECT_TRUE(closesToTheScene(app, gallery));
}

// Thumbnails that do not come (no server there, or headers slower than their deadline) end their
// spinners: the rows show the placeholder picture; the other rows their thumbnails.
TEST_P(GalleryJourney, ThumbnailsThatDoNotComeShowAPlaceholder)
{
    AppJourney app(GetParam());
    app.setSetting("HTTPHEADERDEADLINESECONDS", "1");
    Video dead { "dead" };
    dead.thumbnailUrl = QString("http://127.0.0.1:%1/thumb/dead.png").arg(FakePromoServer::unusedPort());
    ASSERT_TRUE(serveGallery(app, { dead, { "slow" }, { "good" } }));
    FakePromoServer::Answer slow;
    slow.body = FakePromoServer::picture(100, 100);
    slow.contentType = "image/png";
    slow.delayMs = 2500;
    app.server.setAnswer("/thumb/slow.png", slow);
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGallery(app));
    UserJourney& user = app.user();
    for (int i : { 0, 1, 2 })
        ASSERT_TRUE(user.waitUntil([&] { return row(i) && !row(i)->isSpinning(); }, 8000)) << "row " << i << " spins on";
    EXPECT_TRUE(row(0)->showsPlaceholder());
    EXPECT_TRUE(row(1)->showsPlaceholder());
    EXPECT_FALSE(row(2)->showsPlaceholder());
    for (int i : { 0, 1, 2 }) {
        EXPECT_TRUE(user.canSee(row(i)->imageView())) << i;
        EXPECT_GT(litShare(user.screenshotOf(row(i)->imageView())), 0.5) << "row " << i << " shows a picture";
    }
    app.saveScreenshot("gallery-thumbnail-placeholders");
    // The row still plays its video.
    ASSERT_TRUE(user.tap(row(0)->imageView()));
    ASSERT_TRUE(playing(app, 0));
    EXPECT_TRUE(closesToTheScene(app, gallery));
}

class PhoneBuildOnTabletJourney : public GalleryJourney { };

TEST_P(PhoneBuildOnTabletJourney, PlaysOnlyAfterATapOnThePlayer)
{
    AppJourney app(GetParam());
    app.setSetting("DEVICEMODEL", "iPad2,1");
    ASSERT_TRUE(serveGallery(app, { { "a" }, { "b" } }));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGallery(app));
    UserJourney& user = app.user();

    ASSERT_TRUE(user.tap(row(0)->imageView()));
    ASSERT_TRUE(user.waitUntil([&] { return row(0)->videoView() && user.canSee(row(0)->likeButton()); }));
    GalleryPlayerView* player = row(0)->videoView();
    user.wait(300);
    EXPECT_EQ(app.server.requestCount(kClipPath), 0) << "the video started by itself";
    EXPECT_TRUE(user.canSee(player->playButton()));

    // Pressed and left, the player's button starts nothing.
    ASSERT_TRUE(user.pressAndSlideOff(player->playButton(), 4, 3));
    user.wait(300);
    EXPECT_EQ(app.server.requestCount(kClipPath), 0) << "a release outside the player's button started the video";

    // Where it was pressed is the button's: a tap there plays.
    ASSERT_TRUE(user.canSee(player->playButton()));
    user.tapAt(user.insideEdge(user.areaOf(player->playButton()), 3));
    ASSERT_TRUE(user.waitUntil([&] { return app.server.requestCount(kClipPath) > 0; }));
    ASSERT_TRUE(playing(app, 0));
    EXPECT_TRUE(movesOnScreen(user, player));
}

INSTANTIATE_TEST_SUITE_P(Screens, GalleryJourney, ::testing::ValuesIn(allJourneyScreens()), journeyScreenTestName);

static std::vector<JourneyScreen> phoneScreens()
{
    std::vector<JourneyScreen> phones;
    for (const JourneyScreen& s : allJourneyScreens())
        if (!s.tablet())
            phones.push_back(s);
    return phones;
}

INSTANTIATE_TEST_SUITE_P(Phones, PhoneBuildOnTabletJourney, ::testing::ValuesIn(phoneScreens()), journeyScreenTestName);
