// The look of every kind's modes, the music styles and the step sequence, run on the lighting engine
// alone through its table of modes (EffectOf), against the digests recorded from the device code the
// engine took over (tests/lighting/LookTable.h).

#include "lighting/Effects.h"
#include "lighting/SequencePlayer.h"

#include "tests/lighting/LookTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace lighting_test {
namespace {

using namespace look;
using lighting::Kind;

// The clock of the steps: blinking flips at the first step and not again within the steps.
constexpr uint32_t kNowMs = 100000;
constexpr int kMusicMode = 29;
constexpr int kAudioColourMode = 30;
constexpr int kRippleStyle = 2;
constexpr int kLastBlockMode = 8;

void AddFrame(Digest& d, const lighting::Frame& frame)
{
    for (uint32_t entry : frame.Entries())
        d.Add(entry);
}

uint32_t RunKind(Kind kind, int leds, int mode, bool colourful)
{
    lighting::State state;
    lighting::Frame frame(leds);
    lighting::Inputs in;
    in.effect = EffectOf(mode, colourful);
    in.nowMs = kNowMs;
    for (int led : kClickedLeds)
        if (kind == Kind::Mouse)
            state.reactive[static_cast<size_t>(led)] = 255;
    for (int c : kSetColumns)
        if (kind == Kind::MousePad || kind == Kind::Headset)
            state.columns[static_cast<size_t>(c)] = 1;
    if (kind == Kind::Keyboard)
        lighting::PrepareKeyboardMode(mode, state, in, frame);
    Digest d;
    for (int step = 0; step < kSteps; ++step) {
        if (kind == Kind::Keyboard)
            for (const auto& [at, key] : kKeyPresses)
                if (step == at)
                    lighting::SeedRipple(state, key);
        if (kind == Kind::Keyboard && mode == kAudioColourMode)
            in.audioLevels = AudioLevelsOfStep(step);
        lighting::RunEffect(kind, mode, state, in, frame);
        AddFrame(d, frame);
    }
    return d.value;
}

uint32_t Music(int style, bool sevenColour)
{
    lighting::State state;
    lighting::Frame frame(kKeyboardLeds);
    lighting::Inputs in;
    in.effect = EffectOf(kMusicMode, false);
    in.nowMs = kNowMs;
    in.audio = MusicAudio(style, sevenColour);
    lighting::PrepareKeyboardMode(kMusicMode, state, in, frame);
    Digest d;
    std::array<int32_t, 500> delivery{};
    int beatTotal = 0;
    for (int step = 0; step < kSteps; ++step) {
        in.bands.fill(0);
        in.beats = 0;
        if (BandsOfStep(step, delivery)) {
            std::copy_n(delivery.begin(), lighting::kMusicBands, in.bands.begin());
            if (style == kRippleStyle && lighting::DetectBeat(in.bands, beatTotal))
                in.beats = 1;
        }
        lighting::RunEffect(Kind::Keyboard, kMusicMode, state, in, frame);
        AddFrame(d, frame);
    }
    return d.value;
}

uint32_t Sequence(int stepMode, bool multi, bool backward)
{
    const std::vector<LedEffectStep> steps = SequenceSteps(stepMode, multi, backward);
    lighting::Frame frame(kSequenceLeds);
    lighting::SequenceState player;
    Digest d;
    for (int pass = 0; pass < kSequencePasses; ++pass) {
        lighting::PlaySequence(player, lighting::kKeyboardSequence, steps, SequenceClock(pass), frame);
        AddFrame(d, frame);
    }
    return d.value;
}

TEST(EffectLook, EveryKindAndModeLooksAsRecorded)
{
    std::map<std::string, std::function<uint32_t()>> cases;
    for (int mode = 0; mode <= 30; ++mode)
        for (bool colourful : {true, false})
            cases["keyboard " + std::to_string(mode) + (colourful ? " c" : " s")] = [=] {
                return RunKind(Kind::Keyboard, kKeyboardLeds, mode, colourful);
            };
    for (int style = 0; style <= 6; ++style)
        for (bool seven : {true, false})
            cases["music " + std::to_string(style) + (seven ? " s7" : " s")] = [=] {
                return Music(style, seven);
            };
    for (int mode = 0; mode <= 9; ++mode)
        for (bool colourful : {true, false}) {
            const std::string v = std::to_string(mode) + (colourful ? " c" : " s");
            cases["mouse " + v] = [=] { return RunKind(Kind::Mouse, kMouseLeds, mode, colourful); };
            if (mode <= kLastBlockMode) {
                cases["mousepad " + v] = [=] { return RunKind(Kind::MousePad, kPadLeds, mode, colourful); };
                cases["headset " + v] = [=] { return RunKind(Kind::Headset, kHeadsetLeds, mode, colourful); };
            }
        }
    for (int stepMode = 0; stepMode <= 5; ++stepMode)
        for (bool multi : {true, false})
            for (bool backward : {true, false})
                cases["sequence " + std::to_string(stepMode) + (multi ? " c" : " s") +
                      (backward ? "b" : "f")] = [=] { return Sequence(stepMode, multi, backward); };

    CheckLooks(cases, true);
}

} // namespace
} // namespace lighting_test
