/*
 * Tests property-list reading and writing in XML and binary form: round trips of every value type,
 * failure on damaged bytes, limits on nesting depth and on shared-object expansion, keyed
 * archives, and UserDefaults persistence and recovery from a damaged file. The fixture helpers
 * build nested, shared and hand-made binary lists as raw bytes so the limits can be reached
 * without writing such values first. Every failing read is expected both to give no value and to
 * set an error message.
 */
#include "platform/core/KeyedArchive.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "support/PropertyListFixtures.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

using platform::PropertyList;
using platform::PropertyListFormat;
using namespace zolto::test;

namespace {

// Covers each value type: non-ASCII text, negative and 40-bit integers, a real, both booleans,
// bytes including zero and 0xff, two dates, a nested dict and array, and empty containers.
QVariantMap sampleTree()
{
    QVariantMap inner { { "askCount", qint64(3) }, { "code", QString("ab%20c") } };
    QVariantList nested { qint64(1), QVariantList { QString("deep"), QVariantMap { { "k", true } } }, 2.5 };
    return {
        { "string", QString("Zolto \u00e9\u4e2d") },
        { "int", qint64(-42) },
        { "big", qint64(1) << 40 },
        { "real", 0.125 },
        { "yes", true },
        { "no", false },
        { "data", QByteArray("\x00\x01\xff", 3) },
        { "date", QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone::utc()) },
        { "old", QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()) }, // before the reference date
        { "dict", inner },
        { "array", nested },
        { "emptyArray", QVariantList {} },
        { "emptyDict", QVariantMap {} },
    };
}

// How many arrays lead from value down to an empty one, each holding one item.
int arrayLevels(QVariant value)
{
    // Counts the start value as one level and adds one per single-item list. An empty list gives
    // 1; [[]] gives 2, since the outer list has one item and the inner one has none. A value that
    // is not a list also gives 1.
    int levels = 1;
    for (QVariantList list = value.toList(); list.size() == 1; list = list.front().toList())
        ++levels;
    return levels;
}

}

// Runs each round-trip test once per format.
class PropertyListRoundTrip : public ::testing::TestWithParam<PropertyListFormat> {};

TEST_P(PropertyListRoundTrip, KeepsEveryType)
{
    QVariantMap tree = sampleTree();
    QByteArray data = PropertyList::toData(tree, GetParam());
    auto back = PropertyList::fromData(data);
    ASSERT_TRUE(back.has_value());
    QVariantMap map = back->toMap();
    EXPECT_EQ(map.value("string").toString(), tree.value("string").toString());
    EXPECT_EQ(map.value("int").toLongLong(), -42);
    EXPECT_EQ(map.value("big").toLongLong(), qint64(1) << 40);
    EXPECT_DOUBLE_EQ(map.value("real").toDouble(), 0.125);
    // The boolean must come back as Bool, not as an integer 1.
    EXPECT_EQ(map.value("yes").typeId(), QMetaType::Bool);
    EXPECT_TRUE(map.value("yes").toBool());
    EXPECT_FALSE(map.value("no").toBool());
    EXPECT_EQ(map.value("data").toByteArray(), QByteArray("\x00\x01\xff", 3));
    // XML dates carry whole seconds; binary ones keep the fraction.
    qint64 expectedDate = GetParam() == PropertyListFormat::Xml ? 1700000000000 : 1700000000123;
    EXPECT_EQ(map.value("date").toDateTime().toMSecsSinceEpoch(), expectedDate);
    // Epoch zero lies before the reference date, so a negative offset must survive the trip.
    EXPECT_EQ(map.value("old").toDateTime().toMSecsSinceEpoch(), 0);
    EXPECT_EQ(map.value("dict").toMap().value("askCount").toLongLong(), 3);
    QVariantList array = map.value("array").toList();
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array[1].toList()[0].toString(), "deep");
    EXPECT_TRUE(array[1].toList()[1].toMap().value("k").toBool());
    EXPECT_TRUE(map.value("emptyArray").toList().isEmpty());
    // An empty dict must stay a map, not become an empty list or an invalid value.
    EXPECT_EQ(map.value("emptyDict").typeId(), QMetaType::QVariantMap);
}

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListRoundTrip,
    ::testing::Values(PropertyListFormat::Xml, PropertyListFormat::Binary));

TEST(PropertyList, BrokenInputGivesNoValue)
{
    QByteArray good = PropertyList::toData(sampleTree(), PropertyListFormat::Binary);
    QByteArray xml = PropertyList::toData(sampleTree(), PropertyListFormat::Xml);
    // Empty bytes, plain text, binary cut in half, binary cut to its first eight bytes, XML cut in
    // half, and a binary header followed by 0xff bytes.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not a plist at all"),
        good.left(good.size() / 2),
        good.left(8),
        xml.left(xml.size() / 2),
        QByteArray("bplist00") + QByteArray(40, '\xff'),
    };
    for (const QByteArray& data : cases) {
        QString error;
        auto value = PropertyList::fromData(data, &error);
        // The first 20 bytes in hex name the failing case.
        EXPECT_FALSE(value.has_value()) << data.left(20).toHex().constData();
        // Every failure must also say why.
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PropertyList, ListsTooDeepOrUnfoldingTooFarAreRefusedBeforeTheyAreParsed)
{
    // Nested beyond what the list library's recursion survives, or shared so that a few hundred
    // bytes unfold into a billion values: each is measured in one pass over the bytes and refused,
    // never handed to the library (which would overflow its stack or run for minutes).
    const struct {
        const char* name;
        QByteArray data;
        const char* says;
    } refused[] = {
        { "binary, 100,000 levels", nestedBinaryPropertyList(100000), "nested deeper than 512 levels" },
        { "XML, 250,000 levels", nestedXmlPropertyList(250000), "nested deeper than 512 levels" },
        { "binary, one level too many", nestedBinaryPropertyList(PropertyList::kMaximumDepth + 1), "nested deeper" },
        { "XML, one level too many", nestedXmlPropertyList(PropertyList::kMaximumDepth + 1), "nested deeper" },
        { "binary, shared 30 times over", sharedBinaryPropertyList(30), "unfolds into more than" },
        { "binary, holds itself", binaryPropertyList({ char(0xA1) + bigEndian(0, 1) }, 1), "contains itself" },
    };
    for (const auto& c : refused) {
        // Labels any failure in this loop with the case name.
        SCOPED_TRACE(c.name);
        QString error;
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(PropertyList::fromData(c.data, &error).has_value());
        // A linear pass: milliseconds here, where the library took 8-18 s or crashed.
        EXPECT_LT(timer.elapsed(), 1000);
        // The message names the specific limit that refused the input.
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
    }

    // Right at the limits everything reads, to the innermost value.
    for (const QByteArray& data : { nestedBinaryPropertyList(PropertyList::kMaximumDepth), nestedXmlPropertyList(PropertyList::kMaximumDepth) }) {
        QString error;
        auto value = PropertyList::fromData(data, &error);
        ASSERT_TRUE(value.has_value()) << error.toStdString();
        EXPECT_EQ(arrayLevels(*value), PropertyList::kMaximumDepth);
    }
    auto shared = PropertyList::fromData(sharedBinaryPropertyList(16)); // 2^16 - 1 values
    ASSERT_TRUE(shared.has_value());
    // After unfolding, the top-level list still has its two entries.
    EXPECT_EQ(shared->toList().size(), 2);
    // What is written is read back however it nests.
    QVariant deep = QVariantList {};
    // deep starts as one empty list, which is one level, and each pass wraps it once more. With a
    // limit of 3 this gives [], then [[]], then [[[]]], so the result has exactly kMaximumDepth
    // levels.
    for (int i = 1; i < PropertyList::kMaximumDepth; ++i)
        deep = QVariantList { deep };
    for (auto format : { PropertyListFormat::Xml, PropertyListFormat::Binary }) {
        auto back = PropertyList::fromData(PropertyList::toData(deep, format));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(arrayLevels(*back), PropertyList::kMaximumDepth);
    }
    // Comments, character data and quoted '>' do not count as levels.
    auto commented = PropertyList::fromData("<plist version=\"1.0\"><!-- <array><array> --><dict><key>a</key>"
                                            "<string><![CDATA[<array><array>]]></string></dict></plist>");
    ASSERT_TRUE(commented.has_value());
    // The CDATA text comes back verbatim as the string's value.
    EXPECT_EQ(commented->toMap().value("a").toString(), "<array><array>");
}

TEST(KeyedArchive, RoundTripsAndRejectsForeignFiles)
{
    zolto::test::TempHome home;
    QString path = home.filePath("sharingSettings.plist");
    // The archive round trip leaves the percent sign in "ab%20c" as written, undecoded.
    ASSERT_TRUE(platform::KeyedArchive::archiveToFile(sampleTree(), path));
    auto back = platform::KeyedArchive::unarchiveFromFile(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->value("dict").toMap().value("code").toString(), "ab%20c");

    // A plain property list at the same path is not a keyed archive, so unarchiving it fails, as
    // it does for a missing file.
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantList { 1, 2 }));
    EXPECT_FALSE(platform::KeyedArchive::unarchiveFromFile(path).has_value());
    EXPECT_FALSE(platform::KeyedArchive::unarchiveFromFile(home.filePath("missing")).has_value());
}

TEST(UserDefaults, PersistsAndAnswersRegisteredDefaults)
{
    zolto::test::TempHome home;
    auto& defaults = platform::UserDefaults::standard();
    // Registered defaults answer reads; an unregistered key reads as false.
    defaults.registerDefaults({ { "user_recorded_videos", true }, { "longer_silence_listen", false } });
    EXPECT_TRUE(defaults.boolForKey("user_recorded_videos"));
    EXPECT_FALSE(defaults.boolForKey("violence_enabled"));
    defaults.setBool("user_recorded_videos", false);
    defaults.setInteger("g_cut", 12345);
    defaults.setString("lastAPNReg", "token");
    defaults.setObject("facebook-expirationDate", QDateTime::fromSecsSinceEpoch(1800000000, QTimeZone::utc()));

    // Drops the cached instance, so the values below must come from the file on disk.
    platform::UserDefaults::resetStandard();
    auto& again = platform::UserDefaults::standard();
    EXPECT_FALSE(again.boolForKey("user_recorded_videos"));
    EXPECT_EQ(again.integerForKey("g_cut"), 12345);
    EXPECT_EQ(again.stringForKey("lastAPNReg"), "token");
    EXPECT_EQ(again.object("facebook-expirationDate").toDateTime().toSecsSinceEpoch(), 1800000000);
    // Registered defaults are answered, never written.
    EXPECT_FALSE(again.contains("longer_silence_listen"));
    // Removing a written key makes contains false again.
    again.removeObject("g_cut");
    EXPECT_FALSE(again.contains("g_cut"));
}

TEST(UserDefaults, ACorruptFileIsMovedAsideAndTheAppStartsFromDefaults)
{
    zolto::test::TempHome home;
    // The path is taken and the shared instance dropped, so the local instances below are the only
    // ones reading the file.
    QString path = platform::UserDefaults::standard().path();
    platform::UserDefaults::resetStandard();
    QByteArray good = PropertyList::toData(QVariantMap { { "violence_enabled", false } }, PropertyListFormat::Binary);
    // A list nested too deep to parse is damaged like any other: put aside whole, never lost.
    for (const QByteArray& broken : { good.left(good.size() - 10), QByteArray("<plist><dict><key>x</key>"),
             nestedBinaryPropertyList(100000), nestedXmlPropertyList(250000) }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(broken);
        file.close();
        // Clears the previous round's copy so the existence check proves this round moved the
        // file.
        QFile::remove(path + ".corrupt");

        // Opening on the damaged file moves it aside and starts empty, so the registered true is
        // what gets answered.
        platform::UserDefaults defaults(path);
        defaults.registerDefaults({ { "violence_enabled", true } });
        EXPECT_TRUE(defaults.boolForKey("violence_enabled"));
        EXPECT_TRUE(QFile::exists(path + ".corrupt"));
        QFile aside(path + ".corrupt");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        // The set-aside copy must hold exactly the damaged bytes.
        EXPECT_EQ(aside.readAll(), broken);
        // The next write makes a good file again.
        defaults.setBool("violence_enabled", false);
        // A fresh instance reads the rewritten file and sees the stored false rather than the
        // default.
        EXPECT_FALSE(platform::UserDefaults(path).boolForKey("violence_enabled"));
    }
}
