#pragma once
// CEndpointPace: the timing of one USB interrupt endpoint, which moves one report per interval. A report
// goes at once when the endpoint has been quiet for an interval; otherwise it goes when the interval since
// the last one is over. Busy, the endpoint keeps its grid: a report taken a little after its slot (the
// thread woke late) still counts from the slot, so a stream keeps the endpoint's full rate.
//
// Plain data; its owner's lock guards it.

#include <chrono>

namespace devsim {

class CEndpointPace
{
public:
    using Clock = std::chrono::steady_clock;

    void SetInterval(Clock::duration interval) { interval_ = interval; }
    Clock::duration Interval() const { return interval_; }
    // The endpoint takes a report that is ready at `now`: the time it goes (never before now's slot), after
    // which the endpoint is busy for an interval.
    Clock::time_point Take(Clock::time_point now);
    // The earliest time the next report can go.
    Clock::time_point FreeAt() const { return freeAt_; }

private:
    Clock::duration interval_{};
    Clock::time_point freeAt_{};
};

} // namespace devsim
