#include "platform/core/KeyedArchive.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

using platform::PropertyList;
using platform::PropertyListFormat;

namespace {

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

}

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
    EXPECT_EQ(map.value("yes").typeId(), QMetaType::Bool);
    EXPECT_TRUE(map.value("yes").toBool());
    EXPECT_FALSE(map.value("no").toBool());
    EXPECT_EQ(map.value("data").toByteArray(), QByteArray("\x00\x01\xff", 3));
    // XML dates carry whole seconds; binary ones keep the fraction.
    qint64 expectedDate = GetParam() == PropertyListFormat::Xml ? 1700000000000 : 1700000000123;
    EXPECT_EQ(map.value("date").toDateTime().toMSecsSinceEpoch(), expectedDate);
    EXPECT_EQ(map.value("old").toDateTime().toMSecsSinceEpoch(), 0);
    EXPECT_EQ(map.value("dict").toMap().value("askCount").toLongLong(), 3);
    QVariantList array = map.value("array").toList();
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array[1].toList()[0].toString(), "deep");
    EXPECT_TRUE(array[1].toList()[1].toMap().value("k").toBool());
    EXPECT_TRUE(map.value("emptyArray").toList().isEmpty());
    EXPECT_EQ(map.value("emptyDict").typeId(), QMetaType::QVariantMap);
}

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListRoundTrip,
    ::testing::Values(PropertyListFormat::Xml, PropertyListFormat::Binary));

TEST(PropertyList, BrokenInputGivesNoValue)
{
    QByteArray good = PropertyList::toData(sampleTree(), PropertyListFormat::Binary);
    QByteArray xml = PropertyList::toData(sampleTree(), PropertyListFormat::Xml);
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
        EXPECT_FALSE(value.has_value()) << data.left(20).toHex().constData();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(KeyedArchive, RoundTripsAndRejectsForeignFiles)
{
    zolto::test::TempHome home;
    QString path = home.filePath("sharingSettings.plist");
    ASSERT_TRUE(platform::KeyedArchive::archiveToFile(sampleTree(), path));
    auto back = platform::KeyedArchive::unarchiveFromFile(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->value("dict").toMap().value("code").toString(), "ab%20c");

    ASSERT_TRUE(PropertyList::writeFile(path, QVariantList { 1, 2 }));
    EXPECT_FALSE(platform::KeyedArchive::unarchiveFromFile(path).has_value());
    EXPECT_FALSE(platform::KeyedArchive::unarchiveFromFile(home.filePath("missing")).has_value());
}

TEST(UserDefaults, PersistsAndAnswersRegisteredDefaults)
{
    zolto::test::TempHome home;
    auto& defaults = platform::UserDefaults::standard();
    defaults.registerDefaults({ { "user_recorded_videos", true }, { "longer_silence_listen", false } });
    EXPECT_TRUE(defaults.boolForKey("user_recorded_videos"));
    EXPECT_FALSE(defaults.boolForKey("violence_enabled"));
    defaults.setBool("user_recorded_videos", false);
    defaults.setInteger("g_cut", 12345);
    defaults.setString("lastAPNReg", "token");
    defaults.setObject("facebook-expirationDate", QDateTime::fromSecsSinceEpoch(1800000000, QTimeZone::utc()));

    platform::UserDefaults::resetStandard();
    auto& again = platform::UserDefaults::standard();
    EXPECT_FALSE(again.boolForKey("user_recorded_videos"));
    EXPECT_EQ(again.integerForKey("g_cut"), 12345);
    EXPECT_EQ(again.stringForKey("lastAPNReg"), "token");
    EXPECT_EQ(again.object("facebook-expirationDate").toDateTime().toSecsSinceEpoch(), 1800000000);
    // Registered defaults are answered, never written.
    EXPECT_FALSE(again.contains("longer_silence_listen"));
    again.removeObject("g_cut");
    EXPECT_FALSE(again.contains("g_cut"));
}

TEST(UserDefaults, ACorruptFileIsMovedAsideAndTheAppStartsFromDefaults)
{
    zolto::test::TempHome home;
    QString path = platform::UserDefaults::standard().path();
    platform::UserDefaults::resetStandard();
    QByteArray good = PropertyList::toData(QVariantMap { { "violence_enabled", false } }, PropertyListFormat::Binary);
    for (const QByteArray& broken : { good.left(good.size() - 10), QByteArray("<plist><dict><key>x</key>") }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(broken);
        file.close();
        QFile::remove(path + ".corrupt");

        platform::UserDefaults defaults(path);
        defaults.registerDefaults({ { "violence_enabled", true } });
        EXPECT_TRUE(defaults.boolForKey("violence_enabled"));
        EXPECT_TRUE(QFile::exists(path + ".corrupt"));
        QFile aside(path + ".corrupt");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), broken);
        // The next write makes a good file again.
        defaults.setBool("violence_enabled", false);
        EXPECT_FALSE(platform::UserDefaults(path).boolForKey("violence_enabled"));
    }
}
