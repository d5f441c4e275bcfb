// The fixed tables of the computed lighting: the hue wheel, the curves, the step function, the
// keyboard's step thresholds and its geometry.

#include "lighting/LightingTables.h"
#include "lighting/KeyboardLightingTables.h"

#include <gtest/gtest.h>

#include <set>
#include <span>

namespace lighting_test {
namespace {

TEST(LightingTables, HueWheelSegments)
{
    struct Case
    {
        int index;
        uint8_t r, g, b;
    };
    const Case cases[] = {{0, 255, 1, 0},   {31, 255, 255, 0}, {32, 248, 255, 0}, {63, 0, 255, 0},
                          {64, 0, 255, 1},  {96, 0, 248, 255}, {128, 1, 0, 255},  {160, 255, 0, 248},
                          {191, 255, 0, 0}, {192, 255, 1, 0},  {-1, 255, 0, 0}};
    for (const Case& c : cases) {
        const lighting::Rgb rgb = lighting::HueWheel(c.index);
        EXPECT_EQ(rgb.red, c.r) << c.index;
        EXPECT_EQ(rgb.green, c.g) << c.index;
        EXPECT_EQ(rgb.blue, c.b) << c.index;
    }
}

TEST(LightingTables, BreathingCurveRisesThenFallsSymmetrically)
{
    EXPECT_EQ(lighting::BreathingCurve(0), 0);
    EXPECT_EQ(lighting::BreathingCurve(11), 12);
    EXPECT_EQ(lighting::BreathingCurve(18), 27);
    EXPECT_EQ(lighting::BreathingCurve(63), 255);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(lighting::BreathingCurve(i), lighting::BreathingCurve(127 - i)) << i;
    for (int i = 1; i < 64; ++i)
        EXPECT_GT(lighting::BreathingCurve(i), lighting::BreathingCurve(i - 1)) << i;
}

TEST(LightingTables, StepCounter)
{
    struct Case
    {
        bool forward;
        uint8_t limit, value, step, expected;
    };
    const Case cases[] = {{true, 128, 0, 1, 1},     {true, 128, 127, 1, 0},  {true, 192, 180, 16, 0},
                          {false, 128, 5, 1, 4},    {false, 128, 0, 1, 127}, {false, 192, 10, 16, 176},
                          {false, 192, 200, 1, 191}};
    for (const Case& c : cases)
        EXPECT_EQ(lighting::StepCounter(c.forward, c.limit, c.value, c.step), c.expected)
            << c.forward << " " << int(c.limit) << " " << int(c.value) << " " << int(c.step);
}

TEST(KeyboardLightingTables, CurvesAndThresholds)
{
    // Short breathing: the breathing rise from 22 to 255 and back.
    EXPECT_EQ(lighting::ShortBreathingCurve(0), 22);
    EXPECT_EQ(lighting::ShortBreathingCurve(1), 24);
    EXPECT_EQ(lighting::ShortBreathingCurve(47), 255);
    EXPECT_EQ(lighting::ShortBreathingCurve(48), 255);
    EXPECT_EQ(lighting::ShortBreathingCurve(95), 22);
    EXPECT_EQ(lighting::ShortBreathingCurve(96), 22) << "wraps";
    // Glow: its own rise, the breathing fall from 248 ending 2, 2, 1, 0, then dark.
    const struct
    {
        int index;
        uint8_t value;
    } glow[] = {{0, 0},  {9, 84}, {24, 255}, {25, 248}, {84, 2},
                {85, 2}, {86, 1}, {87, 0},   {191, 0},  {192, 0}};
    for (const auto& g : glow)
        EXPECT_EQ(lighting::GlowCurve(g.index), g.value) << g.index;
    // Speed 4 steps on every counted tick, speed 0 on every fifth; modes 16 and 30 have their own.
    const struct
    {
        int mode, speed, threshold;
    } thresholds[] = {{1, 4, 1},  {1, 0, 5},  {16, 0, 3}, {16, 4, 3},
                      {30, 0, 1}, {30, 1, 0}, {30, 4, 0}, {29, 2, 3}};
    for (const auto& t : thresholds)
        EXPECT_EQ(keyboard::StepThreshold(t.mode, t.speed), t.threshold) << t.mode << " " << t.speed;
}

TEST(KeyboardLightingTables, GeometryVisitsKeysOnce)
{
    std::set<int> keys;
    for (int c = 0; c < keyboard::kMatrixColumns; ++c)
        for (int r = 0; r < keyboard::kMatrixRows; ++r)
            if (const int p = keyboard::MatrixKey(c, r); p != keyboard::kNoPosition) {
                EXPECT_TRUE(keys.insert(p).second) << p;
            }
    EXPECT_EQ(keyboard::MatrixKey(8, 2), 49);
    EXPECT_EQ(keyboard::MatrixKey(23, 0), keyboard::kNoPosition);
    // Rings around position 49.
    EXPECT_EQ(keyboard::RingOf(49), 0);
    for (int p : {28, 48, 69, 70, 50, 29})
        EXPECT_EQ(keyboard::RingOf(p), 1) << p;
    for (int p : {6, 27, 47, 68, 89, 90, 91, 71, 51, 30})
        EXPECT_EQ(keyboard::RingOf(p), 2) << p;
    for (int p : keys)
        EXPECT_LT(keyboard::RingOf(p), keyboard::kRingCount) << p;
    // Orders visit matrix keys, each once.
    for (auto order :
         {std::span<const uint8_t>(keyboard::WaveOrder()), std::span<const uint8_t>(keyboard::SnakeOrder()),
          std::span<const uint8_t>(keyboard::RandomStartKeys())}) {
        std::set<int> seen;
        for (uint8_t p : order) {
            if (p == keyboard::kNoPosition)
                continue;
            EXPECT_TRUE(keys.count(p)) << int(p);
            EXPECT_TRUE(seen.insert(p).second) << int(p);
        }
    }
    EXPECT_EQ(keyboard::WaveOrder()[84], keyboard::kNoPosition);
    EXPECT_EQ(keyboard::ColumnMatrixKey(0, 6), 105);
    EXPECT_EQ(keyboard::ColumnMatrixKey(1, 2), 21);
}

} // namespace
} // namespace lighting_test
