/*
 * Paints the base button's state pictures and then the hand image over them, and handles the
 * pointer itself instead of through the base button: entering and leaving switch the hot state and
 * notify, a press inside captures the button, moves keep the pushed look in step with the pointer,
 * and a release while captured activates it only over the button. Any other event goes to the base
 * button.
 */
#include "panels/HandImgButtonUI.h"

#include "dui/PaintManager.h"

std::string CHandImgButtonUI::GetClass() const
{
    return std::string(kClassName);
}

void* CHandImgButtonUI::GetInterface(std::string_view name)
{
    return name == kClassName ? this : CButtonUI::GetInterface(name);
}

void CHandImgButtonUI::SetAttribute(std::string_view name, std::string_view value)
{
    // Only the hand image repaints at once; the two delete images are stored, and nothing here
    // draws them.
    if (name == "handimage") {
        m_sHandImage = value;
        Invalidate();
    } else if (name == "deletenormalimage") {
        m_sDeleteNormalImage = value;
    } else if (name == "deletehotimage") {
        m_sDeleteHotImage = value;
    } else {
        CButtonUI::SetAttribute(name, value);
    }
}

bool CHandImgButtonUI::TrackEnterLeave(const dui::TEventUI& event)
{
    const bool enter = event.Type == dui::UIEVENT_MOUSEENTER;
    if (!enter && event.Type != dui::UIEVENT_MOUSELEAVE)
        return false;
    // A disabled button still swallows enter and leave, without changing its hot state or
    // notifying.
    if (!IsEnabled())
        return true;
    if (enter)
        m_uButtonState |= dui::UISTATE_HOT;
    else
        m_uButtonState &= ~dui::UISTATE_HOT;
    if (m_pManager)
        m_pManager->SendNotify(this, enter ? "msenter" : "msleave");
    Invalidate();
    return true;
}

void CHandImgButtonUI::FollowPointer(bool inside)
{
    if (!(m_uButtonState & dui::UISTATE_CAPTURED))
        return;
    if (inside)
        m_uButtonState |= dui::UISTATE_PUSHED;
    else
        m_uButtonState &= ~dui::UISTATE_PUSHED;
    Invalidate();
}

void CHandImgButtonUI::DoEvent(dui::TEventUI& event)
{
    if (TrackEnterLeave(event))
        return;
    const bool inside = dui::PtInRect(m_rcItem, event.ptMouse);
    switch (event.Type) {
    case dui::UIEVENT_BUTTONDOWN:
    case dui::UIEVENT_DBLCLICK:
        if (IsEnabled() && inside) {
            m_uButtonState |= dui::UISTATE_PUSHED | dui::UISTATE_CAPTURED;
            Invalidate();
        }
        return;
    case dui::UIEVENT_MOUSEMOVE:
        FollowPointer(inside);
        return;
    case dui::UIEVENT_BUTTONUP:
        // A release counts only after a press inside captured the button; pushed and captured are
        // cleared either way, so releasing outside cancels the press without activating it.
        if (m_uButtonState & dui::UISTATE_CAPTURED) {
            if (inside)
                Activate();
            m_uButtonState &= ~(dui::UISTATE_PUSHED | dui::UISTATE_CAPTURED);
            Invalidate();
        }
        return;
    default:
        CButtonUI::DoEvent(event);
    }
}

void CHandImgButtonUI::PaintStatusImage(dui::HDC hDC)
{
    CButtonUI::PaintStatusImage(hDC);
    if (!m_sHandImage.empty())
        DrawImage(hDC, m_sHandImage);
}
