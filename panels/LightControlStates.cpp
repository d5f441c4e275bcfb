/*
 * Answers ControlStateFor from constant tables, one per panel kind. Each Row lists the modes it
 * covers, a seven-character column pattern turned into Group bits, whether the same-mode button
 * may show, the keyboard extras and the direction texts. FromTable takes the first row that lists
 * the mode, and a mode no row lists gets only the effect group. The hub's table also marks the
 * direction group and the same-mode button as left alone. DirectionEnglish supplies fallback
 * English for the direction language keys.
 */
#include "panels/LightControlStates.h"

#include "devices/DeviceKinds.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <utility>

namespace lightpanel {

namespace {

// A column pattern "E7CPLSF" of 1 and 0 as Group bits.
constexpr uint8_t Groups(std::string_view columns)
{
    uint8_t bits = 0;
    // Character i sets bit i, so the pattern's order matches the Group enum: "1000110" gives bits
    // 0, 4 and 5, that is 1 + 16 + 32 = 49, meaning kEffect, kBrightness and kSpeed. Any character
    // other than '1' leaves its bit clear, and a six-character pattern can never set kDirection.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == '1')
            bits = static_cast<uint8_t>(bits | 1u << i);
    return bits;
}

constexpr DirectionTexts kClockTexts{"light_set_clockwise_text", "light_set_anticlockwise_text"};
constexpr DirectionTexts kDownUpTexts{"light_set_down_to_up_text", "light_set_up_to_down_text"};
constexpr DirectionTexts kUpDownTexts{"light_set_up_to_down_text", "light_set_down_to_up_text"};
constexpr DirectionTexts kRingTexts{"light_set_outside_to_inside_text", "light_set_inside_to_outside_text"};

// The fields after columns may be left out in the tables; such a row has no same-mode button, no
// keyboard extras and the right/left texts.
struct Row
{
    std::initializer_list<int> modes;
    std::string_view columns;
    bool same = false;
    uint8_t keyboard = 0;
    DirectionTexts texts = kRightLeftTexts;
};

// The keyboard's table (panel type 1).
const Row kKeyboardRows[] = {
    {{1, 2}, "1111111"},
    {{3, 24}, "1111111", false, 0, kClockTexts},
    {{4}, "1000110", true, kColourLayoutDisabled},
    {{5, 23}, "1111110", true},
    {{6}, "1111100", true},
    {{7, 8, 9, 10, 13, 14, 15, 22, 25}, "1111110"},
    {{11, 26}, "1000110", false, kColourLayoutDisabled},
    {{12}, "1000111", false, 0, kDownUpTexts},
    {{16}, "1111100"},
    {{17}, "1000110", false, kSpeedHidden | kExtraModeShown | kColourLayoutDisabled},
    {{18}, "1000101", false, kColourLayoutDisabled, kRingTexts},
    {{20}, "1011100", false, kCustomShown | kSpeedHidden},
    {{21}, "1000000", true},
    {{27}, "1000110"},
    {{28}, "1111111", false, 0, kUpDownTexts},
    {{29}, "1111101", false, kSpeedHidden | kAudioShown},
    {{30}, "1000100", false, kColourLayoutDisabled},
};

// The mouse's table (panel type 2).
const Row kMouseRows[] = {
    {{0, 5}, "1111111"},    {{1}, "1000110", true}, {{2, 4, 6}, "1111110", true},
    {{3}, "1011100", true}, {{7, 8}, "1000110"},    {{9}, "1000000", true},
};

// The mouse pad's, also panel types 4 and 7 (the headset).
const Row kPadRows[] = {
    {{0}, "1111111"},       {{1}, "1000110", true}, {{2, 4}, "1111110", true},
    {{3}, "1011100", true}, {{8}, "1000000", true},
};

// Panel type 5: six columns; the direction group and the copy button are left as they are.
const Row kType5Rows[] = {
    {{0, 2, 3}, "111111"},
    {{1}, "101110"},
    {{4}, "100011"},
};

// The fallback pattern for modes no row lists: only the effect group is enabled.
constexpr std::string_view kAnyOther = "1000000";

ControlState FromTable(std::span<const Row> rows, int mode)
{
    ControlState state;
    state.enabled = Groups(kAnyOther);
    for (const Row& row : rows) {
        // Rows are searched in table order and the first that lists the mode wins. For example,
        // keyboard mode 19 is in no row, so it keeps the fallback: only kEffect, no same-mode
        // button and no keyboard extras.
        if (std::find(row.modes.begin(), row.modes.end(), mode) == row.modes.end())
            continue;
        state.enabled = Groups(row.columns);
        state.sameMode = row.same;
        state.keyboard = row.keyboard;
        state.texts = row.texts;
        break;
    }
    return state;
}

} // namespace

std::string_view DirectionEnglish(std::string_view key)
{
    static constexpr std::pair<std::string_view, std::string_view> kEnglish[] = {
        {"light_set_right_to_left_text", "Right to left"}, {"light_set_left_to_right_text", "Left to right"},
        {"light_set_clockwise_text", "Clockwise"},         {"light_set_anticlockwise_text", "Anticlockwise"},
        {"light_set_down_to_up_text", "Upwards"},          {"light_set_up_to_down_text", "Downwards"},
        {"light_set_outside_to_inside_text", "Inwards"},   {"light_set_inside_to_outside_text", "Outwards"},
    };
    // Linear search over the eight keys; a key not in the list comes back unchanged.
    for (const auto& [k, english] : kEnglish)
        if (k == key)
            return english;
    return key;
}

ControlState ControlStateFor(int panelType, int mode)
{
    switch (panelType) {
    case kKindKeyboard:
        return FromTable(kKeyboardRows, mode);
    case kKindMouse:
        return FromTable(kMouseRows, mode);
    // The six-column hub table cannot enable kDirection, so these two flags tell the panel to
    // leave the direction group and the same-mode button as they are.
    case kKindHub: {
        ControlState state = FromTable(kType5Rows, mode);
        state.directionTouched = false;
        state.sameModeTouched = false;
        return state;
    }
    // Every kind not matched above, the pad's included, uses the pad table.
    default:
        return FromTable(kPadRows, mode);
    }
}

} // namespace lightpanel
