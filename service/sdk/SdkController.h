#pragma once
// What the SDK server shows its clients of one device: the controller description of the protocol
// (name, kind, modes, zones, LEDs and their colours) as plain data, and the wire values its fields
// take. The server knows devices only through this and ISdkDevices.

#include <cstdint>
#include <string>
#include <vector>

namespace sdk {

struct Colour
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Colour&) const = default;
};

// Controller kinds, as the protocol numbers them.
enum DeviceType : int32_t
{
    kTypeKeyboard = 5,
    kTypeMouse = 6,
    kTypeMouseMat = 7,
    kTypeHeadset = 8,
    kTypeUnknown = 15
};

// Mode flags.
enum ModeFlag : uint32_t
{
    kModeHasSpeed = 1u << 0,
    kModeHasDirectionLR = 1u << 1,
    kModeHasDirectionUD = 1u << 2,
    kModeHasDirectionHV = 1u << 3,
    kModeHasBrightness = 1u << 4,
    kModeHasPerLedColour = 1u << 5,
    kModeHasModeSpecificColour = 1u << 6,
    kModeHasRandomColour = 1u << 7,
    kModeManualSave = 1u << 8
};

// How a mode takes its colours.
enum ColourMode : uint32_t
{
    kColourNone = 0,
    kColourPerLed = 1,
    kColourModeSpecific = 2,
    kColourRandom = 3
};

// Directions.
enum Direction : uint32_t
{
    kDirectionLeft = 0,
    kDirectionRight = 1
};

enum ZoneType : int32_t
{
    kZoneSingle = 0,
    kZoneLinear = 1,
    kZoneMatrix = 2
};

// A matrix cell without an LED.
inline constexpr uint32_t kNoLed = 0xFFFFFFFFu;

struct Mode
{
    std::string name;
    int32_t value = 0;
    uint32_t flags = 0;
    uint32_t speedMin = 0;
    uint32_t speedMax = 0;
    uint32_t brightnessMin = 0;
    uint32_t brightnessMax = 0;
    uint32_t colourMin = 0;
    uint32_t colourMax = 0;
    uint32_t speed = 0;
    uint32_t brightness = 0;
    uint32_t direction = 0;
    uint32_t colourMode = kColourNone;
    std::vector<Colour> colours;

    bool operator==(const Mode&) const = default;
};

struct Zone
{
    std::string name;
    int32_t type = kZoneLinear;
    uint32_t firstLed = 0; // the zone's LEDs are firstLed .. firstLed + leds - 1 of the controller
    uint32_t leds = 0;
    // Matrix zones: height rows of width cells, each an LED number of the zone or kNoLed.
    uint32_t matrixHeight = 0;
    uint32_t matrixWidth = 0;
    std::vector<uint32_t> matrix;
};

struct Controller
{
    uint64_t id = 0; // the device's identity for the server's own use (never sent)
    int32_t type = kTypeUnknown;
    std::string name;
    std::string vendor;
    std::string description;
    std::string version;
    std::string serial;
    std::string location;
    std::vector<Mode> modes;
    int32_t activeMode = 0;
    std::vector<Zone> zones;
    std::vector<std::string> ledNames;
    std::vector<Colour> colours; // one per LED
};

} // namespace sdk
