/*
 * Keeps a flat list of per-control timers keyed by control and id, with due times on a wrapping
 * 32-bit millisecond clock that the caller supplies. Kill only marks entries, and FireDue drops
 * the marked ones after its round. This lets handlers set or kill timers during a fire.
 */
#include "dui/ControlTimers.h"

#include <algorithm>

namespace dui {

void CControlTimers::Set(CControlUI* control, UINT id, UINT elapseMs, uint32_t now)
{
    // An elapse of 0 is raised to 1 ms, so a timer is always due at least one tick after now.
    const UINT elapse = std::max<UINT>(elapseMs, 1);
    for (Timer& t : m_timers) {
        // Setting a live timer again restarts it from now rather than adding a duplicate.
        if (t.control == control && t.id == id && !t.killed) {
            t.elapse = elapse;
            t.due = now + elapse;
            return;
        }
    }
    m_timers.push_back({control, id, elapse, now + elapse, false});
}

bool CControlTimers::Kill(CControlUI* control, UINT id)
{
    bool found = false;
    for (Timer& t : m_timers) {
        if (t.control == control && t.id == id && !t.killed) {
            t.killed = true;
            found = true;
        }
    }
    return found;
}

void CControlTimers::KillAll(CControlUI* control)
{
    for (Timer& t : m_timers) {
        if (t.control == control)
            t.killed = true;
    }
}

void CControlTimers::KillAll()
{
    for (Timer& t : m_timers)
        t.killed = true;
}

uint32_t CControlTimers::NextDue(uint32_t now) const
{
    uint32_t best = kNone;
    for (const Timer& t : m_timers) {
        if (t.killed)
            continue;
        // The signed difference survives wraparound: due 5 at now 0xFFFFFFFE leaves 7 ms, and an
        // overdue timer counts as 0.
        int32_t left = static_cast<int32_t>(t.due - now);
        best = std::min<uint32_t>(best, left < 0 ? 0u : static_cast<uint32_t>(left));
    }
    return best;
}

int CControlTimers::FireDue(uint32_t now, const std::function<void(CControlUI* control, UINT id)>& fire)
{
    int fired = 0;
    // Timers set by a handler wait for the next round; killed ones are dropped afterwards.
    size_t count = m_timers.size();
    for (size_t i = 0; i < count && i < m_timers.size(); ++i) {
        // A copy is taken because fire may push_back and move the vector's storage.
        Timer t = m_timers[i];
        if (t.killed || static_cast<int32_t>(now - t.due) < 0)
            continue;
        // The timer is rescheduled before fire runs, so a Set or Kill inside the handler has the
        // last word.
        m_timers[i].due = now + t.elapse;
        fire(t.control, t.id);
        ++fired;
    }
    std::erase_if(m_timers, [](const Timer& t) { return t.killed; });
    return fired;
}

void CControlTimers::MoveClock(uint32_t from, uint32_t to)
{
    for (Timer& t : m_timers)
        t.due = t.due - from + to;
}

} // namespace dui
