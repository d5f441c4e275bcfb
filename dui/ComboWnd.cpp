/*
 * Implements the combo's drop list as a pop-up window. Open finds the owner's anchor control and
 * its window, creates the list and shows it just below the anchor, deleting it if the pop-up
 * fails. InitWindow builds one button per visible item, tagged with the item's index, focuses the
 * row of the current selection, and sizes the window to the anchor's width and the rows' total
 * height. A click comes back through Notify, which detaches from the owner before choosing the
 * item and closing. OnFinalMessage tells an owner that is still attached.
 */
#include "dui/ComboWnd.h"

#include "dui/Button.h"
#include "dui/IContainer.h"
#include "dui/VerticalLayout.h"
#include "dui/WindowMessages.h"

#include <algorithm>
#include <string>

namespace dui {

namespace {

constexpr DWORD kItemTextColour = 0xFFF2F5FA;
constexpr DWORD kHotItemColour = 0xFF262A33;
constexpr DWORD kChosenItemColour = 0xFF0B4F80;
constexpr const char* kListLook = "bkcolor=\"#FF1B1E25\" bordercolor=\"#FF3A404D\" bordersize=\"1\" "
                                  "vscrollbar=\"true\"";

} // namespace

CComboWnd* CComboWnd::Open(IDropListOwnerUI* owner)
{
    CControlUI* anchor = owner ? owner->GetDropListAnchor() : nullptr;
    CPaintManagerUI* pm = anchor ? anchor->GetManager() : nullptr;
    // Without an anchor, manager or window no list opens, and the caller gets nullptr.
    CWindowWnd* window = pm ? WindowFromHandle(pm->GetPaintWindow()) : nullptr;
    if (!window)
        return nullptr;
    // The anchor's position is relative to the window, so the window's origin is added: a window
    // at (100, 200) and an anchor bottom of 40 put the list's top at 240.
    RECT win = window->GetWindowRect();
    RECT combo = anchor->GetPos();
    auto* list = new CComboWnd;
    list->m_pOwner = owner;
    if (!list->Popup(pm->GetPaintWindow(), {win.left + combo.left, win.top + combo.bottom},
                     win.top + combo.top)) {
        // A list whose pop-up fails is deleted here, because no final message will ever delete it.
        delete list;
        return nullptr;
    }
    return list;
}

CControlUI* CComboWnd::CreateRoot()
{
    auto* list = new CVerticalLayoutUI;
    list->SetName("combo_droplist");
    list->ApplyAttributeList(kListLook);
    return list;
}

void CComboWnd::InitWindow()
{
    auto* list = static_cast<CContainerUI*>(m_pm.GetRoot()->GetInterface("Container"));
    int height = 0;
    CControlUI* anchor = m_pOwner ? m_pOwner->GetDropListAnchor() : nullptr;
    auto* items = anchor ? static_cast<IContainerUI*>(anchor->GetInterface("IContainer")) : nullptr;
    for (int i = 0; items && i < items->GetCount(); ++i) {
        CControlUI* item = items->GetItemAt(i);
        if (!item->IsVisible())
            continue;
        auto* row = new CButtonUI;
        row->SetName("combo_item_" + std::to_string(i));
        row->SetText(item->GetRawText());
        row->SetResourceText(item->IsResourceText());
        // The tag keeps the item's own index, so hidden items that were skipped do not shift which
        // item a row selects.
        row->SetTag(static_cast<uintptr_t>(i));
        // Items with no fixed height get the default of 24.
        row->SetFixedHeight(item->GetFixedHeight() > 0 ? item->GetFixedHeight() : kDefaultItemHeight);
        row->SetTextPadding({4, 0, 4, 0});
        row->SetTextStyle(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        // The skin's dark colours: light text, the chosen item and the one under the pointer marked.
        row->SetTextColor(kItemTextColour);
        row->SetHotBkColor(kHotItemColour);
        // Only the row of the current selection gets the marked background.
        if (i == m_pOwner->GetCurSel())
            row->SetBkColor(kChosenItemColour);
        list->Add(row);
        height += row->GetFixedHeight();
    }
    if (m_pOwner) {
        // With no selection (-1) the focus goes to row 0; if no row has that name, nothing is
        // found to focus.
        m_pm.SetFocus(m_pm.FindControl("combo_item_" + std::to_string(std::max(0, m_pOwner->GetCurSel()))));
        m_pm.ShowFocusRing(true);
    }
    // As wide as the combo: its width in pixels back to a layout value of the list's (equal) scale.
    int width = anchor ? m_pm.UnscaleValue(anchor->GetWidth()) : 100;
    // The 2 adds the list's 1-pixel border at the top and the bottom; with no anchor the width is
    // 100.
    m_pm.SetInitSize(width, height + 2);
}

LRESULT CComboWnd::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // Up and Down move the focus to the next or previous row through the tab order, and the key
    // goes no further.
    if (msg == WM_KEYDOWN &&
        (wParam == static_cast<WPARAM>(VK_UP) || wParam == static_cast<WPARAM>(VK_DOWN))) {
        m_pm.ShowFocusRing(true);
        m_pm.SetNextTabControl(wParam == static_cast<WPARAM>(VK_DOWN));
        handled = true;
        return 0;
    }
    return CPopupWnd::HandleCustomMessage(msg, wParam, lParam, handled);
}

void CComboWnd::Notify(TNotifyUI& msg)
{
    if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender)
        return;
    if (m_pOwner) {
        // The owner is detached and cleared before SelectItem, so the combo drops its pointer
        // first and the list's close cannot call back into it.
        IDropListOwnerUI* owner = m_pOwner;
        owner->DetachDropList(this);
        m_pOwner = nullptr;
        owner->SelectItem(static_cast<int>(msg.pSender->GetTag()), false, true);
    }
    Close(0);
}

void CComboWnd::OnFinalMessage(HWND hWnd)
{
    if (m_pOwner)
        m_pOwner->DetachDropList(this);
    // Only an owner that is still attached is told; after a click or Detach the pointer is already
    // null.
    CPopupWnd::OnFinalMessage(hWnd); // deletes this
}

} // namespace dui
