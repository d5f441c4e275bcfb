#pragma once
// CHandImgButtonUI: a button with a second picture (the hand image, "handimage") drawn over its own. It
// sends "msenter" and "msleave" as the pointer enters and leaves it, and "click" when released over it.

#include "dui/Button.h"

class CHandImgButtonUI : public dui::CButtonUI
{
public:
    static constexpr std::string_view kClassName = "HandImgButton";

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void DoEvent(dui::TEventUI& event) override;
    void SetAttribute(std::string_view name, std::string_view value) override;
    void PaintStatusImage(dui::HDC hDC) override;

    const std::string& GetHandImage() const { return m_sHandImage; }

protected:
    // Hot state and "msenter" / "msleave"; true when the event was one of the two.
    bool TrackEnterLeave(const dui::TEventUI& event);
    // While the button holds the mouse, it shows pushed exactly while the pointer is inside.
    void FollowPointer(bool inside);

    std::string m_sHandImage;
    std::string m_sDeleteNormalImage; // kept for the layouts that carry it
    std::string m_sDeleteHotImage;
};
