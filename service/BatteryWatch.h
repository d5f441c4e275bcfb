#pragma once
// CBatteryWatch: decides which battery readings of the attached devices call for a desktop notice, and
// which device has the lowest battery. No I/O, no UI: the owner feeds it every battery record a device
// reports and sends the notices it answers.
//
// The rules:
// - Low: a wireless device running on its battery whose level falls below the user's level warns once
//   per discharge, not once per reading. It warns again only after it has charged back above that level
//   (on its cable or charger, or reported charged).
// - Charged: a device whose charging ends in "charged" says so once; again only after it has run on its
//   battery in between.
// - A level of kOff sends no notices at all.
//
// Not thread-safe: one owner (the UI thread).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace battery {

// The charging state of a device's battery record (byte 1).
enum class Charge : uint8_t
{
    Charged = 0,
    Charging = 1,
    OnBattery = 2,
};

struct Reading
{
    int level = 0; // percent, 0-100
    Charge charge = Charge::OnBattery;
    bool wireless = false; // the device talks through its receiver
};

// The reading of a device's battery record: byte 0 the level in percent, byte 1 the charging state,
// byte 3 the wireless flag. Nothing for a record too short or with a level or state out of range.
std::optional<Reading> ReadingOf(const uint8_t* bytes, size_t length);

enum class Notice
{
    None,
    Low,
    Charged,
};

inline constexpr int kOff = 0;
inline constexpr int kDefaultLowLevel = 15;
// The highest level the user may choose.
inline constexpr int kMaxLowLevel = 50;

// A level the user may choose: kOff or 1..kMaxLowLevel (others are brought into that range).
int ClampLowLevel(int percent);

class CBatteryWatch
{
public:
    using DeviceId = uintptr_t;

    struct Lowest
    {
        std::string name;
        int level = 0;
    };

    explicit CBatteryWatch(int lowLevel = kDefaultLowLevel) : lowLevel_(ClampLowLevel(lowLevel)) {}

    void SetLowLevel(int percent) { lowLevel_ = ClampLowLevel(percent); }
    int LowLevel() const { return lowLevel_; }

    // A reading of a device (named for the notices and the lowest battery); answers the notice it calls for.
    Notice Update(DeviceId id, const std::string& name, const Reading& reading);
    // The device went away: it no longer counts for the lowest battery. Its warning state stays, so a
    // device that comes back still low (a receiver re-plugged) does not warn twice for one discharge.
    void Forget(DeviceId id);
    // The attached device with the lowest battery (the first reported among equals); nothing when none
    // has reported.
    std::optional<Lowest> LowestBattery() const;

private:
    struct Device
    {
        DeviceId id = 0;
        std::string name;
        std::optional<Reading> last;
        bool attached = false;
        bool lowWarned = false;
        bool chargedNoticed = false;
    };

    Device& Find(DeviceId id);

    int lowLevel_;
    std::vector<Device> devices_; // in the order they first reported
};

} // namespace battery
