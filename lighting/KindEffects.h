#pragma once
// The effect functions of each kind's own modes, as the table (EffectTable.cpp) lists them and the
// devices' named operations run them. Each draws one step into the frame (see Effects.h).

#include "lighting/Effects.h"

namespace lighting {

// Keyboard (KeyboardEffects.cpp, KeyboardMusic.cpp).
void KeyboardSequence(State& s, const Inputs& in, Frame& frame);
void KeyboardWaveColumns(State& s, const Inputs& in, Frame& frame);
void KeyboardRainbowColumns(State& s, const Inputs& in, Frame& frame);
void KeyboardWaveOrder(State& s, const Inputs& in, Frame& frame);
void KeyboardBreathing(State& s, const Inputs& in, Frame& frame);
void KeyboardStatic(State& s, const Inputs& in, Frame& frame);
void KeyboardSpreadLevels(State& s, const Inputs& in, Frame& frame);
void KeyboardRippleFade(State& s, const Inputs& in, Frame& frame);
void KeyboardRipple(State& s, const Inputs& in, Frame& frame);
void KeyboardRain(State& s, const Inputs& in, Frame& frame);
void KeyboardCycleKeys(State& s, const Inputs& in, Frame& frame);
void KeyboardWaveRows(State& s, const Inputs& in, Frame& frame);
void KeyboardRipplePulse(State& s, const Inputs& in, Frame& frame);
void KeyboardRippleSweep(State& s, const Inputs& in, Frame& frame);
void KeyboardTwinkle(State& s, const Inputs& in, Frame& frame);
void KeyboardDualRipple(State& s, const Inputs& in, Frame& frame);
void KeyboardLevelColour(State& s, const Inputs& in, Frame& frame);
void KeyboardRings(State& s, const Inputs& in, Frame& frame);
void KeyboardCustomColours(State& s, const Inputs& in, Frame& frame);
void KeyboardTwinkleSlow(State& s, const Inputs& in, Frame& frame);
void KeyboardPattern(State& s, const Inputs& in, Frame& frame);
void KeyboardSweep(State& s, const Inputs& in, Frame& frame);
void KeyboardMusic(State& s, const Inputs& in, Frame& frame);
void KeyboardAudioColour(State& s, const Inputs& in, Frame& frame);

// Mouse (MouseEffects.cpp): the wave along the LED groups, the comet, the click ripples, the custom
// sequence (the wave without one).
void MouseWave(State& s, const Inputs& in, Frame& frame);
void MouseComet(State& s, const Inputs& in, Frame& frame);
void MouseRipples(State& s, const Inputs& in, Frame& frame);
void MouseSequence(State& s, const Inputs& in, Frame& frame);

// Lighting-block kinds (BlockEffects.cpp): each kind's wave, the reactive LED pairs and LEDs, the custom
// sequence.
void PadWave(State& s, const Inputs& in, Frame& frame);
void HeadsetWave(State& s, const Inputs& in, Frame& frame);
void BlockPairs(State& s, const Inputs& in, Frame& frame);
void BlockReactive(State& s, const Inputs& in, Frame& frame);
void BlockSequence(State& s, const Inputs& in, Frame& frame);

} // namespace lighting
