/*
 * Drives the voice changer panel through IVoiceChangerView. EnableVoiceChanger records whether a
 * voice changer exists and the reason if not, then refreshes the tool tips and the effects.
 * UpdateEffects lets the effect layout and options be used only while a voice changer is available
 * and the switch is selected. Controls are looked up by name on each call, so a missing one is
 * skipped.
 */
#include "panels/MagicControlUI.h"

#include "dui/Option.h"

#include <vector>

namespace {

dui::COptionUI* AsOption(dui::CControlUI* c)
{
    return c ? static_cast<dui::COptionUI*>(c->GetInterface("Option")) : nullptr;
}

} // namespace

std::string CMagicControlUI::GetClass() const
{
    return std::string(kClassName);
}

void* CMagicControlUI::GetInterface(std::string_view name)
{
    if (name == kClassName)
        return this;
    if (name == IVoiceChangerView::kInterfaceName)
        return static_cast<IVoiceChangerView*>(this);
    return CHorizontalLayoutUI::GetInterface(name);
}

dui::CControlUI* CMagicControlUI::Find(std::string_view name)
{
    return FindSubControl(name);
}

void CMagicControlUI::EnableVoiceChanger(bool available, const std::string& reason)
{
    available_ = available;
    // Both values are stored before the refresh below, because SetToolTips and UpdateEffects read
    // them.
    reason_ = reason;
    if (dui::CControlUI* option = Find(kSwitchName))
        option->SetEnabled(available);
    if (dui::CControlUI* note = Find(kUnavailableName))
        note->SetVisible(!available);
    SetToolTips();
    UpdateEffects();
}

void CMagicControlUI::SetMagicSwitch(bool on)
{
    if (dui::COptionUI* option = AsOption(Find(kSwitchName)))
        option->Selected(on, false);
    UpdateEffects();
}

void CMagicControlUI::UpdateEffects()
{
    // Example: with a voice changer but the switch off, or the switch on with no voice changer,
    // the layout and all four effects are disabled.
    const bool usable = available_ && IsMagicSwitchOn();
    if (dui::CControlUI* layout = Find(kEffectLayoutName))
        layout->SetEnabled(usable);
    // The effects are numbered 1 through kEffects, from "magic_option_1" to "magic_option_4".
    for (int n = 1; n <= kEffects; ++n)
        if (dui::CControlUI* effect = Find(std::string(kEffectPrefix) + std::to_string(n)))
            effect->SetEnabled(usable);
}

void CMagicControlUI::SetToolTips()
{
    std::vector<std::string> names{std::string(kSwitchName)};
    for (int n = 1; n <= kEffects; ++n)
        names.push_back(std::string(kEffectPrefix) + std::to_string(n));
    toolTips_.Show(*this, names, available_, reason_, kUnavailableText);
}

bool CMagicControlUI::IsMagicSwitchOn()
{
    dui::COptionUI* option = AsOption(Find(kSwitchName));
    return option && option->IsSelected();
}

void CMagicControlUI::SelectMagicEffect(int effect)
{
    for (int n = 1; n <= kEffects; ++n)
        if (dui::COptionUI* option = AsOption(Find(std::string(kEffectPrefix) + std::to_string(n))))
            option->Selected(false, false);
    // effect_ keeps the requested number even when it is out of range: 0 clears every effect and
    // GetSelectedEffect then returns 0.
    effect_ = effect;
    if (effect < 1 || effect > kEffects)
        return;
    if (dui::COptionUI* option = AsOption(Find(std::string(kEffectPrefix) + std::to_string(effect))))
        option->Selected(true, false);
}
