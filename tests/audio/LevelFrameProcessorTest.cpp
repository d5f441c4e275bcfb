// Level frames into band levels: the differences to the previous frame, the carried and quartered band
// levels, the one-in-three delivery, short and long blocks, and the colour block.

#include "audio/LevelFrameProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Frame = CLevelFrameProcessor::Frame;

std::vector<uint8_t> Bytes(const std::vector<int32_t>& values, size_t size = 0)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    if (size) {
        bytes.resize(size);
    }
    return bytes;
}

// A full frame whose entry i is value(i).
template <class Fn>
std::vector<int32_t> Values(Fn value)
{
    std::vector<int32_t> values(CLevelFrameProcessor::kFrameValues);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = value(i);
    }
    return values;
}

TEST(LevelFrameProcessorTest, BandLevelsFollowTheFrameDifferences)
{
    struct Step
    {
        const char* what;
        std::vector<int32_t> frame;
        std::vector<int32_t> bands; // the first few band levels after it
    };
    const auto ramp = Values([](size_t i) { return static_cast<int32_t>(i); });
    const Step steps[] = {
        // First frame: differences are the values; band j = (5j + 5j+1 + 5j+2 + 5j+3) / 4.
        {"first frame", ramp, {1, 6, 11, 16}},
        // The same frame again: no differences, each level falls to a quarter.
        {"steady 1", ramp, {0, 1, 2, 4}},
        {"steady 2", ramp, {0, 0, 0, 1}},
        {"steady 3", ramp, {0, 0, 0, 0}},
        // Entries 5j+4 and 125 and above feed no band.
        {"unused entries",
         Values([&](size_t i) { return i % 5 == 4 || i >= 125 ? 1000000 : ramp[i]; }),
         {0, 0, 0, 0}},
        // A fall counts like a rise (absolute differences).
        {"fall",
         Values([&](size_t i) { return i % 5 == 4 || i >= 125 ? 1000000 : ramp[i] - 8; }),
         {8, 8, 8, 8}},
    };
    CLevelFrameProcessor levels;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        levels.OnLevelFrame(Bytes(step.frame));
        for (size_t band = 0; band < step.bands.size(); ++band) {
            EXPECT_EQ(levels.BandLevels()[band], step.bands[band]) << "band " << band;
        }
    }
}

// Differences are taken in 32-bit wrap-around arithmetic and band sums divided unsigned.
TEST(LevelFrameProcessorTest, ExtremeValuesWrapAsThirtyTwoBitArithmetic)
{
    CLevelFrameProcessor levels;
    levels.OnLevelFrame(Bytes(Values([](size_t i) { return i < 4 ? INT32_MIN : 0; })));
    // |INT32_MIN - 0| wraps to 0x80000000; four of them sum to 0 in 32 bits.
    EXPECT_EQ(levels.BandLevels()[0], 0);
    levels.OnLevelFrame(Bytes(Values([](size_t i) { return i < 4 ? INT32_MAX : 0; })));
    // |INT32_MAX - INT32_MIN| wraps to 1 (-1 as signed): 4 / 4.
    EXPECT_EQ(levels.BandLevels()[0], 1);
}

TEST(LevelFrameProcessorTest, EveryThirdFrameIsDeliveredAsTheLevelsFollowedByZeros)
{
    CLevelFrameProcessor levels;
    const auto frame = [](int32_t v) { return Bytes(Values([v](size_t) { return v; })); };
    std::vector<bool> delivered;
    for (int32_t v : {100, 200, 300, 400, 500, 600, 700}) {
        delivered.push_back(levels.OnLevelFrame(frame(v)));
    }
    EXPECT_EQ(delivered, (std::vector<bool>{false, false, true, false, false, true, false}));
    EXPECT_EQ(levels.FrameCounter(), 1);
    const Frame& delivery = levels.Delivery();
    for (size_t i = 0; i < CLevelFrameProcessor::kFrameValues; ++i) {
        EXPECT_EQ(delivery[i], i < CLevelFrameProcessor::kBands ? levels.BandLevels()[i] : 0) << i;
    }
}

TEST(LevelFrameProcessorTest, ShortBlocksReplaceTheirEntriesOnlyAndLongOnesAreCut)
{
    CLevelFrameProcessor levels;
    levels.OnLevelFrame(Bytes(Values([](size_t) { return 7; })));
    // 400 bytes: entries 0-99 only.
    levels.OnLevelFrame(Bytes(Values([](size_t) { return 9; }), 400));
    EXPECT_EQ(levels.CurrentFrame()[99], 9);
    EXPECT_EQ(levels.CurrentFrame()[100], 7);
    EXPECT_EQ(levels.CurrentFrame()[499], 7);
    // 402 bytes: entry 100 gets its two low bytes, the rest stay.
    levels.OnLevelFrame(Bytes(Values([](size_t) { return 0x00010002; }), 402));
    EXPECT_EQ(levels.CurrentFrame()[100], 0x00000002);
    // More than 500 values: the first 500 are taken.
    std::vector<int32_t> longer = Values([](size_t) { return 3; });
    longer.resize(600, 11);
    levels.OnLevelFrame(Bytes(longer));
    EXPECT_EQ(levels.CurrentFrame()[499], 3);
}

TEST(LevelFrameProcessorTest, ColourBlocksReplaceTheirEntriesUpToSix)
{
    CLevelFrameProcessor levels;
    levels.OnColourBlock(Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(levels.ColourBlock(), (CLevelFrameProcessor::Colours{1, 2, 3, 4, 5, 6}));
    levels.OnColourBlock(Bytes({9, 9}, 8));
    EXPECT_EQ(levels.ColourBlock(), (CLevelFrameProcessor::Colours{9, 9, 3, 4, 5, 6}));
}

} // namespace
