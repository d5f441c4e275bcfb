#pragma once
// CChartViewUI: a chart of named values, as a pie ("view"="pie", the first view) or as bars
// ("histpgram"): each bar is the "pillarimage" stretched to the value's height over a "shadowimage"
// strip along the bottom, with the item texts below ("showtext"; "showhtml" draws them as formatted
// text). It keeps the base control's class name.

#include "dui/Control.h"

#include <string>
#include <vector>

class CChartViewUI : public dui::CControlUI
{
public:
    enum class View
    {
        Pie,
        Histogram
    };
    struct Item
    {
        std::string text;
        double value = 0.0;
    };
    // Room for the texts under the bars.
    static constexpr int kTextHeight = 25;

    void* GetInterface(std::string_view name) override;
    void SetAttribute(std::string_view name, std::string_view value) override;
    void DoPaint(dui::HDC hDC, const dui::RECT& rcPaint) override;

    void AddItem(std::string text, double value);
    void RemoveAllItems();
    const std::vector<Item>& Items() const { return m_items; }
    View GetView() const { return m_view; }
    bool IsTextShown() const { return m_bShowText; }
    const std::string& GetShadowImage() const { return m_sShadowImage; }

    void DrawPie(dui::HDC hDC);
    void DrawHistogram(dui::HDC hDC);

private:
    std::vector<Item> m_items;
    View m_view = View::Pie;
    std::string m_sShadowImage;
    int m_nShadowImageHeight = 0;
    std::string m_sPillarImage;
    int m_nPillarImageWidth = 0;
    bool m_bShowText = true;
    bool m_bShowHtml = false;
};
