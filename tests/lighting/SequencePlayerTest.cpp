// The custom step sequence: each step for its time, then the next; the phase of a step's pattern at
// the step's speed; the kinds' differences.

#include "lighting/SequencePlayer.h"

#include "lighting/LightingTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace lighting_test {
namespace {

void Play(lighting::SequenceState& state, const std::vector<LedEffectStep>& steps, uint32_t nowMs,
          lighting::Frame& frame, const lighting::SequenceStyle& style = lighting::kKeyboardSequence)
{
    lighting::PlaySequence(state, style, steps, nowMs, frame);
}

LedEffectStep Step(uint8_t mode, uint8_t speed, lighting::Rgb colour, int32_t timeMs, bool colourful = false)
{
    LedEffectStep s{};
    s.LEDREGMode = mode;
    s.LEDBrightness = 4;
    s.LEDSpeed = speed;
    s.LEDMultiColor = colourful ? 1 : 0;
    s.red = colour.red;
    s.green = colour.green;
    s.blue = colour.blue;
    s.Time = timeMs;
    return s;
}

TEST(SequencePlayer, PlaysEachStepForItsTimeThenTheNext)
{
    lighting::Frame frame(3);
    lighting::SequenceState player;
    std::vector<LedEffectStep> steps;

    Play(player, steps, 0, frame);
    EXPECT_EQ(frame.Get(2), 0u) << "no steps: off";

    steps = {Step(lighting::kStepStatic, 0, {10, 20, 30}, 100), Step(lighting::kStepSpectrum, 4, {}, 100),
             Step(lighting::kStepMovingColours, 4, {}, 100, true)};
    Play(player, steps, 1000, frame);
    EXPECT_EQ(frame.Get(1), PackFrameEntry(10, 20, 30, 255));
    EXPECT_EQ(player.index, 0);
    Play(player, steps, 1100, frame);
    EXPECT_EQ(player.index, 0) << "not more than its time yet";
    Play(player, steps, 1101, frame);
    EXPECT_EQ(player.index, 1);

    // Spectrum at speed 4: the phase moves on every pass; every LED the wheel colour at the phase.
    const int phase = player.phase;
    Play(player, steps, 1102, frame);
    const lighting::Rgb wheel = lighting::HueWheel(phase + 1);
    EXPECT_EQ(frame.Get(0), PackFrameEntry(wheel.red, wheel.green, wheel.blue, 255));

    // Moving colours: LED j shows the wheel 12 entries further than LED j - 1.
    Play(player, steps, 1300, frame);
    ASSERT_EQ(player.index, 2);
    Play(player, steps, 1301, frame);
    const int start = (player.phase + 1) % 192;
    for (int j = 0; j < 3; ++j) {
        const lighting::Rgb c = lighting::HueWheel(start + 12 * j);
        EXPECT_EQ(frame.Get(j), PackFrameEntry(c.red, c.green, c.blue, 255)) << j;
    }
    Play(player, steps, 1500, frame);
    EXPECT_EQ(player.index, 0) << "the list wraps";
}

TEST(SequencePlayer, BreathingMovesItsPhaseAtTheStepsSpeed)
{
    lighting::Frame frame(1);
    lighting::SequenceState player;
    const std::vector<LedEffectStep> steps = {Step(lighting::kStepBreathing, 4, {1, 2, 3}, 100000)};
    // Speed 4: the phase grows every seventh pass.
    for (int pass = 1; pass <= 14; ++pass) {
        Play(player, steps, 0, frame);
        EXPECT_EQ(player.phase, pass / 7) << pass;
    }
    EXPECT_EQ(frame.Get(0), PackFrameEntry(1, 2, 3, lighting::BreathingCurve(2) * 255 / 256));
}

// The keyboard's and the lighting-block kinds' players differ in four details; everything else is one.
TEST(SequencePlayer, TheKindsDifferInFourDetails)
{
    using lighting::kBlockSequence;
    using lighting::kKeyboardSequence;
    // The first step's time: from the first pass (keyboard) or from clock 0 (block).
    const std::vector<LedEffectStep> two = {Step(lighting::kStepStatic, 0, {1, 1, 1}, 100),
                                            Step(lighting::kStepStatic, 0, {2, 2, 2}, 100)};
    for (const auto& [style, index] : {std::pair{kKeyboardSequence, 0}, std::pair{kBlockSequence, 1}}) {
        lighting::Frame frame(1);
        lighting::SequenceState state;
        Play(state, two, 1000, frame, style);
        EXPECT_EQ(state.index, index);
    }
    // A phase grown at the step's threshold (speed 4: the seventh pass): static steps wrap at 9 or 10,
    // and a phase beyond the count goes back to 0 or wraps by modulo.
    const struct
    {
        uint8_t mode;
        int phase;
        int keyboardPhase, blockPhase;
    } phases[] = {{lighting::kStepStatic, 8, 0, 9}, {lighting::kStepBreathing, 150, 0, 23}};
    for (const auto& c : phases)
        for (const auto& [style, expected] :
             {std::pair{kKeyboardSequence, c.keyboardPhase}, std::pair{kBlockSequence, c.blockPhase}}) {
            lighting::Frame frame(1);
            lighting::SequenceState state;
            state.phase = c.phase;
            state.passes = 6;
            Play(state, {Step(c.mode, 4, {1, 1, 1}, -1)}, 0, frame, style);
            EXPECT_EQ(state.phase, expected) << int(c.mode);
        }
    // One-colour moving colours follow the phase on the keyboard and stand on the block kinds.
    for (const auto& [style, from] : {std::pair{kKeyboardSequence, 5}, std::pair{kBlockSequence, 0}}) {
        lighting::Frame frame(2);
        lighting::SequenceState state;
        state.phase = 4;
        state.passes = 6;
        Play(state, {Step(lighting::kStepMovingColours, 4, {9, 8, 7}, -1)}, 0, frame, style);
        EXPECT_EQ(frame.Get(1),
                  PackFrameEntry(9, 8, 7,
                                 static_cast<uint8_t>(lighting::ShortBreathingCurve(from + 12) * 255 / 256)));
    }
}

} // namespace
} // namespace lighting_test
