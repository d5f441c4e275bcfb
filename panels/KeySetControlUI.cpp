/*
 * A composite control for assigning a function to one key. It finds its sub-controls by name and
 * converts between their values (KeySetControls) and a KeyFunctionCode using keycode::Show and
 * keycode::Build. The control keeps the current and default codes, the keyboard row shown in the
 * key edit, and the number of macros offered. ShowCode reads the controls, lets keycode::Show
 * produce the new values and the code actually shown, then writes the values back. BuildCode folds
 * the controls into current_. CaptureKey turns a physical key press into a modifier box and a
 * keyboard row. Items of the function combo carry their category number as user data, and that
 * number is also the index of the page shown.
 */
#include "panels/KeySetControlUI.h"

#include "devices/DeviceKinds.h"
#include "dui/Combo.h"
#include "dui/ListElement.h"
#include "dui/Option.h"
#include "dui/TabLayout.h"
#include "platform/StopRequest.h"

#include <charconv>

namespace {

// Sub-control names resolved with Find. When a name is absent, the readers return -1 or 0 and the
// writers do nothing, so a missing control never stops the others from being read or written.
constexpr std::string_view kLayout = "keyset_layout";
constexpr std::string_view kPages = "function_switch_tablayout";
constexpr std::string_view kMouseButtonCombo = "keyset_mousekey_combo";
constexpr std::string_view kMoveCombo = "keyset_mouseswing_combo";
constexpr std::string_view kWheelCombo = "keyset_mousewheel_combo";
constexpr std::string_view kDpiCombo = "keyset_mousedpi_combo";
constexpr std::string_view kMediaCombo = "keyset_media_combo";
constexpr std::string_view kSystemCombo = "keyset_system_combo";
constexpr std::string_view kMacroCombo = "keyset_macro_combo";
constexpr std::string_view kMacroEndCombo = "keyset_macro_over_combo";
constexpr std::string_view kGunKeyCombo = "keyset_gunkey_combo";
constexpr std::string_view kCombinationCombo = "keyset_combokey_combo";
constexpr std::string_view kMoveCount = "keyset_mouseswing_num_edit";
constexpr std::string_view kMoveDelay = "keyset_mouseswing_delay_edit";
constexpr std::string_view kMoveSpeed = "keyset_mouseswing_speed_edit";
constexpr std::string_view kWheelCount = "keyset_mousewheel_num_edit";
constexpr std::string_view kWheelDelay = "keyset_mousewheel_delay_edit";
constexpr std::string_view kWheelSpeed = "keyset_mousewheel_speed_edit";
constexpr std::string_view kFireInterval = "keyset_mousefire_interval_edit";
constexpr std::string_view kFireCount = "keyset_mousefire_num_edit";
constexpr std::string_view kRepeatLayout = "keyset_macro_cycle_layout";
constexpr std::string_view kRepeatEdit = "keyset_macro_cycle_edit";
// Modifier boxes are named with this prefix followed by their index, from 0 to kModifierBoxes - 1.
constexpr std::string_view kModifierPrefix = "key_ComBox_check_";
constexpr std::string_view kSaveButton = "key_butt_keysave";
constexpr std::string_view kCancelButton = "key_butt_keycancel";

// A null control gives null, so callers can chain Find straight into it and test once.
dui::CComboUI* AsCombo(dui::CControlUI* c)
{
    return c ? static_cast<dui::CComboUI*>(c->GetInterface("Combo")) : nullptr;
}

dui::COptionUI* AsOption(dui::CControlUI* c)
{
    return c ? static_cast<dui::COptionUI*>(c->GetInterface("Option")) : nullptr;
}

// ModifierName(2) gives "key_ComBox_check_2".
std::string ModifierName(int box)
{
    return std::string(kModifierPrefix) + std::to_string(box);
}

// The category an item of the function combo stands for (its user data); -1 without one.
int CategoryOfItem(const dui::CControlUI* item)
{
    // A null item reads as empty text.
    const std::string data = item ? item->GetUserData() : std::string();
    int category = -1;
    // from_chars leaves category untouched when nothing parses, so "" or "x" gives -1. It reads a
    // leading number and ignores the rest, so "3" and "3a" both give 3.
    std::from_chars(data.data(), data.data() + data.size(), category);
    return category;
}

} // namespace

CKeySetControlUI::CKeySetControlUI()
{
    SetName(kItemName);
}

std::string CKeySetControlUI::GetClass() const
{
    return std::string(kClassName);
}

// Answers its own class name with itself. Every other name, including "Combo" and "Option", goes
// to the base layout.
void* CKeySetControlUI::GetInterface(std::string_view name)
{
    if (name == kClassName)
        return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

dui::CControlUI* CKeySetControlUI::Find(std::string_view name) const
{
    // FindSubControl is not const, so the cast lets the const readers look up sub-controls.
    return const_cast<CKeySetControlUI*>(this)->FindSubControl(name);
}

// Set-up -----------------------------------------------------------------------------------------------

void CKeySetControlUI::SetDeviceKind(int kind)
{
    // kind_ is stored even when the function combo is missing.
    kind_ = kind;
    dui::CComboUI* combo = AsCombo(Find(kFunctionComboName));
    if (!combo)
        return;
    const bool keyboard = kind == kKindKeyboard || kind == kKindKeyboardReceiver;
    for (int i = 0; i < combo->GetCount(); ++i) {
        dui::CControlUI* item = combo->GetItemAt(i);
        const int category = CategoryOfItem(item);
        // Keyboard kinds hide the DPI and gun key items, and every other kind makes every item
        // visible again. A later call can therefore switch from a keyboard kind back to a mouse
        // kind. Hidden items are still present, so ShowCategory can still select them.
        item->SetVisible(!(keyboard && (category == kCategoryDpi || category == kCategoryGunKey)));
    }
}

void CKeySetControlUI::SetMacroNames(const std::vector<std::string>& names)
{
    // Records the full list size before the combo is filled, even if filling stops early or the
    // combo is missing.
    macroCount_ = static_cast<int>(names.size());
    dui::CComboUI* combo = AsCombo(Find(kMacroCombo));
    if (!combo)
        return;
    // Clearing first makes each call replace the list rather than append to it.
    combo->RemoveAll();
    for (const std::string& name : names) {
        if (platform::StopRequested())
            break; // the program ends: the rest of a long list is not worth the wait
        auto* item = new dui::CListLabelElementUI;
        item->SetResourceText(false);
        item->SetText(name);
        item->SetFixedHeight(kMacroItemHeight);
        combo->Add(item);
    }
    // After a refill no macro is selected, so an earlier index cannot point at a different name.
    combo->SelectItem(-1, false, false);
}

void CKeySetControlUI::RemoveMacroName(int index)
{
    dui::CComboUI* combo = AsCombo(Find(kMacroCombo));
    // An index outside the combo is ignored. macroCount_ is resynchronised from the combo only
    // when the removal succeeds.
    if (combo && index >= 0 && index < combo->GetCount() && combo->RemoveAt(index))
        macroCount_ = combo->GetCount();
}

void CKeySetControlUI::RenameMacroName(int index, std::string_view name)
{
    dui::CComboUI* combo = AsCombo(Find(kMacroCombo));
    // A missing combo or a negative index does nothing. Invalidate makes the combo redraw the
    // renamed item.
    if (dui::CControlUI* item = combo && index >= 0 ? combo->GetItemAt(index) : nullptr) {
        item->SetText(name);
        combo->Invalidate();
    }
}

void CKeySetControlUI::SetKeyCaption(std::string_view caption)
{
    if (dui::CControlUI* label = Find(kKeyLabelName)) {
        label->SetResourceText(false);
        label->SetText(caption);
    }
}

// Codes ------------------------------------------------------------------------------------------------

void CKeySetControlUI::ShowCode(const KeyFunctionCode& code, const KeyFunctionCode& defaultCode)
{
    // default_ is stored before keycode::Show runs, and current_ becomes the code Show reports as
    // shown, which need not equal code. The controls are written last, from Show's result, so the
    // display and current_ agree.
    default_ = defaultCode;
    KeyFunctionCode shown;
    const KeySetControls controls = keycode::Show(ReadControls(), code, defaultCode, macroCount_, shown);
    current_ = shown;
    WriteControls(controls);
}

void CKeySetControlUI::ShowDefaultCode()
{
    // Shows the default code and keeps it as the default.
    ShowCode(default_, default_);
}

void CKeySetControlUI::ShowCurrentCode()
{
    // Shows current_ again, for example after BuildCode has changed it.
    ShowCode(current_, default_);
}

KeyFunctionCode CKeySetControlUI::BuildCode()
{
    // Build starts from current_, so fields the controls do not hold, such as the key identifier,
    // carry over. The result becomes current_ for the next ShowCurrentCode.
    current_ = keycode::Build(ReadControls(), current_, default_, macroCount_);
    return current_;
}

// Controls ---------------------------------------------------------------------------------------------

void CKeySetControlUI::SelectModifier(int box)
{
    // Selects only the box with this index. Passing -1, or any value outside 0 to kModifierBoxes -
    // 1, clears every box.
    for (int n = 0; n < kModifierBoxes; ++n)
        if (dui::COptionUI* option = AsOption(Find(ModifierName(n))))
            option->Selected(n == box, false);
}

int CKeySetControlUI::GetModifier() const
{
    // Returns the first selected box, or -1 when none is selected.
    for (int n = 0; n < kModifierBoxes; ++n)
        if (const dui::COptionUI* option = AsOption(Find(ModifierName(n))); option && option->IsSelected())
            return n;
    return -1;
}

void CKeySetControlUI::SetEditButtonsEnabled(bool enabled)
{
    for (std::string_view name : {kSaveButton, kCancelButton})
        if (dui::CControlUI* button = Find(name))
            button->SetEnabled(enabled);
}

void CKeySetControlUI::OnCategoryChosen()
{
    dui::CComboUI* combo = AsCombo(Find(kFunctionComboName));
    // A missing combo gives category -1, which is still passed to ShowPage.
    const int category = combo ? CategoryOfItem(combo->GetItemAt(combo->GetCurSel())) : -1;
    ShowPage(category);
    // Choosing the keyboard key category clears the key edit and all modifier boxes, so the next
    // CaptureKey starts from an empty choice.
    if (category == kCategoryKeyboardKey) {
        ShowKeyRow(-1);
        SelectModifier(-1);
    }
}

void CKeySetControlUI::OnMacroEndChosen()
{
    // The repeat count is shown only while the end combo selects kMacroEndRepeat.
    ShowRepeatLayout(ComboSelection(kMacroEndCombo) == kMacroEndRepeat);
}

bool CKeySetControlUI::CaptureKey(uint8_t scanCode, bool extended)
{
    // An unknown or zero scan code returns false, leaving the controls and current_ untouched.
    const int row = keytables::FindCaptureRow(scanCode, extended);
    if (row < 0)
        return false;
    // A modifier row selects its box and empties the key edit. A plain key keeps any chosen
    // modifier and falls back to box 0 when none is chosen. For example, scan 0x1E gives row 8
    // (A), and current_ gets data 1 = 0x00, data 2 = 0x04.
    if (row < keytables::kModifierRows) {
        SelectModifier(keycode::ModifierBoxOfRow(row));
        ShowKeyRow(-1);
    } else {
        if (GetModifier() < 0)
            SelectModifier(0);
        ShowKeyRow(row);
    }
    const KeyboardKeyRow& key = keytables::KeyboardKeys()[static_cast<size_t>(row)];
    // Only the data bytes change; current_'s type and key identifier stay as they were.
    current_.data1 = key.data1;
    current_.data2 = key.data2;
    return true;
}

// Controls and their state ------------------------------------------------------------------------------

int CKeySetControlUI::ComboSelection(std::string_view name) const
{
    const dui::CComboUI* combo = AsCombo(Find(name));
    return combo ? combo->GetCurSel() : -1;
}

void CKeySetControlUI::SelectComboItem(std::string_view name, int index)
{
    if (dui::CComboUI* combo = AsCombo(Find(name)))
        combo->SelectItem(index, false, false);
}

int CKeySetControlUI::EditNumber(std::string_view name) const
{
    const dui::CControlUI* edit = Find(name);
    const std::string text = edit ? edit->GetText() : std::string();
    int value = 0;
    // Text that does not start with a number, or overflows int, leaves 0. "12ms" gives 12 and "-5"
    // gives -5.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void CKeySetControlUI::SetEditNumber(std::string_view name, int value)
{
    if (dui::CControlUI* edit = Find(name))
        edit->SetText(std::to_string(value));
}

void CKeySetControlUI::ShowKeyRow(int row)
{
    // keyRow_ is stored before the edit lookup, so it is kept even without an edit. The row must
    // be below the table size.
    keyRow_ = row;
    dui::CControlUI* edit = Find(kKeyEditName);
    if (!edit)
        return;
    edit->SetResourceText(false);
    const auto keys = keytables::KeyboardKeys();
    // A negative row empties the edit. ReadControls then treats the key row as -1.
    edit->SetText(row < 0 ? std::string()
                          : keytables::DisplayName(keys[static_cast<size_t>(row)].name,
                                                   keys[static_cast<size_t>(row)].english));
}

void CKeySetControlUI::ShowRepeatLayout(bool show)
{
    if (dui::CControlUI* layout = Find(kRepeatLayout))
        layout->SetVisible(show);
}

KeySetControls CKeySetControlUI::ReadControls() const
{
    KeySetControls c;
    const dui::CComboUI* functions = AsCombo(Find(kFunctionComboName));
    // A missing function combo reads as kCategoryNone.
    c.category = functions ? CategoryOfItem(functions->GetItemAt(functions->GetCurSel())) : kCategoryNone;
    c.mouseButtonItem = ComboSelection(kMouseButtonCombo);
    c.dpiItem = ComboSelection(kDpiCombo);
    c.mediaItem = ComboSelection(kMediaCombo);
    c.systemItem = ComboSelection(kSystemCombo);
    c.combinationItem = ComboSelection(kCombinationCombo);
    c.gunKeyItem = ComboSelection(kGunKeyCombo);
    c.moveDirection = ComboSelection(kMoveCombo);
    c.moveCount = EditNumber(kMoveCount);
    c.moveDelay = EditNumber(kMoveDelay);
    c.moveSpeed = EditNumber(kMoveSpeed);
    c.wheelDirection = ComboSelection(kWheelCombo);
    c.wheelCount = EditNumber(kWheelCount);
    c.wheelDelay = EditNumber(kWheelDelay);
    c.wheelSpeed = EditNumber(kWheelSpeed);
    c.fireInterval = EditNumber(kFireInterval);
    c.fireCount = EditNumber(kFireCount);
    c.modifierBox = GetModifier();
    const dui::CControlUI* keyEdit = Find(kKeyEditName);
    // The row counts only while the key edit shows text, so emptying the edit also drops the row.
    c.keyRow = keyEdit && !keyEdit->GetText().empty() ? keyRow_ : -1;
    c.macroItem = ComboSelection(kMacroCombo);
    c.macroEndItem = ComboSelection(kMacroEndCombo);
    c.macroRepeat = EditNumber(kRepeatEdit);
    const dui::CControlUI* repeat = Find(kRepeatLayout);
    // The repeat flag reads the layout's visibility, not the end combo, so it round-trips through
    // WriteControls.
    c.repeatShown = repeat && repeat->IsVisible();
    return c;
}

void CKeySetControlUI::WriteControls(const KeySetControls& c)
{
    SelectComboItem(kMouseButtonCombo, c.mouseButtonItem);
    SelectComboItem(kDpiCombo, c.dpiItem);
    SelectComboItem(kMediaCombo, c.mediaItem);
    SelectComboItem(kSystemCombo, c.systemItem);
    SelectComboItem(kCombinationCombo, c.combinationItem);
    SelectComboItem(kGunKeyCombo, c.gunKeyItem);
    SelectComboItem(kMoveCombo, c.moveDirection);
    SetEditNumber(kMoveCount, c.moveCount);
    SetEditNumber(kMoveDelay, c.moveDelay);
    SetEditNumber(kMoveSpeed, c.moveSpeed);
    SelectComboItem(kWheelCombo, c.wheelDirection);
    SetEditNumber(kWheelCount, c.wheelCount);
    SetEditNumber(kWheelDelay, c.wheelDelay);
    SetEditNumber(kWheelSpeed, c.wheelSpeed);
    SetEditNumber(kFireInterval, c.fireInterval);
    SetEditNumber(kFireCount, c.fireCount);
    // The modifier is set before the key row, in the same order CaptureKey uses.
    SelectModifier(c.modifierBox);
    ShowKeyRow(c.keyRow);
    SelectComboItem(kMacroCombo, c.macroItem);
    SelectComboItem(kMacroEndCombo, c.macroEndItem);
    SetEditNumber(kRepeatEdit, c.macroRepeat);
    ShowRepeatLayout(c.repeatShown);
    // The category is applied last. It selects the function combo item and page, and may hide the
    // whole layout when no item has that category.
    ShowCategory(c.category);
}

void CKeySetControlUI::ShowCategory(int category)
{
    dui::CComboUI* combo = AsCombo(Find(kFunctionComboName));
    int item = -1;
    // Picks the first item whose user data equals the category. Items hidden by SetDeviceKind
    // still count.
    for (int i = 0; combo && i < combo->GetCount() && item < 0; ++i)
        if (CategoryOfItem(combo->GetItemAt(i)) == category)
            item = i;
    // The whole layout is visible only when some item matches. Category -1 or kCategoryNone hides
    // it, unless an item carries that number.
    if (dui::CControlUI* layout = Find(kLayout))
        layout->SetVisible(item >= 0);
    if (item < 0)
        return;
    combo->SelectItem(item, false, false);
    ShowPage(category);
}

void CKeySetControlUI::ShowPage(int category)
{
    dui::CControlUI* pages = Find(kPages);
    // The page index is the category number itself, so the tab pages must follow the category
    // numbering.
    if (auto* tabs = pages ? static_cast<dui::CTabLayoutUI*>(pages->GetInterface("TabLayout")) : nullptr)
        tabs->SelectItem(category);
}
