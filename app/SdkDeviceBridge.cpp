#include "app/SdkDeviceBridge.h"

#include "devices/DeviceKinds.h"
#include "devices/KeyPositions.h"
#include "devices/LightingLists.h"
#include "devices/NimbrelKeyboardDevice.h"
#include "devices/NimbrelUSBDevice.h"
#include "lighting/KeyboardLightingTables.h"
#include "lighting/LightEffect.h"
#include "pages/DevicePageUI.h"
#include "platform/DebugOutput.h"
#include "profiles/StorageHelpers.h"

#include <algorithm>

namespace {

constexpr const char* kDefaultLightFile = "default_light.json";
constexpr const char* kVendor = "ORVANT";
// The model of the headset's effect list (its page has no type index).
constexpr int kHeadsetModel = 3;
constexpr uint32_t kLevelMax = 4;
constexpr int32_t kDirectValue = 0xFFFF;

// What a device effect offers a client, by the effect's name.
uint32_t FlagsOfEffect(const std::string& name)
{
    using namespace sdk;
    if (name == "Off")
        return 0;
    if (name == "Static")
        return kModeHasBrightness | kModeHasModeSpecificColour;
    if (name.starts_with("Custom") || name == "Pattern" || name == "Audio Colour")
        return kModeHasBrightness;
    return kModeHasSpeed | kModeHasBrightness | kModeHasDirectionLR | kModeHasModeSpecificColour |
           kModeHasRandomColour;
}

int32_t TypeOfKind(int kind)
{
    switch (kind) {
    case kKindKeyboard:
    case kKindKeyboardReceiver:
        return sdk::kTypeKeyboard;
    case kKindMouse:
    case kKindMouseReceiver:
        return sdk::kTypeMouse;
    case kKindMousePad:
        return sdk::kTypeMouseMat;
    case kKindHeadset:
        return sdk::kTypeHeadset;
    default:
        return sdk::kTypeUnknown;
    }
}

// The controller's name: the vendor and what the device is.
std::string NameOfKind(int kind)
{
    switch (TypeOfKind(kind)) {
    case sdk::kTypeKeyboard:
        return std::string(kVendor) + " keyboard";
    case sdk::kTypeMouse:
        return std::string(kVendor) + " mouse";
    case sdk::kTypeMouseMat:
        return std::string(kVendor) + " mouse pad";
    case sdk::kTypeHeadset:
        return std::string(kVendor) + " headset";
    default:
        return kVendor;
    }
}

// The keyboard's LEDs: the frame positions of the keys it has, the lighting matrix's row by row, then any
// it has off the matrix; cells hold the LED number standing there.
struct KeyLayout
{
    std::vector<int> positions;
    std::vector<uint32_t> matrix;
};
KeyLayout LayOutKeys(const keyboard::PositionMaps& maps)
{
    KeyLayout layout;
    std::vector<bool> placed(keyboard::kPositionCount, false);
    for (int row = 0; row < keyboard::kMatrixRows; ++row) {
        for (int column = 0; column < keyboard::kMatrixColumns; ++column) {
            const int position = keyboard::MatrixKey(column, row);
            if (position != keyboard::kNoPosition && maps.HasKey(position) &&
                !placed[static_cast<size_t>(position)]) {
                placed[static_cast<size_t>(position)] = true;
                layout.matrix.push_back(static_cast<uint32_t>(layout.positions.size()));
                layout.positions.push_back(position);
            } else {
                layout.matrix.push_back(sdk::kNoLed);
            }
        }
    }
    for (int position = 0; position < keyboard::kPositionCount; ++position)
        if (maps.HasKey(position) && !placed[static_cast<size_t>(position)])
            layout.positions.push_back(position);
    return layout;
}

int KeyCountOf(CNimbrelUSBDevice& device)
{
    auto* keyboard = dynamic_cast<CNimbrelKeyboardDevice*>(&device);
    if (!keyboard)
        return device.GetLedCount();
    const keyboard::PositionMaps maps = keyboard->GetPositionMaps();
    int keys = 0;
    for (int position = 0; position < keyboard::kPositionCount; ++position)
        keys += maps.HasKey(position) ? 1 : 0;
    return keys;
}

} // namespace

// ---- the device table (UI thread) ----

void CSdkDeviceBridge::SetDevices(const std::vector<CNimbrelUSBDevice*>& devices)
{
    std::vector<std::unique_ptr<Entry>> fresh;
    for (CNimbrelUSBDevice* device : devices) {
        {
            std::lock_guard guard(lock_);
            auto known = std::find_if(entries_.begin(), entries_.end(),
                                      [device](const auto& e) { return e->device == device; });
            if (known != entries_.end()) {
                (*known)->location = device->GetDeviceRecord().path;
                continue;
            }
        }
        auto entry = std::make_unique<Entry>();
        entry->device = device;
        entry->id = reinterpret_cast<uintptr_t>(device);
        entry->kind = device->GetKind();
        entry->name = NameOfKind(entry->kind);
        entry->location = device->GetDeviceRecord().path;
        const int model =
            device->GetKind() == kKindHeadset ? kHeadsetModel : std::max(device->GetDeviceIndex(), 0);
        const LightingLists lists = ReadLightingLists(
            readjsonFile(device->DefaultDataFolder() + kDefaultLightFile), Json::Value(), model);
        for (size_t i = 0; i < lists.effectNames.size() && i < lists.effectCodes.size(); ++i)
            if (i >= lists.effectVisible.size() || lists.effectVisible[i])
                entry->modes.emplace_back(lists.effectNames[i], lists.effectCodes[i]);
        if (dynamic_cast<CNimbrelKeyboardDevice*>(device)) {
            entry->keyNames.resize(keyboard::kPositionCount);
            for (int position = 0; position < keyboard::kPositionCount; ++position)
                if (dui::CControlUI* button = CDevicePageUI::KeyButtonOf(*device, position))
                    entry->keyNames[static_cast<size_t>(position)] = button->GetText();
        }
        fresh.push_back(std::move(entry));
    }
    std::lock_guard guard(lock_);
    for (auto& entry : fresh)
        entries_.push_back(std::move(entry));
}

bool CSdkDeviceBridge::IsHeld() const
{
    std::lock_guard guard(lock_);
    return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return e->direct; });
}

void CSdkDeviceBridge::TakeBack()
{
    std::lock_guard guard(lock_);
    for (const auto& entry : entries_)
        if (entry->direct)
            EndDirectOf(*entry, true);
}

// ---- the published list ----

std::shared_ptr<const sdk::ControllerList> CSdkDeviceBridge::Controllers()
{
    std::lock_guard guard(lock_);
    Rebuild();
    return list_;
}

void CSdkDeviceBridge::Rebuild()
{
    // The shape: which devices are open, their LED counts and what they show.
    std::vector<uint64_t> shape;
    for (const auto& entry : entries_) {
        CNimbrelUSBDevice& device = *entry->device;
        if (!device.CommandLink().IsOpen())
            continue;
        shape.insert(shape.end(), {entry->id, static_cast<uint64_t>(KeyCountOf(device)),
                                   device.GetLightEffectRecord().mode, entry->direct ? 1u : 0u});
    }
    if (shape == shape_)
        return;
    shape_ = std::move(shape);
    auto list = std::make_shared<sdk::ControllerList>();
    listed_.clear();
    for (const auto& entry : entries_) {
        if (!entry->device->CommandLink().IsOpen())
            continue;
        list->push_back(Describe(*entry));
        listed_.push_back(entry.get());
    }
    list_ = std::move(list);
}

sdk::Controller CSdkDeviceBridge::Describe(Entry& entry) const
{
    CNimbrelUSBDevice& device = *entry.device;
    sdk::Controller c;
    c.id = entry.id;
    c.type = TypeOfKind(entry.kind);
    c.name = entry.name;
    c.vendor = kVendor;
    c.description = device.GetTypeName() + (device.IsWireless() ? ", through its wireless receiver" : "");
    c.location = entry.location;

    const LightEffect effect = device.GetLightEffectRecord();
    const sdk::Colour colour{effect.red, effect.green, effect.blue};
    sdk::Mode direct;
    direct.name = "Direct";
    direct.value = kDirectValue;
    direct.flags = sdk::kModeHasPerLedColour;
    direct.colourMode = sdk::kColourPerLed;
    c.modes.push_back(direct);
    for (const auto& [name, code] : entry.modes) {
        const uint32_t flags = FlagsOfEffect(name);
        sdk::Mode m;
        m.name = name;
        m.value = code;
        m.flags = flags;
        if (flags & sdk::kModeHasSpeed) {
            m.speedMax = kLevelMax;
            m.speed = std::min<uint32_t>(effect.speed, kLevelMax);
        }
        if (flags & sdk::kModeHasBrightness) {
            m.brightnessMax = kLevelMax;
            m.brightness = std::min<uint32_t>(effect.brightness, kLevelMax);
        }
        if (flags & sdk::kModeHasDirectionLR)
            m.direction = effect.direction ? sdk::kDirectionRight : sdk::kDirectionLeft;
        if (flags & sdk::kModeHasModeSpecificColour) {
            m.colourMin = m.colourMax = 1;
            m.colours = {colour};
            m.colourMode = (flags & sdk::kModeHasRandomColour) && effect.colourful ? sdk::kColourRandom
                                                                                   : sdk::kColourModeSpecific;
        }
        c.modes.push_back(std::move(m));
        if (!entry.direct && code == effect.mode)
            c.activeMode = static_cast<int32_t>(c.modes.size() - 1);
    }

    entry.ledFrameIndex.clear();
    if (auto* keyboard = dynamic_cast<CNimbrelKeyboardDevice*>(&device)) {
        const KeyLayout layout = LayOutKeys(keyboard->GetPositionMaps());
        sdk::Zone zone;
        zone.name = "Keyboard";
        zone.type = sdk::kZoneMatrix;
        zone.leds = static_cast<uint32_t>(layout.positions.size());
        zone.matrixHeight = keyboard::kMatrixRows;
        zone.matrixWidth = keyboard::kMatrixColumns;
        zone.matrix = layout.matrix;
        c.zones.push_back(std::move(zone));
        for (int position : layout.positions) {
            const std::string& text = entry.keyNames[static_cast<size_t>(position)];
            c.ledNames.push_back("Key: " + (text.empty() ? std::to_string(position) : text));
            entry.ledFrameIndex.push_back(position);
        }
    } else {
        const int leds = device.GetLedCount();
        sdk::Zone zone;
        zone.name = entry.kind == kKindHeadset ? "Ear cups" : "LEDs";
        zone.type = leds > 1 ? sdk::kZoneLinear : sdk::kZoneSingle;
        zone.leds = static_cast<uint32_t>(std::max(leds, 0));
        c.zones.push_back(std::move(zone));
        for (int led = 0; led < leds; ++led) {
            c.ledNames.push_back("LED " + std::to_string(led + 1));
            entry.ledFrameIndex.push_back(led);
        }
    }
    for (int index : entry.ledFrameIndex) {
        const uint32_t e = device.GetLedColour(index);
        c.colours.push_back({FrameEntryByte(e, 0), FrameEntryByte(e, 1), FrameEntryByte(e, 2)});
    }
    return c;
}

CSdkDeviceBridge::Entry* CSdkDeviceBridge::Find(size_t controller)
{
    Rebuild();
    return controller < listed_.size() ? listed_[controller] : nullptr;
}

// ---- requests (the server's thread) ----

void CSdkDeviceBridge::SetMode(size_t controller, size_t mode, const sdk::Mode& settings, bool save)
{
    std::lock_guard guard(lock_);
    Entry* entry = Find(controller);
    if (!entry)
        return;
    entry->takenBack = false;
    // "Direct": the device is painted from the first frame on.
    if (mode == 0 || mode > entry->modes.size())
        return;
    if (entry->direct) {
        entry->direct = false;
        entry->device->SetOutsideFrames(false);
    }
    const auto& chosen = entry->modes[mode - 1];
    const auto code = chosen.second;
    sdk::Mode wanted = settings;
    wanted.flags = FlagsOfEffect(chosen.first);
    CNimbrelUSBDevice* device = entry->device;
    device->PostToUi([this, device, code, wanted, save] {
        ApplyMode(device, code, wanted, save);
        if (holdChanged_)
            holdChanged_(IsHeld());
    });
}

void CSdkDeviceBridge::ApplyMode(CNimbrelUSBDevice* device, int code, const sdk::Mode& m, bool save)
{
    LightEffect record = device->GetLightEffectRecord();
    record.mode = static_cast<uint8_t>(code);
    if (m.flags & sdk::kModeHasSpeed)
        record.speed = static_cast<uint8_t>(std::min(m.speed, kLevelMax));
    if (m.flags & sdk::kModeHasBrightness)
        record.brightness = static_cast<uint8_t>(std::min(m.brightness, kLevelMax));
    if (m.flags & sdk::kModeHasDirectionLR)
        record.direction = m.direction == sdk::kDirectionRight ? 1 : 0;
    if (m.flags & sdk::kModeHasModeSpecificColour) {
        record.colourful = m.colourMode == sdk::kColourRandom ? 1 : 0;
        if (!m.colours.empty()) {
            record.red = m.colours[0].red;
            record.green = m.colours[0].green;
            record.blue = m.colours[0].blue;
        }
    }
    platform::DebugPrintf("sdk: %s takes mode %d%s\n", device->GetTypeName().c_str(), code,
                          save ? ", saved" : "");
    const LightEffect::Words words = record.ToWords();
    device->SetSynchronised(false);
    device->SetLightEffect(words);
    if (IDevicePage* page = device->GetPage())
        page->ShowLightRecord();
    // The rest on the worker, after what runs there now (an attach reads the record back at its end).
    device->PostDeviceWork({}, [device, words, save](platform::Event&) {
        device->SetLightEffect(words);
        if (save)
            device->CommitProfile();
        device->ApplyProfileLighting();
        device->WriteLightingSettings(0, 0, 1);
    });
}

void CSdkDeviceBridge::SetColours(size_t controller, size_t firstLed, std::span<const sdk::Colour> colours)
{
    std::lock_guard guard(lock_);
    Entry* entry = Find(controller);
    if (!entry || entry->takenBack)
        return;
    CNimbrelUSBDevice* device = entry->device;
    if (!entry->direct) {
        entry->direct = true;
        device->SetSynchronised(false);
        device->SetOutsideFrames(true);
        platform::DebugPrintf("sdk: direct lighting of %s\n", device->GetTypeName().c_str());
        device->PostToUi([this] {
            if (holdChanged_)
                holdChanged_(IsHeld());
        });
    }
    const size_t leds = entry->ledFrameIndex.size();
    for (size_t i = 0; i < colours.size() && firstLed + i < leds; ++i)
        device->SetLedColour(entry->ledFrameIndex[firstLed + i],
                             PackFrameEntry(colours[i].red, colours[i].green, colours[i].blue, 0xFF));
    // The device's worker sends it; a send still waiting there takes this frame instead.
    device->FrameReady();
}

void CSdkDeviceBridge::EndDirect(uint64_t id)
{
    std::lock_guard guard(lock_);
    for (const auto& entry : entries_) {
        if (entry->id != id)
            continue;
        entry->takenBack = false;
        if (entry->direct)
            EndDirectOf(*entry, false);
    }
}

void CSdkDeviceBridge::EndDirectOf(Entry& entry, bool takenBack)
{
    entry.direct = false;
    entry.takenBack = takenBack;
    CNimbrelUSBDevice* device = entry.device;
    device->SetOutsideFrames(false);
    platform::DebugPrintf("sdk: direct lighting of %s over%s\n", device->GetTypeName().c_str(),
                          takenBack ? " (taken back)" : "");
    // The device's own lighting: its current profile read again and its lighting sent.
    device->PostDeviceWork("sdk-restore", [device](platform::Event&) {
        device->LoadCurrentProfile();
        device->WriteLightingSettings(0, 0, 1);
        device->PostToPage([](IDevicePage& page) {
            page.RefreshPage();
            page.ShowLightRecord();
        });
    });
    device->PostToUi([this] {
        if (holdChanged_)
            holdChanged_(IsHeld());
    });
}
