/*
 * Keeps a separate window in step with this control. Attach stores the handle, and each change of
 * position or visibility first lets the base control update, then calls Follow. Follow puts the
 * window at the host window's screen origin plus the control's rectangle.
 */
#include "panels/WndUI.h"

#include "dui/PaintManager.h"
#include "dui/WindowMessages.h"
#include "dui/WindowWnd.h"

std::string CWndUI::GetClass() const
{
    return std::string(kClassName);
}

void* CWndUI::GetInterface(std::string_view name)
{
    return name == kClassName ? this : CControlUI::GetInterface(name);
}

void CWndUI::Attach(dui::HWND window)
{
    m_hWnd = window;
    Follow();
}

void CWndUI::SetPos(dui::RECT rc, bool needInvalidate)
{
    CControlUI::SetPos(rc, needInvalidate);
    Follow();
}

void CWndUI::SetVisible(bool visible)
{
    CControlUI::SetVisible(visible);
    Follow();
}

void CWndUI::SetInternVisible(bool visible)
{
    CControlUI::SetInternVisible(visible);
    Follow();
}

void CWndUI::Follow()
{
    // A null handle, or one that is no longer a window, makes Follow do nothing.
    dui::CWindowWnd* hosted = dui::IsWindow(m_hWnd) ? dui::WindowFromHandle(m_hWnd) : nullptr;
    if (!hosted)
        return;
    // The windows of this library are top-level: the control's client position goes to the screen.
    dui::CWindowWnd* host = m_pManager ? dui::WindowFromHandle(m_pManager->GetPaintWindow()) : nullptr;
    // With no manager or host window the origin is zero, so the control's coordinates are used as
    // screen coordinates.
    const dui::RECT origin = host ? host->GetWindowRect() : dui::RECT{};
    hosted->MoveWindow(origin.left + m_rcItem.left, origin.top + m_rcItem.top);
    // A rectangle 0 pixels wide still moves the window but keeps its earlier client size.
    if (m_rcItem.Width() > 0 && m_rcItem.Height() > 0)
        hosted->ResizeClient(m_rcItem.Width(), m_rcItem.Height());
    hosted->ShowWindow(IsVisible(), false);
}
