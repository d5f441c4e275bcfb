// The level frames of the capture program: where a tone lands, how loud it reads, silence, the frame
// rate and chunking, how soon an onset shows, and sound that is not a number.

#include "tools/audiocapture/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using Frame = CSpectrumAnalyser::Frame;
constexpr unsigned kRate = 48000;

std::vector<float> Tone(double hz, double amplitude, size_t count, size_t offset = 0)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        samples[i] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * (i + offset) / kRate));
    }
    return samples;
}

// The loudest of the positions the main program reads for a band (5j to 5j+3): a pure tone fills
// one or two of a band's sub-bands.
int32_t BandPeak(const Frame& frame, size_t band)
{
    const auto first = frame.begin() + static_cast<long>(band * CSpectrumAnalyser::kSubBands);
    return *std::max_element(first, first + 4);
}

size_t LoudestBand(const Frame& frame)
{
    size_t loudest = 0;
    for (size_t band = 1; band < CSpectrumAnalyser::kBands; ++band) {
        if (BandPeak(frame, band) > BandPeak(frame, loudest)) {
            loudest = band;
        }
    }
    return loudest;
}

struct Collector
{
    std::vector<Frame> frames;
    CSpectrumAnalyser analyser{kRate, [this](const Frame& f) { frames.push_back(f); }};
};

TEST(SpectrumAnalyserTest, ATonePeaksInItsThirdOctaveBand)
{
    // Below a few hundred hertz a band is only a few of the FFT's 23 Hz bins wide: a tone peaks in its
    // band or the next, and spreads into its neighbours.
    struct Case
    {
        double hz;
        size_t band;
        bool isolated;
    } cases[] = {{50, 0, false},   {100, 3, false},   {250, 7, true},   {1000, 13, true},
                 {4000, 19, true}, {10000, 23, true}, {12500, 24, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        Collector collector;
        collector.analyser.Push(Tone(c.hz, 0.5, kRate / 5));
        const Frame& last = collector.frames.back();
        if (c.isolated) {
            EXPECT_EQ(LoudestBand(last), c.band);
        } else {
            EXPECT_LE(LoudestBand(last) - c.band, 1u);
        }
        // The band reads well above the rest: two bands away it is at least 30 dB down.
        for (size_t band = 0; band < CSpectrumAnalyser::kBands && c.isolated; ++band) {
            if (band + 2 <= c.band || band >= c.band + 2) {
                EXPECT_LT(BandPeak(last, band), BandPeak(last, c.band) - 30 * CSpectrumAnalyser::kUnitsPerDb)
                    << "band " << band;
            }
        }
        for (size_t i = CSpectrumAnalyser::kBands * CSpectrumAnalyser::kSubBands; i < last.size(); ++i) {
            ASSERT_EQ(last[i], 0) << i;
        }
    }
}

// The band edges run from 44 Hz to 14.3 kHz without gaps, each band a third of an octave.
TEST(SpectrumAnalyserTest, SubBandsTileTheRangeInThirdsOfAnOctave)
{
    Collector collector;
    const auto [low, ignored] = collector.analyser.SubBandEdges(0);
    EXPECT_NEAR(low, 44.2, 0.1);
    double previous = low;
    for (size_t position = 0; position < CSpectrumAnalyser::kBands * CSpectrumAnalyser::kSubBands;
         ++position) {
        const auto [from, to] = collector.analyser.SubBandEdges(position);
        EXPECT_NEAR(from, previous, 1e-9 * to);
        EXPECT_NEAR(to / from, std::exp2(1.0 / 15), 1e-9);
        previous = to;
    }
    EXPECT_NEAR(previous, 14254, 1);
}

TEST(SpectrumAnalyserTest, LoudnessReadsInDecibelsAboveTheFloor)
{
    struct Case
    {
        double amplitude;
        bool zero;
    } cases[] = {{1.0, false}, {0.1, false}, {0.01, false}, {0.0001, true}};
    int32_t previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amplitude);
        Collector collector;
        collector.analyser.Push(Tone(1000, c.amplitude, kRate / 5));
        const int32_t peak =
            *std::max_element(collector.frames.back().begin(), collector.frames.back().end());
        if (c.zero) {
            EXPECT_EQ(peak, 0) << "80 dB down is below the floor";
        } else if (previous) {
            // 20 dB quieter reads 20 dB lower.
            EXPECT_NEAR(previous - peak, 20 * CSpectrumAnalyser::kUnitsPerDb,
                        0.5 * CSpectrumAnalyser::kUnitsPerDb);
        }
        EXPECT_LE(peak, CSpectrumAnalyser::kMaxValue);
        previous = peak;
    }
}

TEST(SpectrumAnalyserTest, OneFramePerHopWhateverTheChunksAndSilenceReadsZero)
{
    const std::vector<float> sound = Tone(440, 0.3, kRate);
    Collector whole;
    whole.analyser.Push(sound);
    EXPECT_EQ(whole.frames.size(), 100u) << "a hundred frames a second";

    Collector pieces;
    for (size_t at = 0, size = 1; at < sound.size(); at += size, size = size * 3 % 997 + 1) {
        pieces.analyser.Push(std::span(sound).subspan(at, std::min(size, sound.size() - at)));
    }
    EXPECT_EQ(pieces.frames, whole.frames);

    Collector silent;
    silent.analyser.Push(std::vector<float>(kRate / 10, 0.0f));
    ASSERT_EQ(silent.frames.size(), 10u);
    EXPECT_EQ(silent.frames.back(), Frame{});

    // After a reset the old sound is gone.
    whole.analyser.Reset();
    whole.analyser.Push(std::vector<float>(whole.analyser.HopSamples(), 0.0f));
    EXPECT_EQ(whole.frames.back(), Frame{});
}

// A tone that starts after silence shows in the first frame that holds a hop of it.
TEST(SpectrumAnalyserTest, AnOnsetShowsInTheNextFrame)
{
    Collector collector;
    collector.analyser.Push(std::vector<float>(kRate / 2, 0.0f));
    const size_t before = collector.frames.size();
    collector.analyser.Push(Tone(1000, 0.5, collector.analyser.HopSamples()));
    ASSERT_EQ(collector.frames.size(), before + 1);
    EXPECT_EQ(LoudestBand(collector.frames.back()), static_cast<size_t>(CSpectrumAnalyser::kBandOf1kHz));
    EXPECT_GT(BandPeak(collector.frames.back(), CSpectrumAnalyser::kBandOf1kHz), 2000);
}

TEST(SpectrumAnalyserTest, SoundThatIsNotANumberReadsAsNothingOrAsFull)
{
    Collector collector;
    std::vector<float> sound = Tone(1000, 0.5, kRate / 10);
    sound[sound.size() - 100] = std::numeric_limits<float>::quiet_NaN();
    collector.analyser.Push(sound);
    for (int32_t value : collector.frames.back()) {
        ASSERT_GE(value, 0);
        ASSERT_LE(value, CSpectrumAnalyser::kMaxValue);
    }
    sound.assign(kRate / 10, std::numeric_limits<float>::infinity());
    collector.analyser.Push(sound);
    for (int32_t value : collector.frames.back()) {
        ASSERT_GE(value, 0);
        ASSERT_LE(value, CSpectrumAnalyser::kMaxValue);
    }
}

// Other rates (a WAV file's) keep the same bands and frame rate.
TEST(SpectrumAnalyserTest, OtherRatesKeepTheBandsAndTheFrameRate)
{
    for (unsigned rate : {22050u, 44100u, 96000u}) {
        SCOPED_TRACE(rate);
        std::vector<Frame> frames;
        CSpectrumAnalyser analyser(rate, [&](const Frame& f) { frames.push_back(f); });
        std::vector<float> sound(rate / 2);
        for (size_t i = 0; i < sound.size(); ++i) {
            sound[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * i / rate));
        }
        analyser.Push(sound);
        EXPECT_EQ(frames.size(), sound.size() / analyser.HopSamples());
        EXPECT_NEAR(static_cast<double>(analyser.HopSamples()) / rate, CSpectrumAnalyser::kHopSeconds, 1e-4);
        EXPECT_EQ(LoudestBand(frames.back()), static_cast<size_t>(CSpectrumAnalyser::kBandOf1kHz));
    }
}

} // namespace
