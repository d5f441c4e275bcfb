#include "app/NotifyRouter.h"

#include "devices/DeviceKinds.h"
#include "devices/IndexedControlName.h"
#include "dui/Control.h"
#include "dui/Progress.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <charconv>
#include <string>

std::optional<NotifyName> SplitNotifyName(std::string_view name)
{
    const size_t cut = name.rfind('_');
    if (cut == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = name.substr(cut + 1);
    int index = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
    if (error != std::errc() || rest.empty() || rest[0] == '-') {
        index = 0; // no digits, or more than an int holds
    }
    (void)end;
    return NotifyName{name.substr(0, cut + 1), index};
}

namespace {

// The DPI range the zentor edits accept.
constexpr int kZentorDpiMin = 200;
constexpr int kZentorDpiMax = 6500;
constexpr std::string_view kZentorSlider = "zentor_DPI_slider_";
constexpr std::string_view kZentorEdit = "zentor_DPI_edit_";

// A decimal number from the start of a text; 0 when it has none.
int LeadingDecimal(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    int value = 0;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        return text.front() == '-' ? kZentorDpiMin : kZentorDpiMax;
    }
    return error == std::errc() ? value : 0;
}

std::string IndexedName(std::string_view prefix, int index)
{
    return std::string(prefix) + std::to_string(index);
}

void WindowInit(IRouteTarget& t, const RouteCall&)
{
    t.OnWindowInit();
}
void RootResized(IRouteTarget& t, const RouteCall&)
{
    t.OnRootResized();
}
void CloseToTray(IRouteTarget& t, const RouteCall&)
{
    t.CloseToTray();
}
void HideWindow(IRouteTarget& t, const RouteCall&)
{
    t.HideMainWindow();
}
void ToggleLight(IRouteTarget& t, const RouteCall&)
{
    t.ToggleLightControl();
}
void SysCommand(IRouteTarget& t, const RouteCall& c)
{
    t.SystemCommand(static_cast<dui::WPARAM>(c.argument));
}
void SelectionChanged(IRouteTarget& t, const RouteCall&)
{
    t.DeviceSelectionChanged();
}
void Neighbour(IRouteTarget& t, const RouteCall& c)
{
    t.SelectNeighbourDevice(c.argument);
}
void ProfileTimer(IRouteTarget& t, const RouteCall&)
{
    t.StartProfileTimer();
}
void Profile(IRouteTarget& t, const RouteCall& c)
{
    t.RunProfileAction(static_cast<ProfileAction>(c.argument));
}
void FunctionTab(IRouteTarget& t, const RouteCall& c)
{
    t.SelectFunctionTab(c.argument);
}
void Hook(IRouteTarget& t, const RouteCall& c)
{
    t.HookControl(c.argument != 0);
}
void Settings(IRouteTarget& t, const RouteCall& c)
{
    t.OpenSettingsWindow(c.argument != 0);
}
void Music(IRouteTarget& t, const RouteCall&)
{
    t.OpenMusicWindow();
}
void SameMode(IRouteTarget& t, const RouteCall&)
{
    t.SynchroniseLighting();
}

void About(IRouteTarget& t, const RouteCall&)
{
    t.OpenAboutWindow();
}

void Skin(IRouteTarget& t, const RouteCall& c)
{
    t.OpenSkinFrame(c.sender);
}

// The key panel: the rule's argument is the step, the index of an indexed name its argument. A
// modifier box that was given up (not selected) changes nothing.
void KeyPanel(IRouteTarget& t, const RouteCall& c)
{
    const auto action = static_cast<KeyPanelAction>(c.argument);
    if (action == KeyPanelAction::Modifier && c.sender && !c.sender->IsSelected()) {
        return;
    }
    t.RunKeyPanelAction(action, c.index);
}

// The macro editor: the rule's argument holds the step in its low byte and the step's own argument
// above it.
void Macro(IRouteTarget& t, const RouteCall& c)
{
    t.RunMacroAction(static_cast<MacroAction>(c.argument & 0xFF), c.argument >> 8);
}

void RecoilFile(IRouteTarget& t, const RouteCall& c)
{
    t.RunRecoilFile(c.argument != 0);
}

// The headset's panels: the rule's argument is the action, the index of an indexed name its argument.
// A preset or effect option reports being given up too; only the one chosen acts.
void Headset(IRouteTarget& t, const RouteCall& c)
{
    const auto action = static_cast<HeadsetAction>(c.argument);
    const bool choice = action == HeadsetAction::EqPreset || action == HeadsetAction::MagicEffect;
    if (choice && c.sender && !c.sender->IsSelected()) {
        return;
    }
    t.RunHeadsetAction(action, c.index);
}

// The lighting panel: the rule's argument holds the step in its low byte and the step's own argument
// above it; an indexed name gives its index instead. Of an option pair only the option that became
// selected acts.
void Light(IRouteTarget& t, const RouteCall& c)
{
    const auto action = static_cast<LightAction>(c.argument & 0xFF);
    const bool pair = action == LightAction::Direction || action == LightAction::AudioColourPart;
    if (pair && c.sender && !c.sender->IsSelected()) {
        return;
    }
    t.RunLightAction(action, (c.argument >> 8) + c.index);
}

// While a zentor DPI slider is dragged its value shows in the edit of the same index.
void ZentorDrag(IRouteTarget& t, const RouteCall& c)
{
    auto* slider = c.sender ? static_cast<dui::CProgressUI*>(c.sender->GetInterface("Progress")) : nullptr;
    dui::CControlUI* edit = t.FindControl(IndexedName(kZentorEdit, c.index));
    if (slider && edit) {
        edit->SetText(std::to_string(slider->GetValue()));
    }
}

// A zentor DPI edit that loses the focus: its value, clamped to the DPI range, goes back into the edit
// and into the slider of the same index.
void ZentorEdit(IRouteTarget& t, const RouteCall& c)
{
    if (!c.sender) {
        return;
    }
    const int dpi = std::clamp(LeadingDecimal(c.sender->GetText()), kZentorDpiMin, kZentorDpiMax);
    c.sender->SetText(std::to_string(dpi));
    dui::CControlUI* control = t.FindControl(IndexedName(kZentorSlider, c.index));
    if (auto* slider =
            control ? static_cast<dui::CProgressUI*>(control->GetInterface("Progress")) : nullptr) {
        slider->SetValue(dpi);
    }
}

// An audio colour slider: its value goes to the audio capture program (the rule's argument is the
// recorder command, 6-8 for red, green, blue) and shows in its label as "R %d", "G %d" or "B %d".
void AudioSlider(IRouteTarget& t, const RouteCall& c)
{
    auto* slider = c.sender ? static_cast<dui::CProgressUI*>(c.sender->GetInterface("Progress")) : nullptr;
    if (!slider) {
        return;
    }
    const char channel = c.argument == 7 ? 'G' : c.argument == 8 ? 'B' : 'R';
    const int value = slider->GetValue();
    t.AudioColourChanged(c.argument, value);
    if (dui::CControlUI* label = t.FindControl(std::string(1, channel) + "_light_label")) {
        label->SetText(std::string(1, channel) + " " + std::to_string(value));
    }
}

using M = NameMatch;
using D = DeviceCondition;
constexpr NameCase kCase = NameCase::Sensitive;
constexpr NameCase kNoCase = NameCase::Insensitive;

constexpr RouteRule Exact(std::string_view name, D condition, RouteHandler handler, int argument = 0,
                          bool endsHere = false)
{
    return {name, M::Exact, kNoCase, condition, handler, argument, endsHere};
}
constexpr RouteRule Prefix(std::string_view name, D condition, RouteHandler handler)
{
    return {name, M::Prefix, kNoCase, condition, handler, 0, false};
}
constexpr RouteRule ExactCase(std::string_view name, RouteHandler handler, int argument)
{
    return {name, M::Exact, kCase, D::Device, handler, argument, false};
}
constexpr RouteRule ProfileButton(std::string_view name, ProfileAction action)
{
    return Exact(name, D::Device, &Profile, static_cast<int>(action));
}
constexpr RouteRule HeadsetRule(std::string_view name, HeadsetAction action)
{
    return Exact(name, D::Headset, &Headset, static_cast<int>(action));
}
constexpr RouteRule HeadsetPrefix(std::string_view name, HeadsetAction action)
{
    return {name, M::Prefix, kNoCase, D::Headset, &Headset, static_cast<int>(action), false};
}
constexpr RouteRule KeyRule(std::string_view name, KeyPanelAction action)
{
    return Exact(name, D::Device, &KeyPanel, static_cast<int>(action));
}
constexpr int MacroArgument(MacroAction action, int argument)
{
    return static_cast<int>(action) | argument << 8;
}
constexpr RouteRule MacroRule(std::string_view name, MacroAction action, int argument = 0,
                              NameCase nameCase = NameCase::Insensitive)
{
    return {name, M::Exact, nameCase, D::Device, &Macro, MacroArgument(action, argument), false};
}
// Recording around the chosen event: delay mode 0 takes the editor's own choice.
constexpr RouteRule RecordRule(std::string_view name, int delayMode, int captureMode)
{
    return MacroRule(name, MacroAction::Record, delayMode | captureMode << 8);
}
// Mouse buttons from the event menu: kind 0 press, 1 release, 2 click.
constexpr RouteRule ButtonRule(std::string_view name, int button, int kind)
{
    return MacroRule(name, MacroAction::InsertButton, button | kind << 8);
}
constexpr int kAppend = 4, kBefore = 8, kAfter = 16, kReplace = 32;
constexpr RouteRule LightRule(std::string_view name, LightAction action, int argument = 0,
                              D condition = D::Device)
{
    return Exact(name, condition, &Light, static_cast<int>(action) | argument << 8);
}
constexpr RouteRule LightPrefix(std::string_view name, LightAction action, D condition = D::Device)
{
    return {name, M::Prefix, kNoCase, condition, &Light, static_cast<int>(action), false};
}
using L = LightAction;

// The caption buttons end here: the library's own caption handling would close the window.
constexpr RouteRule kClickRules[] = {
    Exact("closebtn", D::Always, &CloseToTray, 0, true),
    Exact("nodevice_ok_btn", D::Always, &HideWindow),
    Exact("control_light_status", D::Always, &ToggleLight),
    Exact("minbtn", D::Always, &SysCommand, static_cast<int>(dui::SC_MINIMIZE), true),
    Exact("maxbtn", D::Always, &SysCommand, static_cast<int>(dui::SC_MAXIMIZE), true),
    Exact("restorebtn", D::Always, &SysCommand, static_cast<int>(dui::SC_RESTORE), true),
    Exact("skinbtn", D::Always, &Skin),
    Exact("setbtn", D::Always, &Settings, 0),
    {"key_", M::Prefix, kNoCase, D::Device, &KeyPanel, static_cast<int>(KeyPanelAction::ChooseKey), false},
    LightPrefix("color_option_", L::Preset),
    LightPrefix("audiocolor_option_", L::AudioPreset, D::Keyboard),
    LightPrefix("DPI_color_option_", L::PickDpiColour, D::Mouse),
    // The factory settings of the device: its current profile back to the defaults, then applied.
    ProfileButton("default_btn", ProfileAction::Reset),
    ProfileButton("device_add_btn", ProfileAction::Add),
    ProfileButton("device_sub_btn", ProfileAction::Delete),
    ProfileButton("device_copy_btn", ProfileAction::Copy),
    ProfileButton("device_export_btn", ProfileAction::Export),
    ProfileButton("device_import_btn", ProfileAction::Import),
    ProfileButton("device_reset_btn", ProfileAction::Reset),
    ProfileButton("device_profile_edit_save_btn", ProfileAction::Rename),
    ProfileButton("device_link_btn", ProfileAction::Link),
    ProfileButton("device_unlink_btn", ProfileAction::Unlink),
    KeyRule("key_butt_keysave", KeyPanelAction::Update),
    KeyRule("key_butt_keydefalut", KeyPanelAction::Default),
    KeyRule("key_butt_keycancel", KeyPanelAction::Cancel),
    KeyRule("key_butt_prosave", KeyPanelAction::Write),
    RecordRule("macro_btn_starredio", 0, kAppend),
    MacroRule("macro_btn_stopredio", MacroAction::StopRecording),
    MacroRule("macro_btn_name_add", MacroAction::Add),
    MacroRule("macro_btn_name_sub", MacroAction::Delete),
    MacroRule("macro_btn_name_edit", MacroAction::Rename),
    MacroRule("macro_btn_save", MacroAction::Save),
    MacroRule("macro_btn_cancel", MacroAction::Cancel),
    MacroRule("macro_btn_export", MacroAction::Export),
    MacroRule("macro_btn_import", MacroAction::Import),
    MacroRule("macro_btn_up", MacroAction::Up),
    MacroRule("macro_btn_down", MacroAction::Down),
    MacroRule("macro_btn_uptop", MacroAction::Top),
    MacroRule("macro_btn_downbottom", MacroAction::Bottom),
    MacroRule("macro_btn_delete", MacroAction::DeleteEvent),
    MacroRule("macro_btn_deleteall", MacroAction::DeleteAll),
    Exact("shootdate_import_btn", D::Mouse, &RecoilFile, 1),
    Exact("shootdate_export_btn", D::Mouse, &RecoilFile, 0),
    LightRule("custom_bright_color_btn", L::CustomLit, 0, D::Keyboard),
    LightRule("custom_off_color_btn", L::CustomOff, 0, D::Keyboard),
    Exact("deng_same_mode", D::Device, &SameMode),
    HeadsetRule("hs_EQ_btn_save", HeadsetAction::SaveCustomEq),
    HeadsetRule("hs_EQ_btn_delete", HeadsetAction::DeleteCustomEq),
    ExactCase("profile_fun_spread_btn", &Profile, static_cast<int>(ProfileAction::ToggleMenu)),
    ExactCase("profile_links_btn", &Profile, static_cast<int>(ProfileAction::ToggleLinks)),
    MacroRule("macro_inset_moveleftkey_btn", MacroAction::InsertMove, 0, kCase),
    MacroRule("macro_inset_moverightkey_btn", MacroAction::InsertMove, 1, kCase),
    MacroRule("macro_inset_moveupkey_btn", MacroAction::InsertMove, 2, kCase),
    MacroRule("macro_inset_movedownkey_btn", MacroAction::InsertMove, 3, kCase),
    Exact("device_select_prev", D::Always, &Neighbour, -1),
    Exact("device_select_next", D::Always, &Neighbour, +1),
    LightRule("Close_bkColor_btn", L::AudioBackgroundOff, 0, D::Keyboard),
    // The colour displays open the colour picker.
    LightRule("deng_colordp_btn", L::PickColour),
    LightRule("deng_audiocolordp_btn", L::PickAudioColour, 0, D::Keyboard),
    Exact("music_setting_btn", D::Always, &Music),
};

// The device pages handle their own settings controls (the keyboard's options, the mouse's DPI stages,
// report rate, pointer, wheel and recoil controls) themselves: those take no route here, so that every
// control has one route (tests/app/ControlRoutesTest.cpp holds both to it).
constexpr RouteRule kOptionRules[] = {
    HeadsetPrefix("magic_option_", HeadsetAction::MagicEffect),
    HeadsetPrefix("6533_eq_option_", HeadsetAction::EqPreset),
    {"key_ComBox_check_", M::Prefix, kNoCase, D::Device, &KeyPanel,
     static_cast<int>(KeyPanelAction::Modifier), false},
    Exact("device_select", D::Always, &SelectionChanged),
    Exact("synchro_device_select", D::Always, &SelectionChanged),
    Exact("deng_Op_tab", D::Device, &FunctionTab, 1),
    Exact("key_Op_tab", D::Device, &FunctionTab, 2),
    Exact("macro_Op_tab", D::Device, &FunctionTab, 3),
    Exact("system_Op_tab", D::Device, &FunctionTab, 4),
    Exact("cursor_Op_tab", D::Device, &FunctionTab, 5),
    Exact("6533_voice_Op_tab", D::Device, &FunctionTab, 6),
    Exact("magic_Op_tab", D::Device, &FunctionTab, 7),
    Exact("Virtual7.1_Op_tab", D::Device, &FunctionTab, 8),
    LightRule("deng_FXL_check", L::Direction, 1),
    LightRule("deng_FXR_check", L::Direction, 0),
    LightRule("deng_7color_check", L::SevenColour),
    HeadsetRule("magic_enable_option", HeadsetAction::MagicVoice),
    HeadsetRule("6533_MicIn_option", HeadsetAction::MicInMute),
    HeadsetRule("6533_MicMoniter_option", HeadsetAction::MonitorMute),
    HeadsetRule("hs_surround_option", HeadsetAction::Surround),
    HeadsetRule("hs_reverb_option", HeadsetAction::Reverb),
    HeadsetRule("hs_noise_option", HeadsetAction::NoiseCancel),
    LightRule("deng_7audiocolor_check", L::AudioSevenColour, 0, D::Keyboard),
    LightRule("audio_BkColor_check", L::AudioColourPart, 0, D::Keyboard),
    LightRule("audio_FgColor_check", L::AudioColourPart, 0, D::Keyboard),
};

constexpr RouteRule kSliderRules[] = {
    HeadsetPrefix("6533_eq_hz_slider_", HeadsetAction::EqBand),
    LightRule("deng_light_slider", L::Brightness),
    LightRule("deng_speed_slider", L::Speed),
    HeadsetRule("6533_MicIn_slider", HeadsetAction::MicInLevel),
    HeadsetRule("6533_MicMoniter_slider", HeadsetAction::MonitorLevel),
    HeadsetRule("hs_reverb_environment_slider", HeadsetAction::ReverbSetting),
    HeadsetRule("hs_reverb_room_slider", HeadsetAction::ReverbSetting),
    Exact("R_light_slider", D::Device, &AudioSlider, 6),
    Exact("G_light_slider", D::Device, &AudioSlider, 7),
    Exact("B_light_slider", D::Device, &AudioSlider, 8),
};

constexpr RouteRule kSliderDragRules[] = {
    Prefix(kZentorSlider, D::Device, &ZentorDrag),
};

constexpr RouteRule kComboRules[] = {
    Exact("device_profile_combo", D::Device, &ProfileTimer),
    LightRule("light_combo_modeSelect", L::Mode),
    LightRule("light_combo_custommodeSelect", L::CustomMode, 0, D::Keyboard),
    LightRule("light_combo_ZZCCmodeSelect", L::ExtraMode, 0, D::Keyboard),
    LightRule("light_combo_audiomodeSelect", L::AudioMode, 0, D::Keyboard),
    KeyRule("keyset_function_combo", KeyPanelAction::Category),
    KeyRule("keyset_macro_over_combo", KeyPanelAction::MacroEnd),
    MacroRule("macro_name_list", MacroAction::Choose),
    HeadsetRule("custom_eq_name_combo", HeadsetAction::CustomEq),
};

// After the combo table: these refresh the key assignment being edited.
constexpr RouteRule Refresh(std::string_view name)
{
    return KeyRule(name, KeyPanelAction::Update);
}
constexpr RouteRule kComboRefreshRules[] = {
    Refresh("keyset_function_combo"),   Refresh("keyset_mousekey_combo"), Refresh("keyset_mouseswing_combo"),
    Refresh("keyset_mousewheel_combo"), Refresh("keyset_mousedpi_combo"), Refresh("keyset_media_combo"),
    Refresh("keyset_system_combo"),     Refresh("keyset_macro_combo"),    Refresh("keyset_macro_over_combo"),
    Refresh("keyset_gunkey_combo"),     Refresh("keyset_combokey_combo"),
};

constexpr RouteRule kEditRules[] = {
    Prefix(kZentorEdit, D::Device, &ZentorEdit),
    LightRule("deng_edit_R", L::ColourEdit, 0),
    LightRule("deng_edit_G", L::ColourEdit, 1),
    LightRule("deng_edit_B", L::ColourEdit, 2),
    LightRule("deng_audioedit_R", L::AudioEdit, 0, D::Keyboard),
    LightRule("deng_audioedit_G", L::AudioEdit, 1, D::Keyboard),
    LightRule("deng_audioedit_B", L::AudioEdit, 2, D::Keyboard),
    MacroRule("macro_delay", MacroAction::DelayEdited),
    Refresh("keyset_mouseswing_num_edit"),
    Refresh("keyset_mouseswing_delay_edit"),
    Refresh("keyset_mouseswing_speed_edit"),
    Refresh("keyset_mousewheel_num_edit"),
    Refresh("keyset_mousewheel_delay_edit"),
    Refresh("keyset_mousewheel_speed_edit"),
    Refresh("keyset_mousefire_interval_edit"),
    Refresh("keyset_mousefire_num_edit"),
    Refresh("keyset_macro_cycle_edit"),
};

// The key capture's edit stops capturing when it loses the focus; Return is a key it captures.
constexpr RouteRule kCaptureEditRules[] = {
    // Stopping key capture must also work once the device has gone.
    Exact("keyset_keyboard_text_edit", D::Always, &Hook, 0),
};

constexpr RouteRule kColourRules[] = {
    LightRule("deng_Color_Pallet", L::Palette),
    LightRule("deng_audioColor_Pallet", L::AudioPalette, 0, D::Keyboard),
};

constexpr RouteRule kSelectEndRules[] = {
    LightRule("device_key_light", L::KeysSelected),
    LightRule("mouse_device_key_light", L::LedsSelected),
};

constexpr RouteRule kWindowInitRules[] = {{"", M::Any, kNoCase, D::Always, &WindowInit, 0, false}};
constexpr RouteRule kWindowSizeRules[] = {Exact("root", D::Always, &RootResized)};
constexpr RouteRule kItemActivateRules[] = {MacroRule("macro_action", MacroAction::EventMenu)};
constexpr RouteRule kSetFocusRules[] = {Exact("keyset_keyboard_text_edit", D::Device, &Hook, 1)};

constexpr RouteRule kMenuRules[] = {
    Exact("about_menu", D::Always, &About),
    Exact("setwnd_menu", D::Always, &Settings, 1),
    // "record time" follows the editor's fixed-delay option, as the record button does.
    RecordRule("redio_previous_record_time", 0, kBefore),
    RecordRule("redio_previous_constant_time", 2, kBefore),
    RecordRule("redio_previous_ignore_time", 3, kBefore),
    RecordRule("redio_later_record_time", 0, kAfter),
    RecordRule("redio_later_constant_time", 2, kAfter),
    RecordRule("redio_later_ignore_time", 3, kAfter),
    ButtonRule("left_down", 0x01, 0),
    ButtonRule("left_up", 0x01, 1),
    ButtonRule("left_click", 0x01, 2),
    ButtonRule("middle_down", 0x04, 0),
    ButtonRule("middle_up", 0x04, 1),
    ButtonRule("middle_click", 0x04, 2),
    ButtonRule("right_down", 0x02, 0),
    ButtonRule("right_up", 0x02, 1),
    ButtonRule("right_click", 0x02, 2),
    ButtonRule("forward_down", 0x10, 0),
    ButtonRule("forward_up", 0x10, 1),
    ButtonRule("forward_click", 0x10, 2),
    ButtonRule("back_down", 0x08, 0),
    ButtonRule("back_up", 0x08, 1),
    ButtonRule("back_click", 0x08, 2),
    RecordRule("macro_action_edit", 3, kReplace),
};

constexpr NotifyTypeEntry kTypes[] = {
    {"windowinit", kWindowInitRules, {}, true},
    {"windowsize", kWindowSizeRules, {}, true},
    {"colorchanged", kColourRules, {}, true},
    {"click", kClickRules, {}, true},
    {"selectchanged", kOptionRules, {}, true},
    {"valuechanged", kSliderRules, {}, true},
    {"movevaluechanged", kSliderDragRules, {}, true},
    {"itemselect", kComboRules, kComboRefreshRules, true},
    {"killfocus", kEditRules, kCaptureEditRules, true},
    // A value typed and confirmed with Return counts at once, as when the box loses the focus.
    {"return", kEditRules, {}, true},
    {"click_select_end", kSelectEndRules, {}, true},
    {"itemactivate", kItemActivateRules, {}, true},
    {"setfocus", kSetFocusRules, {}, true},
    {"msenter", {}, {}, true},
    {"msleave", {}, {}, true},
    {"itemclick", {}, {}, true},
    {"textchanged", {}, {}, true},
    {"click_wpadd", {}, {}, true},
    {"click_wpselect", {}, {}, true},
    {"click_wpremove", {}, {}, false},
    {"click_wpedit", {}, {}, false},
};

bool NameEquals(std::string_view a, std::string_view b, NameCase nameCase)
{
    return nameCase == NameCase::Sensitive ? a == b : SamePrefix(a, b);
}

} // namespace

std::span<const NotifyTypeEntry> CNotifyRouter::Types()
{
    return kTypes;
}

std::span<const RouteRule> CNotifyRouter::MenuItems()
{
    return kMenuRules;
}

const NotifyTypeEntry* CNotifyRouter::FindType(std::string_view type)
{
    for (const NotifyTypeEntry& entry : kTypes) {
        if (entry.type == type) {
            return &entry;
        }
    }
    return nullptr;
}

const RouteRule* CNotifyRouter::Match(std::span<const RouteRule> rules, std::string_view name, int& index)
{
    const std::optional<NotifyName> split = SplitNotifyName(name);
    for (const RouteRule& rule : rules) {
        index = 0;
        switch (rule.match) {
        case NameMatch::Any:
            return &rule;
        case NameMatch::Exact:
            if (NameEquals(name, rule.name, rule.nameCase)) {
                return &rule;
            }
            break;
        case NameMatch::Prefix:
            if (split && NameEquals(split->prefix, rule.name, rule.nameCase)) {
                index = split->index;
                return &rule;
            }
            break;
        }
    }
    index = 0;
    return nullptr;
}

bool CNotifyRouter::ConditionHolds(DeviceCondition condition, int deviceKind)
{
    switch (condition) {
    case DeviceCondition::Always:
        return true;
    case DeviceCondition::Device:
        return deviceKind != kKindNone;
    case DeviceCondition::Keyboard:
        return deviceKind == kKindKeyboard || deviceKind == kKindKeyboardReceiver;
    case DeviceCondition::Mouse:
        return deviceKind == kKindMouse || deviceKind == kKindMouseReceiver;
    case DeviceCondition::Headset:
        return deviceKind == kKindHeadset;
    }
    return false;
}

bool CNotifyRouter::RunFirstMatch(std::span<const RouteRule> rules, dui::CControlUI* sender,
                                  std::string_view name, bool& endsHere)
{
    int index = 0;
    const RouteRule* rule = Match(rules, name, index);
    if (!rule) {
        return false;
    }
    if (ConditionHolds(rule->condition, target_.CurrentDeviceKind())) {
        rule->handler(target_, RouteCall{sender, name, index, rule->argument});
    }
    endsHere = endsHere || rule->endsHere;
    return true;
}

bool CNotifyRouter::Route(std::string_view type, dui::CControlUI* sender, std::string_view senderName)
{
    if (type != "timer") {
        platform::DebugPrintf("%.*s %.*s\n", static_cast<int>(type.size()), type.data(),
                              static_cast<int>(senderName.size()), senderName.data());
    }
    const NotifyTypeEntry* entry = FindType(type);
    if (!entry) {
        return true;
    }
    bool endsHere = false;
    RunFirstMatch(entry->rules, sender, senderName, endsHere);
    RunFirstMatch(entry->after, sender, senderName, endsHere);
    return entry->defaultHandling && !endsHere;
}

bool CNotifyRouter::RouteMenuItem(std::string_view itemName)
{
    bool endsHere = false;
    return RunFirstMatch(kMenuRules, nullptr, itemName, endsHere);
}
