#pragma once
// The key function tables the key assignment panel and the macro editor share: the rows each category's
// combo box offers (mouse buttons, DPI functions, media keys, system keys, key combinations) and the
// keyboard key table, whose first 113 rows also carry the key's set-1 scan code and extended flag (how a
// physical key press is recognised) and the Linux input event code of that key (how the scan code is
// found from the key events the window receives).
//
// Constant data; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The unit a key carries: key identifier (bytes 0-1), function type, two data bytes (byte 5 is 0).
struct KeyFunctionCode
{
    uint16_t key = 0;
    uint8_t type = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;

    // Type and data, the key identifier aside.
    bool SameFunction(const KeyFunctionCode& other) const
    {
        return type == other.type && data1 == other.data1 && data2 == other.data2;
    }
    bool operator==(const KeyFunctionCode&) const = default;
};

// Function types.
namespace keyfn {
inline constexpr uint8_t kMouseButton = 0x10;
inline constexpr uint8_t kMouseMove = 0x11;
inline constexpr uint8_t kMouseWheel = 0x12;
inline constexpr uint8_t kDpi = 0x13;
inline constexpr uint8_t kRapidFire = 0x14;
inline constexpr uint8_t kKeyboardKey = 0x20;
inline constexpr uint8_t kMedia = 0x30;
inline constexpr uint8_t kSystem = 0x40;
inline constexpr uint8_t kMacro = 0x70;
inline constexpr uint8_t kMacroRepeated = 0x71;
inline constexpr uint8_t kGunKey = 0x72;
inline constexpr uint8_t kCombinationShown = 0xB0;
} // namespace keyfn

// One row of a category table: item N of the category's combo box is row N.
struct KeyFunctionRow
{
    uint8_t type;
    uint8_t data1;
    uint8_t data2;
};

// One row of the keyboard key table.
struct KeyboardKeyRow
{
    std::string_view name;    // language key ("keyboard_key_A")
    std::string_view english; // shown while the language has no text for the name
    uint16_t virtualKey;      // Windows virtual-key code (0: none)
    uint8_t type;
    uint8_t data1;
    uint8_t data2;
    uint8_t scanCode;   // set-1 scan code (capture rows only; 0: none)
    bool extended;      // the scan code's extended flag
    uint16_t inputCode; // Linux input event code (KEY_*) of the key (0: none)
};

// A mouse button as the macro editor names it.
struct MouseButtonRow
{
    std::string_view name;
    std::string_view english;
    uint8_t button; // macro "Button" bit: 0x01 left, 0x02 right, 0x04 middle, 0x08 back, 0x10 forward
};

namespace keytables {

// Rows of the keyboard key table that carry a scan code.
inline constexpr int kCaptureRows = 113;
// Rows 0-7 are the modifiers (data 1 = their bit).
inline constexpr int kModifierRows = 8;
// The first row that names a key by its usage (data 2).
inline constexpr int kFirstUsageRow = 8;

std::span<const KeyFunctionRow> MouseButtons();
std::span<const KeyFunctionRow> DpiFunctions();
std::span<const KeyFunctionRow> SystemKeys();
std::span<const KeyFunctionRow> MediaKeys();
std::span<const KeyFunctionRow> Combinations();
std::span<const KeyboardKeyRow> KeyboardKeys();
// The macro editor's mouse buttons, in the order of the mouse button table.
std::span<const MouseButtonRow> MacroMouseButtons();

// The index of the row with these data bytes; -1 when none.
int FindRow(std::span<const KeyFunctionRow> rows, uint8_t data1, uint8_t data2);
// The first capture row with this scan code and extended flag; -1 when none.
int FindCaptureRow(uint8_t scanCode, bool extended);
// The capture row of a Linux input event code; -1 when none.
int FindInputCodeRow(uint16_t inputCode);
// The first row from kFirstUsageRow on whose data 2 is this usage (with data 1 = 0); -1 when none.
int FindUsageRow(uint8_t usage);
// The modifier row (0-7) whose bit is `bit`; -1 when none.
int FindModifierRow(uint8_t bit);
// The row with this virtual-key code; -1 when none.
int FindVirtualKeyRow(uint16_t virtualKey);
// The macro mouse button of a "Button" bit; nullptr when none.
const MouseButtonRow* FindMacroMouseButton(uint8_t button);

// A row's name as the user reads it: the language's text, else the English name.
std::string DisplayName(std::string_view languageKey, std::string_view english);

} // namespace keytables
