#pragma once
// CComboEditContainerElementUI: a list row built from "XML\CustomControlXML\ComboEditElementItem.xml"
// (two texts, "text1" and "text2", and a delay edit, "delay_edit"). A press selects it (Ctrl toggles it
// in a multiple selection), the release sends "itemclick", Enter activates it and sends "return", a
// right click sends "menu" when its context menu is on ("menu"="true"), its timers send "timer".

#include "dui/ListContainerElement.h"
#include "dui/UIDefine.h"

class CComboEditContainerElementUI : public dui::CListContainerElementUI, public dui::INotifyUI
{
public:
    static constexpr std::string_view kClassName = "ComboEditContainerElement";
    static constexpr std::string_view kLayout = "XML\\CustomControlXML\\ComboEditElementItem.xml";

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void DoInit() override;
    void DoEvent(dui::TEventUI& event) override;
    void SetAttribute(std::string_view name, std::string_view value) override;
    void PaintStatusImage(dui::HDC) override {}
    void Notify(dui::TNotifyUI&) override {}

    dui::CControlUI* GetFirstText() const { return m_pText1; }
    dui::CControlUI* GetSecondText() const { return m_pText2; }
    dui::CControlUI* GetDelayEdit() const { return m_pDelayEdit; }

private:
    dui::CControlUI* m_pText1 = nullptr;
    dui::CControlUI* m_pText2 = nullptr;
    dui::CControlUI* m_pDelayEdit = nullptr;
    bool m_bMenuUsed = false;
};
