// The keyboard's page: the key panel, the keyboard settings of the "System" tab, the keyboard's own
// profile and what the last apply came to. UI thread only.

#include "pages/NimbrelKeyboardPage.h"

#include "devices/DevicePageViews.h"
#include "devices/IndexedControlName.h"
#include "dui/Option.h"
#include "dui/Progress.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace {

constexpr std::string_view kWinLockOption = "winlockflag_option";
constexpr std::string_view kWFlagOption = "wflag_option";
constexpr std::string_view kSixFlagOption = "6flag_option";
constexpr std::string_view kRepeatRateSlider = "repeat_rate_slider";
// Numbered options are named prefix plus index, e.g. repeat_delay_check_0 up to
// kRepeatDelayOptions - 1, and likewise for kPollingRatePrefix.
constexpr std::string_view kRepeatDelayPrefix = "repeat_delay_check_";
constexpr std::string_view kRepeatDelayLabel = "repeat_delay_time_label1";
constexpr std::string_view kRepeatInput = "repeat_input_richedit";
constexpr std::string_view kPollingRatePrefix = "polling_rate_option_";
constexpr std::string_view kDeviceProfileLabel = "kb_device_profile_label";
constexpr std::string_view kApplyStatusLabel = "kb_apply_status";
// The Fn key, which only the lighting tab may select.
constexpr int kFnPosition = 110;
// Compared with GetFunctionTab(): LED buttons are lit only on kLightingTab, and the Fn position is
// disabled on kKeysTab.
constexpr int kLightingTab = 1;
constexpr int kKeysTab = 2;
// Repeat delay option n reads as (n + 1) * 250 ms, so option 0 is 250ms and option 3 is 1000ms.
constexpr int kRepeatDelayStepMs = 250;

// Language keys of the page.
using PageText = CDevicePageUI::PageText;
constexpr PageText kRepeatDelayText{"Repeat_Delay_Time", "Repeat delay: "};
constexpr PageText kRepeatInputText{"Repeat_input_text", "Hold a key here to try the repeat"};
constexpr PageText kProfileText{"kb_device_profile_text", "Onboard profile "};
// Shown under the profile after an apply the keyboard did not take; a taken apply clears it.
constexpr PageText kNotTakenText{"kb_apply_not_taken",
                                 "The keyboard did not take this profile. It is written again when the "
                                 "keyboard is attached."};

// A missing control, or one without the Option interface, yields null and the caller skips it.
dui::COptionUI* AsOption(dui::CControlUI* control)
{
    return control ? static_cast<dui::COptionUI*>(control->GetInterface("Option")) : nullptr;
}

IKeyButtonDisplay* DisplayOf(dui::CControlUI* button)
{
    return button ? static_cast<IKeyButtonDisplay*>(button->GetInterface(IKeyButtonDisplay::kInterfaceName))
                  : nullptr;
}

// A key counts as reassigned when its type or either parameter differs from its default.
bool IsReassigned(const KeyAssignmentEntry& key)
{
    return key.Type != key.DefaultType || key.Param1 != key.DefaultParam1 || key.Param2 != key.DefaultParam2;
}

// Builds numbered control names, e.g. polling_rate_option_ with 2 gives polling_rate_option_2.
std::string IndexedName(std::string_view prefix, int index)
{
    return std::string(prefix) + std::to_string(index);
}

} // namespace

CNimbrelKeyboardPageUI::CNimbrelKeyboardPageUI() : CDevicePageUI(std::make_unique<CNimbrelKeyboardDevice>())
{
}

void CNimbrelKeyboardPageUI::InitPage()
{
    // Registration comes before the base InitPage binds the page; the lighting starts only after
    // the shown-frame cache is reset.
    RegisterNotifier();
    CDevicePageUI::InitPage();
    // The buttons were bound afresh: the next preview paints every one.
    shownFrame_.clear();
    Keyboard().StartLighting();
}

void CNimbrelKeyboardPageUI::SetFunctionTab(int tab)
{
    // The base switches the tab first so the key and LED refreshes below read the new tab.
    CDevicePageUI::SetFunctionTab(tab);
    RefreshKeyButtons();
    ShowFrameOnLedButtons(); // the LEDs show on the lighting tab only
}

void CNimbrelKeyboardPageUI::RefreshPage()
{
    CNimbrelKeyboardDevice& keyboard = Keyboard();
    // Reloads the controller's lists before every later step of the refresh reads them.
    keyboard.LoadLists();
    RefreshKeyButtons();
    ShowFrameOnLedButtons();
    ShowLightRecord();
    if (ILightPanelView* view = LightPanel())
        view->SetAudioLightInfo(keyboard.GetAudioLightRecord());
    RefreshSettingControls(keyboard.GetKeyboardSettings());
    SetPageText(kDeviceProfileLabel,
                Text(kProfileText) + std::to_string(keyboard.GetCurrentDeviceProfile() + 1));
    // An empty applyStatus_, as after a taken apply, blanks the label.
    SetPageText(kApplyStatusLabel, applyStatus_);
}

void CNimbrelKeyboardPageUI::RefreshKeyButtons()
{
    const CNimbrelKeyboardDevice& keyboard = Keyboard();
    const keyboard::PositionMaps maps = keyboard.GetPositionMaps();
    // False until the keyboard's maps were read; from then on maps.HasKey decides each position.
    const bool read = keyboard.HasReadPositionMaps();
    const std::vector<KeyAssignmentEntry> keys = keyboard.GetKeyList();
    // Until the keyboard was read every key of the family shows; then only those it has.
    for (int p = 0; p < keyboard::kPositionCount; ++p) {
        // Before the read, all kPositionCount positions are enabled; after it, a position the map
        // lacks is disabled.
        bool enabled = !read || maps.HasKey(p);
        // On the keys tab the Fn position is disabled even when the keyboard has it.
        if (p == kFnPosition)
            enabled = enabled && GetFunctionTab() != kKeysTab;
        // The key and LED buttons of a position share one state. SetEnabled is called only when
        // the state changes, and missing buttons are skipped.
        for (dui::CControlUI* button : {GetKeyButton(p), GetLedButton(p)})
            if (button && button->IsEnabled() != enabled)
                button->SetEnabled(enabled);
        // Keys that carry another function than their own are marked.
        if (auto* display = DisplayOf(GetKeyButton(p))) {
            // Positions past the end of the key list count as not reassigned, so their mark stays
            // hidden.
            const bool reassigned =
                p < static_cast<int>(keys.size()) && IsReassigned(keys[static_cast<size_t>(p)]);
            display->SetKeySetMarkHidden(!reassigned);
        }
    }
}

void CNimbrelKeyboardPageUI::ShowFrameOnLedButtons()
{
    const CNimbrelKeyboardDevice& keyboard = Keyboard();
    const bool show = GetFunctionTab() == kLightingTab;
    // What each button shows: the entry, and bit 32 when the light is drawn; kUnknown before the first.
    constexpr uint64_t kUnknown = ~uint64_t{0};
    // A negative LED count is treated as 0, which leaves the cache empty.
    const int leds = std::max(keyboard.GetLedCount(), 0);
    // resize keeps the entries already recorded and gives new positions kUnknown. A shown value
    // never uses more than 33 bits, so it can never equal kUnknown, and each new button is painted
    // once.
    shownFrame_.resize(static_cast<size_t>(leds), kUnknown);
    for (int p = 0; p < leds; ++p) {
        dui::CControlUI* button = GetLedButton(p);
        auto* display = DisplayOf(button);
        if (!display)
            continue;
        // For example, bytes 0x10, 0x20 and 0x30 at positions 0, 1 and 2 end up as colour
        // 0x203010.
        const uint32_t entry = keyboard.GetLedColour(p);
        // Lit only on the lighting tab, and only for a visible button whose entry is non-zero.
        const bool on = show && button->IsVisible() && entry != 0;
        const uint64_t shown = entry | (on ? uint64_t{1} << 32 : 0);
        uint64_t& last = shownFrame_[static_cast<size_t>(p)];
        // An unchanged entry and lit state skip the repaint. Entering or leaving the lighting tab
        // flips bit 32, so every button with a non-zero entry repaints then.
        if (last == shown)
            continue;
        last = shown;
        // The button's colour is red + blue * 256 + green * 65536.
        const uint32_t colour =
            FrameEntryByte(entry, 0) | (FrameEntryByte(entry, 2) << 8) | (FrameEntryByte(entry, 1) << 16);
        display->SetLightDisplay(colour, FrameEntryByte(entry, 3), on);
    }
}

void CNimbrelKeyboardPageUI::RefreshSettingControls(const KeyboardSystemRecord& settings)
{
    // Set without notifications: only the user's changes reach HandleNotify.
    const struct
    {
        std::string_view name;
        uint16_t value;
    } flags[] = {{kWinLockOption, settings.WinFlag},
                 {kWFlagOption, settings.WFlag},
                 {kSixFlagOption, settings.Key6Flag}};
    // A non-zero flag selects its option.
    for (const auto& flag : flags)
        if (dui::COptionUI* option = AsOption(FindPageControl(flag.name)))
            option->Selected(flag.value != 0, false);
    if (auto* slider = FindPageControl(kRepeatRateSlider))
        if (auto* progress = static_cast<dui::CProgressUI*>(slider->GetInterface("Progress")))
            progress->SetValue(settings.Repeat);
    // Only the option equal to RepeatDelay is selected; a value outside 0 to kRepeatDelayOptions -
    // 1 selects none.
    for (int n = 0; n < CNimbrelKeyboardDevice::kRepeatDelayOptions; ++n)
        if (dui::COptionUI* option = AsOption(FindPageControl(IndexedName(kRepeatDelayPrefix, n))))
            option->Selected(n == settings.RepeatDelay, false);
    // For example, RepeatDelay 1 shows Repeat delay: 500ms.
    SetPageText(kRepeatDelayLabel, Text(kRepeatDelayText) +
                                       std::to_string(kRepeatDelayStepMs * (settings.RepeatDelay + 1)) +
                                       "ms");
    if (dui::CControlUI* input = FindPageControl(kRepeatInput)) {
        // The try-out field is emptied on every refresh.
        input->SetText("");
        input->SetToolTip(Text(kRepeatInputText));
    }
    // Same rule for the polling rate: only the option numbered PollingRate is selected.
    for (int n = 0; n < CNimbrelKeyboardDevice::kPollingRateOptions; ++n)
        if (dui::COptionUI* option = AsOption(FindPageControl(IndexedName(kPollingRatePrefix, n))))
            option->Selected(n == settings.PollingRate, false);
}

void CNimbrelKeyboardPageUI::SetPageText(std::string_view control, const std::string& text)
{
    if (dui::CControlUI* label = FindPageControl(control))
        label->SetText(text);
}

void CNimbrelKeyboardPageUI::HandleNotify(dui::TNotifyUI& msg)
{
    const std::string name = msg.pSender->GetName();
    // Slider moves pass the slider's value as Repeat with sent false. Notification types other
    // than these two are ignored.
    if (msg.sType == "valuechanged" && SamePrefix(name, kRepeatRateSlider)) {
        if (auto* progress = static_cast<dui::CProgressUI*>(msg.pSender->GetInterface("Progress")))
            ChangeSetting(&KeyboardSystemRecord::Repeat, static_cast<uint16_t>(progress->GetValue()), false);
        return;
    }
    if (msg.sType != "selectchanged")
        return;
    // For the three flag options the new selection is passed as 1 or 0 with sent true.
    const bool selected = msg.pSender->IsSelected();
    if (SamePrefix(name, kWinLockOption)) {
        ChangeSetting(&KeyboardSystemRecord::WinFlag, selected, true);
    } else if (SamePrefix(name, kWFlagOption)) {
        ChangeSetting(&KeyboardSystemRecord::WFlag, selected, true);
    } else if (SamePrefix(name, kSixFlagOption)) {
        ChangeSetting(&KeyboardSystemRecord::Key6Flag, selected, true);
    } else if (const auto indexed = SplitIndexedName(name); indexed && selected) {
        // Option groups report the newly chosen option selected; the one given up is ignored.
        if (SamePrefix(indexed->prefix, kRepeatDelayPrefix) &&
            indexed->number < CNimbrelKeyboardDevice::kRepeatDelayOptions)
            ChangeSetting(&KeyboardSystemRecord::RepeatDelay, static_cast<uint16_t>(indexed->number), false);
        else if (SamePrefix(indexed->prefix, kPollingRatePrefix) &&
                 indexed->number < CNimbrelKeyboardDevice::kPollingRateOptions)
            ChangeSetting(&KeyboardSystemRecord::PollingRate, static_cast<uint16_t>(indexed->number), true);
    }
}

// When the controller takes the value, only the settings controls are redrawn from it. A refusal
// redraws the whole page, so the control the user touched returns to the held value.
void CNimbrelKeyboardPageUI::ChangeSetting(uint16_t KeyboardSystemRecord::*field, uint16_t value, bool sent)
{
    // A setting the keyboard refused to change here: the page shows it back.
    if (!Keyboard().ChangeSetting(field, value, sent)) {
        RefreshPage();
        return;
    }
    RefreshSettingControls(Keyboard().GetKeyboardSettings());
}

void CNimbrelKeyboardPageUI::ShowApplyOutcome(const ProfileApplyOutcome& outcome)
{
    // Logs the outcome and keeps the refusal text for RefreshPage to show, then redraws
    // everything.
    platform::DebugOutput(outcome.deviceTook ? "keyboard profile applied" : "keyboard profile not taken");
    applyStatus_ = outcome.deviceTook ? std::string() : Text(kNotTakenText);
    RefreshPage();
}
