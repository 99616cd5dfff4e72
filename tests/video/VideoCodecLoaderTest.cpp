// The encoding module is loaded on first use; one that cannot be loaded fails the encoding steps with
// a clear error, and the recording falls back to the AVI path, which needs none of it.
#include "video/ConvertAudioUtils.h"
#include "video/Transcoder.h"
#include "video/VideoCodecLoader.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zolto;

TEST(VideoCodecLoader, AModuleThatCannotBeLoadedIsAClearErrorUntilAGoodOneIsFound)
{
    if (VideoCodecLoader::isLoaded())
        GTEST_SKIP() << "the module is loaded already in this process";
    QTemporaryDir tmp;
    const QString notALibrary = tmp.filePath("zolto-videocodec.so");
    {
        QFile f(notALibrary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an ELF file");
    }
    for (const QString& path : { tmp.filePath("missing.so"), notALibrary }) {
        SCOPED_TRACE(qPrintable(path));
        qputenv("ZOLTO_CODEC_MODULE", path.toUtf8());
        QString error;
        EXPECT_EQ(VideoCodecLoader::codec(&error), nullptr);
        EXPECT_TRUE(error.startsWith("the video encoder cannot be loaded")) << qPrintable(error);
        EXPECT_TRUE(error.contains(path)) << qPrintable(error);
        EXPECT_FALSE(VideoCodecLoader::isLoaded());

        // Each step that needs it fails with that reason and leaves nothing behind.
        EXPECT_FALSE(ConvertAudioUtils::isAACAudioEncoderAvailable()) << "no module: the AVI path";
        const QString caf = tmp.filePath("out.caf");
        EXPECT_FALSE(ConvertAudioUtils::convertToAAC(tmp.filePath("in.wav"), caf, &error));
        EXPECT_TRUE(error.contains("cannot be loaded")) << qPrintable(error);
        EXPECT_FALSE(QFile::exists(caf));
        QImage frame(16, 16, QImage::Format_RGB32);
        frame.fill(Qt::red);
        ASSERT_TRUE(frame.save(tmp.filePath("AR_0000.jpg")));
        Transcoder::Options options;
        options.imagePattern = Transcoder::escapeForPattern(tmp.path()) + "/AR_%04d.jpg";
        options.outputPath = tmp.filePath("AR_Video.mp4");
        Transcoder transcoder;
        EXPECT_NE(transcoder.run(options), 0);
        EXPECT_TRUE(transcoder.lastError().contains("cannot be loaded")) << qPrintable(transcoder.lastError());
        EXPECT_FALSE(QFile::exists(options.outputPath));
    }

    qunsetenv("ZOLTO_CODEC_MODULE");
    QString error;
    VideoCodec* codec = VideoCodecLoader::codec(&error);
    ASSERT_NE(codec, nullptr) << qPrintable(error);
    EXPECT_TRUE(VideoCodecLoader::isLoaded());
    EXPECT_EQ(VideoCodecLoader::codec(), codec) << "loaded once, kept";
    EXPECT_TRUE(ConvertAudioUtils::isAACAudioEncoderAvailable());
}
