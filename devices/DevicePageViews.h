#pragma once
// What a device controller needs of its page (the pages layer), and what a page needs of the custom
// controls on it that belong to higher layers (the key buttons and the lighting panel of the panels layer,
// the battery display of the main window). Each control answers GetInterface with the view's name; a
// control that does not is left alone. Nothing here knows the skin library.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CNimbrelUSBDevice;
struct ProfileApplyOutcome;

// The page of a device as its controller sees it: what the controller shows, always on the UI thread
// (the controller posts it through its IUiDispatcher). A controller without a page shows nothing and
// works the same.
class IDevicePage
{
public:
    // The name a page answers to (a control's GetInterface), for the panels that look for their page.
    static constexpr std::string_view kInterfaceName = "DevicePage";

    // The profile or the device's state changed: the page shows them again.
    virtual void RefreshPage() = 0;
    // The live lighting record changed: the lighting panel shows it.
    virtual void ShowLightRecord() = 0;
    // The key assignments changed: the keys that carry another function than their own are marked.
    virtual void ShowKeyAssignments() = 0;
    // Another program changed the profile list: the profile panel reads it again and the controller
    // takes the profile it names (SetProfileId).
    virtual void ReloadProfiles() = 0;
    // What applying a profile came to.
    virtual void ShowApplyOutcome(const ProfileApplyOutcome& outcome) = 0;
    // The newest lighting frame is ready to be shown (see CNimbrelUSBDevice::FrameReady).
    virtual void ShowFramePreview() = 0;
    // The device's battery record (level, charging state, wireless flag, ...).
    virtual void ShowBatteryRecord(const uint8_t* bytes, size_t length) = 0;
    // Whether the device runs on a battery (its battery display shows or hides its picture).
    virtual void ShowBatteryPowered(bool powered) = 0;

protected:
    ~IDevicePage() = default;
};

// A key or LED button ("DeviceKeyButton") showing the light colour of its key.
class IKeyButtonDisplay
{
public:
    static constexpr std::string_view kInterfaceName = "KeyButtonDisplay";
    // Colour as red + blue * 256 + green * 65536, brightness 0-255, and whether the light is drawn.
    virtual void SetLightDisplay(uint32_t colour, int32_t brightness, bool on) = 0;
    // Hides or shows the mark of a key that carries another function than its own; ignored by default.
    virtual void SetKeySetMarkHidden(bool /*hidden*/) {}

protected:
    ~IKeyButtonDisplay() = default;
};

// The selector tile of a device (the pages layer's "DeviceOption"): a device going away tells it.
class IDeviceTileView
{
public:
    static constexpr std::string_view kInterfaceName = "DeviceTileView";
    virtual void ForgetDevice(const CNimbrelUSBDevice* device) = 0;

protected:
    ~IDeviceTileView() = default;
};

// The lighting panel's single colour.
class ILightColourView
{
public:
    static constexpr std::string_view kInterfaceName = "LightColourView";
    virtual void SetLightColour(uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual void GetLightColour(uint8_t& red, uint8_t& green, uint8_t& blue) const = 0;

protected:
    ~ILightColourView() = default;
};

// The lighting panel of a device page ("LightControl"): what the device tells it.
class ILightPanelView
{
public:
    static constexpr std::string_view kInterfaceName = "LightPanelView";
    // The audio lighting record: audio mode; background red, green, blue; foreground red, green, blue;
    // seven-colour (0/1); foreground selected (1: the colour controls edit the foreground).
    using AudioRecord = std::array<uint8_t, 9>;

    // The device kind of the page (1 keyboard, 2 mouse, 3 mouse pad, 7 headset; 4 and 5 further kinds).
    virtual void SetPanelType(int kind) = 0;
    // The modes to offer (names are language keys), and the highest brightness and speed.
    virtual void SetModeList(const std::vector<std::string>& names, const std::vector<bool>& visible,
                             int brightnessMax, int speedMax) = 0;
    // Shows a whole lighting settings record (the 16 bytes of LightEffect).
    virtual void ShowRecord(const std::array<uint8_t, 16>& record) = 0;
    // Shows the audio colours; false when the panel lacks one of their controls.
    virtual bool SetAudioLightInfo(const AudioRecord& record) = 0;

protected:
    ~ILightPanelView() = default;
};

// The battery display of a device.
class IBatteryDisplayView
{
public:
    static constexpr std::string_view kInterfaceName = "BatteryDisplayView";
    virtual void SetBatteryPowered(bool powered) = 0;
    // The kind and role of the device it belongs to (for kind-specific pictures); ignored by default.
    virtual void SetDeviceKind(int /*kind*/, int /*role*/) {}
    // The device's battery record (level, charging state, wireless flag, ...); ignored by default.
    virtual void ShowBatteryRecord(const uint8_t* /*bytes*/, size_t /*length*/) {}

protected:
    ~IBatteryDisplayView() = default;
};

// The profile panel of a device page ("DeviceProfileItem").
class IProfilePanelView
{
public:
    static constexpr std::string_view kInterfaceName = "ProfilePanelView";
    // Gives the panel the device kind (1 keyboard, 2 mouse, 3 mouse pad, 7 headset), the device folder
    // and the default profile file, reads the profile list and selects function tab 1; answers the
    // identifier of the current profile.
    virtual std::string SetUpProfiles(int kind, const std::string& deviceFolder,
                                      const std::string& defaultProfile) = 0;
    // Marks function tab 1-8 as the selected one (quietly).
    virtual void SelectFunctionTab(int tab) = 0;

protected:
    ~IProfilePanelView() = default;
};

// The headset's audio panel ("Voice6533ControlItem"): equaliser presets and bands, the custom
// equalisers, the microphone and the monitor. Getters answer -1 (levels, sliders, selection), 0
// (counts) or empty text when their control is missing.
class IHeadsetAudioView
{
public:
    static constexpr std::string_view kInterfaceName = "HeadsetAudioView";
    // The kind of the page the panel is on.
    virtual void SetDeviceKind(int kind) = 0;
    // Which audio features the machine offers; the controls of the others are disabled.
    virtual void EnableFeatures(bool microphone, bool monitor, bool equaliser) = 0;
    // Preset 1-13 selected (13: custom); anything else selects none.
    virtual void SelectEqType(int type) = 0;
    virtual int GetEqType() const = 0;
    virtual void EnableCustomEqControls(bool on) = 0;
    virtual void SetEqBandSlider(int band, int value) = 0;
    virtual int GetEqBandSlider(int band) = 0;
    virtual void SetMicInSwitch(bool on) = 0;
    virtual void SetMonitorSwitch(bool on) = 0;
    virtual void SetMicInLevel(int level) = 0;
    virtual int GetMicInLevel() = 0;
    virtual void SetMonitorLevel(int level) = 0;
    virtual int GetMonitorLevel() = 0;
    virtual void SetCustomEqNameText(const std::string& text) = 0;
    virtual std::string GetCustomEqNameText() = 0;
    virtual void AddCustomEqName(const std::string& name) = 0;
    virtual int GetCustomEqSelection() = 0;
    virtual int GetCustomEqCount() = 0;
    // Selects item index quietly and empties the name box.
    virtual void SelectCustomEq(int index) = 0;
    virtual void RemoveCustomEqAt(int index) = 0;
    virtual void ClearCustomEqNames() = 0;
    virtual std::string GetCustomEqName(int index) = 0;

protected:
    ~IHeadsetAudioView() = default;
};

// The headset's sound effects panel ("HeadsetEffectsItem"): virtual surround and the reverb on the
// headset's output, noise cancellation on its microphone, each a switch the machine may not offer.
enum class HeadsetEffect
{
    Surround,
    Reverb,
    NoiseCancel
};
class IHeadsetEffectsView
{
public:
    static constexpr std::string_view kInterfaceName = "HeadsetEffectsView";
    // Whether the machine offers the effect; without it its controls are disabled and say why.
    // reason: the audio library's words, empty when it does not say.
    virtual void EnableEffect(HeadsetEffect effect, bool available, const std::string& reason) = 0;
    virtual void SetEffectSwitch(HeadsetEffect effect, bool on) = 0;
    virtual bool IsEffectSwitchOn(HeadsetEffect effect) = 0;
    // The reverb's environment (0-42) and room size (0-100); the getters answer -1 when the control
    // is missing.
    virtual void SetReverbSettings(int environment, int roomSize) = 0;
    virtual int GetReverbEnvironment() = 0;
    virtual int GetRoomSize() = 0;

protected:
    ~IHeadsetEffectsView() = default;
};

// The headset's voice changer panel ("MagicControlItem").
class IVoiceChangerView
{
public:
    static constexpr std::string_view kInterfaceName = "VoiceChangerView";
    virtual void SetDeviceKind(int kind) = 0;
    // Whether the machine offers the voice changer; without it the panel is disabled.
    // reason: why it is not available (the audio library's words), empty when it does not say.
    virtual void EnableVoiceChanger(bool available, const std::string& reason) = 0;
    virtual void SetMagicSwitch(bool on) = 0;
    virtual bool IsMagicSwitchOn() = 0;
    // Effect 1-4; anything else selects none.
    virtual void SelectMagicEffect(int effect) = 0;

protected:
    ~IVoiceChangerView() = default;
};
