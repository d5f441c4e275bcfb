/*
 * Draws a list of named values either as a pie or as bars scaled to the largest value, each bar
 * centred in an equal slot of the width. Pie slices start at twelve o'clock and take turns through
 * six colours. Layout attributes set the view, the images, the widths and the text, and each
 * attribute handled here, like each added or cleared item, repaints the control. DoPaint draws the
 * base control first and then the chosen view.
 */
#include "panels/ChartViewUI.h"

#include "dui/RenderEngine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// Slice colours of the pie, in turn.
constexpr dui::DWORD kSliceColours[] = {0xFF2B7FFF, 0xFFFF4D9A, 0xFF3CC87A,
                                        0xFFFFB04A, 0xFF8A00FF, 0xFF00E5FF};

// Reads a leading decimal integer; text that does not start with a number leaves 0, and trailing
// characters are ignored.
int Number(std::string_view value)
{
    int n = 0;
    std::from_chars(value.data(), value.data() + value.size(), n);
    return n;
}

} // namespace

void* CChartViewUI::GetInterface(std::string_view name)
{
    return name == "ChartView" ? this : CControlUI::GetInterface(name);
}

void CChartViewUI::SetAttribute(std::string_view name, std::string_view value)
{
    if (name == "view") {
        // Any other view value keeps the current view; bars are chosen only by the exact text
        // "histpgram".
        if (value == "pie")
            m_view = View::Pie;
        else if (value == "histpgram")
            m_view = View::Histogram;
    } else if (name == "shadowimage") {
        m_sShadowImage = value;
    } else if (name == "shadowimageheight") {
        m_nShadowImageHeight = Number(value);
    } else if (name == "pillarimage") {
        m_sPillarImage = value;
    } else if (name == "pillarimagewidth") {
        m_nPillarImageWidth = Number(value);
    } else if (name == "showtext") {
        m_bShowText = value == "true";
    } else if (name == "showhtml") {
        m_bShowHtml = value == "true";
    } else if (name == "font") {
        SetFont(Number(value));
    } else {
        // Unknown attributes go to the base control, and the return skips the Invalidate that
        // every attribute handled here ends with.
        CControlUI::SetAttribute(name, value);
        return;
    }
    Invalidate();
}

void CChartViewUI::AddItem(std::string text, double value)
{
    m_items.push_back({std::move(text), value});
    Invalidate();
}

void CChartViewUI::RemoveAllItems()
{
    m_items.clear();
    Invalidate();
}

void CChartViewUI::DoPaint(dui::HDC hDC, const dui::RECT& rcPaint)
{
    CControlUI::DoPaint(hDC, rcPaint);
    if (m_view == View::Pie)
        DrawPie(hDC);
    else
        DrawHistogram(hDC);
}

void CChartViewUI::DrawPie(dui::HDC hDC)
{
    // Negative values count as zero, both in the total and in their own slice.
    double total = 0.0;
    for (const Item& item : m_items)
        total += std::max(item.value, 0.0);
    // Nothing is drawn when there are no items or no value is above zero, which also keeps the
    // division below away from zero.
    if (m_items.empty() || total <= 0.0)
        return;
    // The disk is a square in the top-left corner, as wide as the smaller of the width and the
    // height left above the text row.
    const int side =
        std::min(m_rcItem.Width(), m_rcItem.Height() - (m_bShowText ? ToPixels(kTextHeight) : 0));
    const dui::RECT disk{m_rcItem.left, m_rcItem.top, m_rcItem.left + side, m_rcItem.top + side};
    double start = -90.0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Each slice takes its share of 360 degrees: values 1, 1 and 2 sweep 90, 90 and 180,
        // starting at -90.
        const double sweep = std::max(m_items[i].value, 0.0) / total * 360.0;
        dui::CRenderEngine::FillPie(hDC, disk, start, sweep, kSliceColours[i % std::size(kSliceColours)]);
        start += sweep;
    }
    if (!m_bShowText)
        return;
    // The legend under the disk.
    const int slot = m_rcItem.Width() / static_cast<int>(m_items.size());
    // Each legend text gets an equal slot of the width under the disk, in its slice's colour; 3
    // items over 300 pixels give slots 100 wide.
    for (size_t i = 0; i < m_items.size(); ++i) {
        const int left = m_rcItem.left + slot * static_cast<int>(i);
        dui::CRenderEngine::DrawText(hDC, m_pHost, {left, disk.bottom, left + slot, m_rcItem.bottom},
                                     m_items[i].text, kSliceColours[i % std::size(kSliceColours)], m_iFont,
                                     dui::DT_CENTER | dui::DT_SINGLELINE | dui::DT_VCENTER);
    }
}

void CChartViewUI::DrawHistogram(dui::HDC hDC)
{
    // Room at the bottom for the item texts when they are shown; bars stand on the line above it.
    const int textRoom = m_bShowText ? ToPixels(kTextHeight) : 0;
    const int bottom = m_rcItem.bottom - textRoom;
    if (!m_sShadowImage.empty()) {
        char dest[64];
        // The shadow strip spans the whole width, converted back from pixels, and its top sits
        // m_nShadowImageHeight above the text row.
        std::snprintf(dest, sizeof dest, "dest='0,%d,%d,%d'",
                      m_rcItem.Height() - textRoom - m_nShadowImageHeight, FromPixels(m_rcItem.Width()),
                      m_rcItem.Height() - textRoom);
        // A shadow that cannot be drawn is not tried again.
        if (!DrawImage(hDC, m_sShadowImage, dest))
            m_sShadowImage.clear();
    }
    if (m_items.empty())
        return;
    // The tallest value fills from the control's top down to the text row: with a highest value of
    // 10, a value of 5 and 200 pixels of room, the bar is 100 high. Negative values give no bar.
    double highest = 0.0;
    for (const Item& item : m_items)
        highest = std::max(highest, item.value);
    const int slot = m_rcItem.Width() / static_cast<int>(m_items.size());
    // Bars take the pillar width, 16 when none is set, but are never wider than their slot.
    const int width = std::min(ToPixels(m_nPillarImageWidth > 0 ? m_nPillarImageWidth : 16), slot);
    for (size_t i = 0; i < m_items.size(); ++i) {
        const int centre = m_rcItem.left + slot * static_cast<int>(i) + slot / 2;
        const int height =
            highest > 0.0
                ? static_cast<int>(std::max(m_items[i].value, 0.0) / highest * (bottom - m_rcItem.top))
                : 0;
        const dui::RECT bar{centre - width / 2, bottom - height, centre + width / 2, bottom};
        // Falls back to a bar in the first slice colour when there is no pillar image or it cannot
        // be drawn.
        if (m_sPillarImage.empty() ||
            !dui::CRenderEngine::DrawImageString(hDC, m_pHost, bar, bar, m_sPillarImage))
            dui::CRenderEngine::DrawColor(hDC, bar, kSliceColours[0]);
        // Texts use the control's text colour, or a fixed default colour when none is set.
        if (m_bShowText)
            dui::CRenderEngine::DrawText(hDC, m_pHost,
                                         {centre - slot / 2, bottom, centre + slot / 2, m_rcItem.bottom},
                                         m_items[i].text, m_dwTextColor ? m_dwTextColor : 0xFFE6E8EE, m_iFont,
                                         dui::DT_CENTER | dui::DT_SINGLELINE | dui::DT_VCENTER);
    }
}
