#include "panels/DeviceKeyButtonUI.h"

#include "dui/PaintManager.h"
#include "dui/RenderEngine.h"
#include "dui/ResourceManager.h"
#include "dui/UIDefine.h"

#include <algorithm>
#include <cstdio>

std::string CDeviceKeyButtonUI::GetClass() const
{
    return std::string(kClassName);
}

void* CDeviceKeyButtonUI::GetInterface(std::string_view name)
{
    if (name == kClassName)
        return this;
    if (name == IKeyButtonDisplay::kInterfaceName)
        return static_cast<IKeyButtonDisplay*>(this);
    return CButtonUI::GetInterface(name);
}

void CDeviceKeyButtonUI::SetAttribute(std::string_view name, std::string_view value)
{
    if (name == "lightimage") {
        m_sLightImage = value;
        Invalidate();
    } else if (name == "keysetimage") {
        m_sKeySetImage = value;
        Invalidate();
    } else if (name == "keysetcolor") {
        m_dwKeySetColor = dui::ParseColor(value);
        Invalidate();
    } else if (name == "selectedbordercolor") {
        m_dwSelectedBorderColor = dui::ParseColor(value);
        Invalidate();
    } else if (name == "disabledbkcolor") {
        m_dwDisabledBkColor = dui::ParseColor(value);
        Invalidate();
    } else if (name == "gmnametextcolor") {
        // Accepted for the layouts that carry it; it changes nothing.
    } else {
        CButtonUI::SetAttribute(name, value);
    }
}

void CDeviceKeyButtonUI::SetLightDisplay(uint32_t colour, int32_t brightness, bool on)
{
    if (colour == m_dwLightColor && brightness == m_nLightBrightness && on == m_bLightDisplay)
        return;
    m_dwLightColor = colour;
    m_nLightBrightness = brightness;
    m_bLightDisplay = on;
    Invalidate();
}

void CDeviceKeyButtonUI::SetPanelSelected(bool selected)
{
    if (selected == m_bPanelSelected)
        return;
    m_bPanelSelected = selected;
    Invalidate();
}

void CDeviceKeyButtonUI::DoEvent(dui::TEventUI& event)
{
    if (event.Type == dui::UIEVENT_DBLCLICK && IsEnabled() && dui::PtInRect(m_rcItem, event.ptMouse)) {
        m_uButtonState |= dui::UISTATE_PUSHED | dui::UISTATE_CAPTURED;
        if (m_pManager)
            m_pManager->SendNotify(this, "dbclick");
        Invalidate();
        return;
    }
    CButtonUI::DoEvent(event);
}

void CDeviceKeyButtonUI::PaintStatusImage(dui::HDC hDC)
{
    CButtonUI::PaintStatusImage(hDC);
    if (!m_bLightDisplay || m_sLightImage.empty())
        return;
    // The light colour is red + blue * 256 + green * 65536; the tint takes 0x00BBGGRR.
    const dui::DWORD red = m_dwLightColor & 0xFF;
    const dui::DWORD blue = m_dwLightColor >> 8 & 0xFF;
    const dui::DWORD green = m_dwLightColor >> 16 & 0xFF;
    dui::CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, m_sLightImage, {},
                                        red | green << 8 | blue << 16, m_nLightBrightness, m_bLightDisplay);
}

void CDeviceKeyButtonUI::SetKeySetMarkHidden(bool hidden)
{
    if (hidden == m_bKeySetHidden)
        return;
    m_bKeySetHidden = hidden;
    Invalidate();
}

void CDeviceKeyButtonUI::PaintBkColor(dui::HDC hDC)
{
    const dui::DWORD saved = m_dwBackColor;
    if (!IsEnabled() && m_dwDisabledBkColor != 0) {
        m_dwBackColor = m_dwDisabledBkColor;
    } else if (IsEnabled() && m_bLightDisplay) {
        // The light colour is red + blue * 256 + green * 65536, shown at its brightness.
        const auto scaled = [&](int shift) {
            return static_cast<dui::DWORD>((m_dwLightColor >> shift & 0xFF) *
                                           std::clamp(m_nLightBrightness, 0, 255) / 255);
        };
        m_dwBackColor = 0xFF000000u | scaled(0) << 16 | scaled(16) << 8 | scaled(8);
    }
    CButtonUI::PaintBkColor(hDC);
    m_dwBackColor = saved;
}

void CDeviceKeyButtonUI::PaintBorder(dui::HDC hDC)
{
    CButtonUI::PaintBorder(hDC);
    const int selectedSize = std::max(ToPixels(2), 1);
    if (m_bPanelSelected && IsEnabled() && m_dwSelectedBorderColor != 0 && PaintReachesEdge(selectedSize)) {
        const dui::SIZE round = ToPixels(m_cxyBorderRound);
        dui::CRenderEngine::DrawRoundRect(hDC, m_rcItem, selectedSize, round.cx, round.cy,
                                          m_dwSelectedBorderColor);
    }
    if (m_bKeySetHidden || !IsEnabled())
        return;
    if (!m_sKeySetImage.empty()) {
        DrawImage(hDC, m_sKeySetImage);
        return;
    }
    // A small square in the top-right corner.
    const int side = std::max(ToPixels(5), 2);
    const dui::RECT rc = GetPos();
    const int inset = ToPixels(2);
    dui::CRenderEngine::DrawColor(
        hDC, {rc.right - inset - side, rc.top + inset, rc.right - inset, rc.top + inset + side},
        m_dwKeySetColor);
}

std::string CDeviceKeyButtonUI::GetAccessibleDescription() const
{
    const CDeviceKeyButtonUI* lit = m_bLightDisplay ? this : nullptr;
    if (!lit && m_pManager && m_sName.rfind("key_", 0) == 0) {
        auto* led = dynamic_cast<CDeviceKeyButtonUI*>(m_pManager->FindControl("light_" + m_sName.substr(4)));
        lit = led && led->IsLightDisplayOn() ? led : nullptr;
    }
    dui::CResourceManager& texts = *dui::CResourceManager::GetInstance();
    std::string description;
    if (lit) {
        // The light colour is red + blue * 256 + green * 65536.
        const uint32_t c = lit->GetLightColour();
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "#%02X%02X%02X", c & 0xFF, c >> 16 & 0xFF, c >> 8 & 0xFF);
        description = texts.GetText("colour") + " " + rgb;
    }
    if (!m_bKeySetHidden)
        description += (description.empty() ? "" : ", ") + texts.GetText("key_reassigned");
    return description;
}
