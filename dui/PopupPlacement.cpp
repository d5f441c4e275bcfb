#include "dui/PopupPlacement.h"

#include <algorithm>

namespace dui {

RECT PlacePopup(SIZE size, POINT at, int anchorTop, const RECT& area)
{
    if (area.IsEmpty())
        return {at.x, at.y, at.x + size.cx, at.y + size.cy};
    const int width = std::min(size.cx, area.Width());
    const int belowTop = std::clamp(at.y, area.top, area.bottom);
    const int aboveBottom = std::clamp(anchorTop, area.top, area.bottom);
    const int below = area.bottom - belowTop;
    const int above = aboveBottom - area.top;
    int top = belowTop;
    int height = std::min(size.cy, below);
    if (size.cy > below && above > below) {
        height = std::min(size.cy, above);
        top = aboveBottom - height;
    }
    const int left = std::clamp(at.x, area.left, area.right - width);
    return {left, top, left + width, top + height};
}

} // namespace dui
