// The servers the quit benchmark's app talks to, on 127.0.0.1: the promotion server with a gallery
// of two videos (the clip given), and the video service with an account and an upload that stalls
// after its first bytes, so an upload is still running whenever the app is told to quit.
//   quit_servers CLIP.mp4
// Prints the app's settings as ZOLTO_SETTING_NAME=VALUE lines, then serves until standard input
// closes; a line "release" there lets go of a stalled upload whose app has gone. Standard error says "upload stalled" whenever an upload reaches the stall and "clip sent"
// whenever the gallery's clip was asked for, so the benchmark knows the app is in that state.
#include "support/FakePromoServer.h"
#include "support/FakeYouTubeServer.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using zolto::test::FakePromoServer;
using zolto::test::FakeYouTubeServer;

namespace {

const char* const kClipPath = "/video/clip.mp4";
const char* const kReportPath = "/rest/chirraPals/v1/video/report-event/YouTube/";

QJsonObject video(const FakePromoServer& server, const QString& id)
{
    return QJsonObject { { "videoId", id }, { "title", "Zolto sings " + id }, { "description", "A parrot in a kitchen" },
        { "thumbnailUrl", server.url("/thumb/" + id + ".png") }, { "videoUrl", server.url(kClipPath) }, { "author", "zolto" },
        { "viewCount", 1234 }, { "duration", 10 }, { "thumbsUpCount", 3 }, { "thumbsDownCount", 1 } };
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quit_servers CLIP.mp4\n");
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the thumbnails are drawn
    QFile clip(QString::fromLocal8Bit(argv[1]));
    if (!clip.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "quit_servers: cannot read %s\n", argv[1]);
        return 1;
    }

    FakePromoServer promo;
    QJsonArray top;
    for (const QString id : { "quit1", "quit2" }) {
        top.append(video(promo, id));
        promo.setPicture(("/thumb/" + id + ".png").toStdString(), FakePromoServer::picture(100, 100));
    }
    promo.setGridAnswer(QJsonDocument(QJsonObject { { "appGroups", QJsonArray {} },
                                          { "videoLists", QJsonObject { { "topList", top }, { "newList", QJsonArray {} } } } })
                            .toJson());
    FakePromoServer::Answer clipAnswer;
    clipAnswer.body = clip.readAll();
    clipAnswer.contentType = "video/mp4";
    promo.setAnswer(kClipPath, clipAnswer);
    promo.setAnswer(kReportPath, FakePromoServer::Answer {});

    FakeYouTubeServer youtube;
    youtube.setUploadStall(64 * 1024);

    const std::pair<const char*, QString> settings[] = {
        { "CFBUNDLEURLSCHEMES", "fb123,vxzolto" },
        { "CFBUNDLEIDENTIFIER", "com.vorbex.zolto" },
        { "CFBUNDLEVERSION", "1.4" },
        { "PROMOSERVERSCHEME", "http" },
        { "PROMOSERVERHOST", promo.host() },
        { "PROMOSERVERFALLBACKHOST", promo.host() },
        { "MEDIAREPORTSIGNATUREKEY", "quit-bench" },
        { "YOUTUBELOGINURL", youtube.loginUrl() },
        { "YOUTUBEUPLOADFEEDURL", youtube.uploadFeedPattern() },
        { "YOUTUBEDEVELOPERKEY", "quit-bench" },
    };
    for (const auto& [name, value] : settings)
        std::printf("ZOLTO_SETTING_%s=%s\n", name, value.toUtf8().constData());
    std::fflush(stdout);

    std::atomic<bool> done { false };
    std::thread watch([&] {
        bool stalled = false;
        int clips = 0;
        while (!done) {
            if (youtube.isStalled() != stalled) {
                stalled = !stalled;
                if (stalled)
                    std::fprintf(stderr, "upload stalled\n");
            }
            for (int n = promo.requestCount(kClipPath); clips < n; ++clips)
                std::fprintf(stderr, "clip sent\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "release")
            youtube.release();
    }
    done = true;
    watch.join();
    std::fprintf(stderr, "quit_servers: %d uploads seen, %d gallery requests\n", youtube.uploadCount(),
        promo.requestCount(kClipPath));
    youtube.stop();
    promo.stop();
    return 0;
}
