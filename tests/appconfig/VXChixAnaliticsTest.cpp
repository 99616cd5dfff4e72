/*
 * Checks that logging a UI touch produces exactly one analytics event named "UITouches" whose only
 * parameter is the touched part, captured by an in-memory sink on the shared client.
 */
#include "appconfig/VXChixAnalitics.h"
#include "platform/services/AnalyticsMemorySink.h"

#include <gtest/gtest.h>

using namespace zolto;

TEST(VXChixAnalitics, TouchReport)
{
    auto sink = std::make_shared<platform::AnalyticsMemorySink>();
    platform::AnalyticsClient::shared().setSink(sink);
    VXChixAnalitics::logUITouch("stomach");
    // The sink is detached before it is read, so no later event can land in it.
    platform::AnalyticsClient::shared().setSink(nullptr);
    auto events = sink->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "UITouches");
    EXPECT_EQ(events[0].parameters, (QVariantMap { { "touches", "stomach" } }));
}
