/*
 * Paints a progress control as a ring in two steps. The background step fills the inscribed disk.
 * The status step then draws the covered pie and covers its middle with white, so only an outer
 * band of the pie stays visible.
 */
#include "panels/CircleProgressUI.h"

#include "dui/RenderEngine.h"

namespace {

constexpr double kBottom = 90.0; // degrees from three o'clock, clockwise
constexpr dui::DWORD kOpaqueWhite = 0xFFFFFFFF;

} // namespace

std::string CCircleProgressUI::GetClass() const
{
    return std::string(kClassName);
}

void* CCircleProgressUI::GetInterface(std::string_view name)
{
    return name == kClassName ? this : CProgressUI::GetInterface(name);
}

int CCircleProgressUI::SweepDegrees() const
{
    const int span = m_nMax - m_nMin;
    // An equal minimum and maximum gives no sweep instead of dividing by zero.
    if (span == 0)
        return 0;
    // The minimum is not taken from the value.
    return static_cast<int>(static_cast<double>(m_nValue) / span * 360.0);
}

void CCircleProgressUI::PaintBkColor(dui::HDC hDC)
{
    // A zero background colour leaves the disk undrawn.
    if (m_dwBackColor != 0)
        dui::CRenderEngine::FillEllipse(hDC, m_rcItem, m_dwBackColor);
}

void CCircleProgressUI::PaintStatusImage(dui::HDC hDC)
{
    const int sweep = SweepDegrees();
    // With a minimum of 0, a maximum of 100 and a value of 25, the pie sweeps 90 degrees, from the
    // bottom round to nine o'clock.
    if (sweep != 0)
        dui::CRenderEngine::FillPie(hDC, m_rcItem, kBottom, sweep, m_dwForeColor);
    const dui::RECT middle{m_rcItem.left + kRingWidth, m_rcItem.top + kRingWidth, m_rcItem.right - kRingWidth,
                           m_rcItem.bottom - kRingWidth};
    // The white middle is painted even at zero progress, covering the centre of the background
    // disk.
    dui::CRenderEngine::FillEllipse(hDC, middle, kOpaqueWhite);
}
