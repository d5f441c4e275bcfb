/*
 * Shows a window onto the hand image, the size of the control, and lets the user pan it by
 * dragging. Setting the image reads its size from the render engine and resets the view to the
 * top-left corner. Each drag move shifts the view and rebuilds the draw description with a source
 * rectangle, which painting draws over the base button's state pictures. Presses and releases only
 * capture and free the button; a release never activates it here.
 */
#include "panels/HandImgSelectButtonUI.h"

#include "dui/RenderEngine.h"

#include <algorithm>
#include <cstdio>

std::string CHandImgSelectButtonUI::GetClass() const
{
    return std::string(kClassName);
}

void* CHandImgSelectButtonUI::GetInterface(std::string_view name)
{
    return name == kClassName ? this : CHandImgButtonUI::GetInterface(name);
}

void CHandImgSelectButtonUI::SetAttribute(std::string_view name, std::string_view value)
{
    if (name == "handimage") {
        SetHandImage(value);
        Invalidate();
    } else if (name == "cursor") {
        int cursor = dui::UICURSOR_ARROW;
        // A name the library does not know leaves the pointer as it is.
        if (dui::ParseCursor(value, cursor))
            SetCursor(cursor);
    } else {
        CHandImgButtonUI::SetAttribute(name, value);
    }
}

void CHandImgSelectButtonUI::DescribeView(const dui::RECT& view)
{
    char source[96];
    // Example: image "hand.png" and view {10,0,50,30} give "file='hand.png' source='10,0,50,30'".
    std::snprintf(source, sizeof source, "source='%d,%d,%d,%d'", view.left, view.top, view.right,
                  view.bottom);
    m_sDraw = "file='" + m_sHandImage + "' " + source;
}

void CHandImgSelectButtonUI::SetHandImage(std::string_view image)
{
    m_sHandImage = image;
    dui::TDrawInfo info;
    const dui::TImageInfo* loaded = dui::CRenderEngine::ParseDrawInfo(image, info)
                                        ? dui::CRenderEngine::GetImage(info.sImageName)
                                        : nullptr;
    // A description that does not parse, or an image the engine has not loaded, gives size 0, so
    // the description below is drawn as given.
    m_nImageWidth = loaded ? loaded->nX : 0;
    m_nImageHeight = loaded ? loaded->nY : 0;
    const int width = GetWidth();
    const int height = GetHeight();
    m_rcView = {0, 0, width, height};
    // Only a picture larger than the control in either direction needs a source rectangle; a
    // picture that fits is drawn whole.
    if (width < m_nImageWidth || height < m_nImageHeight)
        DescribeView({0, 0, width, height});
    else
        m_sDraw = m_sHandImage;
}

void CHandImgSelectButtonUI::DoEvent(dui::TEventUI& event)
{
    if (TrackEnterLeave(event))
        return;
    const bool inside = dui::PtInRect(m_rcItem, event.ptMouse);
    switch (event.Type) {
    case dui::UIEVENT_BUTTONDOWN:
    case dui::UIEVENT_DBLCLICK:
        m_bDragging = true;
        if (IsEnabled() && inside) {
            m_uButtonState |= dui::UISTATE_PUSHED | dui::UISTATE_CAPTURED;
            m_ptLast = event.ptMouse;
            Invalidate();
        }
        return;
    case dui::UIEVENT_BUTTONUP:
        if (m_uButtonState & dui::UISTATE_CAPTURED) {
            m_uButtonState &= ~(dui::UISTATE_PUSHED | dui::UISTATE_CAPTURED);
            Invalidate();
        }
        m_bDragging = false;
        return;
    case dui::UIEVENT_MOUSEMOVE: {
        if (!m_bDragging)
            return;
        // The view moves opposite to the pointer, within the picture.
        const auto pan = [](int delta, int& low, int& high, int limit) {
            if (delta < 0 && high < limit) {
                // The pointer moved left or up, so the view moves right or down by the same
                // amount: delta -5 turns 0..40 into 5..45 in a 100-wide picture.
                low -= delta;
                high -= delta;
            } else if (delta >= 0 && low > 0) {
                // The pointer moved right or down, so the view moves back by at most its distance
                // from 0: with low 3, high 40 and delta 10 the view becomes 0..37.
                const int step = std::min(delta, low);
                low -= step;
                high -= step;
            }
        };
        pan(event.ptMouse.x - m_ptLast.x, m_rcView.left, m_rcView.right, m_nImageWidth);
        pan(event.ptMouse.y - m_ptLast.y, m_rcView.top, m_rcView.bottom, m_nImageHeight);
        m_ptLast = event.ptMouse;
        DescribeView(m_rcView);
        FollowPointer(inside);
        Invalidate();
        return;
    }
    default:
        CHandImgButtonUI::DoEvent(event);
    }
}

void CHandImgSelectButtonUI::PaintStatusImage(dui::HDC hDC)
{
    // The base button's painting is called directly, skipping CHandImgButtonUI's, so the hand
    // image is drawn only through the view's description and never whole.
    CButtonUI::PaintStatusImage(hDC);
    if (!m_sDraw.empty())
        DrawImage(hDC, m_sDraw);
}
