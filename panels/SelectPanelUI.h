#pragma once
// CSelectPanelUI: the key panel of a device page. It holds the pictures of the keys and LEDs (the
// "DeviceKeyButton" children) and lets the user select them by dragging a rectangle from the panel's
// background: when the mouse button is released, every key button the rectangle touches is selected and
// every other one is not (with Ctrl held, the ones selected before stay selected), and the panel sends
// "click_select_end". A click without a drag selects nothing. With "bandcolor" the rectangle is drawn
// while it is dragged.

#include "dui/Geometry.h"
#include "dui/VerticalLayout.h"

class CSelectPanelUI : public dui::CVerticalLayoutUI
{
public:
    static constexpr std::string_view kClassName = "SelectPanel";
    static constexpr std::string_view kKeyButtonClass = "DeviceKeyButton";
    static constexpr std::string_view kSelectEnd = "click_select_end";

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void DoEvent(dui::TEventUI& event) override;
    void SetAttribute(std::string_view name, std::string_view value) override;
    void DoPaint(dui::HDC hDC, const dui::RECT& rcPaint) override;

    // The current selection rectangle, normalised (left <= right, top <= bottom).
    const dui::RECT& GetSelectionRect() const { return m_rcSelection; }
    bool IsSelecting() const { return m_bSelecting; }

protected:
    // Marks the key buttons the selection rectangle touches (adding: keeps those marked already).
    void MarkKeyButtons(bool adding);

    bool m_bPressed = false;
    bool m_bSelecting = false;
    bool m_bAdding = false;
    dui::POINT m_ptStart;
    dui::POINT m_ptCurrent;
    dui::RECT m_rcSelection;
    dui::DWORD m_dwBandColor = 0;
};
