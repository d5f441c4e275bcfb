#pragma once
// The input tap: while one is set, every key press and release and every mouse button press and
// release that reaches any window of this program is shown to it first, as the raw event the desktop
// delivered (its native key code, the pointer's screen position). The tap answers whether the event is
// swallowed: a swallowed event reaches no control. Key capture and macro recording use it to see keys
// as the keyboard sent them.
//
// UI thread only; the tap runs on the UI thread.

#include "dui/UIDefine.h"

#include <cstdint>
#include <functional>

namespace dui {

struct TRawInput
{
    enum class Kind
    {
        KeyDown,
        KeyUp,
        ButtonDown,
        ButtonUp
    };
    // Mouse buttons.
    static constexpr int kLeft = 1, kRight = 2, kMiddle = 3, kBack = 4, kForward = 5;

    Kind kind = Kind::KeyDown;
    // Keys: the Linux input event code (KEY_*) of the key, 0 when the desktop did not tell it; whether
    // the press is the keyboard's auto-repeat.
    uint16_t inputCode = 0;
    bool autoRepeat = false;
    // Buttons: which one (kLeft ...), and the pointer's screen position.
    int button = 0;
    POINT screen;
};

using InputTap = std::function<bool(const TRawInput&)>;

// Sets the tap (an empty one removes it).
void SetInputTap(InputTap tap);
bool HasInputTap();
// Shows an event to the tap as if the desktop had delivered it; answers whether it was swallowed
// (false without a tap). Tests and the automation hook play input through it.
bool FeedRawInput(const TRawInput& input);

} // namespace dui
