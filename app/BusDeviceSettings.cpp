// The bus bridge's kind settings: the mouse's DPI stages and report rate and the keyboard's options,
// read into the snapshot and changed through the kinds' own Change operations (stored in the profile,
// saved, sent from the worker, shown on the page), as the page's controls change them.

#include "app/BusDeviceBridge.h"

#include "devices/MouseRecords.h"
#include "devices/NimbrelKeyboardDevice.h"
#include "devices/NimbrelMouseDevice.h"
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
    uint16_t KeyboardSystemRecord::*field;
};
constexpr KeyboardOption kKeyboardOptions[] = {
    {"win-lock", &KeyboardSystemRecord::WinFlag},
    {"wflag", &KeyboardSystemRecord::WFlag},
    {"6flag", &KeyboardSystemRecord::Key6Flag},
};

} // namespace

void CBusDeviceBridge::DescribeKind(CNimbrelUSBDevice& device, bus::DeviceState& state)
{
    if (auto* mouse = dynamic_cast<CNimbrelMouseDevice*>(&device)) {
        const mouse::DpiScale scale = mouse->GetDpiScale();
        bus::MouseState m;
        const std::vector<DpiStageRecord> stages = mouse->GetDpiStages();
        for (size_t i = 0; i < stages.size() && i < static_cast<size_t>(mouse::kStageCount); ++i)
            m.dpiStages.push_back(
                stages[i].StageActive ? static_cast<uint32_t>(scale.DpiOfStep(stages[i].StageDPIX)) : 0);
        m.dpiStage = static_cast<uint32_t>(mouse->GetActiveStage() + 1);
        const uint16_t rate = mouse->GetSystemStages().ReportStage;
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
    const mouse::DpiScale scale = mouse->GetDpiScale();
    const std::vector<DpiStageRecord> stages = mouse->GetDpiStages();
    const size_t count = std::min(stages.size(), static_cast<size_t>(mouse::kStageCount));
    int active = mouse->GetActiveStage();
    if (change.dpiStage) {
        const size_t stage = *change.dpiStage - 1;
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
        if (static_cast<size_t>(active) >= dpis.size() || dpis[static_cast<size_t>(active)] == 0)
            return Refuse(ErrorKind::InvalidArgument,
                          "The active DPI stage (" + std::to_string(active + 1) +
                              ") cannot be switched off; choose another stage first.");
    }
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
                mouse->ChangeDpiStep(static_cast<int>(i), scale.StepOfDpiText(std::to_string(dpi)));
            }
        }
        if (change.dpiStage)
            mouse->ChangeActiveStage(active);
        for (size_t i = 0; i < count; ++i)
            if (i >= dpis.size() || dpis[i] == 0)
                mouse->ChangeDpiStageEnabled(static_cast<int>(i), false);
    } else if (change.dpiStage) {
        mouse->ChangeActiveStage(active);
    }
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
    keyboard->ChangeSetting(known->field, on ? 1 : 0, true);
    platform::DebugPrintf("bus: %s option %s %s\n", id.c_str(), option.c_str(), on ? "on" : "off");
    return std::nullopt;
}
