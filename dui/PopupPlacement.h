#pragma once
// Where a pop-up (a drop list, a menu, a frame under its button) goes on the screen it opens on.

#include "dui/Geometry.h"

namespace dui {

// Its top-left corner at `at` (the point under its anchor) when it fits below; otherwise above the
// anchor, whose top edge is `anchorTop` (a pop-up at the pointer passes at.y), when there is more room
// there. Its height is cut to the room it gets (the pop-up then scrolls) and it moves left or right to
// stay inside the work area. An empty area places it as asked.
RECT PlacePopup(SIZE size, POINT at, int anchorTop, const RECT& area);

} // namespace dui
