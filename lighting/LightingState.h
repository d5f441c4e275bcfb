#pragma once
// State: everything a device's computed lighting carries from one effect step to the next. One state
// serves every kind: the counters and reactive intensities all kinds share, and each kind's own part.
// The effect functions (Effects.h) are the only writers; a device owns its state and runs the steps on
// one thread.

#include "lighting/KeyboardLightingState.h"
#include "lighting/LightEffect.h"
#include "lighting/SequencePlayer.h"

#include <array>
#include <cstdint>

namespace lighting {

inline constexpr int kReactiveSize = 170;
inline constexpr int kColumnCount = 23;
inline constexpr int kMouseLedCount = 15;
inline constexpr int kMaxOverlayLeds = 170;

// The mouse's own effects: the wave and comet positions, each LED's click-ripple hue, and the step of
// its custom sequence.
struct MouseState
{
    int wavePosition = 0;
    int cometPosition = 0;
    std::array<uint8_t, kMouseLedCount> ripplePalette{};
    size_t sequenceStep = 0;
    uint32_t sequenceStepStart = 0;
};

// The lighting-block kinds (mouse pad, headset): the palette position of the wave and reactive modes,
// and each LED's light list overlay.
struct BlockState
{
    struct OverlayLed
    {
        int phase = 0;
        int hue = 0;
        bool lit = false;
        uint32_t stamp = 0;
        uint32_t period = 0;
        int threshold = 0;
        int counter = 0;
    };
    uint8_t position = 0;
    int reactiveCalls = 0;
    std::array<OverlayLed, kMaxOverlayLeds> overlay{};
};

struct State
{
    // The effect record of the step running (an effect may adjust its copy).
    LightEffect effect{};
    // Shared by the kinds: the step counter, palette index and blink phase of the whole-device effects,
    // the clock of the last blink flip, the reactive intensities and the column array.
    uint8_t step = 0;
    uint8_t palette = 0;
    uint8_t blinkPhase = 0;
    uint32_t blinkStamp = 0;
    std::array<uint8_t, kReactiveSize> reactive{};
    std::array<uint8_t, kColumnCount> columns{};
    SequenceState sequence;
    keyboard::LightingState keyboard;
    MouseState mouse;
    BlockState block;
};

} // namespace lighting
