/*
 * Finds a control by name in the tree of the window behind an HWND and acts on it the way user
 * input would. FindVisible looks only among shown controls, and it first brings the layout up to
 * date. FindAny falls back to the paint manager's lookup by name when no shown control has it.
 * Clicks go through the window's own mouse messages at the control's centre. Value and text
 * changes are followed by the notification the control itself would send.
 */
#include "dui/ControlAutomation.h"

#include "dui/Control.h"
#include "dui/List.h"
#include "dui/PaintManager.h"
#include "dui/Progress.h"
#include "dui/TabLayout.h"
#include "dui/WindowMessages.h"
#include "dui/WindowWnd.h"

namespace dui {
namespace {

// The shown control of that name: several pages may hold controls of one name, one page at a time
// being shown.
CControlUI* FindVisible(HWND window, std::string_view name, CWindowWnd** owner = nullptr)
{
    CWindowWnd* w = WindowFromHandle(window);
    CPaintManagerUI* pm = w ? w->GetPaintManager() : nullptr;
    if (!pm || !pm->GetRoot())
        return nullptr;
    // The layout is brought up to date first so that positions and visibility match what the next
    // paint shows; ClickControl aims at GetPos, which a stale layout would place wrongly.
    pm->UpdateLayout();
    if (owner)
        *owner = w;
    return pm->GetRoot()->FindControl(
        [](CControlUI* control, void* data) {
            // The name reaches the lambda as the address of the string_view parameter passed
            // through data; the lambda captures nothing, so it converts to the FINDCONTROLPROC
            // pointer.
            return control->GetName() == *static_cast<std::string_view*>(data) ? control : nullptr;
        },
        &name, UIFIND_VISIBLE | UIFIND_ME_FIRST);
}

} // namespace

bool ClickControl(HWND window, std::string_view name)
{
    CWindowWnd* w = nullptr;
    CControlUI* control = FindVisible(window, name, &w);
    if (!control)
        return false;
    const RECT r = control->GetPos();
    // The centre of the control's rectangle in client pixels: left 10, right 50, top 20, bottom 40
    // gives (30, 30), packed with x in the low word.
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The move comes first so the control's hot tracking sees the pointer before the button goes
    // down.
    w->SendMessage(WM_MOUSEMOVE, 0, at);
    w->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    // A handler of the button-down may destroy the window, so the button-up is sent only while the
    // handle is still a window.
    if (IsWindow(window))
        w->SendMessage(WM_LBUTTONUP, 0, at);
    return true;
}

bool SelectControlItem(HWND window, std::string_view name, int index)
{
    CControlUI* control = FindVisible(window, name);
    if (!control)
        return false;
    // List and combo owners take the selection through IListOwner, and tab layouts through their
    // own SelectItem; any other control gives false.
    if (auto* owner = static_cast<IListOwnerUI*>(control->GetInterface("IListOwner")))
        return owner->SelectItem(index, false, true);
    if (auto* tab = static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout")))
        return tab->SelectItem(index);
    return false;
}

bool SetControlValue(HWND window, std::string_view name, int value)
{
    CWindowWnd* w = nullptr;
    CControlUI* control = FindVisible(window, name, &w);
    auto* progress = control ? static_cast<CProgressUI*>(control->GetInterface("Progress")) : nullptr;
    // A disabled slider is refused, since a user could not drag it.
    if (!progress || !control->IsEnabled())
        return false;
    progress->SetValue(value);
    w->GetPaintManager()->SendNotify(control, DUI_MSGTYPE_VALUECHANGED);
    return true;
}

bool SetControlText(HWND window, std::string_view name, std::string_view text)
{
    CWindowWnd* w = nullptr;
    CControlUI* control = FindVisible(window, name, &w);
    if (!control)
        return false;
    control->SetText(text);
    // Only edits get the killfocus, which is what they report when typing ends.
    if (control->GetInterface("Edit"))
        w->GetPaintManager()->SendNotify(control, DUI_MSGTYPE_KILLFOCUS);
    return true;
}

namespace {

// The visible control of that name, else any.
CControlUI* FindAny(HWND window, std::string_view name)
{
    CControlUI* control = FindVisible(window, name);
    CWindowWnd* w = WindowFromHandle(window);
    if (!control && w && w->GetPaintManager())
        control = w->GetPaintManager()->FindControl(name);
    return control;
}

} // namespace

std::optional<ControlState> GetControlState(HWND window, std::string_view name)
{
    CControlUI* control = FindAny(window, name);
    if (!control)
        return std::nullopt;
    ControlState state{true, control->GetToolTip()};
    // Walks up to the root, so a single disabled container anywhere above the control makes it
    // report disabled.
    for (const CControlUI* c = control; c; c = c->GetParent())
        state.enabled = state.enabled && c->IsEnabled();
    return state;
}

std::optional<std::string> ControlText(HWND window, std::string_view name)
{
    CControlUI* control = FindAny(window, name);
    if (!control)
        return std::nullopt;
    // A list shows no text of its own: its selected row's stands for it.
    if (auto* list = static_cast<CListUI*>(control->GetInterface("List")); list && list->GetCurSel() >= 0) {
        if (CControlUI* row = list->GetItemAt(list->GetCurSel()))
            return row->GetText();
    }
    return control->GetText();
}

} // namespace dui
