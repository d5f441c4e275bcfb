#pragma once
// The steps the keyboard's effects share (KeyboardEffects.cpp, KeyboardMusic.cpp): walking the key
// matrix, lighting a key, the effect's colour and level, the step counter and the decaying intensities.

#include "lighting/Effects.h"
#include "lighting/KeyboardLightingTables.h"
#include "lighting/LightingTables.h"

namespace lighting::keyboard_steps {

using keyboard::kMatrixColumns;
using keyboard::kMatrixRows;
using keyboard::kNoPosition;

inline constexpr int kWheel = kHueWheelSize;
inline constexpr uint8_t kFull = 255;

template <class F>
void ForEachMatrixKey(F fn)
{
    for (int c = 0; c < keyboard::kMatrixColumns; ++c)
        for (int r = 0; r < keyboard::kMatrixRows; ++r)
            if (const uint8_t p = keyboard::MatrixKey(c, r); p != keyboard::kNoPosition)
                fn(c, r, p);
}

inline uint8_t Scale(int value, int level)
{
    return static_cast<uint8_t>(value * level / 256);
}

inline void SetKey(Frame& frame, int position, Rgb colour, uint8_t brightness)
{
    frame.Set(position, PackFrameEntry(colour.red, colour.green, colour.blue, brightness));
}

// The effect's colour: the hue wheel colour at the index when colourful, else the single colour.
inline Rgb EffectColour(const State& s, int hueIndex)
{
    return s.effect.colourful ? HueWheel(hueIndex) : Rgb{s.effect.red, s.effect.green, s.effect.blue};
}

inline uint8_t Level(const State& s)
{
    return BrightnessOfLevel(s.effect.brightness);
}

// Steps the effect's counter by one toward its limit, in the effect's direction.
inline void StepEffectCounter(State& s, uint8_t limit)
{
    s.step = StepCounter(s.effect.direction == 1, limit, s.step, 1);
}

} // namespace lighting::keyboard_steps
