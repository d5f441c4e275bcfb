#pragma once
// CControlTimers: the control timers of one window, by control and id, on a clock the owner reads
// (milliseconds that wrap). It keeps when each falls due and which fire; what firing means is the
// owner's (the paint manager sends the control a timer event). A timer killed while others fire does not
// fire in that round; one set in that round waits for the next.

#include "dui/UIDefine.h"

#include <functional>
#include <vector>

namespace dui {

class CControlUI;

class CControlTimers
{
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // Sets (or restarts) the control's timer; an interval of 0 counts as 1.
    void Set(CControlUI* control, UINT id, UINT elapseMs, uint32_t now);
    // False when the control had no such timer.
    bool Kill(CControlUI* control, UINT id);
    void KillAll(CControlUI* control);
    void KillAll();
    // Milliseconds from now until the next timer falls due (kNone: none).
    uint32_t NextDue(uint32_t now) const;
    // Calls fire for every timer due at now, in the order they were set, and starts each one's next
    // interval; answers how many fired.
    int FireDue(uint32_t now, const std::function<void(CControlUI* control, UINT id)>& fire);
    // The clock the times are read on jumps from `from` to `to` (the timers keep their time left).
    void MoveClock(uint32_t from, uint32_t to);

private:
    struct Timer
    {
        CControlUI* control;
        UINT id;
        UINT elapse;
        uint32_t due;
        bool killed;
    };
    std::vector<Timer> m_timers;
};

} // namespace dui
