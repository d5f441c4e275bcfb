#pragma once
// The look of every computed effect, as a table shared by the engine's test (tests/lighting) and the
// devices' (tests/devices): for each kind and mode (and for music, set band levels), the frames of the
// first steps are folded into one digest. A changed digest is a changed look; run a test with
// ORVANT_RECORD_LOOK=1 to print its rows again after a change that is meant. Also the inputs both give.

#include "lighting/LightEffect.h"
#include "profiles/ProfileRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace look {

inline constexpr int kSteps = 40;
inline constexpr int kKeyboardLeds = 170;
inline constexpr int kMouseLeds = 15;
inline constexpr int kPadLeds = 15;
inline constexpr int kHeadsetLeds = 13;
inline constexpr int kSequenceLeds = 20;
inline constexpr int kSequencePasses = 80;
// Key presses before these steps start ripples at these keys.
inline constexpr std::pair<int, int> kKeyPresses[] = {{0, 49}, {10, 20}};
// LEDs a click lights (mouse), and column entries set (lighting-block kinds).
inline constexpr int kClickedLeds[] = {0, 4, 9};
inline constexpr int kSetColumns[] = {0, 3, 5};

// FNV-1a over frame entries.
struct Digest
{
    uint32_t value = 2166136261u;
    void Add(uint32_t entry)
    {
        for (int b = 0; b < 4; ++b) {
            value ^= (entry >> (8 * b)) & 0xFF;
            value *= 16777619u;
        }
    }
};

// The effect record of a variant: colourful at level 3 running forward, or one colour at level 4 running
// backward.
inline LightEffect EffectOf(int mode, bool colourful)
{
    LightEffect e;
    e.mode = static_cast<uint8_t>(mode);
    e.brightness = colourful ? 3 : 4;
    e.speed = 4;
    e.direction = colourful ? 1 : 0;
    e.colourful = colourful ? 1 : 0;
    e.red = 200;
    e.green = 100;
    e.blue = 50;
    return e;
}

// The audio colour levels of mode 30 at a step.
inline std::array<int32_t, 6> AudioLevelsOfStep(int step)
{
    return {step * 9, 255 - step * 5, 300, -4, 7, 9};
}

// The band levels of a step, as the audio bridge delivers them (500 values, the bands first): a moving
// pattern over the whole range, silent every seventh step.
inline bool BandsOfStep(int step, std::array<int32_t, 500>& delivery)
{
    delivery.fill(0);
    if (step % 7 == 6)
        return false;
    for (int b = 0; b < 25; ++b)
        delivery[static_cast<size_t>(b)] = (b * 173 + step * 419) % 2600;
    return true;
}

inline AudioZuvovIvudoz MusicAudio(int style, bool sevenColour)
{
    AudioZuvovIvudoz audio{};
    audio.AudioMode = static_cast<uint8_t>(style);
    audio.BkColorR = 0;
    audio.BkColorG = 10;
    audio.BkColorB = 90;
    audio.FgColorR = 250;
    audio.FgColorG = 40;
    audio.FgColorB = 0;
    audio.SevenColorFlags = sevenColour ? 1 : 0;
    return audio;
}

// A profile's step sequence of two steps (this step mode, then the next), played pass by pass on a
// clock that runs 50 ms a pass from 1000, so both steps and the blinking show.
inline std::vector<LedEffectStep> SequenceSteps(int stepMode, bool multi, bool backward)
{
    std::vector<LedEffectStep> steps(2);
    for (int i = 0; i < 2; ++i) {
        LedEffectStep& st = steps[static_cast<size_t>(i)];
        st.LEDREGMode = static_cast<uint8_t>((stepMode + i) % 6);
        st.LEDBrightness = 3;
        st.LEDSpeed = static_cast<uint8_t>(4 - i);
        st.LEDDirection = backward ? 1 : 0;
        st.LEDMultiColor = multi ? 1 : 0;
        st.red = 30;
        st.green = 160;
        st.blue = 90;
        st.Time = i == 0 ? 700 : 300;
    }
    return steps;
}
inline uint32_t SequenceClock(int pass)
{
    return 1000u + static_cast<uint32_t>(pass) * 50u;
}

// name: kind, mode, variant (c colourful forward at level 3, s one colour backward at level 4; for music
// the style, s7 with the hue wheel; for the sequence, the first step's mode, c multicolour or s one
// colour, b backward or f forward).
inline const std::map<std::string, uint32_t> kLook = {
    {"headset 0 c", 0xEA10F65F},   {"headset 0 s", 0xE66E045C},   {"headset 1 c", 0x41ED1917},
    {"headset 1 s", 0x9A87E8B0},   {"headset 2 c", 0xAE37CFA3},   {"headset 2 s", 0x25A74050},
    {"headset 3 c", 0xCAC7C915},   {"headset 3 s", 0xDAAA5875},   {"headset 4 c", 0xC701E4B5},
    {"headset 4 s", 0xDAAA5875},   {"headset 5 c", 0x91648445},   {"headset 5 s", 0x91648445},
    {"headset 6 c", 0xF8282595},   {"headset 6 s", 0x51F5CC8D},   {"headset 7 c", 0x1E25874D},
    {"headset 7 s", 0x8551E279},   {"headset 8 c", 0x91648445},   {"headset 8 s", 0x91648445},
    {"keyboard 0 c", 0x17DDF2C5},  {"keyboard 0 s", 0x17DDF2C5},  {"keyboard 1 c", 0xF89F0794},
    {"keyboard 1 s", 0x57F9DABB},  {"keyboard 10 c", 0xF69531D0}, {"keyboard 10 s", 0xFBFFBCFA},
    {"keyboard 11 c", 0xD5EC3FE1}, {"keyboard 11 s", 0xC350C26F}, {"keyboard 12 c", 0xBE4997E8},
    {"keyboard 12 s", 0x26EAB8B5}, {"keyboard 13 c", 0xA39E3C41}, {"keyboard 13 s", 0xD6029095},
    {"keyboard 14 c", 0x8793E549}, {"keyboard 14 s", 0xB6D05F8D}, {"keyboard 15 c", 0x2DBEED95},
    {"keyboard 15 s", 0x0DC8FDBE}, {"keyboard 16 c", 0xB43C6292}, {"keyboard 16 s", 0x5A68CADA},
    {"keyboard 17 c", 0x0947D205}, {"keyboard 17 s", 0xEFCB1B05}, {"keyboard 18 c", 0x87074228},
    {"keyboard 18 s", 0xF7AAD76F}, {"keyboard 19 c", 0x17DDF2C5}, {"keyboard 19 s", 0x17DDF2C5},
    {"keyboard 2 c", 0x81B44CE5},  {"keyboard 2 s", 0x2321CFBD},  {"keyboard 20 c", 0x17DDF2C5},
    {"keyboard 20 s", 0x17DDF2C5}, {"keyboard 21 c", 0x17DDF2C5}, {"keyboard 21 s", 0x17DDF2C5},
    {"keyboard 22 c", 0xE2E35BF4}, {"keyboard 22 s", 0x30F888E9}, {"keyboard 23 c", 0x50888725},
    {"keyboard 23 s", 0x8E8A9DA5}, {"keyboard 24 c", 0x0716132F}, {"keyboard 24 s", 0x1C76AFE5},
    {"keyboard 25 c", 0x24B5965E}, {"keyboard 25 s", 0x7035F45E}, {"keyboard 26 c", 0x3F3B6CBD},
    {"keyboard 26 s", 0x643C75DD}, {"keyboard 27 c", 0x7FF3DFC5}, {"keyboard 27 s", 0xDBB09C45},
    {"keyboard 28 c", 0x2C4C1A3E}, {"keyboard 28 s", 0x799B6EAD}, {"keyboard 29 c", 0x2185EDC5},
    {"keyboard 29 s", 0xFB9401C5}, {"keyboard 3 c", 0x10835BB5},  {"keyboard 3 s", 0xE45B6C73},
    {"keyboard 30 c", 0xCE600535}, {"keyboard 30 s", 0x11B26555}, {"keyboard 4 c", 0x366E595D},
    {"keyboard 4 s", 0xADFAE205},  {"keyboard 5 c", 0x2BA27871},  {"keyboard 5 s", 0x5F89849D},
    {"keyboard 6 c", 0x87B77315},  {"keyboard 6 s", 0x031EBD85},  {"keyboard 7 c", 0x24B5965E},
    {"keyboard 7 s", 0x7035F45E},  {"keyboard 8 c", 0xBC653E37},  {"keyboard 8 s", 0x42D52368},
    {"keyboard 9 c", 0xA8E70999},  {"keyboard 9 s", 0x33037854},  {"mouse 0 c", 0x29FF75C2},
    {"mouse 0 s", 0x59D1DF31},     {"mouse 1 c", 0xD48535EF},     {"mouse 1 s", 0x562BCED8},
    {"mouse 2 c", 0x87336A6F},     {"mouse 2 s", 0x589E07EC},     {"mouse 3 c", 0x8901E8B5},
    {"mouse 3 s", 0xA9291ED5},     {"mouse 4 c", 0x0B9F2495},     {"mouse 4 s", 0xA9291ED5},
    {"mouse 5 c", 0x4323F9F6},     {"mouse 5 s", 0x1F6BBCD4},     {"mouse 6 c", 0x7C88EB82},
    {"mouse 6 s", 0xC6DE0DE2},     {"mouse 7 c", 0x221578DF},     {"mouse 7 s", 0xAF115490},
    {"mouse 8 c", 0xC5C910C5},     {"mouse 8 s", 0xA2C90A85},     {"mouse 9 c", 0x7AB40545},
    {"mouse 9 s", 0x7AB40545},     {"mousepad 0 c", 0xC38DCCCF},  {"mousepad 0 s", 0x27CC696D},
    {"mousepad 1 c", 0xD48535EF},  {"mousepad 1 s", 0x562BCED8},  {"mousepad 2 c", 0x87336A6F},
    {"mousepad 2 s", 0x589E07EC},  {"mousepad 3 c", 0x8901E8B5},  {"mousepad 3 s", 0xA9291ED5},
    {"mousepad 4 c", 0x0B9F2495},  {"mousepad 4 s", 0xA9291ED5},  {"mousepad 5 c", 0x7AB40545},
    {"mousepad 5 s", 0x7AB40545},  {"mousepad 6 c", 0x9B1B81F1},  {"mousepad 6 s", 0xA3A11CD6},
    {"mousepad 7 c", 0xE5B5119D},  {"mousepad 7 s", 0x80D7ACB5},  {"mousepad 8 c", 0x7AB40545},
    {"mousepad 8 s", 0x7AB40545},  {"music 0 s", 0x558B5A2C},     {"music 0 s7", 0x8D5C4FEB},
    {"music 1 s", 0x562006DC},     {"music 1 s7", 0xD4E77F39},    {"music 2 s", 0x6555C60B},
    {"music 2 s7", 0x39DA16C0},    {"music 3 s", 0x6C145F37},     {"music 3 s7", 0x88AE1C28},
    {"music 4 s", 0xEA2C81D6},     {"music 4 s7", 0x4599C5A7},    {"music 5 s", 0xFA2960DF},
    {"music 5 s7", 0xD3791E6F},    {"music 6 s", 0x142E34F7},     {"music 6 s7", 0x3A8A87A5},
    {"sequence 0 cb", 0xDD9907FD}, {"sequence 0 cf", 0xDD9907FD}, {"sequence 0 sb", 0x9E691D45},
    {"sequence 0 sf", 0x9E691D45}, {"sequence 1 cb", 0x9057B1D5}, {"sequence 1 cf", 0x9057B1D5},
    {"sequence 1 sb", 0xED094445}, {"sequence 1 sf", 0xED094445}, {"sequence 2 cb", 0xA4D428A5},
    {"sequence 2 cf", 0xA4D428A5}, {"sequence 2 sb", 0x5490B445}, {"sequence 2 sf", 0x5490B445},
    {"sequence 3 cb", 0x5786EB0D}, {"sequence 3 cf", 0x5FEF5435}, {"sequence 3 sb", 0xFD5754DD},
    {"sequence 3 sf", 0xFD5754DD}, {"sequence 4 cb", 0xC7F8D0F6}, {"sequence 4 cf", 0x1DC40DE1},
    {"sequence 4 sb", 0x8CAABA1D}, {"sequence 4 sf", 0x8CAABA1D}, {"sequence 5 cb", 0x94625685},
    {"sequence 5 cf", 0x94625685}, {"sequence 5 sb", 0x4DFAF4D5}, {"sequence 5 sf", 0x4DFAF4D5},
};

// Runs every case and compares its digest with the table's row of its name (with ORVANT_RECORD_LOOK set,
// prints the rows instead); with wholeTable every row must have its case.
inline void CheckLooks(const std::map<std::string, std::function<uint32_t()>>& cases, bool wholeTable,
                       const std::map<std::string, uint32_t>& table = kLook)
{
    const bool record = std::getenv("ORVANT_RECORD_LOOK") != nullptr;
    for (const auto& [name, run] : cases) {
        const uint32_t digest = run();
        if (record) {
            std::printf("    {\"%s\", 0x%08X},\n", name.c_str(), digest);
            continue;
        }
        const auto expected = table.find(name);
        ASSERT_NE(expected, table.end()) << name << " is not in the table";
        EXPECT_EQ(digest, expected->second) << name;
    }
    if (wholeTable && !record) {
        EXPECT_EQ(cases.size(), table.size()) << "every row of the table has its case";
    }
}

} // namespace look
