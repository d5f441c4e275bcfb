/*
 * Turns battery records into readings and decides, per device, which reading calls for a Low or
 * Charged notice. Update finds or adds the device's entry, stores the reading, resets the flags
 * that allow one notice per cycle, and then tests Low before Charged. Forget clears only the
 * attached flag, so the warning state survives a reconnect. LowestBattery scans the attached
 * devices that have a reading.
 */
#include "service/BatteryWatch.h"

#include <algorithm>

namespace battery {

namespace {
constexpr size_t kLevelByte = 0;
constexpr size_t kChargeByte = 1;
constexpr size_t kWirelessByte = 3;
} // namespace

std::optional<Reading> ReadingOf(const uint8_t* bytes, size_t length)
{
    // length must reach the wireless byte, so a record needs at least four bytes.
    if (!bytes || length <= kWirelessByte)
        return std::nullopt;
    const int level = bytes[kLevelByte];
    const int charge = bytes[kChargeByte];
    // A state above OnBattery (2) is not a known Charge, so the record is refused instead of cast.
    if (level > 100 || charge > static_cast<int>(Charge::OnBattery))
        return std::nullopt;
    return Reading{level, static_cast<Charge>(charge), bytes[kWirelessByte] != 0};
}

int ClampLowLevel(int percent)
{
    return std::clamp(percent, kOff, kMaxLowLevel);
}

CBatteryWatch::Device& CBatteryWatch::Find(DeviceId id)
{
    auto it = std::find_if(devices_.begin(), devices_.end(), [id](const Device& d) { return d.id == id; });
    if (it != devices_.end())
        return *it;
    // Unknown ids are appended, which keeps the first-report order that LowestBattery uses to
    // break ties.
    devices_.push_back(Device{id, {}, std::nullopt, false, false, false});
    return devices_.back();
}

Notice CBatteryWatch::Update(DeviceId id, const std::string& name, const Reading& reading)
{
    Device& device = Find(id);
    // before is taken ahead of the store, so Charged can check that the previous reading was
    // Charging.
    const std::optional<Reading> before = device.last;
    device.name = name;
    device.last = reading;
    device.attached = true;

    const bool onBattery = reading.charge == Charge::OnBattery;
    // Charged back above the level: the next discharge may warn again.
    if (!onBattery && reading.level > lowLevel_)
        device.lowWarned = false;
    // Running on the battery again: the next full charge may be told.
    if (onBattery)
        device.chargedNoticed = false;
    // The flags above are reset even while notices are off, so turning notices back on starts from
    // the current state.
    if (lowLevel_ == kOff)
        return Notice::None;

    if (onBattery && reading.wireless && reading.level < lowLevel_ && !device.lowWarned) {
        device.lowWarned = true;
        return Notice::Low;
    }
    // Charging and then Charged gives one notice; a later Charged reading gives none until an
    // OnBattery reading clears chargedNoticed.
    if (reading.charge == Charge::Charged && before && before->charge == Charge::Charging &&
        !device.chargedNoticed) {
        device.chargedNoticed = true;
        return Notice::Charged;
    }
    return Notice::None;
}

void CBatteryWatch::Forget(DeviceId id)
{
    for (Device& d : devices_)
        if (d.id == id)
            d.attached = false;
}

std::optional<CBatteryWatch::Lowest> CBatteryWatch::LowestBattery() const
{
    const Device* lowest = nullptr;
    for (const Device& d : devices_) {
        // The strict < keeps the first device among equal levels.
        if (d.attached && d.last && (!lowest || d.last->level < lowest->last->level))
            lowest = &d;
    }
    if (!lowest)
        return std::nullopt;
    return Lowest{lowest->name, lowest->last->level};
}

} // namespace battery
