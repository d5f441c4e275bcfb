#pragma once
// IRouteTarget: what the notification router may ask of the main window. The router decides which
// control name reaches which operation; the main window carries the operations out. Tests stand in a
// recording target.

#include "dui/UIDefine.h"

#include <string_view>

namespace dui {
class CControlUI;
}

// The profile panel's buttons.
enum class ProfileAction
{
    Add,
    Delete,
    Copy,
    Rename,
    Import,
    Export,
    Reset,
    ToggleMenu,
    ToggleLinks, // the fold-out shows the profile's programs (or folds away when it does)
    Link,        // the chosen profile to a program: the typed name, or a menu of programs
    Unlink       // a menu of the chosen profile's programs, one to take off
};

// The key assignment panel's steps (the argument is the key, category box or nothing).
enum class KeyPanelAction
{
    ChooseKey, // "key_" + N clicked
    Category,  // "keyset_function_combo"
    MacroEnd,  // "keyset_macro_over_combo"
    Modifier,  // "key_ComBox_check_" + N
    Update,    // a combo, edit or box of the panel changed; "key_butt_keysave"
    Default,   // "key_butt_keydefalut"
    Cancel,    // "key_butt_keycancel"
    Write      // "key_butt_prosave"
};

// The macro editor's steps.
enum class MacroAction
{
    Record, // argument: delay mode | capture mode << 8 (delay mode 0: the one the editor's option chooses)
    StopRecording,
    Add,
    Delete,
    Rename,
    Save,
    Cancel,
    Import,
    Export,
    Up,
    Down,
    Top,
    Bottom,
    DeleteEvent,
    DeleteAll,
    Choose,       // a macro chosen in "macro_name_list"
    InsertMove,   // argument: 0 left, 1 right, 2 up, 3 down
    InsertButton, // argument: button bit | kind << 8 (0 press, 1 release, 2 click)
    DelayEdited,  // "macro_delay" lost the focus
    EventMenu     // "itemactivate" of an event row: the pop-up menu
};

// The headset's audio and voice-changer panels (the argument: preset, band or effect number).
enum class HeadsetAction
{
    EqPreset,       // "6533_eq_option_" + N
    EqBand,         // "6533_eq_hz_slider_" + N
    CustomEq,       // "custom_eq_name_combo"
    SaveCustomEq,   // "hs_EQ_btn_save"
    DeleteCustomEq, // "hs_EQ_btn_delete"
    MicInMute,      // "6533_MicIn_option"
    MicInLevel,     // "6533_MicIn_slider"
    MonitorMute,    // "6533_MicMoniter_option"
    MonitorLevel,   // "6533_MicMoniter_slider"
    MagicVoice,     // "magic_enable_option"
    MagicEffect,    // "magic_option_" + N
    Surround,       // "hs_surround_option"
    Reverb,         // "hs_reverb_option"
    NoiseCancel,    // "hs_noise_option"
    ReverbSetting   // "hs_reverb_environment_slider", "hs_reverb_room_slider"
};

// The lighting panel's steps (the argument is a preset or colour component, a direction or nothing).
enum class LightAction
{
    Mode,               // "light_combo_modeSelect"
    CustomMode,         // "light_combo_custommodeSelect": the custom colour set
    ExtraMode,          // "light_combo_ZZCCmodeSelect"
    Brightness,         // "deng_light_slider"
    Speed,              // "deng_speed_slider"
    Direction,          // argument: 1 "deng_FXL_check", 0 "deng_FXR_check"
    SevenColour,        // "deng_7color_check"
    Palette,            // "deng_Color_Pallet" colour changed
    ColourEdit,         // argument: 0-2 for "deng_edit_R", "deng_edit_G", "deng_edit_B"
    Preset,             // "color_option_" + N
    PickColour,         // "deng_colordp_btn": the colour picker for the lighting colour
    CustomLit,          // "custom_bright_color_btn": selected keys take the colour
    CustomOff,          // "custom_off_color_btn": selected keys go dark
    KeysSelected,       // "click_select_end" of "device_key_light"
    LedsSelected,       // "click_select_end" of "mouse_device_key_light"
    AudioMode,          // "light_combo_audiomodeSelect"
    AudioSevenColour,   // "deng_7audiocolor_check"
    AudioColourPart,    // "audio_BkColor_check", "audio_FgColor_check" (the one selected)
    AudioPalette,       // "deng_audioColor_Pallet" colour changed
    AudioEdit,          // argument: 0-2 for "deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B"
    AudioPreset,        // "audiocolor_option_" + N
    AudioBackgroundOff, // "Close_bkColor_btn"
    PickAudioColour,    // "deng_audiocolordp_btn"
    PickDpiColour       // "DPI_color_option_" + N: the colour of the mouse's DPI stage N
};

class IRouteTarget
{
public:
    virtual ~IRouteTarget() = default;

    // The kind of the current device (DeviceKind); kKindNone when there is none.
    virtual int CurrentDeviceKind() const = 0;
    // A control of the main window's tree by name, or nullptr.
    virtual dui::CControlUI* FindControl(std::string_view name) = 0;

    // "windowinit": the window's one-time initialisation.
    virtual void OnWindowInit() = 0;
    // "windowsize" of "root": relayout when the display changed.
    virtual void OnRootResized() = 0;
    // "closebtn": close the child windows, hide to the tray, tell the devices.
    virtual void CloseToTray() = 0;
    // "nodevice_ok_btn": hide the window.
    virtual void HideMainWindow() = 0;
    // "control_light_status": flip the lighting-control state and broadcast it.
    virtual void ToggleLightControl() = 0;
    // A system command (SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE).
    virtual void SystemCommand(dui::WPARAM command) = 0;
    // "device_select" / "synchro_device_select" changed.
    virtual void DeviceSelectionChanged() = 0;
    // Previous (-1) or next (+1) shown device tile.
    virtual void SelectNeighbourDevice(int direction) = 0;
    // "device_profile_combo": start the profile timer (1055).
    virtual void StartProfileTimer() = 0;
    // A button of the current device's profile panel.
    virtual void RunProfileAction(ProfileAction action) = 0;
    // A function tab (1-8) of the current device page was chosen.
    virtual void SelectFunctionTab(int tab) = 0;
    // Key capture on (true) or off, as UM_HOOK_CONTROL.
    virtual void HookControl(bool start) = 0;
    // "R_light_slider", "G_light_slider", "B_light_slider" moved: recorder command 6, 7 or 8 with the
    // slider's value for the audio capture program.
    virtual void AudioColourChanged(int command, int value) = 0;
    // "setbtn" (beside the caption buttons) and "setwnd_menu" (centred): the settings window.
    virtual void OpenSettingsWindow(bool centred) = 0;
    // The key assignment panel and the macro editor of the current device page.
    virtual void RunKeyPanelAction(KeyPanelAction action, int argument) = 0;
    virtual void RunMacroAction(MacroAction action, int argument) = 0;
    // The mouse page: the recoil panel's file buttons (import true, export false).
    virtual void RunRecoilFile(bool /*import*/) {}
    // The headset panels of the current device page.
    virtual void RunHeadsetAction(HeadsetAction /*action*/, int /*argument*/) {}
    // "about_menu": the about window.
    virtual void OpenAboutWindow() {}
    // "skinbtn": the skin frame, anchored at the button.
    virtual void OpenSkinFrame(dui::CControlUI* /*anchor*/) {}
    // "music_setting_btn": the music window.
    virtual void OpenMusicWindow() {}
    // "deng_same_mode": the current device's lighting effect on every connected device, in step.
    virtual void SynchroniseLighting() {}
    // The lighting panel of the current device page.
    virtual void RunLightAction(LightAction /*action*/, int /*argument*/) {}

protected:
    IRouteTarget() = default;
};
