#pragma once
// CMagicControlUI: the headset's voice changer panel ("MagicControlItem"; its children come from
// "XML\CustomControlXML\MagicControl.xml"): the switch "magic_enable_option" and the four effects
// "magic_option_1" ... "_4" in "magic_option_layout", which (with each effect) is enabled only while the
// switch is on. Without a voice changer on the machine the whole panel is disabled, and the switch and
// the effects say why in their tool tips (the audio library's reason when it gives one).
//
// UI thread only; controls are looked up by name when used.

#include "devices/DevicePageViews.h"
#include "dui/HorizontalLayout.h"
#include "panels/ReasonToolTips.h"

#include <string>
#include <string_view>

class CMagicControlUI : public dui::CHorizontalLayoutUI, public IVoiceChangerView
{
public:
    static constexpr std::string_view kClassName = "MagicControl";
    static constexpr std::string_view kItemName = "MagicControlItem";
    static constexpr std::string_view kSwitchName = "magic_enable_option";
    static constexpr std::string_view kEffectLayoutName = "magic_option_layout";
    static constexpr std::string_view kEffectPrefix = "magic_option_";
    static constexpr std::string_view kUnavailableName = "magic_unavailable_text";
    // The reason, shown under the switch and as the tool tip of the switch and the effects.
    static constexpr std::string_view kUnavailableText = "the_voice_changer_is_not_available_on_this";
    static constexpr int kEffects = 4;

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;

    void SetDeviceKind(int kind) override { kind_ = kind; }
    int GetDeviceKind() const { return kind_; }
    int GetSelectedEffect() const { return effect_; }

    // IVoiceChangerView.
    void EnableVoiceChanger(bool available, const std::string& reason = {}) override;
    void SetMagicSwitch(bool on) override;
    bool IsMagicSwitchOn() override;
    void SelectMagicEffect(int effect) override;

private:
    dui::CControlUI* Find(std::string_view name);
    // The effects (the layout and each option) usable only with the switch on and a voice changer.
    void UpdateEffects();
    // The switch's and the effects' tool tips: their own, or the reason the panel is unusable.
    void SetToolTips();

    int kind_ = 0;
    int effect_ = 0;
    bool available_ = true;
    std::string reason_;
    CReasonToolTips toolTips_;
};
