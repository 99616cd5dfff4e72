// The promotion library's helpers: encoding, query building, hashing, JSON coercion, file dates and
// the counted activity indicator.
#include "promo/VXBrevel.h"
#include "promo/util/NSArrayVXExtensions.h"
#include "promo/util/NSData_VXHexAdditions.h"
#include "promo/util/VXFileLib.h"
#include "promo/util/VXJSONArrayExt.h"
#include "promo/util/VXNetworkActivityIndicator.h"
#include "promo/util/VXURLUtils.h"
#include "promo/util/VXUIDeviceHardware.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

// One table row: a label for failures, a call to run, and the text it must return.
struct TextCase {
    const char* what;
    std::function<QString()> run;
    QString expected;
};

// Parses JSON text and takes its top-level object.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

}

TEST(VXHelpers, TextTable)
{
    // One parameter whose value has a space, so the query cases show a space becoming %20.
    const QVariantMap blank { { "k", "a b" } };
    // Unreserved characters (letters, digits, -, _, ., ~) pass and everything else is escaped as
    // uppercase hex over its UTF-8 bytes, so é becomes %C3%A9. Decoding leaves + as is, keeps
    // incomplete or non-hex escapes literally, and turns a byte that is not valid UTF-8 into the
    // replacement character.
    const TextCase cases[] = {
        { "slash, ampersand, equals", [] { return VXURLUtils::URL_UTF8EncodedString("/&="); }, "%2F%26%3D" },
        { "e acute as UTF-8", [] { return VXURLUtils::URL_UTF8EncodedString(QString::fromUtf8("é")); }, "%C3%A9" },
        { "unreserved pass", [] { return VXURLUtils::URL_UTF8EncodedString("aZ09-_.~"); }, "aZ09-_.~" },
        { "reserved all escaped", [] { return VXURLUtils::URL_UTF8EncodedString("!*'();:@+$,?%#[]\" "); },
            "%21%2A%27%28%29%3B%3A%40%2B%24%2C%3F%25%23%5B%5D%22%20" },
        { "decode UTF-8 escape", [] { return VXURLUtils::decodeURL_UTF8EncodedString("caf%C3%A9%20x"); },
            QString::fromUtf8("café x") },
        { "decode keeps plus", [] { return VXURLUtils::decodeURL_UTF8EncodedString("a+b"); }, "a+b" },
        { "decode lone percent at end", [] { return VXURLUtils::decodeURL_UTF8EncodedString("100%"); }, "100%" },
        { "decode one digit at end", [] { return VXURLUtils::decodeURL_UTF8EncodedString("a%4"); }, "a%4" },
        { "decode non-hex", [] { return VXURLUtils::decodeURL_UTF8EncodedString("%zz%2"); }, "%zz%2" },
        { "decode invalid UTF-8", [] { return VXURLUtils::decodeURL_UTF8EncodedString("x%FFy"); },
            QString::fromUtf8("x\xEF\xBF\xBDy") },
        { "decode round trip", [] {
             // Mixes a scheme, a non-ASCII letter, an ampersand, a percent sign and a symbol
             // outside Latin-1, all of which must survive encoding and then decoding.
             QString s = QString::fromUtf8("vxmsg://Hé & 20% ✓");
             return VXURLUtils::decodeURL_UTF8EncodedString(VXURLUtils::URL_UTF8EncodedString(s)); },
            QString::fromUtf8("vxmsg://Hé & 20% ✓") },
        { "query appended with &", [&] { return VXURLUtils::urlStringWithParameters("http://h/p?x=1", blank); },
            "http://h/p?x=1&k=a%20b" },
        { "query appended with ?", [&] { return VXURLUtils::urlStringWithParameters("http://h/p", blank); },
            "http://h/p?k=a%20b" },
        { "empty query", [] { return VXURLUtils::createQueryStringFromDict({}); }, "" },
        { "query keys encoded", [] { return VXURLUtils::createQueryStringFromDict({ { "a&b", 5 } }); }, "a%26b=5" },
        { "replace last component", [] { return VXURLUtils::replaceLastPathComponentInUrl("http://h/57/icon57.png", "x.png"); },
            "http://h/57/x.png" },
        { "replace without slash", [] { return VXURLUtils::replaceLastPathComponentInUrl("icon.png", "x"); }, "icon.png" },
        { "sha1 abc", [] { return VXURLUtils::sha1StringWithString("abc"); }, "a9993e364706816aba3e25717850c26c9cd0d89d" },
        { "sha1 empty", [] { return VXURLUtils::sha1StringWithString(""); }, "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
        { "hex bytes", [] { return NSData_VXHexAdditions::stringWithHexBytes(QByteArray("\x0a\xff", 2)); }, "0AFF" },
        { "string from text", [] { return VXJSONArrayExt::getStringFromJSONDict(obj(R"({"a":"x"})"), "a").value_or("<nil>"); }, "x" },
        { "string from number", [] { return VXJSONArrayExt::getStringFromJSONDict(obj(R"({"a":1})"), "a").value_or("<nil>"); }, "<nil>" },
        { "string at index out of range", [] { return NSArrayVXExtensions::NSStringAtIndex(QJsonArray { "a" }, 1).value_or("<nil>"); }, "<nil>" },
        { "string at negative index", [] { return NSArrayVXExtensions::NSStringAtIndex(QJsonArray { "a" }, -1).value_or("<nil>"); }, "<nil>" },
        { "string at index of a number", [] { return NSArrayVXExtensions::NSStringAtIndex(QJsonArray { 3 }, 0).value_or("<nil>"); }, "<nil>" },
    };
    // The query builder adds & after an existing ? and ? otherwise; replacing the last path
    // component needs a slash; SHA-1 comes as lowercase hex but stringWithHexBytes as uppercase;
    // the string getters give nullopt for a non-string, an index past the end or a negative index.
    for (const auto& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.what;

    // A null URL string gives a null result, not merely an empty one.
    EXPECT_TRUE(VXURLUtils::urlStringWithParameters(QString(), blank).isNull());
}

TEST(VXHelpers, JsonArrayCoercion)
{
    // One key per kind of JSON value; the missing key is tested below.
    QJsonObject d = obj(R"({"text":"x","list":[1,2],"object":{"k":1},"null":null})");
    // A scalar, an object or null is wrapped in a one-element array, an array is returned as is,
    // and only a missing key gives nullopt.
    struct Case {
        const char* key;
        std::optional<QJsonArray> expected;
    } cases[] = {
        { "text", QJsonArray { "x" } },
        { "list", QJsonArray { 1, 2 } },
        { "object", QJsonArray { QJsonObject { { "k", 1 } } } },
        { "null", QJsonArray { QJsonValue() } },
        { "missing", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VXJSONArrayExt::getArrayFromJSONDict(d, c.key), c.expected) << c.key;

    // Empty text, null, broken JSON, a top-level array or string, and an object without the key
    // all give an empty array.
    for (const char* text : { "", "null", "{broken", "[1]", "\"a\"", "{\"other\":1}" })
        EXPECT_TRUE(VXJSONArrayExt::getArrayFromJSONDictStr(text, "a").isEmpty()) << text;
    // A found scalar is wrapped just as getArrayFromJSONDict does.
    EXPECT_EQ(VXJSONArrayExt::getArrayFromJSONDictStr(R"({"a":5})", "a"), QJsonArray { 5 });

    // Empty, null and truncated text give no value.
    EXPECT_FALSE(VXJSONArrayExt::getDictionaryFromJSONStr(""));
    EXPECT_FALSE(VXJSONArrayExt::getDictionaryFromJSONStr("null"));
    EXPECT_FALSE(VXJSONArrayExt::getDictionaryFromJSONStr("{\"a\":"));
    EXPECT_EQ(VXJSONArrayExt::getDictionaryFromJSONStr("{\"a\":1}"), QJsonValue(QJsonObject { { "a", 1 } }));
    // Any parsed value is returned, not only objects: "5" gives the number 5.
    EXPECT_EQ(VXJSONArrayExt::getDictionaryFromJSONStr("5"), QJsonValue(5));
}

TEST(VXHelpers, FileDatesAndFolderSize)
{
    // A temporary home directory holds the files.
    test::TempHome home;
    QDir root(home.path());
    root.mkpath("tree/a/b");
    auto write = [&](const QString& rel, int size) {
        QFile f(root.filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    };
    write("tree/one", 10);
    write("tree/a/two", 200);
    write("tree/a/b/three", 3000);
    // Sizes add up through subfolders: 10 + 200 + 3000 = 3210 bytes.
    EXPECT_EQ(VXFileLib::folderSize(root.filePath("tree")), 3210u);
    // A missing folder counts as 0 rather than failing.
    EXPECT_EQ(VXFileLib::folderSize(root.filePath("missing")), 0u);

    const QString file = root.filePath("tree/one");
    // A missing file has no date.
    EXPECT_FALSE(VXFileLib::getFileModificationDate(root.filePath("missing")));
    ASSERT_TRUE(VXFileLib::setOldFileDate(file));
    // 2001-12-24 00:00 UTC in seconds since the reference date.
    EXPECT_DOUBLE_EQ(*VXFileLib::getFileModificationDate(file), 30844800.0);
    // Setting and reading back use the same unit as the fixed old date.
    ASSERT_TRUE(VXFileLib::setFileModificationDate(file, 123456.0));
    EXPECT_DOUBLE_EQ(*VXFileLib::getFileModificationDate(file), 123456.0);
}

TEST(VXHelpers, ActivityIndicatorCountsAndNeverGoesNegative)
{
    std::vector<bool> shown;
    VXNetworkActivityIndicator::init();
    // The handler sees every on and off call, not just changes of visibility.
    VXNetworkActivityIndicator::setVisibilityHandler([&](bool v) { shown.push_back(v); });
    // Off at zero keeps the count at 0, not -1, and still reports hidden.
    VXNetworkActivityIndicator::off();
    EXPECT_EQ(VXNetworkActivityIndicator::count(), 0);
    EXPECT_FALSE(VXNetworkActivityIndicator::isVisible());
    VXNetworkActivityIndicator::on();
    VXNetworkActivityIndicator::on();
    VXNetworkActivityIndicator::off();
    EXPECT_TRUE(VXNetworkActivityIndicator::isVisible());
    VXNetworkActivityIndicator::off();
    EXPECT_FALSE(VXNetworkActivityIndicator::isVisible());
    // Five calls, five reports: off at 0, on to 1, on to 2, off to 1 still shown, off to 0 hidden.
    EXPECT_EQ(shown, (std::vector<bool> { false, true, true, true, false }));
    // The handler captures the local vector by reference, so it is removed before the vector goes
    // away.
    VXNetworkActivityIndicator::setVisibilityHandler(nullptr);
}

TEST(VXHelpers, DeviceModelFromSetting)
{
    test::TempHome home;
    // The setting overrides the model string platform() reports; platformString maps that string
    // to a number.
    qputenv("ZOLTO_SETTING_DEVICEMODEL", "iPhone3,1");
    EXPECT_EQ(VXUIDeviceHardware::platform(), "iPhone3,1");
    EXPECT_EQ(VXUIDeviceHardware::platformString(), 4);
    qputenv("ZOLTO_SETTING_DEVICEMODEL", "iPad2,1");
    EXPECT_EQ(VXUIDeviceHardware::platformString(), 0);
    qunsetenv("ZOLTO_SETTING_DEVICEMODEL");
    // Without the setting a model is still reported.
    EXPECT_FALSE(VXUIDeviceHardware::platform().isEmpty());
}

TEST(VXHelpers, LibraryVersion)
{
    EXPECT_EQ(VXBrevel::getLibVersion(), "1.6.3");
}
