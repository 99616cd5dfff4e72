// What an encoding cut short by quitting leaves in Caches is removed at the next launch, except the
// files a resumed share still names.
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

}

TEST(EncodingLeftovers, RemovedAtLaunchButWhatAResumedShareNeeds)
{
    zolto::test::TempHome home;
    const QString outside = home.filePath("keep-me.jpg");
    touch(outside);
    touch(AnimRecording::layersPathAR("VideoFrame001.jpg"));
    touch(AnimRecording::layersPathAR("frame-320x480"));
    touch(AnimRecording::documentsPathAR("AR_Audio.wav"));
    touch(AnimRecording::documentsPathAR("AR_Audio.caf"));
    touch(AnimRecording::documentsPathAR("AR_Video.mp4"));
    touch(AnimRecording::documentsPathAR("nested/part"));
    // A frame link pointing outside: the link goes, what it points to stays.
    ASSERT_TRUE(QFile::link(outside, AnimRecording::documentsPathAR("AR_0001.jpg")));

    const int removed = AnimRecording::removeEncodingLeftovers({ AnimRecording::documentsPathAR("AR_Video.mp4"), QString() });
    EXPECT_EQ(removed, 2 + 4);
    EXPECT_FALSE(QDir(AnimRecording::layersPathAR()).exists());
    EXPECT_EQ(QDir(AnimRecording::documentsPathAR()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
        QStringList { "AR_Video.mp4" });
    EXPECT_TRUE(QFile::exists(outside));

    // Nothing to keep, nothing there: no harm.
    EXPECT_EQ(AnimRecording::removeEncodingLeftovers({}), 1);
    EXPECT_EQ(AnimRecording::removeEncodingLeftovers({}), 0);
}
