#pragma once
// CDeviceKeyButtonUI: one key or LED of a device page's key panel. It shows the key's current light
// colour (its background in the colour and brightness the device hands it, while the light display is
// on; with "lightimage" also that image tinted by the colour) and marks keys that carry another
// assignment (the key-set image). A key the device lacks is disabled and drawn in "disabledbkcolor".
// Keys a rectangle selection of the key panel took are framed in "selectedbordercolor". Names "key_N"
// and "light_N" bind it to key or LED N. A double click sends "dbclick".

#include "devices/DevicePageViews.h"
#include "dui/Button.h"

#include <cstdint>
#include <string>

class CDeviceKeyButtonUI : public dui::CButtonUI, public IKeyButtonDisplay
{
public:
    static constexpr std::string_view kClassName = "DeviceKeyButton";

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void SetAttribute(std::string_view name, std::string_view value) override;
    void DoEvent(dui::TEventUI& event) override;
    void PaintBkColor(dui::HDC hDC) override;
    // The button's image, then the light image tinted by the light colour and brightness.
    void PaintStatusImage(dui::HDC hDC) override;
    // The reassignment mark (the key-set image, or a corner in the accent colour without one) and the
    // selection frame.
    void PaintBorder(dui::HDC hDC) override;

    // Stores the light display; repaints the button only when what it shows changed.
    void SetLightDisplay(uint32_t colour, int32_t brightness, bool on) override;
    uint32_t GetLightColour() const { return m_dwLightColor; }
    int32_t GetLightBrightness() const { return m_nLightBrightness; }
    bool IsLightDisplayOn() const { return m_bLightDisplay; }
    // Hides or shows the reassignment mark; repaints only when it changes.
    void SetKeySetMarkHidden(bool hidden) override;
    bool IsKeySetMarkHidden() const { return m_bKeySetHidden; }
    // Set by the enclosing key panel at the end of a rectangle selection.
    void SetPanelSelected(bool selected);
    // Read out after the key's legend: its light colour (its own, else its LED's "light_N") while the
    // light display is on, and whether it carries another assignment.
    std::string GetAccessibleDescription() const override;
    bool IsPanelSelected() const { return m_bPanelSelected; }
    const std::string& GetLightImage() const { return m_sLightImage; }
    const std::string& GetKeySetImage() const { return m_sKeySetImage; }

protected:
    std::string m_sLightImage;
    std::string m_sKeySetImage;
    bool m_bLightDisplay = false;
    uint32_t m_dwLightColor = 255;
    int32_t m_nLightBrightness = 200;
    bool m_bKeySetHidden = true;
    bool m_bPanelSelected = false;
    dui::DWORD m_dwDisabledBkColor = 0;
    dui::DWORD m_dwKeySetColor = 0xFF2B7FFF;
    dui::DWORD m_dwSelectedBorderColor = 0; // none: LEDs and pictures show no frame
};
