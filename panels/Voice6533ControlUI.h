#pragma once
// CVoice6533ControlUI: the headset's audio panel ("Voice6533ControlItem"; its children come from
// "XML\CustomControlXML\Voice6533Control.xml"): the equaliser presets "6533_eq_option_1" ... "_13" (13 is
// the custom equaliser), the ten band sliders "6533_eq_hz_slider_0" ... "_9", the custom equalisers
// ("custom_eq_option_layout" with the name list and the name box), and the microphone and monitor
// switches and levels. It only shows and reads values; the headset does the audio work. Features the
// machine does not offer are shown disabled.
//
// UI thread only. Controls are looked up by name when used; a missing one makes its setter do nothing
// and its getter answer -1, 0 or empty text.

#include "devices/DevicePageViews.h"
#include "dui/HorizontalLayout.h"

#include <string>
#include <string_view>

namespace dui {
class CComboUI;
class CProgressUI;
class COptionUI;
} // namespace dui

class CVoice6533ControlUI : public dui::CHorizontalLayoutUI, public IHeadsetAudioView
{
public:
    static constexpr std::string_view kClassName = "Voice6533Control";
    static constexpr std::string_view kItemName = "Voice6533ControlItem";
    static constexpr std::string_view kEqOptionPrefix = "6533_eq_option_";
    static constexpr std::string_view kBandSliderPrefix = "6533_eq_hz_slider_";
    static constexpr std::string_view kCustomLayoutName = "custom_eq_option_layout";
    static constexpr std::string_view kCustomComboName = "custom_eq_name_combo";
    static constexpr std::string_view kCustomEditName = "custom_eq_name_edit";
    static constexpr std::string_view kMicInOptionName = "6533_MicIn_option";
    static constexpr std::string_view kMicInSliderName = "6533_MicIn_slider";
    static constexpr std::string_view kMonitorOptionName = "6533_MicMoniter_option";
    static constexpr std::string_view kMonitorSliderName = "6533_MicMoniter_slider";
    // The groups the feature switches enable.
    static constexpr std::string_view kEqualiserLayoutName = "6533_eq_layout";
    static constexpr std::string_view kMicInLayoutName = "6533_MicIn_layout";
    static constexpr std::string_view kMonitorLayoutName = "6533_MicMoniter_layout";
    static constexpr int kEqTypes = 13;
    static constexpr int kBands = 10;
    static constexpr int kItemHeight = 30;

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;

    // The device kind the page gives.
    void SetDeviceKind(int kind) override { kind_ = kind; }
    int GetDeviceKind() const { return kind_; }

    // IHeadsetAudioView.
    void EnableFeatures(bool microphone, bool monitor, bool equaliser) override;
    void SelectEqType(int type) override;
    int GetEqType() const override { return eqType_; }
    void EnableCustomEqControls(bool on) override;
    void SetEqBandSlider(int band, int value) override;
    int GetEqBandSlider(int band) override;
    void SetMicInSwitch(bool on) override;
    void SetMonitorSwitch(bool on) override;
    void SetMicInLevel(int level) override;
    int GetMicInLevel() override;
    void SetMonitorLevel(int level) override;
    int GetMonitorLevel() override;
    void SetCustomEqNameText(const std::string& text) override;
    std::string GetCustomEqNameText() override;
    void AddCustomEqName(const std::string& name) override;
    int GetCustomEqSelection() override;
    int GetCustomEqCount() override;
    void SelectCustomEq(int index) override;
    void RemoveCustomEqAt(int index) override;
    void ClearCustomEqNames() override;
    std::string GetCustomEqName(int index) override;

private:
    dui::CControlUI* Find(std::string_view name);
    dui::COptionUI* Option(std::string_view name);
    dui::CProgressUI* Slider(std::string_view name);
    dui::CComboUI* Combo();
    static std::string Indexed(std::string_view prefix, int index);

    int kind_ = 0;
    int eqType_ = 0;
};
