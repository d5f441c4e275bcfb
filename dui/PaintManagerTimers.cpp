// The paint manager's control timers and the clock they run on.

#include "dui/PaintManager.h"

#include "platform/Event.h"

namespace dui {

uint32_t CPaintManagerUI::Now() const
{
    return m_manualClock ? m_manualNow : platform::GetTickCount();
}

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs)
{
    if (!control)
        return false;
    m_timers.Set(control, id, elapseMs, Now());
    ScheduleTimers();
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id)
{
    bool found = m_timers.Kill(control, id);
    ScheduleTimers();
    return found;
}

void CPaintManagerUI::KillTimer(CControlUI* control)
{
    m_timers.KillAll(control);
    ScheduleTimers();
}

void CPaintManagerUI::RemoveAllTimers()
{
    m_timers.KillAll();
    ScheduleTimers();
}

uint32_t CPaintManagerUI::NextTimerDue() const
{
    return m_timers.NextDue(Now());
}

void CPaintManagerUI::ScheduleTimers()
{
    if (m_pHost && !m_manualClock)
        m_pHost->HostScheduleTimers(NextTimerDue());
}

int CPaintManagerUI::FireDueTimers()
{
    int fired = m_timers.FireDue(Now(), [this](CControlUI* control, UINT id) {
        if (id == kToolTipTimerId) {
            m_timers.Kill(control, id);
            ShowToolTip(control);
            return;
        }
        SendEvent(control, UIEVENT_TIMER, {}, id, 0, 0);
    });
    ProcessAsyncNotify();
    ProcessDelayedCleanup();
    ScheduleTimers();
    return fired;
}

void CPaintManagerUI::UseManualClock(bool manual)
{
    if (manual == m_manualClock)
        return;
    uint32_t now = Now();
    m_manualClock = manual;
    m_timers.MoveClock(now, Now());
    ScheduleTimers();
}

void CPaintManagerUI::AdvanceClock(uint32_t ms)
{
    uint32_t target = m_manualNow + ms;
    for (;;) {
        uint32_t next = NextTimerDue();
        if (next == kNoTimer || static_cast<int32_t>(m_manualNow + next - target) > 0)
            break;
        m_manualNow += next;
        FireDueTimers();
    }
    m_manualNow = target;
}

} // namespace dui
