// The mouse's blocks without I/O: the two DPI scales in both directions, the settings block a profile
// makes and what reading one back takes from it, and the key table with macro buttons.

#include "devices/MouseRecords.h"

#include <gtest/gtest.h>

#include <array>

namespace {

std::array<uint8_t, 34> Info(uint16_t sensor, uint8_t step, uint16_t highest, uint16_t lowest)
{
    std::array<uint8_t, 34> info{};
    info[9] = static_cast<uint8_t>(sensor);
    info[10] = static_cast<uint8_t>(sensor >> 8);
    info[11] = step;
    info[12] = static_cast<uint8_t>(highest);
    info[13] = static_cast<uint8_t>(highest >> 8);
    info[14] = static_cast<uint8_t>(lowest);
    info[15] = static_cast<uint8_t>(lowest >> 8);
    return info;
}

TEST(MouseDpiScale, StepsAndTextsOnBothSensors)
{
    const mouse::DpiScale ordinary = mouse::DpiScale::FromInfo(Info(0x3389, 50, 519, 100));
    const mouse::DpiScale twoRange = mouse::DpiScale::FromInfo(Info(0x3325, 100, 200, 200));
    struct StepCase
    {
        const mouse::DpiScale* scale;
        int step;
        int dpi;
    };
    for (const StepCase& c : {StepCase{&ordinary, 10, 600}, StepCase{&ordinary, 0, 100},
                              StepCase{&twoRange, 48, 5000}, StepCase{&twoRange, 50, 5400}})
        EXPECT_EQ(c.scale->DpiOfStep(c.step), c.dpi) << "step " << c.step;
    struct TextCase
    {
        const mouse::DpiScale* scale;
        const char* text;
        int step;
    };
    for (const TextCase& c : {
             TextCase{&ordinary, "600", 10},
             TextCase{&ordinary, "50", 0},      // raised to the lowest DPI
             TextCase{&ordinary, "", 0},        // empty counts as 0
             TextCase{&ordinary, "99999", 519}, // above the sensor: its highest step
             TextCase{&ordinary, "-300", 0},
             TextCase{&twoRange, "5400", 49}, // each direction computed on its own
             TextCase{&twoRange, "5000", 48},
         })
        EXPECT_EQ(c.scale->StepOfDpiText(c.text), c.step) << "text '" << c.text << "'";
}

TEST(MouseDpiScale, AStepOfZeroDoesNotDivideByZero)
{
    const mouse::DpiScale scale = mouse::DpiScale::FromInfo(Info(0x3389, 0, 100, 100));
    EXPECT_EQ(scale.StepOfDpiText("150"), 50);
}

TEST(MouseSettingsBlock, HoldsTheProfileAtItsPlaces)
{
    mouse::SettingsSource s;
    s.effect.mode = 2;
    s.effect.brightness = 3;
    s.effect.speed = 1;
    s.effect.direction = 1;
    s.effect.colourful = 0;
    s.effect.red = 10;
    s.effect.green = 20;
    s.effect.blue = 30;
    s.stages = {{1, 0, 300, 300, 255, 0, 0}, {0, 1, 12, 13, 1, 2, 3}};
    s.activeStage = 1;
    s.reportRate = 3;
    s.corrections = {{0, 0, 0, "Off"}, {4, 8, 1, "Straight"}, {9, 9, 1, "Later"}};
    s.screenWidth = 1920;
    s.screenHeight = 1080;
    const std::vector<int> codes = {5, 6, 7};
    const mouse::SettingsBlock b = mouse::EncodeSettingsBlock(s, codes);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 7); // the code of mode 2
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[3], 3); // 4 - speed
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ((std::array<int, 4>{b[5], b[6], b[7], b[8]}), (std::array<int, 4>{0, 10, 20, 30}));
    EXPECT_EQ(b[11], 3);
    EXPECT_EQ(b[12], 1);
    const std::array<uint8_t, 18> stages = {1, 0, 0x2C, 0x01, 0x2C, 0x01, 255, 0, 0,
                                            0, 1, 12,   0,    13,   0,    1,   2, 3};
    EXPECT_TRUE(std::equal(stages.begin(), stages.end(), b.begin() + 14));
    // Stages the profile lacks stay 0.
    EXPECT_TRUE(std::all_of(b.begin() + 32, b.begin() + 59, [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(b[59], 1);
    EXPECT_EQ(b[60] | b[61] << 8, 1920);
    EXPECT_EQ(b[62] | b[63] << 8, 1080);
    // The first correction in use.
    EXPECT_EQ(b[64], 8);
    EXPECT_EQ(b[65], 4);
}

TEST(MouseSettingsBlock, ModesOfSequencesSendTheFirstCode)
{
    mouse::SettingsSource s;
    const std::vector<int> codes = {9, 1, 2};
    for (const int mode : {10, 12, 255}) {
        s.effect.mode = static_cast<uint8_t>(mode);
        EXPECT_EQ(mouse::EncodeSettingsBlock(s, codes)[1], 9) << "mode " << mode;
    }
}

TEST(MouseSettingsBlock, ReadingBackTakesLightingAndStageButNotDirection)
{
    mouse::SettingsReadBack block{};
    block[1] = 6; // code of mode 1
    block[2] = 2;
    block[3] = 1;
    block[4] = 1;
    block[5] = 1;
    block[6] = 9;
    block[12] = 4;
    LightEffect effect;
    effect.direction = 0;
    int stage = 0;
    const std::vector<int> codes = {5, 6};
    mouse::DecodeSettingsBlock(block, codes, effect, stage);
    EXPECT_EQ(effect.mode, 1);
    EXPECT_EQ(effect.brightness, 2);
    EXPECT_EQ(effect.speed, 3);
    EXPECT_EQ(effect.direction, 0);
    EXPECT_EQ(effect.colourful, 1);
    EXPECT_EQ(effect.red, 9);
    EXPECT_EQ(stage, 4);
    // A code no mode has stays as it is.
    block[1] = 77;
    mouse::DecodeSettingsBlock(block, codes, effect, stage);
    EXPECT_EQ(effect.mode, 77);
}

TEST(MouseKeyTable, MacroButtonsPlayTheirPlaceInTheBlock)
{
    const std::vector<uint8_t> device = {0x10, 1, 0, 0x10, 2, 0, 0x10, 4, 0, 0x13, 1, 0};
    KeyAssignmentEntry left{0, 0x10, 1, 0, 0, 0, 0x10, 1, 0, 0};
    KeyAssignmentEntry macro3{1, 0x70, 3, 0, 0, 1, 0x10, 2, 0, 0};
    KeyAssignmentEntry unknownMacro{2, 0x71, 8, 1, 0, 2, 0x10, 4, 0, 0};
    const std::vector<uint8_t> table = mouse::BuildKeyTable(device, {left, macro3, unknownMacro}, {5, 3});
    // Button 1 plays block entry 1; the unlisted macro gives button 2 back its own function; button 3
    // has no entry and keeps the mouse's.
    EXPECT_EQ(table, (std::vector<uint8_t>{0x10, 1, 0, 0x70, 1, 0, 0x10, 4, 0, 0x13, 1, 0}));
}

TEST(MouseLighting, WaveLightsEveryLedByGroup)
{
    LightEffect e;
    e.brightness = 4;
    e.colourful = 1;
    std::array<uint32_t, mouse::kLedCount> frame{};
    mouse::WaveFrame(e, 0, frame);
    for (int g = 0; g < mouse::kLedGroupCount; ++g) {
        const auto group = mouse::LedGroup(g);
        for (const int led : group)
            EXPECT_EQ(frame[static_cast<size_t>(led)], frame[static_cast<size_t>(group[0])]) << "group " << g;
    }
    EXPECT_NE(frame[0], frame[6]);
    EXPECT_TRUE(
        std::all_of(frame.begin(), frame.end(), [](uint32_t v) { return FrameEntryByte(v, 3) == 255; }));
}

} // namespace
