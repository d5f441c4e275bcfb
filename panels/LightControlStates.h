#pragma once
// Which parts of the lighting panel a mode enables, by panel type (device kind) and mode: the groups of
// controls, whether the "copy to all devices" button may show, and on keyboards the groups only they
// have and the texts of the two direction options.

#include <cstdint>
#include <string_view>

namespace lightpanel {

// The groups the tables switch, as bits.
enum Group : uint8_t
{
    kEffect = 1 << 0,      // "lighteffect_layout"
    kSevenColour = 1 << 1, // "deng_7color_check"
    kColour = 1 << 2,      // "deng_color_layout"
    kPalette = 1 << 3,     // "colorpallet_layout"
    kBrightness = 1 << 4,  // "deng_light_layout"
    kSpeed = 1 << 5,       // "deng_speed_layout"
    kDirection = 1 << 6,   // "deng_fx_layout"
};

// Keyboard-only changes of a row.
enum KeyboardExtra : uint8_t
{
    kSpeedHidden = 1 << 0,          // "deng_speed_layout" hidden
    kExtraModeShown = 1 << 1,       // "light_combo_ZZCCmodeSelectLayout" shown
    kColourLayoutDisabled = 1 << 2, // "light_color_layout" disabled
    kCustomShown = 1 << 3,          // "lightcustom_layout" shown
    kAudioShown = 1 << 4,           // "light_combo_AudiomodeSelectLayout" shown, colour tabs on page 1
};

// The language keys of the two direction options ("deng_FXL_check", "deng_FXR_check").
struct DirectionTexts
{
    std::string_view first;
    std::string_view second;
};

struct ControlState
{
    uint8_t enabled = kEffect;    // Group bits enabled; the others disabled
    bool sameMode = false;        // "deng_same_mode" may show
    bool directionTouched = true; // false: the direction group keeps its state (panel type 5)
    bool sameModeTouched = true;  // false: "deng_same_mode" keeps its state (panel type 5)
    uint8_t keyboard = 0;         // KeyboardExtra bits
    DirectionTexts texts;         // keyboard: the direction texts
};

// The state for a panel type and a mode (any mode, -1 included: rows without that mode give the table's
// "any other" row).
ControlState ControlStateFor(int panelType, int mode);

// The English text of a direction key, for keys no language file gives (the key itself when unknown).
std::string_view DirectionEnglish(std::string_view key);

inline constexpr DirectionTexts kRightLeftTexts{"light_set_right_to_left_text",
                                                "light_set_left_to_right_text"};

} // namespace lightpanel
