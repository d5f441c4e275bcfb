/*
 * Keeps 500 level samples and paints them as one-pixel black bars on a white background, one bar
 * every second pixel from the left edge. Setting a sample repaints the control. Bars that would
 * fall past the control's width are not drawn.
 */
#include "panels/AudioRecordUI.h"

#include "dui/RenderEngine.h"

CAudioRecordUI::CAudioRecordUI()
{
    // A ramp to begin with; the rest stays silent.
    for (int i = 0; i < 256; ++i)
        m_samples[static_cast<size_t>(i)] = i;
}

std::string CAudioRecordUI::GetClass() const
{
    return std::string(kClassName);
}

void* CAudioRecordUI::GetInterface(std::string_view name)
{
    return name == kClassName ? this : CLabelUI::GetInterface(name);
}

// Indices outside 0-499 are ignored and cause no repaint.
void CAudioRecordUI::SetSample(int i, int32_t value)
{
    if (i >= 0 && i < kSamples) {
        m_samples[static_cast<size_t>(i)] = value;
        Invalidate();
    }
}

void CAudioRecordUI::PaintBkColor(dui::HDC hDC)
{
    dui::CRenderEngine::DrawColor(hDC, m_rcItem, 0xFFFFFFFF);
    const int height = m_rcItem.Height();
    for (int i = 0; i < kSamples && 2 * i < m_rcItem.Width(); ++i) {
        const int x = m_rcItem.left + 2 * i;
        // A level of 8192 reaches the top edge and 0 leaves no bar: with a height of 100 and a
        // level of 4096, the bar starts 50 pixels down.
        const int top = m_rcItem.top + (height - m_samples[static_cast<size_t>(i)] * height / kFullScale);
        const int bottom = m_rcItem.bottom - 1;
        if (top < bottom)
            dui::CRenderEngine::DrawColor(hDC, {x, top, x + 1, bottom}, 0xFF000000);
    }
}
