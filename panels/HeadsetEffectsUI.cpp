/*
 * Keeps each headset effect's controls in step with its availability and its switch, finding the
 * controls by the names in one static table. EnableEffect records availability in available_,
 * enables the switch, shows the note and sets the reason tool tips. EnableEffect and
 * SetEffectSwitch both finish by re-deriving the dependents' enabled state through
 * UpdateDependents. A missing control makes its setter do nothing and its getter answer false or
 * -1.
 */
#include "panels/HeadsetEffectsUI.h"

#include "dui/Option.h"
#include "dui/Slider.h"

#include <vector>

namespace {

// An effect's controls: its switch, the note shown while it is not offered with the language key of
// the reason given when the library says none, and the controls usable only while it is on.
struct EffectControls
{
    HeadsetEffect effect;
    const char* switchName;
    const char* noteName;
    const char* unavailableKey;
    std::vector<std::string> dependents;
};

const std::vector<EffectControls>& Effects()
{
    // Built once on first use; the reverb's dependents use the same slider name constants as the
    // reverb getters and setters, so both reach the same controls.
    static const std::vector<EffectControls> effects = {
        {HeadsetEffect::Surround,
         "hs_surround_option",
         "virtualset_unavailable_text",
         "virtual_surround_is_not_available_on_this_system",
         {}},
        {HeadsetEffect::Reverb,
         "hs_reverb_option",
         "hs_reverb_unavailable_text",
         "reverb_is_not_available_on_this_system",
         {"hs_reverb_settings_layout", std::string(CHeadsetEffectsUI::kEnvironmentSliderName),
          std::string(CHeadsetEffectsUI::kRoomSliderName)}},
        {HeadsetEffect::NoiseCancel,
         "hs_noise_option",
         "hs_noise_unavailable_text",
         "noise_cancellation_is_not_available_on_this_system",
         {}},
    };
    return effects;
}

const EffectControls& ControlsOf(HeadsetEffect effect)
{
    for (const EffectControls& c : Effects())
        if (c.effect == effect)
            return c;
    // An effect missing from the table falls back to the first entry, the surround controls.
    return Effects().front();
}

dui::COptionUI* AsOption(dui::CControlUI* c)
{
    return c ? static_cast<dui::COptionUI*>(c->GetInterface("Option")) : nullptr;
}

dui::CSliderUI* AsSlider(dui::CControlUI* c)
{
    return c ? static_cast<dui::CSliderUI*>(c->GetInterface("Slider")) : nullptr;
}

} // namespace

std::string CHeadsetEffectsUI::GetClass() const
{
    return std::string(kClassName);
}

void* CHeadsetEffectsUI::GetInterface(std::string_view name)
{
    if (name == kClassName)
        return this;
    if (name == IHeadsetEffectsView::kInterfaceName)
        return static_cast<IHeadsetEffectsView*>(this);
    return CVerticalLayoutUI::GetInterface(name);
}

void CHeadsetEffectsUI::EnableEffect(HeadsetEffect effect, bool available, const std::string& reason)
{
    const EffectControls& c = ControlsOf(effect);
    available_[Index(effect)] = available;
    if (dui::CControlUI* option = FindSubControl(c.switchName))
        option->SetEnabled(available);
    if (dui::CControlUI* note = FindSubControl(c.noteName))
        note->SetVisible(!available);
    // The tool tips cover the switch and all its dependents, so an unavailable reverb also gives
    // its reason over its settings layout and sliders.
    std::vector<std::string> names{c.switchName};
    names.insert(names.end(), c.dependents.begin(), c.dependents.end());
    toolTips_[Index(effect)].Show(*this, names, available, reason, c.unavailableKey);
    // Run last so the dependents follow the new availability: an unavailable effect disables them
    // even while its switch is on.
    UpdateDependents(effect);
}

void CHeadsetEffectsUI::SetEffectSwitch(HeadsetEffect effect, bool on)
{
    if (dui::COptionUI* option = AsOption(FindSubControl(ControlsOf(effect).switchName)))
        option->Selected(on, false);
    // Refreshing here keeps the dependents in step when the switch is set from code.
    UpdateDependents(effect);
}

bool CHeadsetEffectsUI::IsEffectSwitchOn(HeadsetEffect effect)
{
    const dui::COptionUI* option = AsOption(FindSubControl(ControlsOf(effect).switchName));
    return option && option->IsSelected();
}

void CHeadsetEffectsUI::UpdateDependents(HeadsetEffect effect)
{
    // Example: reverb offered but its switch off gives usable false, which disables the settings
    // layout and both sliders.
    const bool usable = available_[Index(effect)] && IsEffectSwitchOn(effect);
    for (const std::string& name : ControlsOf(effect).dependents)
        if (dui::CControlUI* control = FindSubControl(name))
            control->SetEnabled(usable);
}

void CHeadsetEffectsUI::SetReverbSettings(int environment, int roomSize)
{
    if (dui::CSliderUI* slider = AsSlider(FindSubControl(kEnvironmentSliderName)))
        slider->SetValue(environment);
    if (dui::CSliderUI* slider = AsSlider(FindSubControl(kRoomSliderName)))
        slider->SetValue(roomSize);
}

int CHeadsetEffectsUI::SliderValue(std::string_view name)
{
    const dui::CSliderUI* slider = AsSlider(FindSubControl(name));
    // -1 tells callers the slider was not found.
    return slider ? slider->GetValue() : -1;
}

int CHeadsetEffectsUI::GetReverbEnvironment()
{
    return SliderValue(kEnvironmentSliderName);
}

int CHeadsetEffectsUI::GetRoomSize()
{
    return SliderValue(kRoomSliderName);
}
