#pragma once
// What the custom list rows share: entering the row (while it is enabled) makes it hot, leaving makes it
// not hot, both repaint; a right click sends "menu" (with the event's wParam and lParam) when the row's
// context menu is on.

#include "dui/Control.h"

// True when the event was one of these three.
bool HandleRowHoverAndMenu(dui::CControlUI& row, dui::UINT& buttonState, bool menuUsed,
                           const dui::TEventUI& event);
