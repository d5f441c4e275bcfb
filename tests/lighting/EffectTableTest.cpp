// The table from each kind's modes to its effects, and what the look tables cannot show: effects that
// follow the clock (blinking, the light list's blink) and frames of other sizes.

#include "lighting/Effects.h"
#include "lighting/KindEffects.h"
#include "lighting/LightingTables.h"

#include <gtest/gtest.h>

namespace lighting_test {
namespace {

using lighting::Kind;

TEST(EffectTable, EachKindsModesHaveTheirEffectsAndTheRestPlayTheSequence)
{
    const struct
    {
        Kind kind;
        int mode;
        lighting::EffectFn effect;
    } cases[] = {
        {Kind::Keyboard, 0, lighting::KeyboardSequence},
        {Kind::Keyboard, 4, lighting::SpectrumCycle},
        {Kind::Keyboard, 5, lighting::KeyboardBreathing},
        {Kind::Keyboard, 19, lighting::KeyboardSequence},
        {Kind::Keyboard, 21, lighting::Off},
        {Kind::Keyboard, 23, lighting::Blink},
        {Kind::Keyboard, 29, lighting::KeyboardMusic},
        {Kind::Keyboard, 30, lighting::KeyboardAudioColour},
        {Kind::Keyboard, 31, lighting::KeyboardSequence},
        {Kind::Keyboard, -1, lighting::KeyboardSequence},
        {Kind::Mouse, 0, lighting::MouseWave},
        {Kind::Mouse, 2, lighting::Breathing},
        {Kind::Mouse, 5, lighting::MouseComet},
        {Kind::Mouse, 6, lighting::MouseRipples},
        {Kind::Mouse, 9, lighting::Off},
        {Kind::Mouse, 10, lighting::MouseSequence},
        {Kind::MousePad, 0, lighting::PadWave},
        {Kind::MousePad, 5, lighting::BlockSequence},
        {Kind::MousePad, 6, lighting::BlockReactive},
        {Kind::MousePad, 7, lighting::BlockPairs},
        {Kind::MousePad, 8, lighting::Off},
        {Kind::MousePad, 9, lighting::BlockSequence},
        {Kind::Headset, 0, lighting::HeadsetWave},
        {Kind::Headset, 3, lighting::Static},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lighting::EffectOf(c.kind, c.mode), c.effect) << static_cast<int>(c.kind) << " " << c.mode;
    EXPECT_TRUE(lighting::IsKeyboardMusicMode(29));
    EXPECT_TRUE(lighting::IsKeyboardMusicMode(30));
    EXPECT_FALSE(lighting::IsKeyboardMusicMode(28));
    EXPECT_TRUE(lighting::IsKeyboardSequenceMode(19));
    EXPECT_FALSE(lighting::IsKeyboardSequenceMode(20));
}

// Blinking flips once the speed's period (× 200 ms) has passed since the last flip, whatever the steps
// between; lit, the four-colour blink moves to the next colour.
TEST(EffectTable, BlinkingFollowsTheClock)
{
    lighting::State state;
    lighting::Frame frame(2);
    lighting::Inputs in;
    in.effect.speed = 4; // 7 × 200 ms
    in.effect.brightness = 4;
    in.effect.red = 9;
    const struct
    {
        uint32_t nowMs;
        bool lit;
    } steps[] = {{1400, true}, {2000, true}, {2799, true}, {2800, false}, {4199, false}, {4200, true}};
    for (const auto& s : steps) {
        in.nowMs = s.nowMs;
        lighting::RunStep(lighting::Blink, state, in, frame);
        EXPECT_EQ(frame.Get(1), s.lit ? PackFrameEntry(9, 0, 0, 255) : 0u) << s.nowMs;
    }
    lighting::State four;
    for (const uint32_t now : {1400u, 2800u, 4200u}) {
        in.nowMs = now;
        lighting::RunStep(lighting::BlinkFourColours, four, in, frame);
    }
    const lighting::Rgb second = lighting::FourColour(2);
    EXPECT_EQ(frame.Get(0), PackFrameEntry(second.red, second.green, second.blue, 255));
}

// The light list lays its entries over the first LEDs only; its blink follows the clock by the entry's
// speed, and an "off" entry darkens its LED.
TEST(EffectTable, LightListOverlayBlinksByTheClock)
{
    std::vector<LightListEntry> list(2, LightListEntry{});
    list[0].LEDREGMode = lighting::kListBlink;
    list[0].LEDSpeed = 4;
    list[0].LEDBrightness = 4;
    list[0].red = 7;
    list[1].LEDREGMode = lighting::kListOff;
    lighting::State state;
    lighting::ResetLightListOverlay(state, list);
    lighting::Frame frame(3);
    frame.Fill(PackFrameEntry(1, 1, 1, 255));
    lighting::Inputs in;
    in.lightList = list;
    const struct
    {
        uint32_t nowMs;
        bool lit;
    } steps[] = {{1400, true}, {2799, true}, {2800, false}, {4200, true}};
    for (const auto& s : steps) {
        in.nowMs = s.nowMs;
        lighting::ApplyLightListOverlay(state, in, frame);
        EXPECT_EQ(frame.Get(0), s.lit ? PackFrameEntry(7, 0, 0, 255) : 0u) << s.nowMs;
    }
    EXPECT_EQ(frame.Get(1), 0u);
    EXPECT_EQ(frame.Get(2), PackFrameEntry(1, 1, 1, 255)) << "beyond the list";
}

// A frame ignores LEDs it does not have, so an effect drawn for more LEDs leaves a small frame whole.
TEST(EffectTable, EffectsDrawOnlyTheFramesLeds)
{
    lighting::State state;
    lighting::Frame small(3);
    lighting::Inputs in;
    in.effect.brightness = 4;
    in.effect.colourful = 1;
    lighting::RunEffect(Kind::Keyboard, 1, state, in, small);
    lighting::RunEffect(Kind::Mouse, 5, state, in, small);
    EXPECT_EQ(small.Size(), 3);
    EXPECT_EQ(small.Get(3), 0u);
    EXPECT_EQ(small.Get(-1), 0u);
}

} // namespace
} // namespace lighting_test
