#include "app/BusDeviceBridge.h"

#include "app/BusKeyFunctions.h"
#include "app/KeyAssignCommands.h"
#include "app/LightCommands.h"
#include "app/ProfileCommands.h"
#include "devices/CustomKeyLighting.h"
#include "devices/DeviceKeyMap.h"
#include "devices/DeviceKinds.h"
#include "devices/LightingLists.h"
#include "devices/NimbrelUSBDevice.h"
#include "pages/DevicePageUI.h"
#include "panels/DeviceProfileUI.h"
#include "panels/KeyFunctionTables.h"
#include "platform/DebugOutput.h"
#include "profiles/ProfileList.h"
#include "profiles/StorageHelpers.h"
#include "service/bus/BusValues.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

namespace {

using bus::ErrorKind;
using bus::Refuse;

// The model of the headset's effect list (its page has no type index).
constexpr int kHeadsetModel = 3;
// The charging state of the battery record that means "charging".
constexpr int kCharging = 1;

std::string KindWord(int kind)
{
    switch (kind) {
    case kKindKeyboard:
    case kKindKeyboardReceiver:
        return "keyboard";
    case kKindMouse:
    case kKindMouseReceiver:
        return "mouse";
    case kKindMousePad:
        return "mousepad";
    case kKindHeadset:
        return "headset";
    default:
        return "device";
    }
}

// What the device is called: the maker and what it is.
std::string NameOf(const std::string& kind)
{
    return kind == "mousepad" ? "ORVANT mouse pad" : "ORVANT " + kind;
}

// The firmware version of the link side in use: its version number as binary-coded decimal.
std::string FirmwareOf(CNimbrelUSBDevice& device)
{
    CDeviceLink& link = device.CommandLink();
    const uint16_t version = (device.IsWireless() ? link.LinkB() : link.LinkA()).GetVersion();
    char text[16];
    std::snprintf(text, sizeof text, "%x.%02x", version >> 8, version & 0xFF);
    return text;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

bus::Result ProfileRefusal(CProfileList::RenameResult result, const std::string& name)
{
    switch (result) {
    case CProfileList::RenameResult::Duplicate:
        return Refuse(ErrorKind::NameTaken, "Another profile is already called " + Quoted(name) + ".");
    case CProfileList::RenameResult::Blank:
        return Refuse(ErrorKind::InvalidArgument, "A profile needs a name that is not blank.");
    case CProfileList::RenameResult::NotSaved:
        return Refuse(ErrorKind::Failed, "The profile list could not be saved; the names are as they were.");
    case CProfileList::RenameResult::Renamed:
        break;
    }
    return std::nullopt;
}

} // namespace

void CBusDeviceBridge::SetDevices(const std::vector<CNimbrelUSBDevice*>& devices)
{
    std::vector<Entry> fresh;
    for (CNimbrelUSBDevice* device : devices) {
        auto known = std::find_if(entries_.begin(), entries_.end(),
                                  [device](const Entry& e) { return e.device == device; });
        Entry entry;
        if (known != entries_.end()) {
            entry = *known;
        } else {
            entry.device = device;
            entry.kind = KindWord(device->GetKind());
            const int model =
                device->GetKind() == kKindHeadset ? kHeadsetModel : std::max(device->GetDeviceIndex(), 0);
            const LightingLists lists = ReadLightingLists(
                readjsonFile(device->DefaultDataFolder() + kDefaultLightingFile), Json::Value(), model);
            for (size_t i = 0; i < lists.effectNames.size() && i < lists.effectCodes.size(); ++i)
                if (i >= lists.effectVisible.size() || lists.effectVisible[i])
                    entry.effects.emplace_back(lists.effectNames[i], lists.effectCodes[i]);
        }
        fresh.push_back(std::move(entry));
    }
    entries_ = std::move(fresh);
}

void CBusDeviceBridge::NameOpenDevices()
{
    // Named among the open devices only: a keyboard that moved from its cable to its receiver (another
    // device object) keeps its name.
    std::map<std::string, int> perKind;
    for (Entry& entry : entries_) {
        entry.id.clear();
        if (!entry.device->CommandLink().IsOpen())
            continue;
        const int n = ++perKind[entry.kind];
        entry.id = n == 1 ? entry.kind : entry.kind + "_" + std::to_string(n);
    }
}

CBusDeviceBridge::Entry* CBusDeviceBridge::Find(const std::string& id, bus::Result& refusal)
{
    NameOpenDevices();
    for (Entry& entry : entries_)
        if (!entry.id.empty() && entry.id == id)
            return &entry;
    refusal = Refuse(ErrorKind::NoDevice, "The " + id + " is not attached any more.");
    return nullptr;
}

CDeviceProfileUI* CBusDeviceBridge::PanelOf(CNimbrelUSBDevice& device)
{
    return CProfileCommands::PanelOf(&device);
}

std::vector<bus::DeviceState> CBusDeviceBridge::Devices()
{
    NameOpenDevices();
    std::vector<bus::DeviceState> out;
    for (const Entry& entry : entries_)
        if (!entry.id.empty())
            out.push_back(Describe(entry));
    return out;
}

bus::DeviceState CBusDeviceBridge::Describe(const Entry& entry) const
{
    CNimbrelUSBDevice& device = *entry.device;
    bus::DeviceState state;
    state.id = entry.id;
    state.kind = entry.kind;
    state.name = NameOf(entry.kind);
    state.link = device.IsWireless() ? "receiver" : "cable";
    if (device.IsBatteryPowered()) {
        const CNimbrelUSBDevice::BatteryReading battery = device.GetBatteryReading();
        state.battery = battery.level;
        state.charging = battery.charge == kCharging;
    }
    state.firmware = FirmwareOf(device);
    if (CDeviceProfileUI* panel = PanelOf(device)) {
        const std::string current = device.GetProfileId();
        for (const CProfileList::Entry& profile : panel->List().Entries()) {
            state.profiles.push_back(profile.name);
            if (profile.id == current)
                state.currentProfile = profile.name;
        }
    }
    const LightEffect effect = device.GetLightEffectRecord();
    bus::LightingState& lighting = state.lighting;
    for (const auto& [name, code] : entry.effects) {
        lighting.effects.push_back(name);
        if (code == effect.mode)
            lighting.effect = name;
    }
    lighting.colour = (uint32_t{effect.red} << 16) | (uint32_t{effect.green} << 8) | effect.blue;
    lighting.brightness = effect.brightness;
    lighting.speed = effect.speed;
    lighting.direction = effect.direction ? "right" : "left";
    lighting.colourful = effect.colourful != 0;
    lighting.inStep = device.IsSynchronised();
    state.assignableKeys = CKeyAssignCommands::KeyMapOf(&device) != nullptr;
    DescribeKind(device, state);
    return state;
}

// ---- lighting ----

bus::Result CBusDeviceBridge::ChangeLighting(const std::string& id, const bus::LightingChange& change)
{
    bus::Result refusal;
    Entry* entry = Find(id, refusal);
    if (!entry)
        return refusal;
    CNimbrelUSBDevice& device = *entry->device;
    const bool ownSettings = change.effect || change.colour || change.brightness || change.speed ||
                             change.direction || change.colourful;
    if (ownSettings) {
        LightEffect record = device.GetLightEffectRecord();
        if (change.effect) {
            const auto effect = std::find_if(entry->effects.begin(), entry->effects.end(),
                                             [&](const auto& e) { return e.first == *change.effect; });
            if (effect == entry->effects.end())
                return Refuse(ErrorKind::InvalidArgument,
                              "The " + id + " has no effect " + Quoted(*change.effect) + ".");
            record.mode = static_cast<uint8_t>(effect->second);
        }
        if (change.colour) {
            record.red = static_cast<uint8_t>(*change.colour >> 16);
            record.green = static_cast<uint8_t>(*change.colour >> 8);
            record.blue = static_cast<uint8_t>(*change.colour);
        }
        if (change.brightness)
            record.brightness = static_cast<uint8_t>(*change.brightness);
        if (change.speed)
            record.speed = static_cast<uint8_t>(*change.speed);
        if (change.direction)
            record.direction = *change.direction == "right" ? 1 : 0;
        if (change.colourful)
            record.colourful = *change.colourful ? 1 : 0;
        platform::DebugPrintf("bus: %s lighting: effect %d, colour %02x%02x%02x, brightness %d, speed %d\n",
                              id.c_str(), record.mode, record.red, record.green, record.blue,
                              record.brightness, record.speed);
        // As the lighting panel does: out of step, the record saved in the profile and sent, shown.
        device.SetSynchronised(false);
        device.ChangeLightEffect(record.ToWords());
        if (record.mode == CLightCommands::kCustomColourMode)
            if (ICustomKeyLighting* custom = CLightCommands::CustomOf(&device))
                custom->SendCustomColours();
        if (IDevicePage* page = device.GetPage())
            page->ShowLightRecord();
    }
    if (change.inStep && *change.inStep != device.IsSynchronised()) {
        if (!*change.inStep) {
            if (hooks_.leaveInStep)
                hooks_.leaveInStep(device);
        } else if (!hooks_.joinInStep || !hooks_.joinInStep(device)) {
            return Refuse(
                ErrorKind::InvalidArgument,
                "The " + id +
                    "'s effect cannot run in step with the other devices; choose another effect first.");
        }
    }
    return std::nullopt;
}

int CBusDeviceBridge::KeyPosition(CNimbrelUSBDevice& device, const std::string& key)
{
    int number = -1;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
    if (error == std::errc() && end == key.data() + key.size())
        return number >= 0 && number < device.GetKeyCount() ? number : -1;
    const std::string wanted = bus::FoldName(key);
    for (int position = 0; position < device.GetKeyCount(); ++position)
        if (dui::CControlUI* button = CDevicePageUI::KeyButtonOf(device, position))
            if (!wanted.empty() && bus::FoldName(button->GetText()) == wanted)
                return position;
    return -1;
}

bus::Result CBusDeviceBridge::ColourKeys(const std::string& id,
                                         const std::vector<std::pair<std::string, uint32_t>>& keys)
{
    bus::Result refusal;
    Entry* entry = Find(id, refusal);
    if (!entry)
        return refusal;
    CNimbrelUSBDevice& device = *entry->device;
    ICustomKeyLighting* custom = CLightCommands::CustomOf(&device);
    if (!custom)
        return Refuse(ErrorKind::NotSupported, "The " + id + " has no colours of its own for each key.");
    // Checked whole before anything changes.
    std::map<uint32_t, std::vector<int>> byColour;
    for (const auto& [key, colour] : keys) {
        const int position = KeyPosition(device, key);
        if (position < 0)
            return Refuse(ErrorKind::InvalidArgument, "The " + id + " has no key " + Quoted(key) + ".");
        byColour[colour].push_back(position);
    }
    for (const auto& [colour, positions] : byColour)
        custom->ColourKeys(positions, static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                           static_cast<uint8_t>(colour));
    // The keys show their colours in the custom-colour effect.
    LightEffect record = device.GetLightEffectRecord();
    if (record.mode != CLightCommands::kCustomColourMode) {
        record.mode = static_cast<uint8_t>(CLightCommands::kCustomColourMode);
        device.SetSynchronised(false);
        device.ChangeLightEffect(record.ToWords());
    }
    custom->SendCustomColours();
    if (IDevicePage* page = device.GetPage())
        page->ShowLightRecord();
    return std::nullopt;
}

// ---- profiles ----

int CBusDeviceBridge::ProfilePosition(CDeviceProfileUI& panel, const std::string& profile,
                                      bus::Result& refusal)
{
    const std::vector<CProfileList::Entry>& entries = panel.List().Entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (bus::FoldName(entries[i].name) == bus::FoldName(profile))
            return static_cast<int>(i);
    std::string names;
    for (const CProfileList::Entry& e : entries)
        names += (names.empty() ? "" : ", ") + e.name;
    refusal = Refuse(ErrorKind::NoProfile,
                     "There is no profile " + Quoted(profile) + "; the profiles are: " + names + ".");
    return -1;
}

std::optional<CBusDeviceBridge::ProfileTarget>
CBusDeviceBridge::FindProfiles(const std::string& id, const std::string* profile, bus::Result& refusal)
{
    Entry* entry = Find(id, refusal);
    if (!entry)
        return std::nullopt;
    ProfileTarget target{entry->device, PanelOf(*entry->device), -1};
    if (!target.panel) {
        refusal = Refuse(ErrorKind::NotSupported, "The " + id + " has no profiles.");
        return std::nullopt;
    }
    if (profile && (target.position = ProfilePosition(*target.panel, *profile, refusal)) < 0)
        return std::nullopt;
    return target;
}

void CBusDeviceBridge::LoadListFile(CProfileList& list, const ProfileTarget& target)
{
    // The list file is the truth: changed through a list of its own, then shown again by the panel.
    list.SetDeviceKind(target.device->GetKind());
    list.SetFolders(target.panel->List().DeviceFolder(), std::string());
    list.Load();
}

bus::Result CBusDeviceBridge::ApplyProfile(const std::string& id, const std::string& profile)
{
    bus::Result refusal;
    const std::optional<ProfileTarget> target = FindProfiles(id, &profile, refusal);
    if (!target)
        return refusal;
    CDeviceProfileUI* panel = target->panel;
    const int position = target->position;
    platform::DebugPrintf("bus: %s applies profile %s\n", id.c_str(), profile.c_str());
    panel->SelectProfile(position, false);
    if (hooks_.applyChosen)
        hooks_.applyChosen(*target->device);
    return std::nullopt;
}

bus::Result CBusDeviceBridge::RenameProfile(const std::string& id, const std::string& profile,
                                            const std::string& name)
{
    bus::Result refusal;
    const std::optional<ProfileTarget> target = FindProfiles(id, &profile, refusal);
    if (!target)
        return refusal;
    CDeviceProfileUI* panel = target->panel;
    const int position = target->position;
    CProfileList list;
    LoadListFile(list, *target);
    refusal = ProfileRefusal(list.Rename(position, name), name);
    panel->LoadList();
    return refusal;
}

bus::Result CBusDeviceBridge::DeleteProfile(const std::string& id, const std::string& profile)
{
    bus::Result refusal;
    const std::optional<ProfileTarget> target = FindProfiles(id, &profile, refusal);
    if (!target)
        return refusal;
    CDeviceProfileUI* panel = target->panel;
    const int position = target->position;
    CNimbrelUSBDevice& device = *target->device;
    if (panel->List().Count() <= 1)
        return Refuse(ErrorKind::InvalidArgument, "The last profile of a device cannot be deleted.");
    const bool wasCurrent =
        panel->List().Entries()[static_cast<size_t>(position)].id == device.GetProfileId();
    CProfileList list;
    LoadListFile(list, *target);
    if (!list.Delete(position))
        return Refuse(ErrorKind::Failed, "The profile " + Quoted(profile) + " could not be deleted.");
    panel->LoadList();
    // The profile the list names now takes the deleted one's place, as in the panel.
    if (wasCurrent && hooks_.applyChosen)
        hooks_.applyChosen(device);
    return std::nullopt;
}

bus::Result CBusDeviceBridge::ImportProfile(const std::string& id, const std::string& file, std::string& name)
{
    bus::Result refusal;
    const std::optional<ProfileTarget> target = FindProfiles(id, nullptr, refusal);
    if (!target)
        return refusal;
    CDeviceProfileUI* panel = target->panel;
    CProfileList list;
    LoadListFile(list, *target);
    int position = -1;
    const CProfileList::ImportResult result = list.Import(file, &position);
    panel->LoadList();
    if (result == CProfileList::ImportResult::NotAProfile)
        return Refuse(ErrorKind::InvalidArgument,
                      "The file " + Quoted(file) + " is not a profile (or cannot be read).");
    if (result == CProfileList::ImportResult::Failed || position < 0 || position >= list.Count())
        return Refuse(ErrorKind::Failed,
                      "The profile in " + Quoted(file) + " could not be added to the list.");
    name = list.Entries()[static_cast<size_t>(position)].name;
    return std::nullopt;
}

bus::Result CBusDeviceBridge::ExportProfile(const std::string& id, const std::string& profile,
                                            const std::string& file)
{
    bus::Result refusal;
    const std::optional<ProfileTarget> target = FindProfiles(id, &profile, refusal);
    if (!target)
        return refusal;
    const int position = target->position;
    CProfileList list;
    LoadListFile(list, *target);
    if (!list.Export(position, file))
        return Refuse(ErrorKind::Failed, "The profile could not be written to " + Quoted(file) + ".");
    return std::nullopt;
}

// ---- the SDK server ----

bus::IBusDevices::SdkServerState CBusDeviceBridge::SdkServer()
{
    return hooks_.sdkServer ? hooks_.sdkServer() : SdkServerState{};
}

bus::Result CBusDeviceBridge::ChangeSdkServer(bool enabled, const std::string& address)
{
    if (!hooks_.changeSdkServer)
        return Refuse(ErrorKind::NotSupported, "This program runs no OpenRGB SDK server.");
    return hooks_.changeSdkServer(enabled, address);
}

// ---- keys ----

bus::Result CBusDeviceBridge::AssignKey(const std::string& id, const std::string& key,
                                        const std::string& function)
{
    bus::Result refusal;
    Entry* entry = Find(id, refusal);
    if (!entry)
        return refusal;
    CNimbrelUSBDevice& device = *entry->device;
    IDeviceKeyMap* keyMap = CKeyAssignCommands::KeyMapOf(&device);
    if (!keyMap)
        return Refuse(ErrorKind::NotSupported, "The " + id + "'s keys cannot be given other functions.");
    const int position = KeyPosition(device, key);
    KeyAssignmentEntry current{};
    if (position < 0 || !keyMap->GetKeyEntry(position, current))
        return Refuse(ErrorKind::InvalidArgument, "The " + id + " has no key " + Quoted(key) + ".");
    const bus::Checked<KeyFunctionCode> parsed = busfn::ParseKeyFunction(
        function, entry->kind == "keyboard", {current.Position, current.Type, current.Param1, current.Param2},
        {current.DefaultPosition, current.DefaultType, current.DefaultParam1, current.DefaultParam2});
    if (const bus::Error* error = std::get_if<bus::Error>(&parsed))
        return *error;
    const KeyFunctionCode code = std::get<KeyFunctionCode>(parsed);
    // A mouse keeps one left button, as in the key panel.
    const bool mouse = entry->kind == "mouse";
    KeyAssignmentEntry left = current;
    left.Type = code.type;
    left.Param1 = code.data1;
    left.Param2 = code.data2;
    if (mouse && CKeyAssignCommands::IsOnlyLeftButton(*keyMap, position) &&
        !(left.Type == current.Type && left.Param1 == current.Param1 && left.Param2 == current.Param2))
        return Refuse(ErrorKind::InvalidArgument,
                      "This is the mouse's only left button; it keeps its function.");
    if (!keyMap->SetKeyAssignment(position, code.type, code.data1, code.data2))
        return Refuse(ErrorKind::InvalidArgument, "The " + id + " has no key " + Quoted(key) + ".");
    // As the key panel's Write: saved in the profile, then the profile applied to the device.
    if (!CKeyAssignCommands::SaveKeys(&device))
        return Refuse(ErrorKind::Failed,
                      "The profile could not be saved; the " + id + "'s keys are as they were.");
    platform::DebugPrintf("bus: %s key %d takes %02x %02x %02x\n", id.c_str(), position, code.type,
                          code.data1, code.data2);
    if (hooks_.applyCurrent)
        hooks_.applyCurrent(device);
    return std::nullopt;
}
