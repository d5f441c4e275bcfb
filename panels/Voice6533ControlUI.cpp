/*
 * Implements the headset audio view over the panel's named child controls. Each setter or getter
 * finds its control by name through Find, then through Option, Slider or Combo takes the matching
 * interface from GetInterface, and skips its work or answers a neutral value when either step
 * gives null. Indexed builds numbered names: the prefix "6533_eq_option_" and 3 give
 * "6533_eq_option_3". The panel itself keeps only kind_ and eqType_, and every other value lives
 * in the controls.
 */
#include "panels/Voice6533ControlUI.h"

#include "dui/Combo.h"
#include "dui/ListElement.h"
#include "dui/Option.h"
#include "dui/Progress.h"

std::string CVoice6533ControlUI::GetClass() const
{
    return std::string(kClassName);
}

void* CVoice6533ControlUI::GetInterface(std::string_view name)
{
    if (name == kClassName)
        return this;
    if (name == IHeadsetAudioView::kInterfaceName)
        return static_cast<IHeadsetAudioView*>(this);
    return CHorizontalLayoutUI::GetInterface(name);
}

// Controls -----------------------------------------------------------------------------------------------

dui::CControlUI* CVoice6533ControlUI::Find(std::string_view name)
{
    return FindSubControl(name);
}

dui::COptionUI* CVoice6533ControlUI::Option(std::string_view name)
{
    dui::CControlUI* c = Find(name);
    // A found control whose GetInterface answers null for "Option" is treated like a missing one.
    return c ? static_cast<dui::COptionUI*>(c->GetInterface("Option")) : nullptr;
}

dui::CProgressUI* CVoice6533ControlUI::Slider(std::string_view name)
{
    dui::CControlUI* c = Find(name);
    return c ? static_cast<dui::CProgressUI*>(c->GetInterface("Progress")) : nullptr;
}

dui::CComboUI* CVoice6533ControlUI::Combo()
{
    dui::CControlUI* c = Find(kCustomComboName);
    return c ? static_cast<dui::CComboUI*>(c->GetInterface("Combo")) : nullptr;
}

std::string CVoice6533ControlUI::Indexed(std::string_view prefix, int index)
{
    return std::string(prefix) + std::to_string(index);
}

// Features -----------------------------------------------------------------------------------------------

void CVoice6533ControlUI::EnableFeatures(bool microphone, bool monitor, bool equaliser)
{
    // Each group is switched on its own, so a missing group is skipped while the others still
    // change.
    const std::pair<std::string_view, bool> groups[] = {
        {kMicInLayoutName, microphone}, {kMonitorLayoutName, monitor}, {kEqualiserLayoutName, equaliser}};
    for (const auto& [name, on] : groups)
        if (dui::CControlUI* group = Find(name))
            group->SetEnabled(on);
}

// Equaliser ----------------------------------------------------------------------------------------------

void CVoice6533ControlUI::SelectEqType(int type)
{
    // Every preset option is cleared first, so at most one stays selected afterwards.
    for (int n = 1; n <= kEqTypes; ++n)
        if (dui::COptionUI* option = Option(Indexed(kEqOptionPrefix, n)))
            option->Selected(false, false);
    // A type outside 1 to 13, such as 0 or 14, leaves no option selected and eqType_ at 0.
    if (type < 1 || type > kEqTypes) {
        eqType_ = 0;
        return;
    }
    if (dui::COptionUI* option = Option(Indexed(kEqOptionPrefix, type)))
        option->Selected(true, false);
    // The type is recorded even when its option was not found: for type 5, options 1 to 13 are
    // cleared, option 5 is selected if present, and eqType_ becomes 5 either way.
    eqType_ = type;
}

void CVoice6533ControlUI::EnableCustomEqControls(bool on)
{
    if (dui::CControlUI* layout = Find(kCustomLayoutName))
        layout->SetEnabled(on);
}

void CVoice6533ControlUI::SetEqBandSlider(int band, int value)
{
    // The band is not checked against kBands; a name that no control carries makes this do
    // nothing.
    if (dui::CProgressUI* slider = Slider(Indexed(kBandSliderPrefix, band)))
        slider->SetValue(value);
}

int CVoice6533ControlUI::GetEqBandSlider(int band)
{
    dui::CProgressUI* slider = Slider(Indexed(kBandSliderPrefix, band));
    // For a band such as 10, the name "6533_eq_hz_slider_10" is looked up, and if no slider has
    // that name the answer is -1.
    return slider ? slider->GetValue() : -1;
}

// Microphone and monitor ---------------------------------------------------------------------------------

void CVoice6533ControlUI::SetMicInSwitch(bool on)
{
    if (dui::COptionUI* option = Option(kMicInOptionName))
        option->Selected(on, false);
}

void CVoice6533ControlUI::SetMonitorSwitch(bool on)
{
    if (dui::COptionUI* option = Option(kMonitorOptionName))
        option->Selected(on, false);
}

void CVoice6533ControlUI::SetMicInLevel(int level)
{
    if (dui::CProgressUI* slider = Slider(kMicInSliderName))
        slider->SetValue(level);
}

int CVoice6533ControlUI::GetMicInLevel()
{
    dui::CProgressUI* slider = Slider(kMicInSliderName);
    return slider ? slider->GetValue() : -1;
}

void CVoice6533ControlUI::SetMonitorLevel(int level)
{
    if (dui::CProgressUI* slider = Slider(kMonitorSliderName))
        slider->SetValue(level);
}

int CVoice6533ControlUI::GetMonitorLevel()
{
    dui::CProgressUI* slider = Slider(kMonitorSliderName);
    return slider ? slider->GetValue() : -1;
}

// Custom equalisers --------------------------------------------------------------------------------------

void CVoice6533ControlUI::SetCustomEqNameText(const std::string& text)
{
    if (dui::CControlUI* edit = Find(kCustomEditName))
        edit->SetText(text);
}

std::string CVoice6533ControlUI::GetCustomEqNameText()
{
    dui::CControlUI* edit = Find(kCustomEditName);
    return edit ? edit->GetText() : std::string();
}

void CVoice6533ControlUI::AddCustomEqName(const std::string& name)
{
    dui::CComboUI* combo = Combo();
    if (!combo)
        return;
    // The item's text and its user data both hold the name, so GetCustomEqName can read it back
    // from the text.
    auto* item = new dui::CListLabelElementUI;
    item->SetResourceText(false); // a name of the user's, shown as it is
    item->SetText(name);
    item->SetUserData(name);
    item->SetFixedHeight(kItemHeight);
    combo->Add(item);
}

int CVoice6533ControlUI::GetCustomEqSelection()
{
    dui::CComboUI* combo = Combo();
    return combo ? combo->GetCurSel() : -1;
}

int CVoice6533ControlUI::GetCustomEqCount()
{
    dui::CComboUI* combo = Combo();
    return combo ? combo->GetCount() : 0;
}

void CVoice6533ControlUI::SelectCustomEq(int index)
{
    if (dui::CComboUI* combo = Combo())
        combo->SelectItem(index, false, false);
    // The name box is cleared even when the combo is missing, and the index is passed on without a
    // range check.
    SetCustomEqNameText({});
}

void CVoice6533ControlUI::RemoveCustomEqAt(int index)
{
    dui::CComboUI* combo = Combo();
    // The range check makes an index of -1, which GetCustomEqSelection answers when the combo is
    // missing, remove nothing.
    if (combo && index >= 0 && index < combo->GetCount())
        combo->RemoveAt(index);
}

void CVoice6533ControlUI::ClearCustomEqNames()
{
    if (dui::CComboUI* combo = Combo())
        combo->RemoveAll();
}

std::string CVoice6533ControlUI::GetCustomEqName(int index)
{
    dui::CComboUI* combo = Combo();
    // Out-of-range indexes and a missing combo both answer empty text, the same as an item with no
    // name.
    if (!combo || index < 0 || index >= combo->GetCount())
        return {};
    dui::CControlUI* item = combo->GetItemAt(index);
    return item ? item->GetText() : std::string();
}
