/*
 * Implements drag selection over the panel's key buttons. A press records the start point and the
 * Ctrl state, and mouse moves grow a normalised rectangle. On release, the direct-child key
 * buttons the rectangle intersects are marked and "click_select_end" is sent. Separator drags
 * handled by the base layout never select.
 */
#include "panels/SelectPanelUI.h"

#include "dui/PaintManager.h"
#include "dui/RenderEngine.h"
#include "panels/DeviceKeyButtonUI.h"

#include <algorithm>

std::string CSelectPanelUI::GetClass() const
{
    return std::string(kClassName);
}

void* CSelectPanelUI::GetInterface(std::string_view name)
{
    return name == kClassName ? this : CVerticalLayoutUI::GetInterface(name);
}

void CSelectPanelUI::SetAttribute(std::string_view name, std::string_view value)
{
    if (name == "bandcolor")
        m_dwBandColor = dui::ParseColor(value);
    else
        CVerticalLayoutUI::SetAttribute(name, value);
}

void CSelectPanelUI::DoEvent(dui::TEventUI& event)
{
    // The separator's own drag ends with the layout's handling of the release.
    const bool separatorHeld = IsSeparatorCaptured();
    // The base layout handles each event first, so its separator handling sees every press, move
    // and release.
    CVerticalLayoutUI::DoEvent(event);
    switch (event.Type) {
    case dui::UIEVENT_BUTTONDOWN:
        if (IsEnabled()) {
            m_bPressed = true;
            m_ptStart = event.ptMouse;
            m_bAdding = (event.wKeyState & dui::MK_CONTROL) != 0;
        }
        return;
    case dui::UIEVENT_MOUSEMOVE:
        if (IsSeparatorCaptured()) {
            m_ptCurrent = event.ptMouse;
            NeedUpdate();
        }
        if (m_bPressed)
            m_bSelecting = true;
        if (m_bSelecting) {
            m_ptCurrent = event.ptMouse;
            // Example: a start of (50,40) and a current point of (10,90) give left 10, top 40,
            // right 50, bottom 90.
            m_rcSelection = {std::min(m_ptStart.x, m_ptCurrent.x), std::min(m_ptStart.y, m_ptCurrent.y),
                             std::max(m_ptStart.x, m_ptCurrent.x), std::max(m_ptStart.y, m_ptCurrent.y)};
            NeedUpdate();
            Invalidate();
        }
        return;
    case dui::UIEVENT_BUTTONUP:
        // A release that ends a separator drag clears the press and the selecting flag, so the
        // check below returns without marking anything.
        if (separatorHeld) {
            m_bPressed = m_bSelecting = false;
            m_ptStart = m_ptCurrent;
        }
        m_bPressed = false;
        // A press and release with no move between them never set m_bSelecting, so a plain click
        // marks nothing.
        if (!m_bSelecting)
            return;
        m_bSelecting = false;
        m_ptStart = m_ptCurrent;
        // Ctrl counts whether it was held at the press or at the release.
        MarkKeyButtons(m_bAdding || (event.wKeyState & dui::MK_CONTROL) != 0);
        NeedUpdate();
        Invalidate();
        if (m_pManager)
            m_pManager->SendNotify(this, kSelectEnd);
        return;
    default:
        return;
    }
}

void CSelectPanelUI::MarkKeyButtons(bool adding)
{
    for (int i = 0; i < GetCount(); ++i) {
        dui::CControlUI* child = GetItemAt(i);
        if (!child || child->GetClass() != kKeyButtonClass)
            continue;
        auto* button = static_cast<CDeviceKeyButtonUI*>(child->GetInterface(kKeyButtonClass));
        if (!button)
            continue;
        dui::RECT touched;
        const bool hit = dui::IntersectRect(touched, child->GetPos(), m_rcSelection);
        // Every key button's state is rewritten: touched buttons are selected, and the others are
        // cleared unless adding is set and they were already selected.
        button->SetPanelSelected(hit || (adding && button->IsPanelSelected()));
    }
}

void CSelectPanelUI::DoPaint(dui::HDC hDC, const dui::RECT& rcPaint)
{
    CVerticalLayoutUI::DoPaint(hDC, rcPaint);
    // The band is a one-pixel outline drawn over the children, and only while a drag is in
    // progress.
    if (m_bSelecting && m_dwBandColor != 0)
        dui::CRenderEngine::DrawRect(hDC, m_rcSelection, 1, m_dwBandColor);
}
