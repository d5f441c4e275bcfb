#include "dui/AccessibleTree.h"

#include "dui/Control.h"
#include "dui/FocusNavigation.h"
#include "dui/Option.h"
#include "dui/ResourceManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <QString>

namespace dui {

namespace {

// The role of each class, by the interface it answers; the first match wins, so a class stands before
// the classes it derives from.
struct RoleRow
{
    const char* interfaceName;
    AccessibleRole role;
};
constexpr RoleRow kRoles[] = {
    {"MenuElement", AccessibleRole::MenuItem},
    {"Menu", AccessibleRole::PopupMenu},
    {"CheckBox", AccessibleRole::CheckBox},
    {"Option", AccessibleRole::RadioButton},
    {"Combo", AccessibleRole::ComboBox},
    {"Slider", AccessibleRole::Slider},
    {"Progress", AccessibleRole::ProgressBar},
    {"Edit", AccessibleRole::EditableText},
    {"ListItem", AccessibleRole::ListItem},
    {"List", AccessibleRole::List},
    {"ColorPalette", AccessibleRole::ColorChooser},
    {"Button", AccessibleRole::Button},
    {"Text", AccessibleRole::Label},
    {"Label", AccessibleRole::Label},
};

// Roles whose control holds its own children for the reader, or none: nothing inside them is listed
// (a combo box's items live in its drop list, a menu item's sub-menu in its own window).
bool IsLeafRole(AccessibleRole role)
{
    return role == AccessibleRole::ComboBox || role == AccessibleRole::MenuItem;
}

constexpr const char* kTabListHint = "tablist";
constexpr const char* kTabHint = "tab";

bool InTabList(CControlUI* control)
{
    for (CControlUI* p = control->GetParent(); p; p = p->GetParent())
        if (p->GetAccessibleRoleHint() == kTabListHint)
            return true;
    return false;
}

std::string Trimmed(std::string text)
{
    const auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (!text.empty() && space(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && space(text[start]))
        ++start;
    return text.substr(start);
}

void CollectExposed(CControlUI* control, std::vector<CControlUI*>& out)
{
    std::vector<CControlUI*> items = ShownItems(control);
    if (items.size() > 1 &&
        std::all_of(items.begin(), items.end(), [](CControlUI* c) { return c->IsFloat(); }))
        SortByRows(items);
    for (CControlUI* item : items) {
        if (IsExposed(item))
            out.push_back(item);
        else if (AccessibleRoleOf(item) == AccessibleRole::None)
            CollectExposed(item, out);
    }
}

bool HasLetter(const std::string& text)
{
    const QString s = QString::fromStdString(text);
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

// A label that can name another control: one with words (not a figure such as "100%").
bool IsLabel(CControlUI* control)
{
    return AccessibleRoleOf(control) == AccessibleRole::Label && HasLetter(control->GetText());
}

// The last label with a text inside the control (itself included), in layout order.
CControlUI* LastLabelIn(CControlUI* control)
{
    std::vector<CControlUI*> items = ShownItems(control);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (CControlUI* label = LastLabelIn(*it))
            return label;
    return IsLabel(control) ? control : nullptr;
}

// The text of the label that names the control: the one just before it among its siblings (else among
// its parent's), else the label right after it (an item's picture before its caption).
std::string NeighbourLabelText(CControlUI* control)
{
    constexpr int kLevels = 2;
    CControlUI* node = control;
    for (int level = 0; level < kLevels && node->GetParent(); ++level) {
        std::vector<CControlUI*> siblings = ShownItems(node->GetParent());
        auto at = std::find(siblings.begin(), siblings.end(), node);
        for (auto it = std::make_reverse_iterator(at); it != siblings.rend(); ++it)
            if (CControlUI* label = LastLabelIn(*it))
                return label->GetText();
        if (level == 0 && at != siblings.end() && std::next(at) != siblings.end() && IsLabel(*std::next(at)))
            return (*std::next(at))->GetText();
        node = node->GetParent();
    }
    return {};
}

// A small control that shows nothing but its background colour (a colour swatch).
bool IsSwatch(CControlUI* control)
{
    constexpr int kMaxSwatch = 48; // layout units
    const RECT& r = control->GetPos();
    const int limit = control->ToPixels(kMaxSwatch);
    return control->GetRawText().empty() && control->GetBkImage().empty() &&
           control->GetForeImage().empty() && (control->GetBkColor() >> 24) != 0 && r.Width() <= limit &&
           r.Height() <= limit;
}

bool HasLetterOrDigit(const std::string& text)
{
    const QString s = QString::fromStdString(text);
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// A text as the control shows it, unless it is a language key the table lacks (shown as it is, it
// would read out as a key).
std::string ReadableText(const std::string& shown, const std::string& raw, bool resourceText)
{
    const bool untranslatedKey = resourceText && shown == raw && raw.find('_') != std::string::npos &&
                                 raw.find(' ') == std::string::npos &&
                                 !CResourceManager::GetInstance()->HasText(raw);
    return untranslatedKey ? std::string() : Trimmed(shown);
}

std::string ColourText(DWORD argb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(argb & 0xFFFFFF));
    return text;
}

} // namespace

AccessibleRole AccessibleRoleOf(CControlUI* control)
{
    if (!control)
        return AccessibleRole::None;
    if (control->GetAccessibleRoleHint() == kTabListHint)
        return AccessibleRole::PageTabList;
    for (const RoleRow& row : kRoles) {
        if (!control->GetInterface(row.interfaceName))
            continue;
        const bool pressable = row.role == AccessibleRole::Button ||
                               row.role == AccessibleRole::RadioButton ||
                               row.role == AccessibleRole::CheckBox;
        // A button the mouse cannot press is a picture (a key's light, a colour preview).
        if (pressable && !control->IsMouseEnabled())
            return AccessibleRole::Label;
        if (row.role == AccessibleRole::RadioButton) {
            if (control->GetAccessibleRoleHint() == kTabHint || InTabList(control))
                return AccessibleRole::PageTab;
            auto* option = static_cast<COptionUI*>(control->GetInterface("Option"));
            return option->GetGroup().empty() ? AccessibleRole::CheckBox : AccessibleRole::RadioButton;
        }
        return row.role;
    }
    return AccessibleRole::None;
}

bool IsValueRole(AccessibleRole role)
{
    return role == AccessibleRole::EditableText || role == AccessibleRole::Slider ||
           role == AccessibleRole::ProgressBar || role == AccessibleRole::ComboBox;
}

bool IsExposed(CControlUI* control)
{
    if (!control || !control->IsVisible())
        return false;
    const AccessibleRole role = AccessibleRoleOf(control);
    if (role == AccessibleRole::None)
        return false;
    return role != AccessibleRole::Label || !AccessibleNameOf(control).empty();
}

std::string AccessibleNameOf(CControlUI* control)
{
    if (!control)
        return {};
    const AccessibleRole role = AccessibleRoleOf(control);
    const bool resourceText = control->IsResourceText();
    const std::string text = IsValueRole(role)
                                 ? std::string()
                                 : ReadableText(control->GetText(), control->GetRawText(), resourceText);
    std::string name = text;
    // A symbol (a note, an ellipsis) says less than the tool tip.
    if (name.empty() || !HasLetterOrDigit(name))
        name = ReadableText(control->GetToolTip(), control->GetRawToolTip(), resourceText);
    if (name.empty() && !control->GetAccessibleNameKey().empty())
        name = CResourceManager::GetInstance()->GetText(control->GetAccessibleNameKey(), "accname");
    if (name.empty())
        name = text;
    if (name.empty() && role != AccessibleRole::Label && role != AccessibleRole::PageTabList)
        name = Trimmed(NeighbourLabelText(control));
    // A swatch reads its colour; a picture the mouse cannot use (a key's light) only with a name.
    if (IsSwatch(control) && !IsValueRole(role) && (!name.empty() || control->IsMouseEnabled()))
        name =
            name.empty() ? ColourText(control->GetBkColor()) : name + " " + ColourText(control->GetBkColor());
    return name;
}

CControlUI* ExposedParent(CControlUI* control)
{
    CControlUI* p = control ? control->GetParent() : nullptr;
    while (p && !IsExposed(p))
        p = p->GetParent();
    return p;
}

std::vector<CControlUI*> ExposedChildren(CControlUI* control)
{
    std::vector<CControlUI*> out;
    if (control && !IsLeafRole(AccessibleRoleOf(control)))
        CollectExposed(control, out);
    return out;
}

std::vector<CControlUI*> ExposedWindowChildren(CControlUI* root)
{
    if (!root || !root->IsVisible())
        return {};
    if (IsExposed(root))
        return {root};
    return ExposedChildren(root);
}

} // namespace dui
