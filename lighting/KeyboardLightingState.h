#pragma once
// The keyboard's part of the lighting state (beyond the shared step counter, palette index, blink phase,
// reactive intensities and column array): per-key colour indexes and levels, the four ripple fronts,
// the music effect's counters and the random source.

#include "lighting/KeyboardLightingTables.h"

#include <array>
#include <cstdint>

namespace keyboard {

inline constexpr int kStatePositions = 170;

// Spread states of a key (modes 7 and 25).
enum SpreadState : uint8_t
{
    kSpreadNone = 0,
    kSpreadRising = 1,
    kSpreadFalling = 2
};

// Ripple fronts: bit r of byte c marks row r of column c. Fronts move toward column 0, toward column 22,
// up and down.
enum RippleFront
{
    kFrontLeft = 0,
    kFrontRight = 1,
    kFrontUp = 2,
    kFrontDown = 3,
    kFrontCount = 4
};

struct LightingState
{
    using PerKey = std::array<uint8_t, kStatePositions>;

    PerKey hueIndex{};    // index into the hue wheel
    PerKey spreadLevel{}; // modes 7, 25
    PerKey spreadState{};
    PerKey glowTime{}; // twinkle: time since the key was lit, index into the glow curve
    std::array<std::array<uint8_t, kMatrixColumns>, kFrontCount> fronts{};
    uint8_t subCounter = 0; // every-second-step seeding, pattern frame
    uint8_t patternHue = 0;
    int sweepHead = 0;
    int bandOffset = 0; // music style 1 steps it, style 4 reads it
    std::array<bool, kMatrixColumns> peakHeld{};
    uint32_t random = 0x9E3779B9u;

    // Clears everything but the random source.
    void Clear()
    {
        const uint32_t keep = random;
        *this = LightingState{};
        random = keep;
    }
    // A random number (xorshift).
    uint32_t Next()
    {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return random;
    }
    bool AnyFront() const
    {
        for (const auto& front : fronts)
            for (uint8_t column : front)
                if (column != 0)
                    return true;
        return false;
    }
};

} // namespace keyboard
