/*
 * Tests LayoutLoader, which reads a JSON layout and builds each named outlet as a child widget of
 * the given root, with its frame, hidden state and widget kind. Outlets may be given as an array
 * or as an object keyed by name. An entry named "view" maps to the root itself, and required names
 * that are absent are listed in missingRequired. Broken input returns nothing with an error
 * message and creates no children. parseFrame is checked separately for each frame form.
 */
#include "platform/ui/LayoutLoader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using platform::LayoutLoader;

TEST(LayoutLoader, BuildsOutletsWithFramesVisibilityAndKinds)
{
    QWidget root;
    QByteArray json = R"({
        "size": [320, 480],
        "outlets": [
            { "name": "view", "class": "view", "frame": [0, 0, 320, 480] },
            { "name": "btnZoltoWater", "class": "button", "frame": [10, 420, 60, 60] },
            { "name": "btnZoltoHead", "class": "UIButton", "frame": { "x": 100, "y": 80, "width": 120, "height": 90 }, "hidden": true },
            { "name": "lblStatus", "class": "label", "frame": [0, 0, 100, 20], "hidden": true },
            { "name": "backgroundImage", "class": "imageView", "frame": [0, 0, 320, 480] },
            { "name": "btnZoltoWater", "class": "label", "frame": [0, 0, 1, 1] },
            { "class": "button", "frame": [0, 0, 1, 1] }
        ]
    })";
    QString error;
    // "recordVideoButton" is required here but absent. "btnZoltoLights" is neither required nor
    // present, so looking it up simply gives null.
    auto layout = LayoutLoader::loadJson(json, &root, { "btnZoltoWater", "recordVideoButton" }, &error);
    ASSERT_TRUE(layout) << error.toStdString();
    EXPECT_EQ(layout->size, QSize(320, 480));
    // There are seven entries: the second btnZoltoWater and the nameless button are skipped,
    // leaving 5.
    EXPECT_EQ(layout->outlets.size(), 5) << "the duplicate and the nameless entry are skipped";
    EXPECT_EQ(layout->outlet("view"), &root) << "the root's own entry is the root";
    // Only 4 children are created, because the "view" entry reuses the root instead of making a
    // widget.
    EXPECT_EQ(root.children().size(), 4);

    auto* water = layout->outletAs<QPushButton>("btnZoltoWater");
    ASSERT_NE(water, nullptr) << "the first of two same-named outlets is kept";
    EXPECT_EQ(water->geometry(), QRect(10, 420, 60, 60));
    EXPECT_EQ(water->parentWidget(), &root);
    EXPECT_FALSE(water->isHidden());

    auto* head = layout->outletAs<QPushButton>("btnZoltoHead");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->geometry(), QRect(100, 80, 120, 90));
    EXPECT_TRUE(head->isHidden());
    EXPECT_NE(layout->outletAs<QLabel>("lblStatus"), nullptr);
    EXPECT_NE(layout->outlet("backgroundImage"), nullptr);

    // An optional outlet that is absent is simply not there; a required one is reported.
    EXPECT_EQ(layout->outlet("btnZoltoLights"), nullptr);
    EXPECT_EQ(layout->missingRequired, QStringList { "recordVideoButton" });
}

TEST(LayoutLoader, OutletsKeyedByNameAndBrokenFilesAreReportedNotCrashed)
{
    QWidget root;
    auto keyed = LayoutLoader::loadJson(R"({ "outlets": { "aboutButton": { "class": "button", "frame": [1, 2, 3, 4] } } })", &root);
    ASSERT_TRUE(keyed);
    ASSERT_NE(keyed->outlet("aboutButton"), nullptr);
    EXPECT_EQ(keyed->outlet("aboutButton")->geometry(), QRect(1, 2, 3, 4));

    // None of these inputs is a usable layout: empty, unterminated, an array root, no outlets, and
    // outlets given as a number.
    const char* broken[] = { "", "{", "[1,2]", R"({"size":[1,2]})", R"({"outlets": 5})" };
    for (const char* json : broken) {
        QWidget other;
        QString error;
        EXPECT_FALSE(LayoutLoader::loadJson(json, &other, {}, &error)) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
        EXPECT_TRUE(other.children().isEmpty()) << json;
    }
    EXPECT_FALSE(LayoutLoader::loadResource("NoSuchLayout", &root));
}

// A frame may be four numbers or an object with x, y, w and h ("width" and "height" also work, as
// shown above). It is rejected if it has three items, a string item, a negative width or no size.
TEST(LayoutLoader, FrameForms)
{
    struct Case {
        const char* json;
        std::optional<QRect> frame;
    } cases[] = {
        { "[1, 2, 3, 4]", QRect(1, 2, 3, 4) },
        { R"({"x": 1, "y": 2, "w": 3, "h": 4})", QRect(1, 2, 3, 4) },
        { "[1, 2, 3]", std::nullopt },
        { R"([1, 2, "3", 4])", std::nullopt },
        { "[0, 0, -1, 4]", std::nullopt },
        { R"({"x": 1, "y": 2})", std::nullopt },
    };
    for (const Case& c : cases) {
        QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + c.json + "]");
        EXPECT_EQ(LayoutLoader::parseFrame(doc.array().at(0)), c.frame) << c.json;
    }
}
