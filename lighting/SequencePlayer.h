#pragma once
// The custom step sequence (a profile's "LEDEffectList") played onto a frame, one pass per call. Each
// step runs one of six simple patterns (breathing, static, blink, none, moving colours, spectrum) with
// its own colour, level and speed for its "Time" (ms), then the next step follows; the list wraps. The
// kinds differ in four details, which SequenceStyle names.

#include "lighting/Frame.h"
#include "profiles/ProfileRecords.h"

#include <cstdint>
#include <span>

namespace lighting {

// Passes of a step before its phase moves on, by the step's speed 0-4.
inline constexpr int kSequencePassThresholds[5] = {28, 23, 18, 13, 7};
inline constexpr int kSequenceSpectrumPassThresholds[5] = {5, 4, 3, 2, 1};

enum SequenceStepMode : uint8_t
{
    kStepBreathing = 0,
    kStepStatic = 1,
    kStepBlink = 2,
    kStepNothing = 3,
    kStepMovingColours = 4,
    kStepSpectrum = 5
};

struct SequenceStyle
{
    int staticPhases;        // a static step's phase wraps here
    bool movingFollowsPhase; // one-colour moving colours move (else they stand)
    bool clockFromFirstPass; // the first step's time counts from the first pass (else from 0)
    bool phaseWrapsByModulo; // a phase beyond a step's count wraps by modulo (else back to 0)
};
// The keyboard's sequence and the lighting-block kinds'.
inline constexpr SequenceStyle kKeyboardSequence{9, true, true, false};
inline constexpr SequenceStyle kBlockSequence{10, false, false, true};

struct SequenceState
{
    int index = 0;
    int passes = 0;
    int phase = 0;
    int hue = 0;
    bool lit = false;
    bool started = false;
    uint32_t stepStart = 0;
    uint32_t blinkStamp = 0;
};

// One pass: draws the current step (or turns every LED off when there are no steps) and moves to the
// next step once the current one has lasted its time.
void PlaySequence(SequenceState& state, const SequenceStyle& style, std::span<const LedEffectStep> steps,
                  uint32_t nowMs, Frame& frame);

} // namespace lighting
