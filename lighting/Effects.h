#pragma once
// The lighting engine: each mode of each device kind is an effect function that draws one step into a
// frame from the device's state and the step's inputs (the effect record, the clock, audio, the
// profile's sequence, custom colours and light list). EffectOf is the table from a kind's mode to its
// function; RunEffect runs one step. No I/O, no threads, no clock of its own: the same inputs give the
// same frames.
//
// The functions below the table are the effects and the reactive state operations by themselves, for
// the devices' named operations that run one of them.

#include "lighting/Frame.h"
#include "lighting/LightEffect.h"
#include "lighting/LightingState.h"
#include "lighting/SequencePlayer.h"
#include "profiles/ProfileRecords.h"

#include <array>
#include <cstdint>
#include <span>

namespace lighting {

// The device kinds whose modes differ.
enum class Kind
{
    Keyboard,
    Mouse,
    MousePad,
    Headset
};

inline constexpr int kMusicBands = 25;
inline constexpr int kAudioLevels = 6;

struct Inputs
{
    LightEffect effect{};                      // the live effect record
    uint32_t nowMs = 0;                        // the clock (ms), for blinking and sequence steps
    std::span<const LedEffectStep> steps;      // the profile's custom sequence
    std::span<const uint32_t> customColours;   // keyboard: the custom colour set as frame entries
    std::span<const LightListEntry> lightList; // lighting-block kinds: the per-LED overlay
    // Keyboard music: the band levels delivered since the last step (zero when none came), the audio
    // lighting of the profile, the beats detected since the last step and the six colour levels.
    std::array<int32_t, kMusicBands> bands{};
    AudioZuvovIvudoz audio{};
    int beats = 0;
    std::array<int32_t, kAudioLevels> audioLevels{};
};

using EffectFn = void (*)(State&, const Inputs&, Frame&);

// The effect of a kind's mode (modes without one of their own play the custom sequence).
EffectFn EffectOf(Kind kind, int mode);
// One step of the mode: the state takes the step's effect record (with this mode), then its effect runs.
void RunEffect(Kind kind, int mode, State& state, const Inputs& in, Frame& frame);
// Runs one effect function as RunEffect does, keeping the record's own mode.
void RunStep(EffectFn effect, State& state, const Inputs& in, Frame& frame);

// Whole-device effects every kind shares.
void Breathing(State& s, const Inputs& in, Frame& frame);
void BreathingFourColours(State& s, const Inputs& in, Frame& frame);
void Static(State& s, const Inputs& in, Frame& frame);
void SpectrumCycle(State& s, const Inputs& in, Frame& frame);
void Blink(State& s, const Inputs& in, Frame& frame);
void BlinkFourColours(State& s, const Inputs& in, Frame& frame);
void Off(State& s, const Inputs& in, Frame& frame);

// Reactive state every kind shares: one decay step of an intensity, the column array's set entries
// lighting their intensities (columns 0-8), the column array turned by one, and all cleared.
void DecayReactive(State& s, int led, int style);
void SeedReactive(State& s);
void RotateColumns(State& s, int direction);
void ClearReactive(State& s);

// The keyboard (KeyboardEffects.cpp, KeyboardMusic.cpp).
// Prepares a mode: clears the reactive state and sets up what the mode starts from, leaving the keys it
// does not draw dark.
void PrepareKeyboardMode(int mode, State& s, const Inputs& in, Frame& frame);
void ResetKeyboardState(State& s);
// A key pressed: starts a ripple in all four directions at its position and starts the key's spread
// (modes 7 and 25); a position not on the matrix starts nothing.
void SeedRipple(State& s, int position);
void ApplyRipples(State& s);
void AdvanceRipples(State& s);
bool IsKeyboardSequenceMode(int mode);
bool IsKeyboardMusicMode(int mode);
// The beat detector of the music's ripple style: adds the bands' loudness to the running total; true
// (and the total starts again) when it makes a beat.
bool DetectBeat(const std::array<int32_t, kMusicBands>& bands, int& total);

// The lighting-block kinds (BlockEffects.cpp). The LEDs of the pairs mode, from the ends towards the
// middle.
inline constexpr std::array<std::array<int, 2>, 7> kBlockLedPairs = {
    {{1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}}};
// The modes of a light list entry.
enum LightListMode : uint8_t
{
    kListBreathing = 0,
    kListStatic = 1,
    kListBlink = 2,
    kListCycle = 3,
    kListOff = 4
};
// The block's column array seeding every LED, and the
// light list laid over the frame (its LEDs' state reset when the list changes).
void SeedBlockReactive(State& s);
void ResetLightListOverlay(State& s, std::span<const LightListEntry> list);
void ApplyLightListOverlay(State& s, const Inputs& in, Frame& frame);

} // namespace lighting
