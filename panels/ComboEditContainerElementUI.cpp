#include "panels/ComboEditContainerElementUI.h"

#include "dui/DialogBuilder.h"
#include "dui/PaintManager.h"
#include "panels/ListRowEvents.h"

std::string CComboEditContainerElementUI::GetClass() const
{
    return std::string(kClassName);
}

void* CComboEditContainerElementUI::GetInterface(std::string_view name)
{
    return name == kClassName ? this : CListContainerElementUI::GetInterface(name);
}

void CComboEditContainerElementUI::SetAttribute(std::string_view name, std::string_view value)
{
    if (name == "normalimage" || name == "hotimage" || name == "selectedimage")
        return; // the row draws no state images
    if (name == "menu")
        m_bMenuUsed = dui::ParseBool(value);
    else
        CListContainerElementUI::SetAttribute(name, value);
}

void CComboEditContainerElementUI::DoInit()
{
    dui::CDialogBuilder builder;
    dui::CControlUI* content = builder.Create(kLayout, {}, nullptr, m_pManager);
    if (!content)
        return;
    RemoveAll();
    Add(content);
    m_pText1 = FindSubControl("text1");
    m_pText2 = FindSubControl("text2");
    m_pDelayEdit = FindSubControl("delay_edit");
}

void CComboEditContainerElementUI::DoEvent(dui::TEventUI& event)
{
    const bool mouse = event.Type > dui::UIEVENT__MOUSEBEGIN && event.Type < dui::UIEVENT__MOUSEEND;
    const auto toOwner = [&] {
        if (m_pOwner)
            m_pOwner->DoEvent(event);
        else
            CControlUI::DoEvent(event);
    };
    if (!IsMouseEnabled() && mouse) {
        toOwner();
        return;
    }
    if (HandleRowHoverAndMenu(*this, m_uButtonState, m_bMenuUsed, event))
        return;
    switch (event.Type) {
    case dui::UIEVENT_DBLCLICK:
        if (IsEnabled()) {
            Activate();
            Invalidate();
        }
        return;
    case dui::UIEVENT_KEYDOWN:
        if (IsEnabled() && event.chKey == static_cast<char32_t>(dui::VK_RETURN)) {
            Activate();
            Invalidate();
            if (m_pManager)
                m_pManager->SendNotify(this, dui::DUI_MSGTYPE_RETURN);
            return;
        }
        toOwner();
        return;
    case dui::UIEVENT_BUTTONDOWN:
        if (IsEnabled() && m_pOwner) {
            if ((event.wKeyState & dui::MK_CONTROL) && m_pOwner->IsMultiSelect())
                m_pOwner->SelectMultiItem(GetIndex());
            else
                m_pOwner->SelectItem(GetIndex(), true);
            Invalidate();
        }
        return;
    case dui::UIEVENT_BUTTONUP:
        if (m_pManager)
            m_pManager->SendNotify(this, dui::DUI_MSGTYPE_ITEMCLICK);
        return;
    case dui::UIEVENT_MOUSEMOVE:
        return;
    case dui::UIEVENT_TIMER:
        if (m_pManager)
            m_pManager->SendNotify(this, dui::DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
        return;
    default:
        toOwner();
    }
}
