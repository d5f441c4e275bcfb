#pragma once
// CHeadsetEffectsUI: the headset's sound effects panel ("HeadsetEffectsItem"; its children come from
// "XML\CustomControlXML\VirtualSet.xml"): virtual 7.1 surround and the reverb on the headset's output,
// noise cancellation on its microphone. Each effect has a switch and a note saying it is not available;
// the reverb also has its environment and room size sliders, usable only while its switch is on. An
// effect the machine does not offer is disabled, shows its note, and its controls give the reason as
// their tool tip.
//
// UI thread only; controls are looked up by name when used.

#include "devices/DevicePageViews.h"
#include "dui/VerticalLayout.h"
#include "panels/ReasonToolTips.h"

#include <array>
#include <string>
#include <string_view>

class CHeadsetEffectsUI : public dui::CVerticalLayoutUI, public IHeadsetEffectsView
{
public:
    static constexpr std::string_view kClassName = "HeadsetEffects";
    static constexpr std::string_view kItemName = "HeadsetEffectsItem";
    static constexpr std::string_view kEnvironmentSliderName = "hs_reverb_environment_slider";
    static constexpr std::string_view kRoomSliderName = "hs_reverb_room_slider";

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;

    // IHeadsetEffectsView.
    void EnableEffect(HeadsetEffect effect, bool available, const std::string& reason) override;
    void SetEffectSwitch(HeadsetEffect effect, bool on) override;
    bool IsEffectSwitchOn(HeadsetEffect effect) override;
    void SetReverbSettings(int environment, int roomSize) override;
    int GetReverbEnvironment() override;
    int GetRoomSize() override;

    bool IsEffectAvailable(HeadsetEffect effect) const { return available_[Index(effect)]; }

private:
    static size_t Index(HeadsetEffect effect) { return static_cast<size_t>(effect); }
    // The controls that follow an effect's switch: usable only while it is on and offered.
    void UpdateDependents(HeadsetEffect effect);
    int SliderValue(std::string_view name);

    std::array<bool, 3> available_{true, true, true};
    std::array<CReasonToolTips, 3> toolTips_;
};
