// Files in odd states where the app expects its own small files: a named pipe, a link to a device,
// a huge file, a dangling link, a folder, a file the user may not read. Nothing hangs, nothing grows
// without end, nothing the user owns is moved or written over, and what a user must hear of reaches
// standard error once.
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/FileAudioDevice.h"
#include "platform/core/BoundedFile.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/AnalyticsFileSink.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lines meant for the user (the diagnostics of a test run come on the same stream).
long userLines(const std::string& err)
{
    long n = err.rfind("zolto: ", 0) == 0 ? 1 : 0;
    for (std::size_t at = err.find("\nzolto: "); at != std::string::npos; at = err.find("\nzolto: ", at + 1))
        ++n;
    return n;
}

// A file of the given size without writing it (sparse).
bool makeLarge(const QString& path, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(size);
}

// What a user who may not read a file sees. Root reads everything, so as root the file-system
// identity of this thread becomes "nobody" for the scope (which also drops the right to bypass
// file permissions); as anyone else the file's rights suffice.
class AsUserWithoutAccess {
public:
    explicit AsUserWithoutAccess(const QString& path)
        : m_path(path)
    {
        ::chmod(QFile::encodeName(path).constData(), 0);
        if (::geteuid() == 0)
            ::setfsuid(65534);
    }
    ~AsUserWithoutAccess()
    {
        if (::geteuid() == 0)
            ::setfsuid(0);
        ::chmod(QFile::encodeName(m_path).constData(), 0600);
    }

private:
    QString m_path;
};

}

TEST(BoundedFile, ReadsOnlySmallRegularFiles)
{
    QTemporaryDir dir;
    const QString regular = dir.filePath("regular");
    ASSERT_TRUE(writeFile(regular, "hello"));
    const QString fifo = dir.filePath("fifo");
    ASSERT_TRUE(makeFifo(fifo));
    const QString zero = dir.filePath("zero");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString large = dir.filePath("large");
    ASSERT_TRUE(makeLarge(large, BoundedFile::kDefaultMaximumSize + 1));
    const QString dangling = dir.filePath("dangling");
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere/file"), dangling));
    const QString linked = dir.filePath("linked");
    ASSERT_TRUE(QFile::link(regular, linked));
    const QString empty = dir.filePath("empty");
    ASSERT_TRUE(writeFile(empty, ""));

    const struct {
        const char* name;
        QString path;
        BoundedFile::Status status;
        QByteArray data;
    } cases[] = {
        { "regular", regular, BoundedFile::Status::Ok, "hello" },
        { "empty", empty, BoundedFile::Status::Ok, "" },
        { "link to a regular file", linked, BoundedFile::Status::Ok, "hello" },
        { "missing", dir.filePath("missing"), BoundedFile::Status::Missing, {} },
        { "dangling link", dangling, BoundedFile::Status::Missing, {} },
        { "named pipe", fifo, BoundedFile::Status::NotRegularFile, {} },
        { "link to /dev/zero", zero, BoundedFile::Status::NotRegularFile, {} },
        { "folder", dir.path(), BoundedFile::Status::NotRegularFile, {} },
        { "past the cap", large, BoundedFile::Status::TooLarge, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoundedFile::Result r = BoundedFile::read(c.path);
        EXPECT_EQ(r.status, c.status) << r.error.toStdString();
        EXPECT_EQ(r.data, c.data);
    }
    EXPECT_EQ(BoundedFile::read(regular, 4).status, BoundedFile::Status::TooLarge);
    EXPECT_EQ(BoundedFile::read(regular, 5).data, "hello");

    {
        AsUserWithoutAccess noAccess(regular);
        EXPECT_EQ(BoundedFile::read(regular).status, BoundedFile::Status::Unreadable);
    }
    // A pipe, a device or a folder is never written over by the property-list writer either.
    for (const QString& path : { fifo, zero, dir.path() }) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(PropertyList::writeFile(path, QVariantMap { { "a", 1 } }));
    }
    QFileInfo stillFifo(fifo);
    EXPECT_FALSE(stillFifo.isFile());
}

TEST(BoundedFile, OddFilesAreLoggedOncePerPath)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    ASSERT_TRUE(makeFifo(fifo));
    testing::internal::CaptureStderr();
    BoundedFile::read(fifo);
    BoundedFile::read(fifo);
    PropertyList::readFile(fifo);
    BoundedFile::read(dir.filePath("missing")); // missing is normal: no line
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
}

TEST(UserDefaults, OddFilesStartAtOnceFromTheDefaults)
{
    zolto::test::TempHome home;
    const QString path = UserDefaults::standard().path();
    UserDefaults::resetStandard();
    QDir().mkpath(QFileInfo(path).absolutePath());

    // A pipe or a device in place of the file: defaults at once, and never written over.
    for (const char* kind : { "pipe", "device" }) {
        SCOPED_TRACE(kind);
        QFile::remove(path);
        ASSERT_TRUE(kind == std::string("pipe") ? makeFifo(path) : QFile::link("/dev/zero", path));
        testing::internal::CaptureStderr();
        UserDefaults defaults(path);
        defaults.registerDefaults({ { "violence_enabled", true } });
        EXPECT_TRUE(defaults.boolForKey("violence_enabled"));
        EXPECT_FALSE(defaults.isWritable());
        defaults.setBool("violence_enabled", false);
        EXPECT_FALSE(defaults.boolForKey("violence_enabled")) << "kept in memory for the run";
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(userLines(err), 1) << err;
        EXPECT_NE(err.find("zolto: settings file"), std::string::npos) << err;
        EXPECT_FALSE(QFileInfo(path).isFile());
        EXPECT_FALSE(QFile::exists(path + ".corrupt"));
    }

    // An oversized file is put aside whole, like a corrupt one.
    QFile::remove(path);
    ASSERT_TRUE(makeLarge(path, BoundedFile::kDefaultMaximumSize + 100));
    {
        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.isWritable());
        EXPECT_EQ(QFileInfo(path + ".corrupt").size(), BoundedFile::kDefaultMaximumSize + 100);
        defaults.setInteger("g_cut", 7);
        EXPECT_EQ(UserDefaults(path).integerForKey("g_cut"), 7);
    }
}

TEST(UserDefaults, AnUnreadableFileIsKeptAndNeverWrittenOver)
{
    zolto::test::TempHome home;
    const QString path = UserDefaults::standard().path();
    UserDefaults::resetStandard();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray original = PropertyList::toData(QVariantMap { { "deviceId", "ABC" }, { "violence_enabled", false } });
    ASSERT_TRUE(writeFile(path, original));

    testing::internal::CaptureStderr();
    std::unique_ptr<UserDefaults> defaults;
    {
        AsUserWithoutAccess noAccess(path);
        defaults = std::make_unique<UserDefaults>(path);
    }
    defaults->registerDefaults({ { "violence_enabled", true } });
    EXPECT_TRUE(defaults->boolForKey("violence_enabled")) << "nothing could be read";
    EXPECT_FALSE(defaults->isWritable());
    defaults->setString("deviceId", "NEW");
    EXPECT_FALSE(defaults->synchronize());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(userLines(err), 1) << err;

    EXPECT_EQ(readFile(path), original) << "neither moved aside nor written over";
    EXPECT_FALSE(QFile::exists(path + ".corrupt"));
    // Once the user mends the rights, every setting is there again.
    EXPECT_EQ(UserDefaults(path).stringForKey("deviceId"), "ABC");
}

TEST(UserDefaults, AFailedWriteIsReportedOnce)
{
    zolto::test::TempHome home;
    const QString path = UserDefaults::standard().path();
    UserDefaults::resetStandard();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A dangling link into a folder that does not exist: every write fails.
    ASSERT_TRUE(QFile::link(home.filePath("gone/settings.plist"), path));

    testing::internal::CaptureStderr();
    UserDefaults defaults(path);
    EXPECT_TRUE(defaults.isWritable());
    defaults.setInteger("a", 1);
    defaults.setInteger("b", 2);
    EXPECT_FALSE(defaults.synchronize());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(userLines(err), 1) << err;
    EXPECT_NE(err.find("zolto: cannot save settings"), std::string::npos) << err;
    EXPECT_EQ(defaults.integerForKey("b"), 2);

    // Where the link leads once the folder exists, the settings land (links are followed).
    QDir().mkpath(home.filePath("gone"));
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(home.filePath("gone/settings.plist")).integerForKey("b"), 2);
}

TEST(AnalyticsFileSink, NeverBlocksOnAPipeAndStaysBounded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("analytics.jsonl");
    AnalyticsEvent event;
    event.name = "AppLaunched";

    ASSERT_TRUE(makeFifo(path));
    AnalyticsFileSink(path).record(event); // returns at once: no reader on the pipe
    EXPECT_FALSE(QFileInfo(path).isFile());
    QFile::remove(path);

    ASSERT_TRUE(makeLarge(path, AnalyticsFileSink::kMaximumSize + 1));
    AnalyticsFileSink sink(path);
    sink.record(event);
    EXPECT_EQ(QFileInfo(path + ".1").size(), AnalyticsFileSink::kMaximumSize + 1);
    const QByteArray fresh = readFile(path);
    EXPECT_EQ(fresh.count('\n'), 1);
    EXPECT_TRUE(fresh.contains("AppLaunched"));
}

namespace {

const auto kVoice = AudioStreamBasicDescription::linearPCM(22050, 1, 16);

class FileAudioInputTest : public ::testing::Test {
protected:
    void TearDown() override { AudioBackend::configure("file:pace=untimed"); }
    OSStatus use(const QString& in)
    {
        EXPECT_TRUE(AudioBackend::configure("file:pace=untimed,in=" + in));
        return FileAudioDevice::shared().checkInput(kVoice);
    }
    QTemporaryDir dir;
};

}

TEST_F(FileAudioInputTest, ABadInputFileIsReportedInOneLineAndGivesSilence)
{
    std::vector<std::int16_t> tone(1000, 1234);
    const QString good = dir.filePath("good.wav");
    ASSERT_TRUE(AudioFile::write16Bit(good, tone.data(), tone.size(), 22050));
    const QString truncated = dir.filePath("truncated.wav");
    ASSERT_TRUE(writeFile(truncated, readFile(good).left(30)));
    const QString eightBit = dir.filePath("eight.wav");
    {
        auto f = AudioFile::create(eightBit, AudioStreamBasicDescription::linearPCM(22050, 1, 8));
        ASSERT_TRUE(f);
    }
    const QString otherRate = dir.filePath("44k.wav");
    ASSERT_TRUE(AudioFile::write16Bit(otherRate, tone.data(), tone.size(), 44100));
    const QString fifo = dir.filePath("fifo.wav");
    ASSERT_TRUE(makeFifo(fifo));
    const QString zero = dir.filePath("zero.wav");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    // A header that names no channels or no rate: the line says which.
    QByteArray header = readFile(good).left(44);
    header[22] = 0; // channels
    const QString noChannels = dir.filePath("nochannels.wav");
    ASSERT_TRUE(writeFile(noChannels, header));
    header = readFile(good).left(44);
    header[24] = header[25] = 0; // the sample rate's low bytes (22050 fits in them)
    const QString noRate = dir.filePath("norate.wav");
    ASSERT_TRUE(writeFile(noRate, header));
    const QString text = dir.filePath("text.wav");
    ASSERT_TRUE(writeFile(text, "not a sound at all"));

    const struct {
        const char* name;
        QString path;
        const char* says;
        bool silent = true; // a file refused for its rate is still readable; no queue reads it
    } cases[] = {
        { "truncated", truncated, "runs past the end of the file" },
        { "8-bit", eightBit, "not 16-bit PCM" },
        { "44.1 kHz", otherRate, "44100 Hz", false },
        { "named pipe", fifo, "not a regular file" },
        { "link to /dev/zero", zero, "not a regular file" },
        { "text", text, "not a WAV file" },
        { "missing", dir.filePath("missing.wav"), "missing" },
        { "no channels", noChannels, "no channels" },
        { "0 Hz", noRate, "a sample rate of 0 Hz" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_NE(use(c.path), kAudioNoErr);
        EXPECT_NE(FileAudioDevice::shared().checkInput(kVoice), kAudioNoErr); // asked again: no new line
        std::int16_t buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), 7);
        FileAudioDevice::shared().readInput(buffer, sizeof buffer);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(userLines(err), 1) << err;
        EXPECT_NE(err.find("zolto: audio input file"), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        if (c.silent) {
            EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](std::int16_t s) { return s == 0; }));
        }
    }
}

TEST_F(FileAudioInputTest, TheInputIsStreamedAcrossReadsThenSilence)
{
    std::vector<std::int16_t> ramp(5000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = std::int16_t(i);
    const QString path = dir.filePath("ramp.wav");
    ASSERT_TRUE(AudioFile::write16Bit(path, ramp.data(), ramp.size(), 22050));
    ASSERT_EQ(use(path), kAudioNoErr);

    // Odd buffer sizes, so reads straddle wherever they fall.
    std::vector<std::int16_t> got;
    for (std::size_t size : { 1u, 999u, 2206u, 1500u, 2206u }) {
        std::vector<std::int16_t> buffer(size, -1);
        FileAudioDevice::shared().readInput(buffer.data(), buffer.size() * 2);
        got.insert(got.end(), buffer.begin(), buffer.end());
    }
    ASSERT_EQ(got.size(), 6912u);
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], i < ramp.size() ? std::int16_t(i) : 0) << i;
    EXPECT_EQ(FileAudioDevice::shared().inputFramesRead(), 6912);

    // A new configuration starts the file over.
    ASSERT_EQ(use(path), kAudioNoErr);
    std::vector<std::int16_t> again(3);
    FileAudioDevice::shared().readInput(again.data(), 6);
    EXPECT_EQ(again, (std::vector<std::int16_t> { 0, 1, 2 }));
}

TEST(PropertyList, AStringHoldingAZeroByteIsRefusedNotFatal)
{
    // Found by fuzzing: the list library aborts the process on such strings and keys.
    for (const char* name : { "zero-in-string.bin", "zero-in-key.bin", "zero-in-utf16.bin" }) {
        SCOPED_TRACE(name);
        const QByteArray data = readFile(QStringLiteral(ZOLTO_SOURCE_DIR "/tests/fuzz/corpus/property_list/") + name);
        ASSERT_FALSE(data.isEmpty());
        QString error;
        EXPECT_FALSE(PropertyList::fromData(data, &error).has_value());
    }
    EXPECT_FALSE(PropertyList::fromData("<plist><string>a&#0;b</string></plist>").has_value());
    EXPECT_FALSE(PropertyList::fromData("<plist><dict><key>a&#x00;</key><true/></dict></plist>").has_value());
    // Zeros elsewhere in a binary list (numbers, offsets) are its normal bytes.
    const QVariantMap normal { { "n", 0 }, { "s", "text" }, { "d", QByteArray(8, '\0') } };
    auto back = PropertyList::fromData(PropertyList::toData(normal, PropertyListFormat::Binary));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toMap().value("d").toByteArray(), QByteArray(8, '\0'));
}
