#include "panels/DeviceKeyButtonUI.h"

#include "dui/RenderEngine.h"
#include "dui/UIDefine.h"

#include <algorithm>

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
    m_dwLightColor = colour;
    m_nLightBrightness = brightness;
    m_bLightDisplay = on;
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
