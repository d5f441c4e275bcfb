// The paint manager's input: window messages turned into control events, with hot tracking, capture,
// tool tips and the pointer's shape.

#include "dui/PaintManager.h"

#include "dui/Control.h"

#include <algorithm>

namespace dui {

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes)
{
    (void)uMsg;
    (void)wParam;
    (void)lParam;
    (void)lRes;
    return false;
}

void CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter)
{
    if (std::find(m_messageFilters.begin(), m_messageFilters.end(), filter) == m_messageFilters.end())
        m_messageFilters.push_back(filter);
}

void CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter)
{
    std::erase(m_messageFilters, filter);
}

void CPaintManagerUI::SendEvent(CControlUI* control, int type, POINT pt, WPARAM wParam, LPARAM lParam,
                                uint16_t keyState, char32_t key)
{
    if (!control)
        return;
    TEventUI event;
    event.Type = type;
    event.pSender = control;
    event.ptMouse = pt;
    event.wParam = wParam;
    event.lParam = lParam;
    event.wKeyState = keyState;
    event.chKey = key;
    event.dwTimestamp = Now();
    control->Event(event);
}

void CPaintManagerUI::SetHover(CControlUI* control, POINT pt, DWORD timestamp)
{
    (void)timestamp;
    if (control == m_pEventHover)
        return;
    CControlUI* old = m_pEventHover;
    m_pEventHover = control;
    HideToolTip();
    if (old)
        KillTimer(old, kToolTipTimerId);
    if (old)
        SendEvent(old, UIEVENT_MOUSELEAVE, pt, 0, 0, 0);
    if (m_pEventHover)
        SendEvent(m_pEventHover, UIEVENT_MOUSEENTER, pt, 0, 0, 0);
    // The enter handler may have removed the control.
    if (m_pEventHover && !m_pEventHover->GetToolTip().empty())
        SetTimer(m_pEventHover, kToolTipTimerId, kToolTipDelayMs);
    UpdateCursor();
}

void CPaintManagerUI::ShowToolTip(CControlUI* control)
{
    if (control != m_pEventHover)
        return;
    m_sShownToolTip = control->GetToolTip();
    if (m_pHost && !m_sShownToolTip.empty())
        m_pHost->HostShowToolTip(m_sShownToolTip, m_ptLastMousePos);
}

void CPaintManagerUI::HideToolTip()
{
    if (m_sShownToolTip.empty())
        return;
    m_sShownToolTip.clear();
    if (m_pHost)
        m_pHost->HostShowToolTip({}, m_ptLastMousePos);
}

void CPaintManagerUI::UpdateCursor()
{
    int cursor = m_pEventHover && m_pEventHover->IsEnabled() ? m_pEventHover->GetCursor() : UICURSOR_ARROW;
    if (cursor == m_nCursor)
        return;
    m_nCursor = cursor;
    if (m_pHost)
        m_pHost->HostSetCursor(cursor);
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes)
{
    lRes = 0;
    for (IMessageFilterUI* filter : std::vector<IMessageFilterUI*>(m_messageFilters)) {
        bool handled = false;
        LRESULT r = filter->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            lRes = r;
            return true;
        }
    }
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    uint16_t keys = static_cast<uint16_t>(wParam & 0xFFFF);
    bool handled = true;
    switch (uMsg) {
    case WM_MOUSEMOVE: {
        m_ptLastMousePos = pt;
        CControlUI* control = FindControl(pt);
        if (control && control->GetManager() != this)
            control = nullptr;
        SetHover(control, pt, 0);
        if (m_pEventClick)
            SendEvent(m_pEventClick, UIEVENT_MOUSEMOVE, pt, wParam, lParam, keys);
        else if (control)
            SendEvent(control, UIEVENT_MOUSEMOVE, pt, wParam, lParam, keys);
        break;
    }
    case WM_MOUSELEAVE:
        if (!m_pEventClick)
            SetHover(nullptr, pt, 0);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        m_ptLastMousePos = pt;
        ShowFocusRing(false);
        HideToolTip();
        if (m_pEventHover)
            KillTimer(m_pEventHover, kToolTipTimerId);
        CControlUI* control = FindControl(pt);
        if (!control || control->GetManager() != this)
            break;
        m_pEventClick = control;
        SetCapture();
        control->SetFocus();
        SendEvent(control, uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, pt, wParam, lParam,
                  keys);
        break;
    }
    case WM_LBUTTONUP: {
        m_ptLastMousePos = pt;
        ReleaseCapture();
        CControlUI* control = m_pEventClick;
        m_pEventClick = nullptr;
        if (control)
            SendEvent(control, UIEVENT_BUTTONUP, pt, wParam, lParam, keys);
        // The pointer may have moved to another control while the button was held.
        SetHover(FindControl(pt), pt, 0);
        break;
    }
    case WM_RBUTTONDOWN: {
        CControlUI* control = FindControl(pt);
        if (!control || control->GetManager() != this)
            break;
        control->SetFocus();
        SendEvent(control, UIEVENT_RBUTTONDOWN, pt, wParam, lParam, keys);
        break;
    }
    case WM_RBUTTONUP: {
        CControlUI* control = FindControl(pt);
        if (control && control->GetManager() == this) {
            SendEvent(control, UIEVENT_RBUTTONUP, pt, wParam, lParam, keys);
            SendEvent(control, UIEVENT_CONTEXTMENU, pt, wParam, lParam, keys);
        }
        break;
    }
    case WM_MOUSEWHEEL: {
        CControlUI* control = FindControl(m_ptLastMousePos);
        if (!control || control->GetManager() != this)
            break;
        int delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
        SendEvent(control, UIEVENT_SCROLLWHEEL, m_ptLastMousePos, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0,
                  keys);
        break;
    }
    case WM_CHAR:
        if (m_pFocus)
            SendEvent(m_pFocus, UIEVENT_CHAR, m_ptLastMousePos, wParam, lParam, 0,
                      static_cast<char32_t>(wParam));
        break;
    case WM_KEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_TAB) &&
            (!m_pFocus || !(m_pFocus->GetControlFlags() & UIFLAG_WANTRETURN))) {
            ShowFocusRing(true);
            SetNextTabControl((lParam & MK_SHIFT) == 0);
            break;
        }
        if (MoveFocusInArrowGroup(static_cast<UINT>(wParam)))
            break;
        m_pEventKey = m_pFocus;
        if (m_pFocus)
            SendEvent(m_pFocus, UIEVENT_KEYDOWN, m_ptLastMousePos, wParam, lParam, 0,
                      static_cast<char32_t>(wParam));
        break;
    case WM_KEYUP:
        if (m_pEventKey)
            SendEvent(m_pEventKey, UIEVENT_KEYUP, m_ptLastMousePos, wParam, lParam, 0,
                      static_cast<char32_t>(wParam));
        m_pEventKey = nullptr;
        break;
    case WM_KILLFOCUS:
        if (m_pEventClick) {
            ReleaseCapture();
            SendEvent(m_pEventClick, UIEVENT_BUTTONUP, m_ptLastMousePos, 0, 0, 0);
            m_pEventClick = nullptr;
        }
        handled = false;
        break;
    case WM_SIZE:
        if (!m_pHost)
            m_szClient = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        NeedUpdate();
        if (m_pRoot)
            SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWSIZE, wParam, lParam, true);
        handled = false;
        break;
    case WM_TIMER:
        handled = false;
        break;
    default:
        handled = false;
        break;
    }
    ProcessAsyncNotify();
    ProcessDelayedCleanup();
    return handled && uMsg != WM_SIZE;
}

void CPaintManagerUI::SetCapture()
{
    m_bMouseCapture = true;
    if (m_pHost)
        m_pHost->HostSetCapture(true);
}

void CPaintManagerUI::ReleaseCapture()
{
    m_bMouseCapture = false;
    if (m_pHost)
        m_pHost->HostSetCapture(false);
}

} // namespace dui
