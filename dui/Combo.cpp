/*
 * Implements the combo box, whose items are container children that are never laid out inside it;
 * m_iCurSel indexes the selected one and is kept in step as items are inserted and removed. Every
 * change of selection goes through SelectItem, which deselects the old item, selects the new one,
 * repaints, tells accessibility and sends "itemselect". A click, Space or Enter reaches Activate,
 * which opens a CComboWnd only when none is open. m_pDropList holds that list until the list
 * detaches itself or the destructor closes it.
 */
#include "dui/Combo.h"
#include "dui/AccessibleChange.h"
#include "dui/ComboWnd.h"

#include "dui/PaintManager.h"
#include "dui/RenderEngine.h"

#include <algorithm>

namespace dui {

CComboUI::CComboUI()
{
    m_rcTextPadding = {4, 0, 4, 0};
}

CComboUI::~CComboUI()
{
    // The member is cleared and the list detached before it closes, so the list's closing never
    // calls DetachDropList on a combo that is being destroyed.
    if (CComboWnd* list = m_pDropList) {
        m_pDropList = nullptr;
        list->Detach();
        list->Close(0);
    }
}

std::string CComboUI::GetClass() const
{
    return "Combo";
}

void* CComboUI::GetInterface(std::string_view name)
{
    if (name == "Combo")
        return this;
    if (name == "IListOwner")
        return static_cast<IListOwnerUI*>(this);
    return CContainerUI::GetInterface(name);
}

UINT CComboUI::GetControlFlags() const
{
    return UIFLAG_TABSTOP;
}

std::string CComboUI::GetText() const
{
    CControlUI* item = GetItemAt(m_iCurSel);
    // With no selection, or an index out of range, the combo shows its own text.
    return item ? item->GetText() : m_sText;
}

bool CComboUI::Activate()
{
    if (!CControlUI::Activate())
        return false;
    // A second activation while the list is open opens nothing; Open returns nullptr outside a
    // window, which leaves the combo without a list.
    if (!m_pDropList)
        m_pDropList = CComboWnd::Open(this);
    return true;
}

bool CComboUI::Add(CControlUI* control)
{
    return AddAt(control, GetCount());
}

bool CComboUI::AddAt(CControlUI* control, int index)
{
    if (!CContainerUI::AddAt(control, index))
        return false;
    // An insertion at or before the selection moves it: with the selection at 2, inserting at 1 or
    // at 2 makes it 3.
    if (m_iCurSel >= index)
        ++m_iCurSel;
    BindListItems(*this, this, index);
    // An item that arrives already selected takes over the selection index.
    if (control->IsSelected())
        m_iCurSel = index;
    return true;
}

bool CComboUI::Remove(CControlUI* control, bool doNotDestroy)
{
    return RemoveAt(GetItemIndex(control), doNotDestroy);
}

bool CComboUI::RemoveAt(int index, bool doNotDestroy)
{
    if (!CContainerUI::RemoveAt(index, doNotDestroy))
        return false;
    BindListItems(*this, this, index);
    // Removing the selected item clears the selection; removing one before it shifts the index
    // down, for example 3 to 2 when item 0 goes.
    if (index == m_iCurSel)
        m_iCurSel = -1;
    else if (index < m_iCurSel)
        --m_iCurSel;
    Invalidate();
    return true;
}

void CComboUI::RemoveAll()
{
    // Cleared first: the base class removes the items through RemoveAt, and with the selection at
    // -1 no removal matches it or shifts it.
    m_iCurSel = -1;
    CContainerUI::RemoveAll();
}

bool CComboUI::SelectItem(int index, bool takeFocus, bool sendNotify)
{
    if (takeFocus)
        SetFocus();
    // Choosing the current item again succeeds without a repaint or notification.
    if (index == m_iCurSel)
        return true;
    int old = m_iCurSel;
    // A target must exist, be a list item and be enabled; index -1 skips this check and clears the
    // selection.
    if (index >= 0) {
        CControlUI* control = GetItemAt(index);
        auto* item = control ? static_cast<IListItemUI*>(control->GetInterface("ListItem")) : nullptr;
        if (!item || !control->IsEnabled())
            return false;
    }
    if (CControlUI* oldControl = GetItemAt(old)) {
        if (auto* item = static_cast<IListItemUI*>(oldControl->GetInterface("ListItem")))
            item->Select(false);
    }
    m_iCurSel = index;
    if (CControlUI* control = GetItemAt(index))
        static_cast<IListItemUI*>(control->GetInterface("ListItem"))->Select(true);
    Invalidate();
    NotifyAccessible(this, AccessibleChange::Value);
    if (sendNotify && m_pManager)
        m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(m_iCurSel), old);
    return true;
}

void CComboUI::SetPos(RECT rc, bool needInvalidate)
{
    // The items are shown by the drop list, not inside the combo.
    CControlUI::SetPos(rc, needInvalidate);
}

void CComboUI::DoEvent(TEventUI& event)
{
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        CContainerUI::DoEvent(event);
        return;
    }
    // Steps to the next enabled item in the direction.
    auto step = [this](int direction) {
        // Walks from the selection in one direction and stops at the ends without wrapping,
        // skipping disabled items and non-list items; with no selection, down starts at item 0 and
        // up does nothing.
        for (int i = m_iCurSel + direction; i >= 0 && i < GetCount(); i += direction) {
            CControlUI* c = GetItemAt(i);
            if (c->IsEnabled() && c->GetInterface("ListItem")) {
                SelectItem(i);
                return;
            }
        }
    };
    if (TrackHot(event, m_uButtonState))
        return;
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
        if (IsEnabled()) {
            // A press only captures; the list opens on a release inside the combo.
            m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
            Invalidate();
        }
        return;
    case UIEVENT_BUTTONUP:
        if (m_uButtonState & UISTATE_CAPTURED) {
            m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
            Invalidate();
            if (PtInRect(m_rcItem, event.ptMouse))
                Activate();
        }
        return;
    case UIEVENT_MOUSEMOVE:
        return;
    case UIEVENT_KEYDOWN:
        // Keys other than these four break out to the base control's handling.
        if (event.chKey == static_cast<char32_t>(VK_UP))
            step(-1);
        else if (event.chKey == static_cast<char32_t>(VK_DOWN))
            step(1);
        else if (event.chKey == static_cast<char32_t>(VK_SPACE) ||
                 event.chKey == static_cast<char32_t>(VK_RETURN))
            Activate(); // the drop list, keyboard-driven (ComboWnd.h)
        else
            break;
        return;
    case UIEVENT_SCROLLWHEEL:
        if (IsEnabled())
            step((event.wParam & 0xFFFF) == SB_LINEUP ? -1 : 1);
        return;
    default:
        break;
    }
    CControlUI::DoEvent(event);
}

void CComboUI::SetAttribute(std::string_view name, std::string_view value)
{
    // Attributes taken by the list info return at once, without a repaint.
    if (m_ListInfo.SetAttribute(name, value))
        return;
    if (name == "normalimage")
        m_sNormalImage = value;
    else if (name == "hotimage")
        m_sHotImage = value;
    else if (name == "pushedimage")
        m_sPushedImage = value;
    else if (name == "disabledimage")
        m_sDisabledImage = value;
    else
        CContainerUI::SetAttribute(name, value);
    Invalidate();
}

void CComboUI::DoPaint(HDC hDC, const RECT& rcPaint)
{
    CControlUI::DoPaint(hDC, rcPaint);
}

void CComboUI::PaintStatusImage(HDC hDC)
{
    // Image order: disabled, then pushed, then hot, then normal; a state whose image is empty
    // falls through to the next one.
    const std::string* image = &m_sNormalImage;
    if (!IsEnabled() && !m_sDisabledImage.empty())
        image = &m_sDisabledImage;
    else if ((m_uButtonState & UISTATE_PUSHED) && !m_sPushedImage.empty())
        image = &m_sPushedImage;
    else if ((m_uButtonState & UISTATE_HOT) && !m_sHotImage.empty())
        image = &m_sHotImage;
    if (!image->empty())
        DrawImage(hDC, *image);
}

void CComboUI::PaintText(HDC hDC)
{
    CControlUI* item = GetItemAt(m_iCurSel);
    if (!item)
        return;
    // A colour of 0 counts as unset: the combo's own colour, then the list info's, then the
    // manager's default.
    DWORD color = m_dwTextColor ? m_dwTextColor : m_ListInfo.dwTextColor;
    if (color == 0 && m_pManager)
        color = m_pManager->GetDefaultFontColor();
    // The font follows the same order: the combo's own when set (0 or more), otherwise the list
    // info's.
    CRenderEngine::DrawText(hDC, m_pHost, DeflateRect(m_rcItem, ToPixels(m_rcTextPadding)), item->GetText(),
                            color, m_iFont >= 0 ? m_iFont : m_ListInfo.nFont, m_ListInfo.uTextStyle);
}

} // namespace dui
