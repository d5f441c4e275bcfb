// The timer table on its own: what one round of firing does when handlers set and kill timers, and
// times across the wrap of the millisecond clock. Controls are only keys here, never touched.

#include "dui/ControlTimers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace dui;

namespace {

CControlUI* Key(int n)
{
    return reinterpret_cast<CControlUI*>(static_cast<uintptr_t>(0x1000 * n));
}

using Fired = std::vector<std::pair<CControlUI*, UINT>>;

} // namespace

TEST(ControlTimersTest, AHandlerKillingALaterTimerKeepsItFromFiringInTheSameRound)
{
    CControlTimers timers;
    timers.Set(Key(1), 1, 10, 0);
    timers.Set(Key(2), 1, 10, 0);
    Fired fired;
    EXPECT_EQ(timers.FireDue(10,
                             [&](CControlUI* c, UINT id) {
                                 fired.emplace_back(c, id);
                                 timers.KillAll(Key(2));
                             }),
              1);
    EXPECT_EQ(fired, (Fired{{Key(1), 1}}));
    EXPECT_EQ(timers.NextDue(10), 10u); // only the first is left, due again after its interval
}

TEST(ControlTimersTest, ATimerSetByAHandlerWaitsForTheNextRound)
{
    CControlTimers timers;
    timers.Set(Key(1), 1, 5, 0);
    Fired fired;
    timers.FireDue(5, [&](CControlUI* c, UINT id) {
        fired.emplace_back(c, id);
        if (c == Key(1))
            timers.Set(Key(2), 7, 0, 5); // an interval of 0 counts as 1: due at 6, not now
    });
    EXPECT_EQ(fired, (Fired{{Key(1), 1}}));
    fired.clear();
    timers.FireDue(6, [&](CControlUI* c, UINT id) { fired.emplace_back(c, id); });
    EXPECT_EQ(fired, (Fired{{Key(2), 7}}));
}

TEST(ControlTimersTest, TimesHoldAcrossTheWrapOfTheClock)
{
    CControlTimers timers;
    const uint32_t now = 0xFFFFFFF0u;
    timers.Set(Key(1), 1, 0x20, now); // due at 0x10 after the wrap
    EXPECT_EQ(timers.NextDue(now), 0x20u);
    EXPECT_EQ(timers.FireDue(0x0F, [](CControlUI*, UINT) {}), 0);
    EXPECT_EQ(timers.FireDue(0x10, [](CControlUI*, UINT) {}), 1);
    // Late: due now, not in four billion milliseconds.
    EXPECT_EQ(timers.NextDue(0x10 + 0x25), 0u);
}

TEST(ControlTimersTest, KillingAnswersWhetherTheTimerRanAndMovingTheClockKeepsTheTimeLeft)
{
    CControlTimers timers;
    timers.Set(Key(1), 1, 30, 100);
    EXPECT_FALSE(timers.Kill(Key(1), 2));
    timers.MoveClock(110, 5000);
    EXPECT_EQ(timers.NextDue(5000), 20u);
    EXPECT_TRUE(timers.Kill(Key(1), 1));
    EXPECT_FALSE(timers.Kill(Key(1), 1));
    EXPECT_EQ(timers.NextDue(5000), CControlTimers::kNone);
}
