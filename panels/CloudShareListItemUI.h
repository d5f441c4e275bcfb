#pragma once
// CCloudShareListItemUI: a list row holding controls that shows a thin frame while the pointer is over
// it and it is not selected, sends "itemactivate" when activated and "menu" on a right click when its
// context menu is on ("menu"="true").

#include "dui/ListContainerElement.h"

class CCloudShareListItemUI : public dui::CListContainerElementUI
{
public:
    static constexpr std::string_view kClassName = "CloudShareListItemUI";

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;
    bool Activate() override;
    void DoEvent(dui::TEventUI& event) override;
    void SetAttribute(std::string_view name, std::string_view value) override;
    void DrawItemBk(dui::HDC hDC, const dui::RECT& rcItem) override;

    bool IsHot() const { return (m_uButtonState & dui::UISTATE_HOT) != 0; }

private:
    bool m_bMenuUsed = false;
};
