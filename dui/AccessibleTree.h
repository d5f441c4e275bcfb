#pragma once
// How the control tree of a window reads to assistive technology, apart from Qt's objects: which
// controls stand in the accessible tree (those with a role and something to say), the role each
// control's class gives it, its name, and its accessible parent and children in reading order (the
// row order of FocusNavigation.h for floating controls).
//
// A control is exposed when it has a role and is shown; a container without a role of its own is
// transparent (its children stand in its place). Children of a container whose shown children all
// float (a picture of keys) read by rows, top to bottom and left to right; others in layout order.

#include <string>
#include <vector>

namespace dui {

class CControlUI;

// What a control is to the reader; the accessibility layer gives Qt's role for each.
enum class AccessibleRole
{
    None,
    Button,
    CheckBox,
    RadioButton,
    PageTab,
    PageTabList,
    Slider,
    ProgressBar,
    EditableText,
    ComboBox,
    List,
    ListItem,
    Label,
    PopupMenu,
    MenuItem,
    ColorChooser,
};

// The role the control's class gives it; None for layouts and other controls that say nothing.
AccessibleRole AccessibleRoleOf(CControlUI* control);
// Roles whose text is their value, not their name (edits, sliders, progress bars, combo boxes).
bool IsValueRole(AccessibleRole role);
// Whether the control stands in the accessible tree now (a role, shown, and for labels a text).
bool IsExposed(CControlUI* control);
// The accessible name: the text (not for value roles), else the tool tip, else the layout's "accname"
// key in the current language, else the text of the label just before it; a swatch (a control showing
// only its background colour) adds the colour. Empty when it has none of these.
std::string AccessibleNameOf(CControlUI* control);
// The nearest exposed ancestor (nullptr: the window itself).
CControlUI* ExposedParent(CControlUI* control);
// The exposed children of a control, or (window root) of the window, in reading order.
std::vector<CControlUI*> ExposedChildren(CControlUI* control);
std::vector<CControlUI*> ExposedWindowChildren(CControlUI* root);

} // namespace dui
