#include "platform/core/RunLoop.h"
#include "platform/graphics/ImageDecoder.h"
#include "support/FakePromoServer.h"
#include "support/SpinUntil.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <future>
#include <optional>
#include <gtest/gtest.h>

using platform::ImageDecoder;
using platform::RunLoop;

namespace {

// The answer comes on the main thread; an owner that cancelled (a row refilled for another record)
// gets none, and its work that had not started yet never starts.
TEST(ImageDecoderLater, AnswersOnTheMainThreadUnlessTheOwnerCancelled)
{
    int kept = 0;
    int dropped = 0;
    std::optional<ImageDecoder::Result> answer;
    const QByteArray bytes = zolto::test::FakePromoServer::picture(800, 400);
    ImageDecoder::decodeLater(
        &kept, [bytes] { return ImageDecoder::decode(bytes, { 800 * 400, QSize(100, 100) }); },
        [&](ImageDecoder::Result result) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            answer = std::move(result);
        });
    ASSERT_TRUE(zolto::test::spinEventsUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->ok());
    EXPECT_EQ(answer->image.size(), QSize(200, 100));

    // Both threads held, so that the next work waits in the queue.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> holding = 0;
    for (int i = 0; i < 2; ++i)
        ImageDecoder::decodeLater(
            &kept, [&holding, released] { ++holding; released.wait(); return ImageDecoder::Result {}; },
            [](ImageDecoder::Result) {});
    ASSERT_TRUE(zolto::test::spinEventsUntil([&] { return holding == 2; }));
    std::atomic<bool> started = false;
    bool answered = false;
    ImageDecoder::decodeLater(
        &dropped, [&started] { started = true; return ImageDecoder::Result {}; }, [&](ImageDecoder::Result) { answered = true; });
    RunLoop::main().cancelAll(&dropped);
    release.set_value();
    ImageDecoder::waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(started) << "queued work of a cancelled owner does not start";
    EXPECT_FALSE(answered);
}

}
