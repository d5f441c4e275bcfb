#pragma once
// CWndUI: a control that carries a window of its own: the hosted window follows the control's
// rectangle (in screen coordinates) and its visibility, without being activated.

#include "dui/Control.h"

class CWndUI : public dui::CControlUI
{
public:
    static constexpr std::string_view kClassName = "Wnd";

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void SetPos(dui::RECT rc, bool needInvalidate = true) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;

    // The hosted window (nullptr: none).
    void Attach(dui::HWND window);
    dui::HWND GetHostedWindow() const { return m_hWnd; }

private:
    // Moves the hosted window onto the control and shows or hides it with the control.
    void Follow();

    dui::HWND m_hWnd = nullptr;
};
