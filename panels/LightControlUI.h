#pragma once
// CLightControlUI: the lighting page of every device page ("LightControl", built from
// "XML\CustomControlXML\LightControl.xml"). It shows the device's lighting: the mode, brightness, speed,
// direction, colour and seven-colour cycling, on keyboards also the extra mode, the custom colour sets
// and the audio colours, and enables the parts that the chosen mode uses (LightControlStates). It only
// shows and reads values: the main window's lighting commands write them to the device.
//
// UI thread only. Controls are looked up by name when used; a missing control makes a plain operation
// do nothing (getters answer 0, -1 or 0xFF000000), the audio operations fail with their debug line.

#include "devices/DevicePageViews.h"
#include "dui/HorizontalLayout.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dui {
class CComboUI;
class COptionUI;
} // namespace dui

class CLightControlUI : public dui::CHorizontalLayoutUI, public ILightPanelView, public ILightColourView
{
public:
    static constexpr std::string_view kClassName = "LightControl";
    static constexpr std::string_view kItemName = "LightControlItem";
    static constexpr int kModeItemHeight = 30;
    // The edit controls of the three colour components, and of the audio colours.
    static constexpr std::string_view kEditNames[3] = {"deng_edit_R", "deng_edit_G", "deng_edit_B"};
    static constexpr std::string_view kAudioEditNames[3] = {"deng_audioedit_R", "deng_audioedit_G",
                                                            "deng_audioedit_B"};
    // Audio record bytes.
    static constexpr int kAudioMode = 0;
    static constexpr int kAudioBackground = 1; // red, green, blue
    static constexpr int kAudioForeground = 4; // red, green, blue
    static constexpr int kAudioSevenColour = 7;
    static constexpr int kAudioForegroundSelected = 8;
    // The audio mode whose colours cannot be changed.
    static constexpr int kAudioModeFixedColours = 3;

    CLightControlUI();

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;

    // ILightPanelView.
    void SetPanelType(int kind) override;
    void SetModeList(const std::vector<std::string>& names, const std::vector<bool>& visible,
                     int brightnessMax, int speedMax) override;
    void ShowRecord(const std::array<uint8_t, 16>& record) override;
    bool SetAudioLightInfo(const AudioRecord& record) override;
    // ILightColourView: the colour in the edits, the palette and the colour display.
    void SetLightColour(uint8_t red, uint8_t green, uint8_t blue) override;
    void GetLightColour(uint8_t& red, uint8_t& green, uint8_t& blue) const override;

    int GetPanelType() const { return panelType_; }
    // Set while more than one device is connected; "deng_same_mode" shows only then.
    void SetSameModeAllowed(bool allowed);
    bool IsSameModeAllowed() const { return sameModeAllowed_; }

    // Mode: selecting one raises no notification and applies the mode's control states.
    void SelectMode(int index);
    int GetMode() const;
    // Applies the control states of (panel type, mode) without changing the selection.
    void ApplyControlStates(int mode);

    void SetBrightness(int value);
    int GetBrightness() const;
    void SetSpeed(int value);
    int GetSpeed() const;
    // Colour components as decimal texts ("deng_edit_R", "deng_edit_G", "deng_edit_B").
    void SetColourText(std::string_view edit, std::string_view text);
    std::string GetColourText(std::string_view edit) const;
    // The palette's colour and the colour display's background.
    void SetPaletteColour(uint32_t argb);
    uint32_t GetPaletteColour() const;
    // The background colour of "color_option_" + n.
    uint32_t GetPresetColour(int n) const;
    void SetSevenColour(bool on);
    bool GetSevenColour() const;
    // Non-zero selects the first direction option.
    void SetDirection(int flag);
    int GetDirection() const;
    void SelectCustomMode(int index);
    int GetCustomMode() const;
    void SelectExtraMode(int index);
    int GetExtraMode() const;

    // Audio colours (keyboard). With refresh the colour display's colour becomes the edited colour.
    bool GetAudioLightInfo(bool refresh, AudioRecord& record);
    // The decimal text of an audio edit; false when the edit is missing.
    bool GetAudioColourText(std::string_view edit, std::string& text) const;
    uint32_t GetPresetAudioColour(int n) const;
    uint32_t GetAudioPaletteColour() const;
    // The stored audio record as last set or read.
    const AudioRecord& AudioLightRecord() const { return audio_; }

    // The value of a colour edit as the panel takes it: decimal, above 255 is 255, empty is 0; the edit
    // shows the value taken. False when the edit is missing.
    bool TakeColourEdit(std::string_view edit, int& value);

private:
    dui::CControlUI* Find(std::string_view name) const;
    dui::CComboUI* Combo(std::string_view name) const;
    dui::COptionUI* Option(std::string_view name) const;
    void Enable(std::string_view name, bool enabled);
    void Show(std::string_view name, bool visible);
    void ShowSameMode(bool tableAllows);
    // A direction option's text: a language key, or its English while no language file has it.
    void ShowDirectionText(std::string_view option, std::string_view key);
    // Shows an audio colour in the audio edits, palette and colour display.
    void ShowAudioColour(const uint8_t* rgb);

    int panelType_ = 0;
    bool sameModeAllowed_ = false;
    bool sameModeByTable_ = false;
    AudioRecord audio_{};
};
