/*
 * A list row with child controls that adds a right-click menu switch, an activation notification
 * and a hover frame. Its events go first to the shared row helper for hover and menu handling.
 * Only events the helper does not take reach the base list element.
 */
#include "panels/CloudShareListItemUI.h"

#include "dui/PaintManager.h"
#include "dui/RenderEngine.h"
#include "panels/ListRowEvents.h"

std::string CCloudShareListItemUI::GetClass() const
{
    return std::string(kClassName);
}

void* CCloudShareListItemUI::GetInterface(std::string_view name)
{
    return name == kClassName ? this : CListContainerElementUI::GetInterface(name);
}

void CCloudShareListItemUI::SetAttribute(std::string_view name, std::string_view value)
{
    if (name == "menu")
        m_bMenuUsed = dui::ParseBool(value);
    else
        CListContainerElementUI::SetAttribute(name, value);
}

bool CCloudShareListItemUI::Activate()
{
    // Calls the plain control's Activate rather than the list element's, then sends the activation
    // notification itself.
    if (!CControlUI::Activate())
        return false;
    if (m_pManager)
        m_pManager->SendNotify(this, dui::DUI_MSGTYPE_ITEMACTIVATE);
    return true;
}

void CCloudShareListItemUI::DoEvent(dui::TEventUI& event)
{
    if (!HandleRowHoverAndMenu(*this, m_uButtonState, m_bMenuUsed, event))
        CListContainerElementUI::DoEvent(event);
}

void CCloudShareListItemUI::DrawItemBk(dui::HDC hDC, const dui::RECT& rcItem)
{
    CListContainerElementUI::DrawItemBk(hDC, rcItem);
    // The frame is drawn only over a hot, unselected row that has an owning list.
    if (!IsHot() || IsSelected() || !m_pOwner)
        return;
    // The frame takes the list's line colour (its hot colour without one), for lists whose items are
    // drawn from images.
    const dui::TListInfoUI* info = m_pOwner->GetListInfo();
    if (!info || (info->sBkImage.empty() && info->sHotImage.empty()))
        return;
    // A list with neither a line colour nor a hot colour gets no frame.
    const dui::DWORD colour = info->dwLineColor != 0 ? info->dwLineColor : info->dwHotBkColor;
    if (colour != 0)
        dui::CRenderEngine::DrawRect(hDC, rcItem, 1, colour);
}
