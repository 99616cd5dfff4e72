#include "gallery/MediaInfoTableViewCell.h"
#include "platform/core/Device.h"
#include "platform/graphics/ImageDecoder.h"
#include "promo/PromoTestEnvironment.h"
#include "promo/ads/VorbexAdView.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/news/VXNews.h"
#include "support/FakePromoServer.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

using namespace zolto;
using platform::ImageDecoder;

// Every kind of picture that comes from the network against the same ordinary and hostile
// pictures: each is shown at the size its kind is drawn at, or refused (and its kind's placeholder
// shows), and decoding one never holds more than its kind's bound of pixels.

namespace {

QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QByteArray png(QSize size) { return test::FakePromoServer::picture(size.width(), size.height()); }

// A camera-sized photo, under the byte bounds.
const QByteArray& cameraJpeg()
{
    static const QByteArray bytes = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(x / 16, y / 12, (x + y) / 28);
        }
        return encoded(image, "JPEG", 60);
    }();
    return bytes;
}

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray body = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return out + body + crc;
}

// A PNG that says it is 60,000 x 60,000 pixels, in a few dozen bytes: no real pixels follow.
QByteArray hugeHeaderPng()
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(60000, header.data());
    qToBigEndian<quint32>(60000, header.data() + 4);
    header[8] = 8; // bits
    header[9] = 2; // RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray(16, '\0'))
        + chunk("IEND", {});
}

struct Kind {
    const char* name;
    const char* setting; // the pixel bound's setting, as the environment names it
    std::function<ImageDecoder::Bounds()> bounds;
    QSize atDefaultBound; // a picture of exactly the default bound's pixels
};

const Kind kKinds[] = {
    { "gallery thumbnail", "GALLERYMAXIMUMTHUMBNAILPIXELS", MediaInfoTableViewCell::thumbnailBounds, QSize(1920, 1080) },
    { "grid icon", "GRIDMAXIMUMICONPIXELS", VXAppsGrid::iconBounds, QSize(1024, 1024) },
    { "news picture", "NEWSMAXIMUMIMAGEPIXELS", VXNews::imageBounds, QSize(1024, 1024) },
    { "house-ad picture", "ADMAXIMUMIMAGEPIXELS", VorbexAdView::imageBounds, QSize(1920, 1080) },
};

enum class Expect { Shown, Refused, NoPicture };

struct Case {
    const char* name;
    std::function<QByteArray(const Kind&)> bytes;
    Expect expect;
    qint64 setBound = 0; // the kind's setting for this case; 0 keeps the default
};

const Case kCases[] = {
    { "tiny", [](const Kind&) { return png(QSize(8, 6)); }, Expect::Shown },
    { "exactly at the default bound", [](const Kind& k) { return png(k.atDefaultBound); }, Expect::Shown },
    { "one row past the default bound",
        [](const Kind& k) { return png(k.atDefaultBound + QSize(0, 1)); }, Expect::Refused },
    { "exactly at a set bound", [](const Kind&) { return png(QSize(300, 200)); }, Expect::Shown, 300 * 200 },
    { "one pixel past a set bound", [](const Kind&) { return png(QSize(300, 200)); }, Expect::Refused, 300 * 200 - 1 },
    { "camera-sized JPEG photo", [](const Kind&) { return cameraJpeg(); }, Expect::Shown },
    { "huge dimensions in a tiny file", [](const Kind&) { return hugeHeaderPng(); }, Expect::Refused },
    { "truncated file", [](const Kind&) { return png(QSize(64, 64)).left(60); }, Expect::NoPicture },
    { "bytes that are no picture", [](const Kind&) { return QByteArray("<html><body>Log in first</body></html>"); },
        Expect::NoPicture },
};

class PictureBounds : public ::testing::TestWithParam<platform::DeviceProfile> {
protected:
    void SetUp() override { platform::Device::setProfile(GetParam()); }
    void TearDown() override { platform::Device::setProfile(platform::DeviceProfile::Phone); }
};

TEST_P(PictureBounds, EveryKindShowsAPictureScaledOrRefusesIt)
{
    test::PromoTestEnvironment env;
    ASSERT_GT(cameraJpeg().size(), 100 * 1024);
    ASSERT_LT(cameraJpeg().size(), 1024 * 1024) << "within every kind's byte bound";
    ImageDecoder::decode(png(QSize(1, 1)), { 1, {} }); // the decoder sets its allocation limit once
    for (const Kind& kind : kKinds) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            if (c.setBound)
                env.set(kind.setting, QString::number(c.setBound));
            const ImageDecoder::Bounds bounds = kind.bounds();
            const QByteArray bytes = c.bytes(kind);
            // A reader that may hold no more than the bound's pixels: a decoder that decoded
            // whole what it must scale while decoding would fail here.
            const int limitMB = int((bounds.maximumPixels * 4 + (1 << 20) - 1) >> 20) + 1;
            const int before = QImageReader::allocationLimit();
            QImageReader::setAllocationLimit(limitMB);
            const ImageDecoder::Result result = ImageDecoder::decode(bytes, bounds);
            QImageReader::setAllocationLimit(before);
            env.set(kind.setting, "");

            switch (c.expect) {
            case Expect::Shown: {
                ASSERT_TRUE(result.ok()) << ImageDecoder::statusText(result.status);
                const QSize shown = ImageDecoder::shownSize(result.sourceSize, bounds.shownPixels);
                EXPECT_EQ(result.image.size(), shown);
                EXPECT_TRUE(shown.width() <= bounds.shownPixels.width() || shown.height() <= bounds.shownPixels.height())
                    << "it covers the box it is drawn in, no more";
                EXPECT_LE(shown.width(), result.sourceSize.width()) << "never enlarged";
                EXPECT_LE(result.image.sizeInBytes(), bounds.maximumPixels * 4);
                const QByteArray kept = ImageDecoder::cacheBytes(bytes, result);
                if (result.scaled())
                    EXPECT_EQ(QImage::fromData(kept).size(), shown) << "the cache keeps the scaled picture";
                else
                    EXPECT_EQ(kept, bytes) << "a picture at its own size is kept as it came";
                break;
            }
            case Expect::Refused:
                EXPECT_EQ(result.status, ImageDecoder::Status::TooManyPixels);
                EXPECT_TRUE(result.image.isNull());
                EXPECT_TRUE(ImageDecoder::cacheBytes(bytes, result).isEmpty()) << "nothing to cache";
                break;
            case Expect::NoPicture:
                EXPECT_FALSE(result.ok());
                EXPECT_NE(result.status, ImageDecoder::Status::TooManyPixels);
                EXPECT_TRUE(result.image.isNull());
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, PictureBounds,
    ::testing::Values(platform::DeviceProfile::Phone, platform::DeviceProfile::Tablet),
    [](const auto& info) { return info.param == platform::DeviceProfile::Phone ? "Phone" : "Tablet"; });

// A JPEG scales while it is decoded; its bound counts the pixels it is decoded at, so a camera
// photo past the bound of a whole picture is shown, but not one past it even at an eighth.
TEST(PictureBoundsOfJpeg, CountThePixelsDecodedAtTheScaleShown)
{
    EXPECT_EQ(ImageDecoder::decodedPixels(QSize(4000, 3000), "jpeg", QSize(200, 200)), 500 * 375);
    EXPECT_EQ(ImageDecoder::decodedPixels(QSize(4000, 3000), "png", QSize(200, 200)), 4000 * 3000);
    EXPECT_EQ(ImageDecoder::decodedPixels(QSize(4000, 3000), "jpeg", QSize(8000, 8000)), 4000 * 3000) << "not enlarged";
    EXPECT_EQ(ImageDecoder::decodedPixels(QSize(1000, 1000), "jpeg", QSize(400, 400)), 500 * 500);
    EXPECT_EQ(ImageDecoder::shownSize(QSize(4000, 3000), QSize(200, 200)), QSize(267, 200));
    EXPECT_EQ(ImageDecoder::shownSize(QSize(50, 40), QSize(200, 200)), QSize(50, 40));
    const ImageDecoder::Result photo = ImageDecoder::decode(cameraJpeg(), { 500 * 375, QSize(200, 200) });
    ASSERT_TRUE(photo.ok());
    EXPECT_EQ(photo.image.size(), QSize(267, 200));
    EXPECT_EQ(ImageDecoder::decode(cameraJpeg(), { 500 * 375 - 1, QSize(200, 200) }).status,
        ImageDecoder::Status::TooManyPixels);
}

}
