#pragma once
// CPopupWnd: a pop-up window of the skin library (menus, drop lists). It is a frameless tool window that
// stays above the others, closes itself when it loses activation after having had it or on Escape, and
// deletes itself when destroyed: keep its HWND, not the pointer (WindowFromHandle answers it while it
// lives).

#include "dui/SkinWindow.h"

namespace dui {

class CPopupWnd : public CSkinWindow
{
public:
    // Creates the window above `owner` with the top-left corner at the screen point and shows it, kept on
    // the screen: above `anchorTop` when it does not fit below (PlaceOnScreen).
    bool Popup(HWND owner, POINT topLeft, int anchorTop);
    bool Popup(HWND owner, POINT topLeft) { return Popup(owner, topLeft, topLeft.y); }
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

protected:
    void OnFinalMessage(HWND hWnd) override;

private:
    bool m_bWasActive = false;
};

} // namespace dui
