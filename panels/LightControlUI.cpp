/*
 * Implements the lighting page by looking its child controls up by name on every call; the only
 * state kept is the panel type, the two same-mode flags and the audio record. SetPanelType has to
 * come before mode changes, because ApplyControlStates picks its table from panelType_ through
 * ControlStateFor. It then enables the group layouts and, on keyboards, shows or hides the
 * keyboard-only layouts and sets the direction texts. SetModeList fills the mode combo, and
 * SelectMode or ShowRecord select a mode and apply its states. The audio path keeps a whole record
 * in audio_: SetAudioLightInfo fills it and the controls, and GetAudioLightInfo folds the controls
 * back into it.
 */
#include "panels/LightControlUI.h"

#include "devices/DeviceKinds.h"
#include "dui/ColorPalette.h"
#include "dui/Combo.h"
#include "dui/ListElement.h"
#include "dui/Option.h"
#include "dui/Progress.h"
#include "dui/ResourceManager.h"
#include "dui/TabLayout.h"
#include "panels/LightControlStates.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

using namespace lightpanel;

constexpr std::string_view kModeCombo = "light_combo_modeSelect";
constexpr std::string_view kCustomModeCombo = "light_combo_custommodeSelect";
constexpr std::string_view kExtraModeCombo = "light_combo_ZZCCmodeSelect";
constexpr std::string_view kAudioModeCombo = "light_combo_audiomodeSelect";
constexpr std::string_view kBrightnessSlider = "deng_light_slider";
constexpr std::string_view kSpeedSlider = "deng_speed_slider";
constexpr std::string_view kPaletteControl = "deng_Color_Pallet";
constexpr std::string_view kColourDisplay = "deng_colordp_btn";
constexpr std::string_view kPresetPrefix = "color_option_";
constexpr std::string_view kSevenColourCheck = "deng_7color_check";
constexpr std::string_view kFirstDirection = "deng_FXL_check";
constexpr std::string_view kSecondDirection = "deng_FXR_check";
constexpr std::string_view kSameMode = "deng_same_mode";
constexpr std::string_view kSpeedLayout = "deng_speed_layout";
constexpr std::string_view kCustomLayout = "lightcustom_layout";
constexpr std::string_view kExtraModeLayout = "light_combo_ZZCCmodeSelectLayout";
constexpr std::string_view kAudioModeLayout = "light_combo_AudiomodeSelectLayout";
constexpr std::string_view kColourLayout = "light_color_layout";
constexpr std::string_view kColourTabs = "light_color_tablayout";
constexpr std::string_view kAudioSevenColourCheck = "deng_7audiocolor_check";
constexpr std::string_view kAudioBackgroundCheck = "audio_BkColor_check";
constexpr std::string_view kAudioForegroundCheck = "audio_FgColor_check";
constexpr std::string_view kAudioPalette = "deng_audioColor_Pallet";
constexpr std::string_view kAudioColourDisplay = "deng_audiocolordp_btn";
constexpr std::string_view kAudioPresetPrefix = "audiocolor_option_";
constexpr std::string_view kAudioColourLayout = "light_audiocolor_layout";
constexpr std::string_view kAudioPaletteLayout = "audiocolorpallet_layout";
constexpr const char* kSetAudioMissing = " SetAudioLightInfo control is NULL";
constexpr const char* kGetAudioMissing = "GetAudioLightInfo control is NULL";
constexpr const char* kAudioTextMissing = "GetLightAudioColor control is NULL";

// The top byte Argb puts on every colour; with zero red, green and blue it is also what the
// palette getters return when the palette is missing.
constexpr uint32_t kNoColour = 0xFF000000;

// The groups the tables switch, by bit.
struct GroupControl
{
    Group group;
    std::string_view name;
};
// Six of the seven groups. The direction layout is handled on its own because the hub's state can
// ask that it be left untouched.
constexpr GroupControl kGroups[] = {
    {kEffect, "lighteffect_layout"},  {kSevenColour, kSevenColourCheck},  {kColour, "deng_color_layout"},
    {kPalette, "colorpallet_layout"}, {kBrightness, "deng_light_layout"}, {kSpeed, kSpeedLayout},
};
constexpr std::string_view kDirectionLayout = "deng_fx_layout";

// Record bytes the panel shows.
constexpr int kRecordMode = 0;
constexpr int kRecordBrightness = 1;
constexpr int kRecordSpeed = 2;
constexpr int kRecordDirection = 3;
constexpr int kRecordSevenColour = 4;
// Red sits at byte 5, with green and blue following at 6 and 7; bytes 8 to 10 and 13 to 15 are not
// read by this panel.
constexpr int kRecordRed = 5;
constexpr int kRecordExtraMode = 11;
constexpr int kRecordColourSet = 12;

// For example, Argb(255, 128, 0) gives 0xFFFF8000.
constexpr uint32_t Argb(uint8_t red, uint8_t green, uint8_t blue)
{
    return kNoColour | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
}

std::string Decimal(int value)
{
    return std::to_string(value);
}

// The leading decimal number of a text; nullopt-like -1 for an empty text, a value above 255 as 256.
int DecimalOf(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.empty())
        return -1;
    long value = 0;
    // from_chars reads an optional minus sign and digits, then stops at the first other character.
    // So "12abc" gives 12, "abc" fails and gives 0, "300" clamps to 256, "-5" clamps to 0, and a
    // number too long for long gives 256, or 0 if it is negative.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? 0 : 256;
    if (error != std::errc())
        return 0;
    // The upper clamp is 256, not 255, so TakeColourEdit can see that the text asked for too much
    // and rewrite it.
    return static_cast<int>(std::clamp(value, 0L, 256L));
}

dui::CProgressUI* AsProgress(dui::CControlUI* control)
{
    return control ? static_cast<dui::CProgressUI*>(control->GetInterface("Progress")) : nullptr;
}

dui::CColorPaletteUI* AsPalette(dui::CControlUI* control)
{
    return control ? static_cast<dui::CColorPaletteUI*>(control->GetInterface("ColorPalette")) : nullptr;
}

} // namespace

CLightControlUI::CLightControlUI()
{
    SetName(kItemName);
}

std::string CLightControlUI::GetClass() const
{
    return std::string(kClassName);
}

void* CLightControlUI::GetInterface(std::string_view name)
{
    // The static_casts adjust this to the base subobject each interface name asks for. Any other
    // name falls through to the layout.
    if (name == kClassName)
        return this;
    if (name == ILightPanelView::kInterfaceName)
        return static_cast<ILightPanelView*>(this);
    if (name == ILightColourView::kInterfaceName)
        return static_cast<ILightColourView*>(this);
    return CHorizontalLayoutUI::GetInterface(name);
}

dui::CControlUI* CLightControlUI::Find(std::string_view name) const
{
    // FindSubControl is not const, hence the const_cast. The search runs on every call, so
    // controls added or removed later are still found correctly.
    return const_cast<CLightControlUI*>(this)->FindSubControl(name);
}

dui::CComboUI* CLightControlUI::Combo(std::string_view name) const
{
    dui::CControlUI* control = Find(name);
    return control ? static_cast<dui::CComboUI*>(control->GetInterface("Combo")) : nullptr;
}

dui::COptionUI* CLightControlUI::Option(std::string_view name) const
{
    dui::CControlUI* control = Find(name);
    return control ? static_cast<dui::COptionUI*>(control->GetInterface("Option")) : nullptr;
}

void CLightControlUI::Enable(std::string_view name, bool enabled)
{
    // SetEnabled is called only when the state actually changes.
    if (dui::CControlUI* control = Find(name); control && control->IsEnabled() != enabled)
        control->SetEnabled(enabled);
}

void CLightControlUI::Show(std::string_view name, bool visible)
{
    if (dui::CControlUI* control = Find(name); control && control->IsVisible() != visible)
        control->SetVisible(visible);
}

// Set-up ---------------------------------------------------------------------------------------------

void CLightControlUI::SetPanelType(int kind)
{
    panelType_ = kind;
}

void CLightControlUI::SetSameModeAllowed(bool allowed)
{
    // Re-applies the table's last answer so that a change of permission updates the button without
    // a new mode.
    sameModeAllowed_ = allowed;
    ShowSameMode(sameModeByTable_);
}

void CLightControlUI::ShowSameMode(bool tableAllows)
{
    // Remembers what the table allowed, so SetSameModeAllowed can recompute. The button shows only
    // when both the table and the device count allow it.
    sameModeByTable_ = tableAllows;
    Show(kSameMode, tableAllows && sameModeAllowed_);
}

void CLightControlUI::SetModeList(const std::vector<std::string>& names, const std::vector<bool>& visible,
                                  int brightnessMax, int speedMax)
{
    if (dui::CComboUI* combo = Combo(kModeCombo)) {
        // The list is rebuilt from scratch; item i stands for mode i, so hidden items still keep
        // their place and the combo index stays equal to the mode number.
        combo->RemoveAll();
        for (size_t i = 0; i < names.size(); ++i) {
            auto* item = new dui::CListLabelElementUI;
            item->SetFixedHeight(kModeItemHeight);
            item->SetText(names[i]); // a language key: the item shows its text
            item->SetUserData(names[i]);
            // A visible list shorter than names leaves the extra items visible. For example, with
            // three names and {true, false}, only the second item is hidden.
            item->SetVisible(i >= visible.size() || visible[i]);
            combo->Add(item);
        }
    }
    // The slider ranges are set even when the combo is missing; a missing slider is skipped.
    if (auto* slider = AsProgress(Find(kBrightnessSlider)))
        slider->SetMaxValue(brightnessMax);
    if (auto* slider = AsProgress(Find(kSpeedSlider)))
        slider->SetMaxValue(speedMax);
}

// Mode and control states ----------------------------------------------------------------------------

void CLightControlUI::SelectMode(int index)
{
    if (dui::CComboUI* combo = Combo(kModeCombo))
        combo->SelectItem(index, false, false);
    // Uses the requested index, not the combo's resulting selection, so a mode the combo lacks
    // still gets its table row, or the fallback.
    ApplyControlStates(index);
}

int CLightControlUI::GetMode() const
{
    const dui::CComboUI* combo = Combo(kModeCombo);
    // -1 both when the combo is missing and when nothing is selected.
    return combo ? combo->GetCurSel() : -1;
}

void CLightControlUI::ApplyControlStates(int mode)
{
    const ControlState state = ControlStateFor(panelType_, mode);
    const bool keyboard = panelType_ == kKindKeyboard;
    // On other kinds the keyboard-only layouts and the direction texts are left exactly as they
    // were.
    if (keyboard) {
        const uint8_t extra = state.keyboard;
        Show(kCustomLayout, (extra & kCustomShown) != 0);
        // Hiding and enabling are separate. Keyboard mode 17 has "1000110" with kSpeedHidden, so
        // its speed layout is enabled by the group loop but still hidden.
        Show(kSpeedLayout, (extra & kSpeedHidden) == 0);
        Show(kExtraModeLayout, (extra & kExtraModeShown) != 0);
        Enable(kColourLayout, (extra & kColourLayoutDisabled) == 0);
        Show(kAudioModeLayout, (extra & kAudioShown) != 0);
        // The colour tabs show page 1 only in the audio mode's row; otherwise they show page 0.
        if (dui::CControlUI* control = Find(kColourTabs))
            if (auto* tabs = static_cast<dui::CTabLayoutUI*>(control->GetInterface("TabLayout")))
                tabs->SelectItem((extra & kAudioShown) != 0 ? 1 : 0);
        ShowDirectionText(kFirstDirection, state.texts.first);
        ShowDirectionText(kSecondDirection, state.texts.second);
    }
    for (const GroupControl& g : kGroups)
        Enable(g.name, (state.enabled & g.group) != 0);
    // For the hub both flags are false, so the direction layout and the same-mode button keep
    // their earlier state.
    if (state.directionTouched)
        Enable(kDirectionLayout, (state.enabled & kDirection) != 0);
    if (state.sameModeTouched)
        ShowSameMode(state.sameMode);
}

void CLightControlUI::ShowDirectionText(std::string_view option, std::string_view key)
{
    dui::CControlUI* control = Find(option);
    if (!control)
        return;
    // The text is the language key; while no language file knows it, its English stands.
    const bool known = dui::CResourceManager::GetInstance()->GetText(key, "text") != key;
    control->SetResourceText(known);
    control->SetText(known ? key : DirectionEnglish(key));
}

// Values ---------------------------------------------------------------------------------------------

void CLightControlUI::SetBrightness(int value)
{
    if (auto* slider = AsProgress(Find(kBrightnessSlider)))
        slider->SetValue(value);
}

int CLightControlUI::GetBrightness() const
{
    const auto* slider = AsProgress(Find(kBrightnessSlider));
    return slider ? slider->GetValue() : 0;
}

void CLightControlUI::SetSpeed(int value)
{
    if (auto* slider = AsProgress(Find(kSpeedSlider)))
        slider->SetValue(value);
}

int CLightControlUI::GetSpeed() const
{
    const auto* slider = AsProgress(Find(kSpeedSlider));
    return slider ? slider->GetValue() : 0;
}

void CLightControlUI::SetColourText(std::string_view edit, std::string_view text)
{
    if (dui::CControlUI* control = Find(edit))
        control->SetText(text);
}

std::string CLightControlUI::GetColourText(std::string_view edit) const
{
    const dui::CControlUI* control = Find(edit);
    return control ? control->GetText() : std::string();
}

bool CLightControlUI::TakeColourEdit(std::string_view edit, int& value)
{
    dui::CControlUI* control = Find(edit);
    if (!control)
        return false;
    // Traced: "300" gives 256, which is taken as 255 and the edit is rewritten "255". "" gives -1,
    // taken as 0, rewritten "0". "abc" gives 0, rewritten "0". "12" stays as it is.
    const int taken = DecimalOf(control->GetText());
    value = std::clamp(taken, 0, 255);
    // taken == 0 also rewrites texts such as "abc" or "-5" that yielded 0, so the edit always ends
    // up showing the number taken.
    if (taken != value || taken == 0)
        control->SetText(Decimal(value)); // "255" for too much, "0" for nothing
    return true;
}

void CLightControlUI::SetPaletteColour(uint32_t argb)
{
    if (auto* palette = AsPalette(Find(kPaletteControl)))
        palette->SetSelectColor(argb);
    // The colour display's background follows the palette colour, even when the palette itself is
    // missing.
    if (dui::CControlUI* display = Find(kColourDisplay))
        display->SetBkColor(argb);
}

uint32_t CLightControlUI::GetPaletteColour() const
{
    const auto* palette = AsPalette(Find(kPaletteControl));
    return palette ? palette->GetSelectColor() : kNoColour;
}

uint32_t CLightControlUI::GetPresetColour(int n) const
{
    // For example, n = 3 looks up "color_option_3". A missing option gives 0 here, unlike the
    // kNoColour the palette getters return.
    const dui::CControlUI* option = Find(std::string(kPresetPrefix) + Decimal(n));
    return option ? option->GetBkColor() : 0;
}

void CLightControlUI::SetSevenColour(bool on)
{
    if (dui::COptionUI* check = Option(kSevenColourCheck))
        check->Selected(on, false);
}

bool CLightControlUI::GetSevenColour() const
{
    const dui::COptionUI* check = Option(kSevenColourCheck);
    return check && check->IsSelected();
}

void CLightControlUI::SetDirection(int flag)
{
    // Both options are set, so exactly one ends up selected: non-zero selects the first, zero the
    // second. GetDirection reads only the first.
    if (dui::COptionUI* first = Option(kFirstDirection))
        first->Selected(flag != 0, false);
    if (dui::COptionUI* second = Option(kSecondDirection))
        second->Selected(flag == 0, false);
}

int CLightControlUI::GetDirection() const
{
    const dui::COptionUI* first = Option(kFirstDirection);
    // 1 only when the first option exists and is selected; a missing option reads as 0.
    return first && first->IsSelected() ? 1 : 0;
}

void CLightControlUI::SelectCustomMode(int index)
{
    if (dui::CComboUI* combo = Combo(kCustomModeCombo))
        combo->SelectItem(index, false, false);
}

int CLightControlUI::GetCustomMode() const
{
    const dui::CComboUI* combo = Combo(kCustomModeCombo);
    return combo ? combo->GetCurSel() : -1;
}

void CLightControlUI::SelectExtraMode(int index)
{
    if (dui::CComboUI* combo = Combo(kExtraModeCombo))
        combo->SelectItem(index, false, false);
}

int CLightControlUI::GetExtraMode() const
{
    const dui::CComboUI* combo = Combo(kExtraModeCombo);
    return combo ? combo->GetCurSel() : -1;
}

void CLightControlUI::SetLightColour(uint8_t red, uint8_t green, uint8_t blue)
{
    const uint8_t rgb[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c)
        SetColourText(kEditNames[c], Decimal(rgb[c]));
    SetPaletteColour(Argb(red, green, blue));
}

void CLightControlUI::GetLightColour(uint8_t& red, uint8_t& green, uint8_t& blue) const
{
    // The colour is read from the palette alone, not from the edits. A missing palette gives
    // kNoColour, so red, green and blue are all 0.
    const uint32_t colour = GetPaletteColour();
    red = static_cast<uint8_t>(colour >> 16);
    green = static_cast<uint8_t>(colour >> 8);
    blue = static_cast<uint8_t>(colour);
}

void CLightControlUI::ShowRecord(const std::array<uint8_t, 16>& record)
{
    // The record's mode byte is the mode combo index. SelectMode applies that mode's states before
    // the values are written.
    SelectMode(record[kRecordMode]);
    SetBrightness(record[kRecordBrightness]);
    SetSpeed(record[kRecordSpeed]);
    SetLightColour(record[kRecordRed], record[kRecordRed + 1], record[kRecordRed + 2]);
    SetSevenColour(record[kRecordSevenColour] != 0);
    SetDirection(record[kRecordDirection]);
    // The same states are applied again after all the values are written, before the extra mode
    // and colour set combos are selected.
    ApplyControlStates(record[kRecordMode]);
    SelectExtraMode(record[kRecordExtraMode]);
    SelectCustomMode(record[kRecordColourSet]);
}

// Audio colours --------------------------------------------------------------------------------------

void CLightControlUI::ShowAudioColour(const uint8_t* rgb)
{
    // rgb must point to three bytes, red, green and blue; the callers pass an offset into the
    // audio record.
    for (int c = 0; c < 3; ++c)
        if (dui::CControlUI* edit = Find(kAudioEditNames[c]))
            edit->SetText(Decimal(rgb[c]));
    const uint32_t colour = Argb(rgb[0], rgb[1], rgb[2]);
    if (auto* palette = AsPalette(Find(kAudioPalette)))
        palette->SetSelectColor(colour);
    if (dui::CControlUI* display = Find(kAudioColourDisplay))
        display->SetBkColor(colour);
}

bool CLightControlUI::SetAudioLightInfo(const AudioRecord& record)
{
    dui::CComboUI* mode = Combo(kAudioModeCombo);
    dui::COptionUI* background = Option(kAudioBackgroundCheck);
    dui::COptionUI* foreground = Option(kAudioForegroundCheck);
    dui::COptionUI* seven = Option(kAudioSevenColourCheck);
    // All eight controls are checked before any change, so a missing one leaves both the panel and
    // audio_ unchanged.
    if (!mode || !background || !foreground || !seven || !AsPalette(Find(kAudioPalette)) ||
        !Find(kAudioColourDisplay) || !Find(kAudioColourLayout) || !Find(kAudioPaletteLayout)) {
        platform::DebugOutput(kSetAudioMissing);
        return false;
    }
    // The whole record is kept, including bytes this panel never shows, and GetAudioLightInfo
    // hands those back unchanged.
    audio_ = record;
    mode->SelectItem(record[kAudioMode], false, false);
    // Editing the foreground selects its check, enables the seven-colour check and selects it when
    // that byte is set. Editing the background disables the seven-colour check and clears it.
    const bool editForeground = record[kAudioForegroundSelected] != 0;
    background->Selected(!editForeground, false);
    foreground->Selected(editForeground, false);
    seven->SetEnabled(editForeground);
    seven->Selected(editForeground && record[kAudioSevenColour] != 0, false);
    ShowAudioColour(&record[editForeground ? kAudioForeground : kAudioBackground]);
    // Only kAudioModeFixedColours disables the colour and palette layouts; every other mode byte
    // enables them.
    const bool colours = record[kAudioMode] != kAudioModeFixedColours;
    Enable(kAudioColourLayout, colours);
    Enable(kAudioPaletteLayout, colours);
    return true;
}

bool CLightControlUI::GetAudioLightInfo(bool refresh, AudioRecord& record)
{
    dui::CComboUI* mode = Combo(kAudioModeCombo);
    dui::COptionUI* background = Option(kAudioBackgroundCheck);
    dui::COptionUI* foreground = Option(kAudioForegroundCheck);
    dui::COptionUI* seven = Option(kAudioSevenColourCheck);
    dui::CControlUI* display = Find(kAudioColourDisplay);
    if (!mode || !background || !foreground || !seven || !display) {
        platform::DebugOutput(kGetAudioMissing);
        return false;
    }
    // A selection of -1 (none) is stored as mode 0.
    audio_[kAudioMode] = static_cast<uint8_t>(std::max(mode->GetCurSel(), 0));
    audio_[kAudioSevenColour] = seven->IsSelected() ? 1 : 0;
    // Which colour the controls edit: a selected background check takes the colour being edited away
    // from the foreground; otherwise the foreground is edited.
    bool editForeground = true;
    // With the background check unselected, the foreground is edited. With it selected, a stored
    // foreground flag switches the edit to the background; otherwise the foreground check decides.
    // For example, a stored flag of 1 followed by a click on the background gives false.
    if (background->IsSelected())
        editForeground = audio_[kAudioForegroundSelected] != 0 ? false : foreground->IsSelected();
    audio_[kAudioForegroundSelected] = editForeground ? 1 : 0;
    // Without refresh the stored colours stay as they were; with it, the display's red, green and
    // blue replace only the colour being edited.
    if (refresh) {
        const uint32_t colour = display->GetBkColor();
        uint8_t* rgb = &audio_[editForeground ? kAudioForeground : kAudioBackground];
        rgb[0] = static_cast<uint8_t>(colour >> 16);
        rgb[1] = static_cast<uint8_t>(colour >> 8);
        rgb[2] = static_cast<uint8_t>(colour);
    }
    // The caller receives a copy of audio_ after all these updates.
    record = audio_;
    return true;
}

bool CLightControlUI::GetAudioColourText(std::string_view edit, std::string& text) const
{
    const dui::CControlUI* control = Find(edit);
    if (!control) {
        platform::DebugOutput(kAudioTextMissing);
        return false;
    }
    text = control->GetText();
    return true;
}

uint32_t CLightControlUI::GetPresetAudioColour(int n) const
{
    const std::string name = std::string(kAudioPresetPrefix) + Decimal(n);
    // The debug line names the option looked up; a missing option gives 0.
    platform::DebugPrintf("%s GetLightAudioColor\n", name.c_str());
    const dui::CControlUI* option = Find(name);
    return option ? option->GetBkColor() : 0;
}

uint32_t CLightControlUI::GetAudioPaletteColour() const
{
    const auto* palette = AsPalette(Find(kAudioPalette));
    return palette ? palette->GetSelectColor() : kNoColour;
}
