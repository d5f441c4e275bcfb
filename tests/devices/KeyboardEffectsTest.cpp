// The keyboard's computed lighting without a keyboard: the curves and tables, every mode's step on the
// key matrix, the ripples, the music styles at the edges of their bands, the beat detector, the audio
// colour, the custom colours, and the step sequence player.

#include "devices/NimbrelKeyboardDevice.h"
#include "lighting/KeyboardLightingTables.h"
#include "lighting/LightingTables.h"
#include "profiles/StorageHelpers.h"

#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace devices_test {
namespace {

using orvant_test::ScratchRuntimeTest;

constexpr int kPositions = keyboard::kPositionCount;
constexpr lighting::Rgb kBar{255, 0, 0};
constexpr lighting::Rgb kIdle{0, 0, 255};
// Level 4 (255): a lit music key shows 255 × 255 ÷ 256.
constexpr uint8_t kLitBrightness = 254;

bool OnMatrix(int position)
{
    for (int c = 0; c < keyboard::kMatrixColumns; ++c)
        for (int r = 0; r < keyboard::kMatrixRows; ++r)
            if (keyboard::MatrixKey(c, r) == position)
                return true;
    return false;
}

class KeyboardEffects : public ScratchRuntimeTest
{
protected:
    void SetUp() override
    {
        ScratchRuntimeTest::SetUp();
        kb_.SetLedCount(kPositions);
        kb_.SetTypeName("keyboard");
    }

    void Use(int mode, bool colourful = true, lighting::Rgb colour = {255, 255, 255}, int brightness = 4,
             int speed = 4)
    {
        LightEffect e;
        e.mode = static_cast<uint8_t>(mode);
        e.brightness = static_cast<uint8_t>(brightness);
        e.speed = static_cast<uint8_t>(speed);
        e.direction = 1;
        e.colourful = colourful ? 1 : 0;
        e.red = colour.red;
        e.green = colour.green;
        e.blue = colour.blue;
        kb_.SetLightEffect(e.ToWords());
        kb_.PrepareMode(mode);
    }
    void Music(int style)
    {
        AudioZuvovIvudoz audio{};
        audio.AudioMode = static_cast<uint8_t>(style);
        audio.BkColorR = kIdle.red;
        audio.BkColorG = kIdle.green;
        audio.BkColorB = kIdle.blue;
        audio.FgColorR = kBar.red;
        audio.FgColorG = kBar.green;
        audio.FgColorB = kBar.blue;
        kb_.SetAudioLight(audio);
        Use(keyboard::kMusicCodeFirst, false);
    }
    // Hands the keyboard band values (the rest 0), as the audio bridge does.
    void Bands(std::initializer_list<std::pair<int, int32_t>> values)
    {
        int32_t delivery[500] = {};
        for (const auto& [band, value] : values)
            delivery[band] = value;
        kb_.FeedAudioSpectrum(reinterpret_cast<const uint8_t*>(delivery), 500);
    }
    bool ShowsBar(int position) const
    {
        return kb_.GetLedColour(position) == PackFrameEntry(kBar.red, kBar.green, kBar.blue, kLitBrightness);
    }
    bool Lit(int position) const
    {
        const uint32_t entry = kb_.GetLedColour(position);
        return (entry & 0xFFFFFF) != 0 && FrameEntryByte(entry, 3) != 0;
    }

    CNimbrelKeyboardDevice kb_;
};

TEST_F(KeyboardEffects, EveryModeDrawsTheMatrixKeysOnly)
{
    enum Expect
    {
        kDark,
        kSomeLit,
        kEither // depends on the clock (blinking)
    };
    const struct
    {
        int mode;
        Expect expect;
        bool wholeFrame; // the shared generators fill every LED
    } modes[] = {
        {0, kDark, true},      {1, kSomeLit, false},  {2, kSomeLit, false},  {3, kSomeLit, false},
        {4, kSomeLit, true},   {5, kSomeLit, false},  {6, kSomeLit, false},  {7, kSomeLit, false},
        {8, kDark, false},     {9, kDark, false},     {10, kSomeLit, false}, {11, kSomeLit, false},
        {12, kSomeLit, false}, {13, kSomeLit, false}, {14, kSomeLit, false}, {15, kSomeLit, false},
        {16, kSomeLit, false}, {17, kSomeLit, false}, {18, kSomeLit, false}, {19, kDark, true},
        {20, kDark, false},    {21, kDark, true},     {22, kSomeLit, false}, {23, kEither, true},
        {24, kSomeLit, false}, {25, kSomeLit, false}, {26, kSomeLit, true},  {27, kEither, true},
        {28, kSomeLit, false}, {29, kDark, false},    {30, kDark, false},    {31, kDark, true},
    };
    for (const auto& m : modes) {
        Use(m.mode);
        bool anyLit = false;
        for (int step = 0; step < 40; ++step) {
            kb_.RunEffect(m.mode);
            for (int p = 0; p < kPositions; ++p) {
                anyLit = anyLit || Lit(p);
                if (!m.wholeFrame && !OnMatrix(p)) {
                    ASSERT_EQ(kb_.GetLedColour(p), 0u) << "mode " << m.mode << " position " << p;
                }
            }
        }
        if (m.expect != kEither) {
            EXPECT_EQ(anyLit, m.expect == kSomeLit) << "mode " << m.mode;
        }
    }
}

// Modes 7 and 25: a pressed key rises 15 a step to the top, then falls 5 a step, and at the top passes the
// spread to the keys beside, above and below it; with no key pressed the spread starts at the centre key.
TEST_F(KeyboardEffects, SpreadRisesAtAKeyAndPassesToTheKeysBesideIt)
{
    const auto brightness = [this](int position) { return FrameEntryByte(kb_.GetLedColour(position), 3); };
    for (int mode : {7, 25}) {
        Use(mode, false, {10, 20, 30});
        kb_.SeedRipple(20); // column 3, bottom row
        for (int step = 1; step <= 17; ++step) {
            kb_.RunEffect(mode);
            ASSERT_EQ(brightness(20), 15 * step * 255 / 256) << "mode " << mode << " step " << step;
            ASSERT_EQ(brightness(85), 0) << "mode " << mode << " step " << step;
            ASSERT_EQ(brightness(49), 0) << "mode " << mode << ": the centre waits while a key rises";
        }
        EXPECT_EQ(kb_.GetLedColour(20), PackFrameEntry(10, 20, 30, kLitBrightness));
        kb_.RunEffect(mode);
        EXPECT_EQ(brightness(20), 250 * 255 / 256) << "mode " << mode << ": falling";
        for (int beside : {106, 107, 85})
            EXPECT_EQ(brightness(beside), 15 * 255 / 256) << "mode " << mode << " key " << beside;
        for (int away : {21, 64, 49})
            EXPECT_EQ(brightness(away), 0) << "mode " << mode << " key " << away;

        // Nothing pressed: the centre key starts, and the spread reaches the far corners.
        Use(mode, true);
        kb_.RunEffect(mode);
        EXPECT_GT(brightness(49), 0) << "mode " << mode;
        EXPECT_EQ(brightness(48), 0) << "mode " << mode;
        bool left = false;
        bool right = false;
        for (int step = 0; step < 600 && !(left && right); ++step) {
            kb_.RunEffect(mode);
            left = left || brightness(120) > 0;
            right = right || brightness(131) > 0;
        }
        EXPECT_TRUE(left && right) << "mode " << mode << ": the corners light in turn";
    }
}

TEST_F(KeyboardEffects, StaticSingleColourAndRings)
{
    Use(6, false, {10, 20, 30}, 2);
    kb_.RunEffect(6);
    EXPECT_EQ(kb_.GetLedColour(49), PackFrameEntry(10, 20, 30, 135));
    EXPECT_EQ(kb_.GetLedColour(131), PackFrameEntry(10, 20, 30, 135));
    Use(6, true);
    kb_.RunEffect(6);
    const lighting::Rgb centre = lighting::HueWheel(138);
    const lighting::Rgb ring1 = lighting::HueWheel(126);
    EXPECT_EQ(kb_.GetLedColour(49), PackFrameEntry(centre.red, centre.green, centre.blue, 255));
    EXPECT_EQ(kb_.GetLedColour(28), PackFrameEntry(ring1.red, ring1.green, ring1.blue, 255));
}

TEST_F(KeyboardEffects, RipplesSpreadFromTheirKeyInFourDirections)
{
    Use(8, false);
    kb_.SeedRipple(49);
    kb_.ApplyReactiveState();
    EXPECT_EQ(kb_.GetReactive(49), 255);
    EXPECT_EQ(kb_.GetReactive(48), 0);
    kb_.AdvanceReactiveState();
    kb_.ApplyReactiveState();
    // Left, right, up and down of column 8, row 2.
    for (int p : {48, 50, 28, 70})
        EXPECT_EQ(kb_.GetReactive(p), 255) << p;
    EXPECT_EQ(kb_.GetReactive(29), 0) << "not diagonally";

    // A position off the matrix starts nothing.
    kb_.ResetReactiveState();
    for (int p : {-1, 150, 170})
        kb_.SeedRipple(p);
    kb_.ApplyReactiveState();
    for (int p = 0; p < kPositions; ++p)
        ASSERT_EQ(kb_.GetReactive(p), 0) << p;
}

TEST_F(KeyboardEffects, VerticalBarsFollowTheirBand)
{
    // Column 5 (positions 3, 25, 46, 67, 87, 126 from the top) shows band 5.
    const int column[] = {3, 25, 46, 67, 87, 126};
    const struct
    {
        int32_t value;
        int firstLitRow; // 6: none
    } cases[] = {{0, 6}, {1000, 4}, {2000, 1}, {3000, 0}};
    for (const auto& c : cases) {
        Music(0);
        Bands({{5, c.value}});
        kb_.RunEffect(keyboard::kMusicCodeFirst);
        for (int r = 0; r < 6; ++r)
            EXPECT_EQ(ShowsBar(column[r]), r >= c.firstLitRow) << "band " << c.value << " row " << r;
        EXPECT_FALSE(ShowsBar(24)) << "column 4 has band 4: silent";
    }
    // Without new bands the lit keys fade, then show the idle colour.
    kb_.RunEffect(keyboard::kMusicCodeFirst);
    EXPECT_FALSE(ShowsBar(3));
    EXPECT_EQ(FrameEntryByte(kb_.GetLedColour(3), 0), kBar.red) << "still fading in the bar colour";
    for (int i = 0; i < 20; ++i)
        kb_.RunEffect(keyboard::kMusicCodeFirst);
    EXPECT_EQ(kb_.GetLedColour(3), PackFrameEntry(kIdle.red, kIdle.green, kIdle.blue, 255));
}

TEST_F(KeyboardEffects, HorizontalBarsAtTheEdgesOfTheirGroup)
{
    // Style 5: row 5 (the bottom) shows group 0 (bands 0 and 1, their sum ÷ 3).
    const int bottom[] = {124, 105, 106, 20,  107, 126, 127, 108, 128, 129, 109, 110,
                          112, 113, 114, 115, 111, 130, 125, 116, 104, 117, 131};
    const struct
    {
        int32_t band;
        int lastLitColumn; // -1: none
    } cases[] = {{0, -1}, {3000, 20}, {3006, 0}};
    for (const auto& c : cases) {
        Music(5);
        Bands({{0, c.band}, {1, c.band}});
        kb_.RunEffect(keyboard::kMusicCodeFirst);
        for (int col = 0; col < 23; ++col)
            EXPECT_EQ(ShowsBar(bottom[col]), col <= c.lastLitColumn)
                << "bands " << c.band << " column " << col;
    }
}

TEST_F(KeyboardEffects, BeatsAddUpToARippleAtSeventyOne)
{
    // Every band at 2000 adds 25 to the total; the mean level 96 (1680) adds 21, the mean 120 (1600) 20.
    // After each row's frames one step runs and then the keys fade out; key 51 shows whether a ripple
    // started there.
    const struct
    {
        std::vector<int32_t> frames;
        bool ripple;
    } rows[] = {
        {{2000, 2000, 1600}, false}, // 70
        {{1680}, true},              // 91: the total reached 71 with this frame
        {{2000, 2000}, false},       // restarted from 0: 50
        {{1680}, true},              // exactly 71
        {{2000, 2000, 2000}, true},  // 75
    };
    Music(2);
    for (const auto& row : rows) {
        int32_t delivery[500] = {};
        for (int32_t value : row.frames) {
            std::fill_n(delivery, 25, value);
            kb_.FeedAudioSpectrum(reinterpret_cast<const uint8_t*>(delivery), 500);
        }
        kb_.RunEffect(keyboard::kMusicCodeFirst);
        EXPECT_EQ(kb_.GetReactive(51) > 9, row.ripple)
            << row.frames.size() << " frames ending " << row.frames.back();
        for (int i = 0; i < 30; ++i)
            kb_.RunEffect(keyboard::kMusicCodeFirst);
        ASSERT_LE(kb_.GetReactive(51), 9);
    }
}

TEST_F(KeyboardEffects, AudioColourTakesTheFirstThreeLevels)
{
    Use(30, false, {}, 2);
    const int32_t levels[] = {300, 128, -5, 9, 9, 9, 77};
    kb_.FeedAudioLevels(levels, 7);
    kb_.RunEffect(30);
    EXPECT_EQ(kb_.GetLedColour(64), PackFrameEntry(255, 128, 0, 135));
    const int32_t two[] = {1, 2, 3};
    kb_.FeedAudioLevels(two, 2);
    kb_.RunEffect(30);
    EXPECT_EQ(kb_.GetLedColour(64), PackFrameEntry(1, 2, 0, 135)) << "only two values taken";
}

TEST_F(KeyboardEffects, CustomColoursShowAtTheLevel)
{
    kb_.SetProfileId("P");
    kb_.LoadCurrentProfile(); // the default profile, written to the device folder
    const std::string file = kb_.GetProfilePath();
    Json::Value document = readjsonFile(file);
    Json::Value& entry = document["Device"][0];
    entry["LightInfo"]["SelectItem"] = keyboard::kModeCustomColours;
    entry["LightInfo"]["Light"] = 2;
    entry["CustomLightMode"]["CustomLightModeGroupIndex"] = 1;
    Json::Value& key = entry["CustomLightMode"]["LightColorInfo"][1][64];
    key["Red"] = 200;
    key["Green"] = 100;
    key["Blue"] = 50;
    key["Alpha"] = 255;
    entry["CustomLightMode"]["LightColorInfo"][1][65]["Alpha"] = 0;
    writejsonFile(file, document);
    kb_.LoadCurrentProfile();
    ASSERT_EQ(kb_.GetLightEffectRecord().mode, keyboard::kModeCustomColours);
    kb_.PrepareMode(keyboard::kModeCustomColours);
    kb_.RunEffect(keyboard::kModeCustomColours);
    EXPECT_EQ(kb_.GetLedColour(64), PackFrameEntry(200, 100, 50, 135));
    EXPECT_EQ(FrameEntryByte(kb_.GetLedColour(65), 3), 0) << "an unlit key stays dark";
}

// The sequence player -------------------------------------------------------------------------------------

} // namespace
} // namespace devices_test
