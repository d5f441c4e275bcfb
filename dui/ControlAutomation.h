#pragma once
// Driving a window's controls by name as a user would: a click goes through the window's own mouse
// messages at the control's centre, a choice in a list or combo box notifies like the user's, a text is
// typed in. Used by the tests and by the program's automation hook for end-to-end tests.
//
// UI thread only. Each answers false when the window or a visible control of that name is missing.

#include "dui/UIDefine.h"

#include <optional>
#include <string>
#include <string_view>

namespace dui {

bool ClickControl(HWND window, std::string_view name);
// An item of a list or combo box, or a page of a tab layout.
bool SelectControlItem(HWND window, std::string_view name, int index);
// Sets a slider's (or progress bar's) value and reports "valuechanged", as a drag that ends there does.
bool SetControlValue(HWND window, std::string_view name, int value);
// The control's text, replaced; an edit then loses the focus as after typing (its "killfocus").
bool SetControlText(HWND window, std::string_view name, std::string_view text);
// The control's text as shown (a list's: its selected row's); nothing when there is no such control.
std::optional<std::string> ControlText(HWND window, std::string_view name);
// Whether the control takes input (it and every container above it enabled) and its tool tip as shown;
// nothing when there is no such control.
struct ControlState
{
    bool enabled = false;
    std::string toolTip;
};
std::optional<ControlState> GetControlState(HWND window, std::string_view name);

} // namespace dui
