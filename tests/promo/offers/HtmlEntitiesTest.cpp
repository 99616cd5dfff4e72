// Offer titles may carry HTML character entities; they are decoded into plain text, and anything
// that is not a well-formed entity stays as it is.
#include "promo/PromoTestEnvironment.h"
#include "promo/util/VXHtmlEntities.h"

#include <gtest/gtest.h>

using namespace zolto;

TEST(VXHtmlEntitiesTest, DecodesEntitiesAndKeepsEverythingElse)
{
    const std::pair<QString, QString> cases[] = {
        { "Tom &amp; Jerry", "Tom & Jerry" },
        { "&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>" },
        { "<b>tags stay</b>", "<b>tags stay</b>" },
        { "caf&eacute; &#233; &#xE9; &#XE9;", QString::fromUtf8("café é é é") },
        { "&quot;Q&quot; &apos;A&apos; &#39;", "\"Q\" 'A' '" },
        { "1&nbsp;2", QString("1") + QChar(0xA0) + "2" },
        { "&#x1F99C; parrot", QString::fromUcs4(U"\U0001F99C parrot") },
        { "AT&T; & co", "AT&T; & co" },
        { "&unknown; &#; &#xZZ; &#0; &#xD800; &#x110000;", "&unknown; &#; &#xZZ; &#0; &#xD800; &#x110000;" },
        { "a & b; far away semicolon", "a & b; far away semicolon" },
        { "&amp;amp;", "&amp;" },
        { "", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(VXHtmlEntities::decode(in), out) << in.toStdString();
}
