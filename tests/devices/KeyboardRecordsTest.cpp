// The keyboard's blocks built and read without a device: the position maps from a key table, the
// lighting record both ways, the key table with its macro keys, and the custom colour block.

#include "devices/KeyboardRecords.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using namespace keyboard;

// A key table listing the given positions' factory assignments, in that order.
std::vector<uint8_t> TableOf(const std::vector<int>& positions)
{
    std::vector<uint8_t> table;
    for (int p : positions) {
        const KeyAssignment a = FactoryAssignment(p);
        table.insert(table.end(), a.begin(), a.end());
    }
    return table;
}

KeyAssignmentEntry Key(int position, uint8_t type, uint8_t param, uint8_t code)
{
    const KeyAssignment factory = FactoryAssignment(position);
    return {static_cast<uint16_t>(position), type,       param,      code,       0,
            static_cast<uint16_t>(position), factory[0], factory[1], factory[2], 0};
}

// The factory key list of the first n positions.
std::vector<KeyAssignmentEntry> FactoryKeys(int n)
{
    std::vector<KeyAssignmentEntry> keys;
    for (int p = 0; p < n; ++p) {
        const KeyAssignment a = FactoryAssignment(p);
        keys.push_back(Key(p, a[0], a[1], a[2]));
    }
    return keys;
}

TEST(PositionMaps, EachPositionTakesTheFirstKeyWithItsFactoryAssignment)
{
    // Device keys: Escape, A, a key no position has, A again; LEDs 9, 8, 7, 6.
    std::vector<uint8_t> table = TableOf({0, 64});
    table.insert(table.end(), {0x20, 0x00, 0xE7});
    const std::vector<uint8_t> a = TableOf({64});
    table.insert(table.end(), a.begin(), a.end());
    const std::vector<uint8_t> leds = {9, 8, 7, 6};
    const PositionMaps maps = BuildPositionMaps(table, leds, 4);

    struct Case
    {
        int position;
        uint8_t key;
        uint8_t led;
    };
    for (const Case& c :
         {Case{0, 0, 9}, Case{64, 1, 8}, Case{1, kNoKey, kNoKey}, Case{169, kNoKey, kNoKey}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(maps.keyIndex[c.position], c.key);
        EXPECT_EQ(maps.led[c.position], c.led);
    }
    EXPECT_FALSE(maps.HasKey(-1));
    EXPECT_FALSE(maps.HasKey(kPositionCount));
    // A key count beyond the table counts only the keys the table holds.
    EXPECT_EQ(BuildPositionMaps(TableOf({0}), leds, 50).keyIndex[0], 0);
    EXPECT_FALSE(BuildPositionMaps(TableOf({0}), leds, 0).HasKey(0));
}

TEST(LightingRecord, EncodesEveryFieldAtItsByte)
{
    std::vector<int> codes(31);
    std::iota(codes.begin(), codes.end(), 100); // mode i -> code 100 + i
    LightEffect effect;
    effect.mode = 3;
    effect.brightness = 2;
    effect.speed = 1;
    effect.direction = 1;
    effect.colourful = 1;
    effect.red = 10;
    effect.green = 20;
    effect.blue = 30;
    effect.kindBytes[3] = 0x44; // byte 11
    effect.kindBytes[4] = 5;    // byte 12: custom colour set
    const KeyboardSystemRecord settings{31, 2, 1, 3, 1, 1};
    const LightingRecord r = EncodeLightingRecord(effect, settings, codes, 7);
    const LightingRecord expected = {7, 103, 2, 3, 1, 1,    10, 20, 30, 0, 0, 0, 0,
                                     0, 0,   0, 0, 0, 0x44, 1,  1,  1,  3, 0, 0, 5};
    EXPECT_EQ(r, expected);

    LightEffect back;
    KeyboardSystemRecord read{};
    DecodeLightingRecord(r, codes, back, read);
    EXPECT_EQ(std::vector<uint8_t>(back.Bytes(), back.Bytes() + 16),
              std::vector<uint8_t>(effect.Bytes(), effect.Bytes() + 16));
    EXPECT_EQ(read.WFlag, 1);
    EXPECT_EQ(read.Key6Flag, 1);
    EXPECT_EQ(read.WinFlag, 1);
    EXPECT_EQ(read.PollingRate, 0) << "not read back";
}

TEST(LightingRecord, TranslatesModesAndEffectCodes)
{
    const std::vector<int> codes = {0, 5, 5, 29, 30, 7};
    struct Case
    {
        int mode;
        int sent;
    };
    // A mode above 30 is mode 0; codes 29 and 30 run on the host and go out as 0xFE; a list that
    // lacks the mode sends the mode itself.
    for (const Case& c : {Case{1, 5}, Case{3, 0xFE}, Case{4, 0xFE}, Case{31, 0}, Case{12, 12}}) {
        SCOPED_TRACE(c.mode);
        LightEffect effect;
        effect.mode = static_cast<uint8_t>(c.mode);
        EXPECT_EQ(EncodeLightingRecord(effect, {}, codes, 0)[kRecordEffect], c.sent);
    }
    // Reading takes the first mode with the code; an unknown code reads as itself when it is a mode.
    EXPECT_EQ(ModeOfEffectCode(5, codes), 1);
    EXPECT_EQ(ModeOfEffectCode(7, codes), 5);
    EXPECT_EQ(ModeOfEffectCode(12, codes), 12);
    EXPECT_EQ(ModeOfEffectCode(0xFE, codes), 0);

    // A record read back with 0xFE keeps the music mode in use, or becomes the first music mode.
    for (const Case& c : {Case{4, 4}, Case{3, 3}, Case{1, 3}}) {
        SCOPED_TRACE(c.mode);
        LightingRecord r{};
        r[kRecordEffect] = kHostEffectCode;
        LightEffect live;
        live.mode = static_cast<uint8_t>(c.mode);
        KeyboardSystemRecord settings{};
        DecodeLightingRecord(r, codes, live, settings);
        EXPECT_EQ(live.mode, c.sent);
    }
}

TEST(LightingRecord, LightInfoAndEffectShareTheirBytes)
{
    const LightInfoRecord info{3, 4, 2, 1, 1, 9, 8, 7, {0, 0, 0}, 6, 2, 5};
    const LightEffect effect = EffectOfLightInfo(info);
    EXPECT_EQ(effect.mode, 3);
    EXPECT_EQ(effect.blue, 7);
    EXPECT_EQ(effect.kindBytes[kEffectColourSet - 8], 2);
    const LightInfoRecord back = LightInfoOfEffect(effect);
    EXPECT_EQ(std::memcmp(&back, &info, sizeof info), 0);
}

class KeyTable : public ::testing::Test
{
protected:
    // A keyboard listing positions 0-169 that have keys, highest first.
    void SetUp() override
    {
        for (int p = kPositionCount - 1; p >= 0; --p)
            if (IsPhysicalKey(p))
                positions_.push_back(p);
        table_ = TableOf(positions_);
        leds_.resize(positions_.size());
        std::iota(leds_.begin(), leds_.end(), 0);
        maps_ = BuildPositionMaps(table_, leds_, static_cast<int>(positions_.size()));
    }
    // The 3 bytes the table holds for a position.
    static KeyAssignment At(const std::vector<uint8_t>& table, const PositionMaps& maps, int position)
    {
        const size_t at = maps.keyIndex[position] * 3u;
        return {table[at], table[at + 1], table[at + 2]};
    }

    std::vector<int> positions_;
    std::vector<uint8_t> table_;
    std::vector<uint8_t> leds_;
    PositionMaps maps_{};
};

TEST_F(KeyTable, WritesEachPositionsAssignmentAtItsKey)
{
    std::vector<KeyAssignmentEntry> keys = FactoryKeys(kPositionCount);
    keys[64] = Key(64, kTypeKey, 0x02, 0x05); // A plays shift+B
    const std::vector<uint8_t> written = BuildKeyTable(table_, maps_, keys, {});
    ASSERT_EQ(written.size(), table_.size());
    EXPECT_EQ(At(written, maps_, 64), (KeyAssignment{kTypeKey, 0x02, 0x05}));
    EXPECT_EQ(At(written, maps_, 0), FactoryAssignment(0));
    // A key list shorter than the positions leaves the rest as the keyboard had them.
    const std::vector<uint8_t> partial = BuildKeyTable(table_, maps_, FactoryKeys(10), {});
    EXPECT_EQ(partial, table_);
}

TEST_F(KeyTable, MacroKeysPlayTheirPlaceInTheBlockOrGoBackToTheirDefault)
{
    std::vector<KeyAssignmentEntry> keys = FactoryKeys(kPositionCount);
    keys[22] = Key(22, kTypeMacro, 7, 0);       // first by position: macro 7
    keys[43] = Key(43, kTypeMacroRepeat, 2, 0); // then macro 2
    keys[64] = Key(64, kTypeMacro, 7, 0);       // macro 7 again
    keys[65] = Key(65, kTypeMacro, 5, 0);       // a macro the block does not carry
    const std::vector<uint8_t> written = BuildKeyTable(table_, maps_, keys, {7, 2});
    EXPECT_EQ(At(written, maps_, 22), (KeyAssignment{kTypeMacro, 0, 0}));
    EXPECT_EQ(At(written, maps_, 43), (KeyAssignment{kTypeMacroRepeat, 1, 0}));
    EXPECT_EQ(At(written, maps_, 64), (KeyAssignment{kTypeMacro, 0, 0}));
    EXPECT_EQ(At(written, maps_, 65), FactoryAssignment(65));
}

TEST_F(KeyTable, CustomColoursGoToEachKeysLedAtItsBrightness)
{
    std::vector<uint32_t> frame(kPositionCount, 0);
    frame[0] = PackFrameEntry(200, 100, 50, 128);
    frame[64] = PackFrameEntry(255, 255, 255, 255);
    frame[18] = PackFrameEntry(255, 0, 0, 255); // no key stands there
    const int keys = static_cast<int>(positions_.size());
    const std::vector<uint8_t> block = BuildCustomColourBlock(frame, maps_, keys);
    ASSERT_EQ(block.size(), keys * 3u);
    const size_t escape = maps_.led[0] * 3u;
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + escape, block.begin() + escape + 3),
              (std::vector<uint8_t>{100, 50, 25}));
    const size_t a = maps_.led[64] * 3u;
    EXPECT_EQ(block[a], 254);
    EXPECT_EQ(std::accumulate(block.begin(), block.end(), 0), 100 + 50 + 25 + 3 * 254);
}

} // namespace
