#pragma once
// CKeySetControlUI: the key assignment panel of the keyboard and mouse pages ("KeySetControlItem"; its
// children come from "XML\CustomControlXML\KeySetControl.xml"). It shows a key's function code in its
// controls (the category in "keyset_function_combo" and that category's page of
// "function_switch_tablayout") and turns the controls back into a code (KeyCodeConversion). It keeps
// the code being edited and the key's own (default) code; the main window moves codes between it and
// the device's key map, and hands it the keys captured from the real keyboard.
//
// UI thread only. Controls are looked up by name when used; a missing one makes the step that needs
// it do nothing.

#include "dui/HorizontalLayout.h"
#include "panels/KeyCodeConversion.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CKeySetControlUI : public dui::CHorizontalLayoutUI
{
public:
    static constexpr std::string_view kClassName = "KeySetControl";
    static constexpr std::string_view kItemName = "KeySetControlItem";
    static constexpr std::string_view kKeyEditName = "keyset_keyboard_text_edit";
    static constexpr std::string_view kFunctionComboName = "keyset_function_combo";
    static constexpr std::string_view kKeyLabelName = "keyset_key_label";
    static constexpr int kMacroItemHeight = 30;
    static constexpr int kModifierBoxes = 5;

    CKeySetControlUI();

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;

    // Set-up.
    // Keyboard (1): hides the DPI and gun key categories; the mouse (2) offers every category.
    void SetDeviceKind(int kind);
    int GetDeviceKind() const { return kind_; }
    // The macro combo's items: one per macro name; none selected.
    void SetMacroNames(const std::vector<std::string>& names);
    void RemoveMacroName(int index);
    void RenameMacroName(int index, std::string_view name);
    // The key being edited, as the label above the category names it.
    void SetKeyCaption(std::string_view caption);

    // Codes.
    void ShowCode(const KeyFunctionCode& code, const KeyFunctionCode& defaultCode);
    void ShowDefaultCode();
    void ShowCurrentCode();
    // The code the controls describe; it becomes the current code.
    KeyFunctionCode BuildCode();
    const KeyFunctionCode& CurrentCode() const { return current_; }
    const KeyFunctionCode& DefaultCode() const { return default_; }

    // Controls.
    void SelectModifier(int box);
    // The first selected modifier box; -1 when none.
    int GetModifier() const;
    void SetEditButtonsEnabled(bool enabled);
    // "keyset_function_combo" chose a category: its page shows; the keyboard key page starts empty.
    void OnCategoryChosen();
    // "keyset_macro_over_combo": the repeat count shows exactly for the repeating end condition.
    void OnMacroEndChosen();
    // A key captured from the keyboard (set-1 scan code and extended flag): a modifier selects its box
    // and empties the key name, another key keeps the box (box 0 when none) and shows its name; the
    // key's data bytes become the current code's. False when no key of the table has that scan code.
    bool CaptureKey(uint8_t scanCode, bool extended);

private:
    dui::CControlUI* Find(std::string_view name) const;
    KeySetControls ReadControls() const;
    void WriteControls(const KeySetControls& controls);
    // Selects the category's item quietly and shows its page; hides the layout when no item has it.
    void ShowCategory(int category);
    void ShowPage(int category);
    int ComboSelection(std::string_view name) const;
    void SelectComboItem(std::string_view name, int index);
    int EditNumber(std::string_view name) const;
    void SetEditNumber(std::string_view name, int value);
    void ShowKeyRow(int row);
    void ShowRepeatLayout(bool show);

    int kind_ = 0;
    int macroCount_ = 0;
    int keyRow_ = -1; // the key table row the key edit names; -1 when empty
    KeyFunctionCode current_;
    KeyFunctionCode default_;
};
