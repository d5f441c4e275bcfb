#pragma once
// CColorPaletteUI: a colour picking surface. The upper field shows every hue from left to right, fully
// saturated at the top and fading to white at the bottom; the strip below ("barheight", 0 = none) shows
// the chosen hue and saturation from full brightness on the left to black on the right. Pressing or
// dragging in either part moves the choice there; releasing the mouse sends "colorchanged". The
// selected colour is opaque ARGB.

#include "dui/Control.h"

namespace dui {

class CColorPaletteUI : public CControlUI
{
public:
    CColorPaletteUI() { m_nCursor = UICURSOR_CROSS; }

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;
    UINT GetControlFlags() const override;

    // The selected colour (0xFFRRGGBB). Setting it moves the markers there and repaints; it sends
    // nothing.
    DWORD GetSelectColor() const { return m_dwSelectColor; }
    void SetSelectColor(DWORD color);

    int GetBarHeight() const { return m_nBarHeight; }
    void SetBarHeight(int height);

    void DoEvent(TEventUI& event) override;
    void SetAttribute(std::string_view name, std::string_view value) override;
    void PaintBkColor(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;

    // The colour of hue (0-359), saturation and value (0-1000 each), as 0xFFRRGGBB.
    static DWORD ColourOfHsv(int hue, int saturation, int value);

private:
    enum class Part
    {
        None,
        Field,
        Bar
    };
    RECT FieldRect() const;
    RECT BarRect() const;
    // Moves the choice to the point within the part being dragged and recomputes the colour.
    void MoveTo(POINT pt);

    DWORD m_dwSelectColor = 0xFFFF0000;
    int m_nHue = 0;           // 0-359
    int m_nSaturation = 1000; // 0-1000
    int m_nValue = 1000;      // 0-1000
    int m_nBarHeight = 14;
    Part m_drag = Part::None;
    DWORD m_dwMarkerColor = 0xFFFFFFFF;
};

} // namespace dui
