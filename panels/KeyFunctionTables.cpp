/*
 * Holds the constant rows behind each key-function category and the keyboard key table, and looks
 * rows up in them by position. Category rows are bare (type, data 1, data 2) triples. Keyboard
 * rows add a language key, an English fallback, a virtual-key code, a scan code with its extended
 * flag and an input event code. Each accessor returns a span over a static array, and every Find
 * function returns a row index or -1. All searches go through FirstRow, a first-match linear scan
 * over a clamped range, so when two rows share a value the earlier row wins.
 */
#include "panels/KeyFunctionTables.h"

#include "dui/ResourceManager.h"

#include <algorithm>
#include <array>

namespace {

// The data 1 bits run left, middle, right, forward, back. This is the same order as
// kMacroMouseButtons, so row N of both tables names the same button.
constexpr KeyFunctionRow kMouseButtons[] = {
    {keyfn::kMouseButton, 0x01, 0}, {keyfn::kMouseButton, 0x04, 0}, {keyfn::kMouseButton, 0x02, 0},
    {keyfn::kMouseButton, 0x10, 0}, {keyfn::kMouseButton, 0x08, 0},
};

// The rows differ only in data 1, so FindRow(DpiFunctions(), 2, 0) returns 1.
constexpr KeyFunctionRow kDpiFunctions[] = {{keyfn::kDpi, 1, 0}, {keyfn::kDpi, 2, 0}, {keyfn::kDpi, 3, 0}};

// Data 1 uses the same bits (1, 2, 4) as the Power, Sleep and Wake rows of kKeyboardKeys, which
// also have type kSystem.
constexpr KeyFunctionRow kSystemKeys[] = {
    {keyfn::kSystem, 1, 0}, {keyfn::kSystem, 2, 0}, {keyfn::kSystem, 4, 0}};

// Consumer usages, low byte in data 1.
constexpr KeyFunctionRow Media(uint16_t usage)
{
    // Splits the 16-bit usage into two bytes: Media(0x0183) gives data 1 = 0x83 and data 2 = 0x01.
    // Usages below 0x100 leave data 2 at 0. This is the same split as the media rows of
    // kKeyboardKeys: Media(0x0192) equals the Calculator row's 0x92, 0x01.
    return {keyfn::kMedia, static_cast<uint8_t>(usage & 0xFF), static_cast<uint8_t>(usage >> 8)};
}
// Item N of the media combo is row N, so the order here is the order the user sees.
constexpr KeyFunctionRow kMediaKeys[] = {
    Media(0x0183), Media(0x00CD), Media(0x00B7), Media(0x00B6), Media(0x00B5), Media(0x00EA),
    Media(0x00E9), Media(0x00E2), Media(0x0223), Media(0x0227), Media(0x0226), Media(0x0224),
    Media(0x0225), Media(0x022A), Media(0x0221), Media(0x0194), Media(0x0192), Media(0x018A),
};

// Left Ctrl with O, N, Z, S, C, X, V, F, A, "-", "=".
constexpr KeyFunctionRow Ctrl(uint8_t usage)
{
    // Data 1 0x01 is the Left Ctrl bit, the data 1 of row 0 of kKeyboardKeys. Data 2 is the data 2
    // of the key's own row, so Ctrl(0x12) pairs Left Ctrl with the O row.
    return {keyfn::kKeyboardKey, 0x01, usage};
}
// Item N of the combination combo is row N, so FindRow(Combinations(), 0x01, 0x1D) returns 2.
constexpr KeyFunctionRow kCombinations[] = {
    Ctrl(0x12), Ctrl(0x11), Ctrl(0x1D), Ctrl(0x16), Ctrl(0x06), Ctrl(0x1B),
    Ctrl(0x19), Ctrl(0x09), Ctrl(0x04), Ctrl(0x2D), Ctrl(0x2E),
};

// Name, English, virtual key, type, data 1, data 2, scan code, extended, input event code.
constexpr KeyboardKeyRow kKeyboardKeys[] = {
    {"keyboard_key_LCtrl", "Left Ctrl", 0x00A2, 0x20, 0x01, 0x00, 0x1D, false, 29},
    {"keyboard_key_LShift", "Left Shift", 0x00A0, 0x20, 0x02, 0x00, 0x2A, false, 42},
    {"keyboard_key_LAlt", "Left Alt", 0x00A4, 0x20, 0x04, 0x00, 0x38, false, 56},
    {"keyboard_key_LWin", "Left Win", 0x005B, 0x20, 0x08, 0x00, 0x5B, true, 125},
    {"keyboard_key_RCtrl", "Right Ctrl", 0x00A3, 0x20, 0x10, 0x00, 0x1D, true, 97},
    {"keyboard_key_RShift", "Right Shift", 0x00A1, 0x20, 0x20, 0x00, 0x36, true, 54},
    {"keyboard_key_RAlt", "Right Alt", 0x00A5, 0x20, 0x40, 0x00, 0x38, true, 100},
    {"keyboard_key_RWin", "Right Win", 0x005C, 0x20, 0x80, 0x00, 0x5C, true, 126},
    {"keyboard_key_A", "A", 0x0041, 0x20, 0x00, 0x04, 0x1E, false, 30},
    {"keyboard_key_B", "B", 0x0042, 0x20, 0x00, 0x05, 0x30, false, 48},
    {"keyboard_key_C", "C", 0x0043, 0x20, 0x00, 0x06, 0x2E, false, 46},
    {"keyboard_key_D", "D", 0x0044, 0x20, 0x00, 0x07, 0x20, false, 32},
    {"keyboard_key_E", "E", 0x0045, 0x20, 0x00, 0x08, 0x12, false, 18},
    {"keyboard_key_F", "F", 0x0046, 0x20, 0x00, 0x09, 0x21, false, 33},
    {"keyboard_key_G", "G", 0x0047, 0x20, 0x00, 0x0A, 0x22, false, 34},
    {"keyboard_key_H", "H", 0x0048, 0x20, 0x00, 0x0B, 0x23, false, 35},
    {"keyboard_key_I", "I", 0x0049, 0x20, 0x00, 0x0C, 0x17, false, 23},
    {"keyboard_key_J", "J", 0x004A, 0x20, 0x00, 0x0D, 0x24, false, 36},
    {"keyboard_key_K", "K", 0x004B, 0x20, 0x00, 0x0E, 0x25, false, 37},
    {"keyboard_key_L", "L", 0x004C, 0x20, 0x00, 0x0F, 0x26, false, 38},
    {"keyboard_key_M", "M", 0x004D, 0x20, 0x00, 0x10, 0x32, false, 50},
    {"keyboard_key_N", "N", 0x004E, 0x20, 0x00, 0x11, 0x31, false, 49},
    {"keyboard_key_O", "O", 0x004F, 0x20, 0x00, 0x12, 0x18, false, 24},
    {"keyboard_key_P", "P", 0x0050, 0x20, 0x00, 0x13, 0x19, false, 25},
    {"keyboard_key_Q", "Q", 0x0051, 0x20, 0x00, 0x14, 0x10, false, 16},
    {"keyboard_key_R", "R", 0x0052, 0x20, 0x00, 0x15, 0x13, false, 19},
    {"keyboard_key_S", "S", 0x0053, 0x20, 0x00, 0x16, 0x1F, false, 31},
    {"keyboard_key_T", "T", 0x0054, 0x20, 0x00, 0x17, 0x14, false, 20},
    {"keyboard_key_U", "U", 0x0055, 0x20, 0x00, 0x18, 0x16, false, 22},
    {"keyboard_key_V", "V", 0x0056, 0x20, 0x00, 0x19, 0x2F, false, 47},
    {"keyboard_key_W", "W", 0x0057, 0x20, 0x00, 0x1A, 0x11, false, 17},
    {"keyboard_key_X", "X", 0x0058, 0x20, 0x00, 0x1B, 0x2D, false, 45},
    {"keyboard_key_Y", "Y", 0x0059, 0x20, 0x00, 0x1C, 0x15, false, 21},
    {"keyboard_key_Z", "Z", 0x005A, 0x20, 0x00, 0x1D, 0x2C, false, 44},
    {"keyboard_key_1", "1", 0x0031, 0x20, 0x00, 0x1E, 0x02, false, 2},
    {"keyboard_key_2", "2", 0x0032, 0x20, 0x00, 0x1F, 0x03, false, 3},
    {"keyboard_key_3", "3", 0x0033, 0x20, 0x00, 0x20, 0x04, false, 4},
    {"keyboard_key_4", "4", 0x0034, 0x20, 0x00, 0x21, 0x05, false, 5},
    {"keyboard_key_5", "5", 0x0035, 0x20, 0x00, 0x22, 0x06, false, 6},
    {"keyboard_key_6", "6", 0x0036, 0x20, 0x00, 0x23, 0x07, false, 7},
    {"keyboard_key_7", "7", 0x0037, 0x20, 0x00, 0x24, 0x08, false, 8},
    {"keyboard_key_8", "8", 0x0038, 0x20, 0x00, 0x25, 0x09, false, 9},
    {"keyboard_key_9", "9", 0x0039, 0x20, 0x00, 0x26, 0x0A, false, 10},
    {"keyboard_key_0", "0", 0x0030, 0x20, 0x00, 0x27, 0x0B, false, 11},
    {"keyboard_key_Enter", "Enter", 0x000D, 0x20, 0x00, 0x28, 0x1C, false, 28},
    {"keyboard_key_Esc", "Esc", 0x001B, 0x20, 0x00, 0x29, 0x01, false, 1},
    {"keyboard_key_BackSpace", "Backspace", 0x0008, 0x20, 0x00, 0x2A, 0x0E, false, 14},
    {"keyboard_key_Tab", "Tab", 0x0009, 0x20, 0x00, 0x2B, 0x0F, false, 15},
    {"keyboard_key_Space", "Space", 0x0020, 0x20, 0x00, 0x2C, 0x39, false, 57},
    {"keyboard_key_-", "-", 0x00BD, 0x20, 0x00, 0x2D, 0x0C, false, 12},
    {"keyboard_key_=", "=", 0x00BB, 0x20, 0x00, 0x2E, 0x0D, false, 13},
    {"keyboard_key_[", "[", 0x00DB, 0x20, 0x00, 0x2F, 0x1A, false, 26},
    {"keyboard_key_]", "]", 0x00DD, 0x20, 0x00, 0x30, 0x1B, false, 27},
    {"keyboard_key_xiegang", "\\", 0x00DC, 0x20, 0x00, 0x31, 0x2B, false, 43},
    {"keyboard_key_;", ";", 0x00BA, 0x20, 0x00, 0x33, 0x27, false, 39},
    {"keyboard_key_'", "'", 0x00DE, 0x20, 0x00, 0x34, 0x28, false, 40},
    {"keyboard_key_`", "`", 0x00C0, 0x20, 0x00, 0x35, 0x29, false, 41},
    {"keyboard_key_<", ",", 0x00BC, 0x20, 0x00, 0x36, 0x33, false, 51},
    {"keyboard_key_.", ".", 0x00BE, 0x20, 0x00, 0x37, 0x34, false, 52},
    {"keyboard_key_/", "/", 0x00BF, 0x20, 0x00, 0x38, 0x35, false, 53},
    {"keyboard_key_Caplk", "Caps Lock", 0x0014, 0x20, 0x00, 0x39, 0x3A, false, 58},
    {"keyboard_key_F1", "F1", 0x0070, 0x20, 0x00, 0x3A, 0x3B, false, 59},
    {"keyboard_key_F2", "F2", 0x0071, 0x20, 0x00, 0x3B, 0x3C, false, 60},
    {"keyboard_key_F3", "F3", 0x0072, 0x20, 0x00, 0x3C, 0x3D, false, 61},
    {"keyboard_key_F4", "F4", 0x0073, 0x20, 0x00, 0x3D, 0x3E, false, 62},
    {"keyboard_key_F5", "F5", 0x0074, 0x20, 0x00, 0x3E, 0x3F, false, 63},
    {"keyboard_key_F6", "F6", 0x0075, 0x20, 0x00, 0x3F, 0x40, false, 64},
    {"keyboard_key_F7", "F7", 0x0076, 0x20, 0x00, 0x40, 0x41, false, 65},
    {"keyboard_key_F8", "F8", 0x0077, 0x20, 0x00, 0x41, 0x42, false, 66},
    {"keyboard_key_F9", "F9", 0x0078, 0x20, 0x00, 0x42, 0x43, false, 67},
    {"keyboard_key_F10", "F10", 0x0079, 0x20, 0x00, 0x43, 0x44, false, 68},
    {"keyboard_key_F11", "F11", 0x007A, 0x20, 0x00, 0x44, 0x57, false, 87},
    {"keyboard_key_F12", "F12", 0x007B, 0x20, 0x00, 0x45, 0x58, false, 88},
    {"keyboard_key_Print Scr", "Print Screen", 0x002C, 0x20, 0x00, 0x46, 0x37, true, 99},
    {"keyboard_key_Scroll Lock", "Scroll Lock", 0x0091, 0x20, 0x00, 0x47, 0x46, false, 70},
    {"keyboard_key_Pause", "Pause", 0x0013, 0x20, 0x00, 0x48, 0x45, false, 119},
    {"keyboard_key_Insert", "Insert", 0x002D, 0x20, 0x00, 0x49, 0x52, true, 110},
    {"keyboard_key_Home", "Home", 0x0024, 0x20, 0x00, 0x4A, 0x47, true, 102},
    {"keyboard_key_Page Up", "Page Up", 0x0021, 0x20, 0x00, 0x4B, 0x49, true, 104},
    {"keyboard_key_Delete", "Delete", 0x002E, 0x20, 0x00, 0x4C, 0x53, true, 111},
    {"keyboard_key_End", "End", 0x0023, 0x20, 0x00, 0x4D, 0x4F, true, 107},
    {"keyboard_key_Page Down", "Page Down", 0x0022, 0x20, 0x00, 0x4E, 0x51, true, 109},
    {"keyboard_key_Right", "Right", 0x0027, 0x20, 0x00, 0x4F, 0x4D, true, 106},
    {"keyboard_key_Left", "Left", 0x0025, 0x20, 0x00, 0x50, 0x4B, true, 105},
    {"keyboard_key_Down", "Down", 0x0028, 0x20, 0x00, 0x51, 0x50, true, 108},
    {"keyboard_key_Up", "Up", 0x0026, 0x20, 0x00, 0x52, 0x48, true, 103},
    {"keyboard_key_Num Lock", "Num Lock", 0x0090, 0x20, 0x00, 0x53, 0x45, true, 69},
    {"keyboard_key_Num /", "Num /", 0x006F, 0x20, 0x00, 0x54, 0x35, true, 98},
    {"keyboard_key_Num *", "Num *", 0x006A, 0x20, 0x00, 0x55, 0x37, false, 55},
    {"keyboard_key_Num -", "Num -", 0x006D, 0x20, 0x00, 0x56, 0x4A, false, 74},
    {"keyboard_key_Num +", "Num +", 0x006B, 0x20, 0x00, 0x57, 0x4E, false, 78},
    {"keyboard_key_Num Enter", "Num Enter", 0x0101, 0x20, 0x00, 0x58, 0x1C, true, 96},
    {"keyboard_key_Num 1", "Num 1", 0x0061, 0x20, 0x00, 0x59, 0x4F, false, 79},
    {"keyboard_key_Num 2", "Num 2", 0x0062, 0x20, 0x00, 0x5A, 0x50, false, 80},
    {"keyboard_key_Num 3", "Num 3", 0x0063, 0x20, 0x00, 0x5B, 0x51, false, 81},
    {"keyboard_key_Num 4", "Num 4", 0x0064, 0x20, 0x00, 0x5C, 0x4B, false, 75},
    {"keyboard_key_Num 5", "Num 5", 0x0065, 0x20, 0x00, 0x5D, 0x4C, false, 76},
    {"keyboard_key_Num 6", "Num 6", 0x0066, 0x20, 0x00, 0x5E, 0x4D, false, 77},
    {"keyboard_key_Num 7", "Num 7", 0x0067, 0x20, 0x00, 0x5F, 0x47, false, 71},
    {"keyboard_key_Num 8", "Num 8", 0x0068, 0x20, 0x00, 0x60, 0x48, false, 72},
    {"keyboard_key_Num 9", "Num 9", 0x0069, 0x20, 0x00, 0x61, 0x49, false, 73},
    {"keyboard_key_Num 0", "Num 0", 0x0060, 0x20, 0x00, 0x62, 0x52, false, 82},
    {"keyboard_key_Decimal", "Num .", 0x006E, 0x20, 0x00, 0x63, 0x53, false, 83},
    {"keyboard_key_App", "Menu", 0x005D, 0x20, 0x00, 0x65, 0x5D, true, 127},
    {"keyboard_key_K45", "ISO \\", 0x00E2, 0x20, 0x00, 0x64, 0x56, false, 86},
    {"keyboard_key_K56", "Ro", 0x00C1, 0x20, 0x00, 0x87, 0x73, false, 89},
    {"keyboard_key_K14", "Yen", 0x00FF, 0x20, 0x00, 0x89, 0x7D, false, 124},
    {"keyboard_key_K107", "Num ,", 0x00C2, 0x20, 0x00, 0x85, 0x7E, false, 121},
    {"keyboard_key_K131", "Muhenkan", 0x00EB, 0x20, 0x00, 0x8B, 0x7B, false, 94},
    {"keyboard_key_K132", "Henkan", 0x00FF, 0x20, 0x00, 0x8A, 0x79, false, 92},
    {"keyboard_key_K133", "Katakana", 0x00FF, 0x20, 0x00, 0x88, 0x70, false, 93},
    {"keyboard_key_K150", "Hangul", 0x00E9, 0x20, 0x00, 0x91, 0x72, false, 122},
    {"keyboard_key_K151", "Hanja", 0x00FF, 0x20, 0x00, 0x90, 0x71, false, 123},
    {"keyboard_key_K42", "ISO #", 0x00BF, 0x20, 0x00, 0x32, 0x2B, false, 0},
    {"keyboard_key_Launch App2", "Calculator", 0x00B7, 0x30, 0x92, 0x01, 0x00, false, 0},
    {"keyboard_key_Browaer Home", "Browser Home", 0x00AC, 0x30, 0x23, 0x02, 0x00, false, 0},
    {"keyboard_key_Media Play Pause", "Play/Pause", 0x00B3, 0x30, 0xCD, 0x00, 0x00, false, 0},
    {"keyboard_key_Browser Search", "Browser Search", 0x00AA, 0x30, 0x21, 0x02, 0x00, false, 0},
    {"keyboard_key_Launch Mail", "Mail", 0x00B4, 0x30, 0x8A, 0x01, 0x00, false, 0},
    {"keyboard_key_Volume Up", "Volume Up", 0x00AF, 0x30, 0xE9, 0x00, 0x00, false, 0},
    {"keyboard_key_Volume Mute", "Mute", 0x00AD, 0x30, 0xE2, 0x00, 0x00, false, 0},
    {"keyboard_key_Media Stop", "Stop", 0x00B2, 0x30, 0xB7, 0x00, 0x00, false, 0},
    {"keyboard_key_Volume Down", "Volume Down", 0x00AE, 0x30, 0xEA, 0x00, 0x00, false, 0},
    {"keyboard_key_Browser Favorites", "Favourites", 0x00AB, 0x30, 0x2A, 0x02, 0x00, false, 0},
    {"keyboard_key_Browser ForWard", "Browser Forward", 0x00A7, 0x30, 0x25, 0x02, 0x00, false, 0},
    {"keyboard_key_Browser Back", "Browser Back", 0x00A6, 0x30, 0x24, 0x02, 0x00, false, 0},
    {"keyboard_key_Media Prev Track", "Previous Track", 0x00B1, 0x30, 0xB6, 0x00, 0x00, false, 0},
    {"keyboard_key_Media Next Track", "Next Track", 0x00B0, 0x30, 0xB5, 0x00, 0x00, false, 0},
    {"keyboard_key_Computer", "Computer", 0x00B6, 0x30, 0x94, 0x01, 0x00, false, 0},
    {"keyboard_key_Browser Refresh", "Browser Refresh", 0x00A8, 0x30, 0x27, 0x02, 0x00, false, 0},
    {"wed_stop", "Browser Stop", 0x00A9, 0x30, 0x26, 0x02, 0x00, false, 0},
    {"keyboard_key_Launch Media Select", "Media Player", 0x00B5, 0x30, 0x83, 0x01, 0x00, false, 0},
    {"keyboard_key_Power", "Power", 0x0103, 0x40, 0x01, 0x00, 0x00, false, 0},
    {"keyboard_key_Sleep", "Sleep", 0x0104, 0x40, 0x02, 0x00, 0x00, false, 0},
    {"keyboard_key_Wakeup", "Wake", 0x0105, 0x40, 0x04, 0x00, 0x00, false, 0},
    {"keyboard_key_M1", "M1", 0x0000, 0xD0, 0xA2, 0x01, 0x00, false, 0},
    {"keyboard_key_M2", "M2", 0x0000, 0xD0, 0xA2, 0x02, 0x00, false, 0},
    {"keyboard_key_M3", "M3", 0x0000, 0xD0, 0xA2, 0x03, 0x00, false, 0},
    {"keyboard_key_M4", "M4", 0x0000, 0xD0, 0xA2, 0x04, 0x00, false, 0},
    {"keyboard_key_M5", "M5", 0x0000, 0xD0, 0xA2, 0x05, 0x00, false, 0},
    {"keyboard_key_FN", "Fn", 0x0000, 0xA0, 0x01, 0x00, 0x00, false, 0},
    {"keyboard_key_GM", "GM", 0x0000, 0xA0, 0x1B, 0x00, 0x00, false, 0},
};
// Pins the table at 142 rows, whose order the Find functions depend on. Rows 0-7 are the modifiers
// with one data 1 bit each. Rows 8 on are plain keys named by their data 2 usage. Rows below
// kCaptureRows (113) carry scan and input codes. Row 113 (ISO #) and the media, system, M1-M5, Fn
// and GM rows after it have scan code 0 and input code 0. Inserting or moving a row shifts every
// index the Find functions return.
static_assert(std::size(kKeyboardKeys) == 142);

// Button holds the macro "Button" bit. The order matches kMouseButtons, so a combo item index can
// be used on either table.
constexpr MouseButtonRow kMacroMouseButtons[] = {
    {"mouse_key_left", "Left button", 0x01},   {"mouse_key_middle", "Middle button", 0x04},
    {"mouse_key_right", "Right button", 0x02}, {"mouse_key_forward", "Forward button", 0x10},
    {"mouse_key_back", "Back button", 0x08},
};

// The first row of the range that the predicate accepts; -1 when none.
template <class Row, class Accept>
int FirstRow(std::span<const Row> rows, size_t from, size_t to, Accept accept)
{
    // Clamping lets callers pass kCaptureRows or a table size without checking the span's length.
    // When from is not below the clamped to, the loop never runs and the result is -1.
    to = std::min(to, rows.size());
    // The scan is linear and returns the first accepted row, so with duplicate values later rows
    // are never returned.
    for (size_t i = from; i < to; ++i)
        if (accept(rows[i]))
            return static_cast<int>(i);
    return -1;
}

} // namespace

namespace keytables {

// Each accessor returns a span viewing a static array rather than a copy, so the rows stay valid
// for the whole program.
std::span<const KeyFunctionRow> MouseButtons()
{
    return kMouseButtons;
}
std::span<const KeyFunctionRow> DpiFunctions()
{
    return kDpiFunctions;
}
std::span<const KeyFunctionRow> SystemKeys()
{
    return kSystemKeys;
}
std::span<const KeyFunctionRow> MediaKeys()
{
    return kMediaKeys;
}
std::span<const KeyFunctionRow> Combinations()
{
    return kCombinations;
}
std::span<const KeyboardKeyRow> KeyboardKeys()
{
    return kKeyboardKeys;
}
std::span<const MouseButtonRow> MacroMouseButtons()
{
    return kMacroMouseButtons;
}

// Compares only data 1 and data 2, not type, so the caller must pass the table of the category it
// means. For example, FindRow(MouseButtons(), 0x02, 0) returns 2 (right button).
int FindRow(std::span<const KeyFunctionRow> rows, uint8_t data1, uint8_t data2)
{
    return FirstRow(rows, 0, rows.size(),
                    [&](const KeyFunctionRow& r) { return r.data1 == data1 && r.data2 == data2; });
}

int FindCaptureRow(uint8_t scanCode, bool extended)
{
    // A zero scan code means no key and is rejected before any row is compared.
    if (scanCode == 0)
        return -1;
    return FirstRow(KeyboardKeys(), 0, kCaptureRows, [&](const KeyboardKeyRow& r) {
        return r.scanCode == scanCode && r.extended == extended;
    });
}

// Only capture rows are searched, so a code found here always belongs to a row that also has a
// scan code. For example, 29 gives row 0 (Left Ctrl) and 97 gives row 4 (Right Ctrl). A zero code
// returns -1 before the scan.
int FindInputCodeRow(uint16_t inputCode)
{
    if (inputCode == 0)
        return -1;
    return FirstRow(KeyboardKeys(), 0, kCaptureRows,
                    [&](const KeyboardKeyRow& r) { return r.inputCode == inputCode; });
}

// Starting at kFirstUsageRow skips the modifier rows, whose data 2 is 0. Requiring type
// kKeyboardKey and data 1 = 0 limits matches to plain key rows. For example, usage 0x04 gives row
// 8 (A), and 0x32 gives row 113 (ISO #), a row with no scan code. Usage 0 matches no row and gives
// -1.
int FindUsageRow(uint8_t usage)
{
    return FirstRow(KeyboardKeys(), kFirstUsageRow, std::size(kKeyboardKeys), [&](const KeyboardKeyRow& r) {
        return r.type == keyfn::kKeyboardKey && r.data1 == 0 && r.data2 == usage;
    });
}

// Each modifier row holds a single bit, so 0x10 gives row 4. A combined mask such as 0x03, or 0,
// matches none and gives -1.
int FindModifierRow(uint8_t bit)
{
    return FirstRow(KeyboardKeys(), 0, kModifierRows,
                    [&](const KeyboardKeyRow& r) { return r.data1 == bit; });
}

// Searches the whole table and returns the first match. Virtual key 0x00FF appears on Yen, Henkan,
// Katakana and Hanja and always gives the Yen row. 0x00BF gives the / row, never ISO #. A code of
// 0 is rejected first, so M1-M5, Fn and GM can never be found this way.
int FindVirtualKeyRow(uint16_t virtualKey)
{
    if (virtualKey == 0)
        return -1;
    return FirstRow(KeyboardKeys(), 0, KeyboardKeys().size(),
                    [&](const KeyboardKeyRow& r) { return r.virtualKey == virtualKey; });
}

const MouseButtonRow* FindMacroMouseButton(uint8_t button)
{
    const int row = FirstRow(MacroMouseButtons(), 0, MacroMouseButtons().size(),
                             [&](const MouseButtonRow& r) { return r.button == button; });
    // MacroMouseButtons() views kMacroMouseButtons itself, so the row index addresses the same
    // element. The pointer refers to static storage and stays valid for the program's lifetime.
    return row < 0 ? nullptr : &kMacroMouseButtons[row];
}

std::string DisplayName(std::string_view languageKey, std::string_view english)
{
    // Asks the resource manager for the language key's text.
    const std::string text = dui::CResourceManager::GetInstance()->GetText(languageKey, "text");
    // An empty result, or one equal to the language key itself, counts as no text, and the English
    // name is returned instead.
    return text.empty() || text == languageKey ? std::string(english) : text;
}

} // namespace keytables
