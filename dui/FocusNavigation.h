#pragma once
// How the keyboard moves the focus over a window's control tree: the tab stops in layout order, and the
// groups the arrow keys move in (the options of a group, or the floating controls of one class beside
// each other, such as the keys of a key picture) with the member nearest in each direction. Also the
// order both this and the reading order of assistive technology give floating controls: by rows.

#include <functional>
#include <vector>

namespace dui {

class CControlUI;

// The shown children of a container (none for other controls), in layout order.
std::vector<CControlUI*> ShownItems(CControlUI* control);
// Rows top to bottom (a control whose top lies above the middle of the row's first control joins that
// row), each row left to right.
void SortByRows(std::vector<CControlUI*>& items);

// The option group a control belongs to (nullptr: none); the paint manager keeps the groups.
using OptionGroupOf = std::function<const std::vector<CControlUI*>*(CControlUI* control)>;

// The controls the arrow keys move the focus between, the control among them: the options of its
// group, or the floating controls of its class beside it (the keys of a key picture). Only shown and
// enabled ones; empty when the control belongs to no such group.
std::vector<CControlUI*> ArrowGroupOf(CControlUI* control, const OptionGroupOf& optionGroupOf);
// Arrow directions for NextInDirection.
enum class ArrowDirection
{
    Left,
    Right,
    Up,
    Down
};
// The member of the group nearest the control in the direction (by position); for a group laid out in a
// line the previous or next one, wrapping; nullptr when there is none.
CControlUI* NextInDirection(const std::vector<CControlUI*>& group, CControlUI* from,
                            ArrowDirection direction);

// The tab stop after (or before) the focused control among the shown, enabled tab stops under root,
// wrapping; from nothing focused the first (last). A group the arrow keys move in counts as one stop:
// its focused control, else its chosen one, else its first. nullptr when there is no stop.
CControlUI* NextTabStop(CControlUI* root, CControlUI* focus, bool forward,
                        const OptionGroupOf& optionGroupOf);

} // namespace dui
