#pragma once
// CComboWnd: the drop list of a combo box, a pop-up under the combo listing its visible items. Clicking
// one selects it in the combo (with "itemselect") and closes the list; Escape or leaving the list closes
// it without a change. The combo closes its list when it goes away. From the keyboard the chosen item
// has the focus when it opens, Up and Down (and Tab) move it, Space or Enter chooses.

#include "dui/DropListOwner.h"
#include "dui/PopupWnd.h"

namespace dui {

class CComboWnd : public CPopupWnd
{
public:
    static constexpr int kDefaultItemHeight = 24;

    // Opens the list of the combo (which must be in a window); nullptr when it cannot.
    static CComboWnd* Open(IDropListOwnerUI* owner);
    // The combo lets go of its list (the list closes without touching it again).
    void Detach() { m_pOwner = nullptr; }

    void Notify(TNotifyUI& msg) override;

protected:
    std::string GetWindowClassName() const override { return "ComboWnd"; }
    // The list, a vertical layout that scrolls.
    CControlUI* CreateRoot() override;
    void InitWindow() override;
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void OnFinalMessage(HWND hWnd) override;

private:
    IDropListOwnerUI* m_pOwner = nullptr;
};

} // namespace dui
