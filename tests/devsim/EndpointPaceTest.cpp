// CEndpointPace: one report per interval; a quiet endpoint sends at once, a busy one on its grid.

#include "tools/devsim/EndpointPace.h"

#include <gtest/gtest.h>

namespace devsim {
namespace {

using std::chrono::microseconds;
using Clock = CEndpointPace::Clock;

// Each row is one Take at the ready time with a 1000 us interval. The first row goes at 0 and
// frees the endpoint at 1000. Ready at 10 and 20, the next two wait for 1000 and 2000. Ready at
// 3400 falls inside the slot starting at 3000, so it goes at 3000 and frees at 4000. Ready at 3500
// then waits for 4000. Ready at 9000, far past 5000, goes at once.
TEST(EndpointPace, OneReportPerIntervalOnAFixedGrid)
{
    const Clock::time_point t0 = Clock::now();
    auto at = [&](int us) { return t0 + microseconds(us); };
    const struct
    {
        const char* what;
        int readyUs;
        int goesUs;
    } reports[] = {
        {"quiet: at once", 0, 0},
        {"busy: at the end of the interval", 10, 1000},
        {"a burst keeps the grid", 20, 2000},
        {"taken late in its slot: counts from the slot, not from the late time", 3400, 3000},
        {"the next slot follows the grid", 3500, 4000},
        {"quiet for longer than an interval: at once again", 9000, 9000},
    };
    CEndpointPace pace;
    pace.SetInterval(microseconds(1000));
    for (const auto& r : reports) {
        EXPECT_EQ(pace.Take(at(r.readyUs)), at(r.goesUs)) << r.what;
        EXPECT_EQ(pace.FreeAt(), at(r.goesUs + 1000)) << r.what;
    }
}

// With no SetInterval, Take hands back the time it is given, even twice in a row at the same
// instant.
TEST(EndpointPace, NoIntervalNeverHoldsAReport)
{
    CEndpointPace pace;
    const Clock::time_point now = Clock::now();
    EXPECT_EQ(pace.Take(now), now);
    EXPECT_EQ(pace.Take(now), now);
}

} // namespace
} // namespace devsim
