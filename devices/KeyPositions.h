#pragma once
// The keyboard's key positions. The keyboard page and the frame buffer index keys by position 0-169;
// the built-in table gives each position the factory assignment of the key standing there (type,
// modifier bits, HID keyboard usage). A keyboard lists its own keys in its own order in its key table,
// so the position maps built from that table say which device key and which LED stand at each
// position (kNoKey: this keyboard has no key there).
//
// Header-only data, so that the simulated keyboard firmware plays the same keys.

#include <array>
#include <cstdint>
#include <span>

namespace keyboard {

inline constexpr int kPositionCount = 170;
inline constexpr uint8_t kNoKey = 255;
// Bytes of one key assignment: type, parameter (modifier bits or macro number), code.
inline constexpr int kAssignmentSize = 3;
using KeyAssignment = std::array<uint8_t, kAssignmentSize>;

// Assignment types.
inline constexpr uint8_t kTypeKey = 0x20;          // parameter = modifier bits, code = HID usage
inline constexpr uint8_t kTypeMacro = 0x70;        // parameter = macro number
inline constexpr uint8_t kTypeMacroRepeat = 0x71;  // parameter = macro number
inline constexpr uint8_t kTypeSpecial = 0xA0;      // the keyboard's own functions (Fn and the like)
inline constexpr uint8_t kTypeSpecialGroup = 0xD0; // the keyboard's G keys
// A key type that does nothing.
inline constexpr KeyAssignment kNoAssignment{kTypeKey, 0x00, 0x00};

// Factory assignments of positions 0-125; every later position has none.
inline constexpr std::array<KeyAssignment, 126> kFactoryAssignments{{
    {0x20, 0, 0x29}, {0x20, 0, 0x3A}, {0x20, 0, 0x3B}, {0x20, 0, 0x3C}, {0x20, 0, 0x3D}, {0x20, 0, 0x3E},
    {0x20, 0, 0x3F}, {0x20, 0, 0x40}, {0x20, 0, 0x41}, {0x20, 0, 0x42}, {0x20, 0, 0x43}, {0x20, 0, 0x44},
    {0x20, 0, 0x45}, {0x20, 0, 0x46}, {0x20, 0, 0x47}, {0x20, 0, 0x48}, {0xA0, 0x1B, 0}, {0xA0, 0x24, 0},
    {0x20, 0, 0x00}, {0x20, 0, 0x00}, {0x20, 0, 0x00}, {0x20, 0, 0x35}, {0x20, 0, 0x1E}, {0x20, 0, 0x1F},
    {0x20, 0, 0x20}, {0x20, 0, 0x21}, {0x20, 0, 0x22}, {0x20, 0, 0x23}, {0x20, 0, 0x24}, {0x20, 0, 0x25},
    {0x20, 0, 0x26}, {0x20, 0, 0x27}, {0x20, 0, 0x2D}, {0x20, 0, 0x2E}, {0x20, 0, 0x2A}, {0x20, 0, 0x49},
    {0x20, 0, 0x4A}, {0x20, 0, 0x4B}, {0x20, 0, 0x53}, {0x20, 0, 0x54}, {0x20, 0, 0x55}, {0x20, 0, 0x56},
    {0x20, 0, 0x2B}, {0x20, 0, 0x14}, {0x20, 0, 0x1A}, {0x20, 0, 0x08}, {0x20, 0, 0x15}, {0x20, 0, 0x17},
    {0x20, 0, 0x1C}, {0x20, 0, 0x18}, {0x20, 0, 0x0C}, {0x20, 0, 0x12}, {0x20, 0, 0x13}, {0x20, 0, 0x2F},
    {0x20, 0, 0x30}, {0x20, 0, 0x31}, {0x20, 0, 0x4C}, {0x20, 0, 0x4D}, {0x20, 0, 0x4E}, {0x20, 0, 0x5F},
    {0x20, 0, 0x60}, {0x20, 0, 0x61}, {0x20, 0, 0x32}, {0x20, 0, 0x39}, {0x20, 0, 0x04}, {0x20, 0, 0x16},
    {0x20, 0, 0x07}, {0x20, 0, 0x09}, {0x20, 0, 0x0A}, {0x20, 0, 0x0B}, {0x20, 0, 0x0D}, {0x20, 0, 0x0E},
    {0x20, 0, 0x0F}, {0x20, 0, 0x33}, {0x20, 0, 0x34}, {0x20, 0, 0x28}, {0x20, 0, 0x5C}, {0x20, 0, 0x5D},
    {0x20, 0, 0x5E}, {0x20, 0, 0x8A}, {0x20, 0, 0x8B}, {0x20, 0, 0x90}, {0x20, 0, 0x91}, {0x20, 0, 0x88},
    {0x20, 0x02, 0}, {0x20, 0, 0x1D}, {0x20, 0, 0x1B}, {0x20, 0, 0x06}, {0x20, 0, 0x19}, {0x20, 0, 0x05},
    {0x20, 0, 0x11}, {0x20, 0, 0x10}, {0x20, 0, 0x36}, {0x20, 0, 0x37}, {0x20, 0, 0x38}, {0x20, 0x20, 0},
    {0x20, 0, 0x52}, {0x20, 0, 0x59}, {0x20, 0, 0x5A}, {0x20, 0, 0x5B}, {0x20, 0, 0x87}, {0x20, 0, 0x89},
    {0x20, 0, 0x64}, {0x20, 0, 0x85}, {0x20, 0, 0x00}, {0x20, 0x01, 0}, {0x20, 0x08, 0}, {0x20, 0x04, 0},
    {0x20, 0, 0x2C}, {0x20, 0x40, 0}, {0xA0, 0x01, 0}, {0x20, 0, 0x65}, {0x20, 0x10, 0}, {0x20, 0, 0x50},
    {0x20, 0, 0x51}, {0x20, 0, 0x4F}, {0x20, 0, 0x62}, {0x20, 0, 0x63}, {0x20, 0, 0x58}, {0x20, 0, 0x57},
    {0xD0, 0xA2, 1}, {0xD0, 0xA2, 2}, {0xD0, 0xA2, 3}, {0xD0, 0xA2, 4}, {0xD0, 0xA2, 5}, {0x20, 0x80, 0},
}};

// The factory assignment of a position (kNoAssignment outside the table).
constexpr KeyAssignment FactoryAssignment(int position)
{
    return position >= 0 && position < static_cast<int>(kFactoryAssignments.size())
               ? kFactoryAssignments[static_cast<size_t>(position)]
               : kNoAssignment;
}

// True when a key stands at the position on some keyboard of the family.
constexpr bool IsPhysicalKey(int position)
{
    return FactoryAssignment(position) != kNoAssignment;
}

constexpr bool IsMacroType(uint8_t type)
{
    return type == kTypeMacro || type == kTypeMacroRepeat;
}

// Position -> device key index and position -> LED number; kNoKey where the keyboard has no key.
struct PositionMaps
{
    std::array<uint8_t, kPositionCount> keyIndex;
    std::array<uint8_t, kPositionCount> led;

    // Every position without a key.
    static PositionMaps None()
    {
        PositionMaps maps{};
        maps.keyIndex.fill(kNoKey);
        maps.led.fill(kNoKey);
        return maps;
    }
    bool HasKey(int position) const
    {
        return position >= 0 && position < kPositionCount &&
               keyIndex[static_cast<size_t>(position)] != kNoKey;
    }
};

// Builds the maps from a keyboard's key table (keyCount × 3 bytes) and its LED numbers (one per device
// key): each position takes the first device key whose assignment is the position's factory
// assignment, and that key's LED. A table shorter than keyCount keys counts only what it holds.
PositionMaps BuildPositionMaps(std::span<const uint8_t> keyTable, std::span<const uint8_t> leds,
                               int keyCount);

} // namespace keyboard
