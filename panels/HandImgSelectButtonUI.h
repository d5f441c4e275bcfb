#pragma once
// CHandImgSelectButtonUI: a button showing a part of a larger picture (the hand image) that the user
// drags around: the view is the control's size, placed at the picture's top-left corner when the image
// is set, and moves opposite to the pointer without leaving the picture. "cursor" chooses the pointer
// shape over it. Entering and leaving send "msenter" and "msleave" like the hand image button.

#include "dui/Geometry.h"
#include "panels/HandImgButtonUI.h"

class CHandImgSelectButtonUI : public CHandImgButtonUI
{
public:
    static constexpr std::string_view kClassName = "HandImgSelectButton";

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void DoEvent(dui::TEventUI& event) override;
    void SetAttribute(std::string_view name, std::string_view value) override;
    void PaintStatusImage(dui::HDC hDC) override;

    const std::string& GetDrawDescription() const { return m_sDraw; }
    const dui::RECT& GetView() const { return m_rcView; }
    dui::SIZE GetImageSize() const { return {m_nImageWidth, m_nImageHeight}; }

private:
    void SetHandImage(std::string_view image);
    // The draw description for the view.
    void DescribeView(const dui::RECT& view);

    std::string m_sDraw;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    dui::RECT m_rcView;
    dui::POINT m_ptLast;
    bool m_bDragging = false;
};
