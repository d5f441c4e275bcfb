// The bus bridge's kind settings: the mouse's DPI stages and report rate, the keyboard's options and the
// headset's equaliser and microphone, read into the snapshot and changed through the kinds' own
// operations (stored in the profile, saved, sent from the worker, shown on the page), as the page's
// controls change them.

#include "app/BusDeviceBridge.h"

#include "devices/DevicePageViews.h"
#include "devices/MouseRecords.h"
#include "devices/NimbrelHS6533Device.h"
#include "devices/NimbrelKeyboardDevice.h"
#include "devices/NimbrelMouseDevice.h"
#include "pages/DevicePageUI.h"
#include "pages/LightingBlockPage.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <array>

using bus::ErrorKind;
using bus::Refuse;

namespace {

// The mouse's report rates, by the page's option index.
constexpr std::array<uint32_t, mouse::kPollingOptions> kMouseRates = {125, 250, 500, 1000, 2000};

// The keyboard's on/off options by the names the bus gives them.
struct KeyboardOption
{
    const char* name;
    // A pointer to the record's member, so the snapshot reads each option with settings.*field and
    // ChangeSetting is handed the same member to write.
    uint16_t KeyboardSystemRecord::*field;
};
// This order is the order of the options in the snapshot; a bus name not in this table is refused
// by ChangeKeyboardOption.
constexpr KeyboardOption kKeyboardOptions[] = {
    {"win-lock", &KeyboardSystemRecord::WinFlag},
    {"wflag", &KeyboardSystemRecord::WFlag},
    {"6flag", &KeyboardSystemRecord::Key6Flag},
};

// The headset's equaliser presets: the page's options, 1 to the custom one.
constexpr std::string_view kEqOptionPrefix = "6533_eq_option_";

// The presets' names as the headset's page shows them.
std::vector<std::string> EqualiserNames(CNimbrelHS6533Device& headset)
{
    // One name per preset type from 1 to kCustomEqType, so position i is type i+1. A missing or
    // blank option falls back to "preset N" (type 3 gives "preset 3"), which keeps the list's
    // length and positions fixed.
    std::vector<std::string> names;
    for (int type = 1; type <= CNimbrelHS6533Device::kCustomEqType; ++type) {
        dui::CControlUI* option =
            CDevicePageUI::ControlOf(&headset, std::string(kEqOptionPrefix) + std::to_string(type));
        const std::string text = option ? option->GetText() : std::string();
        names.push_back(text.empty() ? "preset " + std::to_string(type) : text);
    }
    return names;
}

IHeadsetAudioView* AudioViewOf(CNimbrelHS6533Device& headset)
{
    // Null when the headset's page has no audio panel; ChangeHeadset then refuses microphone
    // changes.
    dui::CControlUI* panel = CDevicePageUI::ControlOf(&headset, CNimbrelHS6533PageUI::kAudioPanelName);
    return panel ? static_cast<IHeadsetAudioView*>(panel->GetInterface(IHeadsetAudioView::kInterfaceName))
                 : nullptr;
}

} // namespace

// Fills only the snapshot's kind parts, read from the device's stored records and, for the
// headset, its page as well.
void CBusDeviceBridge::DescribeKind(CNimbrelUSBDevice& device, bus::DeviceState& state)
{
    // A device that is none of the three kinds leaves every kind part of the snapshot unset.
    if (auto* mouse = dynamic_cast<CNimbrelMouseDevice*>(&device)) {
        const mouse::DpiScale scale = mouse->GetDpiScale();
        bus::MouseState m;
        const std::vector<DpiStageRecord> stages = mouse->GetDpiStages();
        // At most kStageCount stages are reported. A switched-off stage shows as 0 DPI, and a
        // switched-on one shows its step turned into DPI by the mouse's scale.
        for (size_t i = 0; i < stages.size() && i < static_cast<size_t>(mouse::kStageCount); ++i)
            m.dpiStages.push_back(
                stages[i].StageActive ? static_cast<uint32_t>(scale.DpiOfStep(stages[i].StageDPIX)) : 0);
        // The active stage is zero-based on the device and one-based on the bus: index 0 is
        // reported as stage 1.
        m.dpiStage = static_cast<uint32_t>(mouse->GetActiveStage() + 1);
        const uint16_t rate = mouse->GetSystemStages().ReportStage;
        // ReportStage is the page's option index into kMouseRates, so 3 reports 1000; an index
        // past the table reports 0.
        m.reportRate = rate < kMouseRates.size() ? kMouseRates[rate] : 0;
        m.reportRates.assign(kMouseRates.begin(), kMouseRates.end());
        state.mouse = m;
    }
    if (auto* keyboard = dynamic_cast<CNimbrelKeyboardDevice*>(&device)) {
        const KeyboardSystemRecord settings = keyboard->GetKeyboardSettings();
        bus::KeyboardState k;
        for (const KeyboardOption& option : kKeyboardOptions)
            k.options.emplace_back(option.name, settings.*option.field != 0);
        state.keyboard = k;
    }
    if (auto* headset = dynamic_cast<CNimbrelHS6533Device*>(&device)) {
        const HeadsetSettingsRecord settings = headset->GetHeadsetSettings();
        const CHeadsetAudio::Features features = headset->GetAudioFeatures();
        bus::HeadsetState h;
        h.equalisers = EqualiserNames(*headset);
        // EqType counts from 1; a type outside the names leaves the equaliser name unset.
        if (settings.EqType >= 1 && settings.EqType <= static_cast<int32_t>(h.equalisers.size()))
            h.equaliser = h.equalisers[static_cast<size_t>(settings.EqType - 1)];
        // The level is clamped to 0..100, so a stored 130 reads as 100.
        h.microphoneLevel = static_cast<uint32_t>(std::clamp(settings.MicInValue, 0, 100));
        // A MicInSelect of 0 reads as muted; ChangeHeadset uses the same test before toggling.
        h.microphoneMute = settings.MicInSelect == 0;
        h.microphone = features.microphone;
        h.equaliserAvailable = features.equaliser;
        state.headset = h;
    }
}

bus::Result CBusDeviceBridge::ChangeMouse(const std::string& id, const bus::MouseChange& change)
{
    bus::Result refusal;
    Entry* entry = Find(id, refusal);
    if (!entry)
        return refusal;
    auto* mouse = dynamic_cast<CNimbrelMouseDevice*>(entry->device);
    if (!mouse)
        return Refuse(ErrorKind::NotSupported, "The " + id + " has no DPI stages or report rate.");
    // Only stages below both the device's list length and kStageCount are checked or touched.
    const mouse::DpiScale scale = mouse->GetDpiScale();
    const std::vector<DpiStageRecord> stages = mouse->GetDpiStages();
    const size_t count = std::min(stages.size(), static_cast<size_t>(mouse::kStageCount));
    int active = mouse->GetActiveStage();
    if (change.dpiStage) {
        // The bus stage is one-based; 0 wraps to a very large position, fails the bounds checks
        // and is refused.
        const size_t stage = *change.dpiStage - 1;
        // When the same change brings a new stage list, whether the chosen stage is on is judged
        // from that list, not from the device. For example, stages {800, 0} with dpiStage 2 is
        // refused even if stage 2 is on now.
        const bool on = change.dpiStages ? stage < change.dpiStages->size() && (*change.dpiStages)[stage] != 0
                                         : stage < count && stages[stage].StageActive != 0;
        if (!on)
            return Refuse(ErrorKind::InvalidArgument, "DPI stage " + std::to_string(*change.dpiStage) +
                                                          " is switched off; switch it on first.");
        active = static_cast<int>(stage);
    }
    // The whole change is checked before any of it is made.
    if (change.dpiStages) {
        const std::vector<uint32_t>& dpis = *change.dpiStages;
        // The list may be shorter than the device's stages, and the rest are then switched off,
        // but it may not be longer.
        if (dpis.empty() || dpis.size() > count)
            return Refuse(ErrorKind::InvalidArgument, "The mouse takes 1 to " + std::to_string(count) +
                                                          " DPI stages (0 for a stage switched off).");
        const uint32_t lowest = static_cast<uint32_t>(scale.lowestDpi);
        const uint32_t highest = static_cast<uint32_t>(scale.HighestDpi());
        for (const uint32_t dpi : dpis)
            if (dpi != 0 && (dpi < lowest || dpi > highest))
                return Refuse(ErrorKind::InvalidArgument, "The mouse cannot take " + std::to_string(dpi) +
                                                              " DPI: it goes from " + std::to_string(lowest) +
                                                              " to " + std::to_string(highest) + ".");
        if (std::all_of(dpis.begin(), dpis.end(), [](uint32_t dpi) { return dpi == 0; }))
            return Refuse(ErrorKind::InvalidArgument, "At least one DPI stage stays switched on.");
        // The stage that will be active, the newly chosen one or the current one, must stay on in
        // the new list: with current stage 3, a two-entry list is refused.
        if (static_cast<size_t>(active) >= dpis.size() || dpis[static_cast<size_t>(active)] == 0)
            return Refuse(ErrorKind::InvalidArgument,
                          "The active DPI stage (" + std::to_string(active + 1) +
                              ") cannot be switched off; choose another stage first.");
    }
    // Only the exact rates in kMouseRates are taken; 800 is refused.
    if (change.reportRate &&
        std::find(kMouseRates.begin(), kMouseRates.end(), *change.reportRate) == kMouseRates.end())
        return Refuse(ErrorKind::InvalidArgument,
                      "The mouse cannot report " + std::to_string(*change.reportRate) + " times a second.");

    if (change.dpiStages) {
        const std::vector<uint32_t>& dpis = *change.dpiStages;
        // Stages switched on first, so that the one left on is never switched off on the way.
        for (size_t i = 0; i < count; ++i) {
            const uint32_t dpi = i < dpis.size() ? dpis[i] : 0;
            if (dpi != 0) {
                mouse->ChangeDpiStageEnabled(static_cast<int>(i), true);
                // The DPI is turned into a step the same way the page turns typed text into one.
                mouse->ChangeDpiStep(static_cast<int>(i), scale.StepOfDpiText(std::to_string(dpi)));
            }
        }
        // The active stage moves before any stage is switched off, so no stage is active when it
        // goes off. With active stage 3, stages {800, 1600} and dpiStage 1: stages 1 and 2 are
        // switched on, stage 1 is made active, then stage 3 and the rest are switched off.
        if (change.dpiStage)
            mouse->ChangeActiveStage(active);
        for (size_t i = 0; i < count; ++i)
            if (i >= dpis.size() || dpis[i] == 0)
                mouse->ChangeDpiStageEnabled(static_cast<int>(i), false);
    } else if (change.dpiStage) {
        mouse->ChangeActiveStage(active);
    }
    // The rate's position in kMouseRates is the page's option index: 2000 gives 4.
    if (change.reportRate)
        mouse->ChangeReportRate(static_cast<int>(
            std::find(kMouseRates.begin(), kMouseRates.end(), *change.reportRate) - kMouseRates.begin()));
    platform::DebugPrintf("bus: %s mouse settings changed\n", id.c_str());
    return std::nullopt;
}

bus::Result CBusDeviceBridge::ChangeKeyboardOption(const std::string& id, const std::string& option, bool on)
{
    bus::Result refusal;
    Entry* entry = Find(id, refusal);
    if (!entry)
        return refusal;
    auto* keyboard = dynamic_cast<CNimbrelKeyboardDevice*>(entry->device);
    if (!keyboard)
        return Refuse(ErrorKind::NotSupported, "The " + id + " has no keyboard options.");
    const auto known = std::find_if(std::begin(kKeyboardOptions), std::end(kKeyboardOptions),
                                    [&](const KeyboardOption& o) { return option == o.name; });
    if (known == std::end(kKeyboardOptions))
        return Refuse(ErrorKind::InvalidArgument, "The keyboard has no option \"" + option + "\".");
    // The keyboard keeps these settings only while it is on its cable.
    if (keyboard->IsWireless())
        return Refuse(ErrorKind::NotSupported,
                      "The keyboard's options change only while it is on its cable.");
    // ChangeSetting writes 1 or 0 into the member the table names; a false return is reported as
    // the keyboard not taking the option.
    if (!keyboard->ChangeSetting(known->field, on ? 1 : 0, true))
        return Refuse(ErrorKind::NotSupported, "The keyboard did not take the option \"" + option + "\".");
    // The page is shown again so its switches match the new value.
    if (IDevicePage* page = keyboard->GetPage())
        page->RefreshPage();
    platform::DebugPrintf("bus: %s option %s %s\n", id.c_str(), option.c_str(), on ? "on" : "off");
    return std::nullopt;
}

bus::Result CBusDeviceBridge::ChangeHeadset(const std::string& id, const bus::HeadsetChange& change)
{
    bus::Result refusal;
    Entry* entry = Find(id, refusal);
    if (!entry)
        return refusal;
    auto* headset = dynamic_cast<CNimbrelHS6533Device*>(entry->device);
    if (!headset)
        return Refuse(ErrorKind::NotSupported, "The " + id + " has no equaliser or microphone.");
    // Every availability and name check comes before any change, so a refused request leaves the
    // headset as it was.
    const CHeadsetAudio::Features features = headset->GetAudioFeatures();
    IHeadsetAudioView* view = AudioViewOf(*headset);
    if (change.equaliser && !features.equaliser)
        return Refuse(
            ErrorKind::NotSupported,
            "The headset's equaliser is not available: the sound server offers no headset output to filter.");
    // A level or mute change needs both the microphone feature and the audio panel, since the
    // level is set through the panel's view.
    if ((change.microphoneLevel || change.microphoneMute) && (!features.microphone || !view))
        return Refuse(
            ErrorKind::NotSupported,
            "The headset's microphone is not available: the sound server offers no headset microphone.");
    if (change.equaliser) {
        const std::vector<std::string> names = EqualiserNames(*headset);
        // Names must match exactly as EqualiserNames gives them, fallbacks included; the matched
        // position plus one is the preset type.
        const auto name = std::find(names.begin(), names.end(), *change.equaliser);
        if (name == names.end())
            return Refuse(ErrorKind::InvalidArgument,
                          "The headset has no equaliser preset \"" + *change.equaliser + "\".");
        headset->ApplyEqPreset(static_cast<int>(name - names.begin()) + 1);
    }
    // As the panel's slider and switch do: the level goes to the sound server from the audio worker and
    // into the profile once the server took it.
    if (change.microphoneLevel) {
        view->SetMicInLevel(static_cast<int>(*change.microphoneLevel));
        headset->SetMicInVolume();
    }
    // ToggleMicInMute flips the state, so it is called only when the wanted mute differs from the
    // current one; asking for the state already held changes nothing.
    if (change.microphoneMute && *change.microphoneMute != (headset->GetHeadsetSettings().MicInSelect == 0))
        headset->ToggleMicInMute();
    platform::DebugPrintf("bus: %s headset settings changed\n", id.c_str());
    return std::nullopt;
}
