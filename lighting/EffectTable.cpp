// The table from each kind's modes to their effect functions.

#include "lighting/KindEffects.h"

#include <iterator>
#include <span>

namespace lighting {
namespace {

constexpr EffectFn kKeyboardModes[] = {
    KeyboardSequence,    // 0
    KeyboardWaveColumns, // 1
    KeyboardRainbowColumns,
    KeyboardWaveOrder,
    SpectrumCycle,
    KeyboardBreathing, // 5
    KeyboardStatic,
    KeyboardSpreadLevels,
    KeyboardRippleFade,
    KeyboardRipple,
    KeyboardRain, // 10
    KeyboardCycleKeys,
    KeyboardWaveRows,
    KeyboardRipplePulse,
    KeyboardRippleSweep,
    KeyboardTwinkle, // 15
    KeyboardDualRipple,
    KeyboardLevelColour,
    KeyboardRings,
    KeyboardSequence,
    KeyboardCustomColours, // 20
    Off,
    KeyboardTwinkleSlow,
    Blink,
    KeyboardPattern,
    KeyboardSpreadLevels, // 25
    BreathingFourColours,
    BlinkFourColours,
    KeyboardSweep,
    KeyboardMusic,
    KeyboardAudioColour, // 30
};
constexpr int kKeyboardMusicMode = 29;
constexpr int kKeyboardAudioColourMode = 30;

constexpr EffectFn kMouseModes[] = {
    MouseWave,    SpectrumCycle,        Breathing,        Static, Blink, MouseComet,
    MouseRipples, BreathingFourColours, BlinkFourColours, Off,
};

constexpr EffectFn kPadModes[] = {
    PadWave, SpectrumCycle, Breathing, Static, Blink, BlockSequence, BlockReactive, BlockPairs, Off,
};
constexpr EffectFn kHeadsetModes[] = {
    HeadsetWave, SpectrumCycle, Breathing, Static, Blink, BlockSequence, BlockReactive, BlockPairs, Off,
};

struct KindModes
{
    std::span<const EffectFn> modes;
    EffectFn otherwise; // modes beyond the list
};

KindModes ModesOf(Kind kind)
{
    switch (kind) {
    case Kind::Keyboard:
        return {kKeyboardModes, KeyboardSequence};
    case Kind::Mouse:
        return {kMouseModes, MouseSequence};
    case Kind::MousePad:
        return {kPadModes, BlockSequence};
    case Kind::Headset:
        break;
    }
    return {kHeadsetModes, BlockSequence};
}

} // namespace

EffectFn EffectOf(Kind kind, int mode)
{
    const KindModes k = ModesOf(kind);
    return mode >= 0 && mode < static_cast<int>(k.modes.size()) ? k.modes[static_cast<size_t>(mode)]
                                                                : k.otherwise;
}

void RunStep(EffectFn effect, State& state, const Inputs& in, Frame& frame)
{
    state.effect = in.effect;
    effect(state, in, frame);
}

void RunEffect(Kind kind, int mode, State& state, const Inputs& in, Frame& frame)
{
    state.effect = in.effect;
    state.effect.mode = static_cast<uint8_t>(mode);
    EffectOf(kind, mode)(state, in, frame);
}

bool IsKeyboardSequenceMode(int mode)
{
    return EffectOf(Kind::Keyboard, mode) == &KeyboardSequence;
}

bool IsKeyboardMusicMode(int mode)
{
    return mode == kKeyboardMusicMode || mode == kKeyboardAudioColourMode;
}

} // namespace lighting
