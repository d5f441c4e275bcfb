#pragma once
// CSpectrumAnalyser: turns mono sound into level frames of 500 values, one every kHopSeconds.
//
// Each frame is the spectrum of the last kWindowSeconds of sound (a Hann window, one real FFT through
// KissFFT), cut into 25 bands a third of an octave wide, centred on 1000 Hz x 2^((j - 13) / 3): 50 Hz
// (band 0) to 12.7 kHz (band 24), so that bass, mids and treble each have bands of their own. Each band
// is split into 5 equal sub-bands on the log scale; sub-band s of band j is frame position 5j + s
// (the main program reads positions 5j to 5j+3 of bands 0-24). Positions 125-499 are reserved (0).
//
// A position holds the energy of its sub-band (the FFT bins that fall into it, a bin that straddles
// its edge counted by the part inside) on a decibel scale: 0 at kFloorDb below a full-scale sine,
// kUnitsPerDb per decibel above it, at most kMaxValue. Silence is 0 everywhere, and a window that
// holds only digital silence costs no FFT.
//
// KissFFT (Debian's libkissfft): a small, well-kept BSD-licensed library; at one 2048-point real FFT
// per frame its speed is far from mattering, and it brings no licence terms to the program.
//
// Not thread-safe: one analyser per stream of sound.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class CSpectrumAnalyser
{
public:
    static constexpr size_t kFrameValues = 500;
    static constexpr size_t kBands = 25;
    static constexpr size_t kSubBands = 5;
    static constexpr int kBandOf1kHz = 13;
    // 100 frames a second; a window of about 43 ms (2048 samples at 48 kHz).
    static constexpr double kHopSeconds = 0.01;
    static constexpr double kWindowSeconds = 2048.0 / 48000.0;
    static constexpr double kFloorDb = -60.0;
    static constexpr double kUnitsPerDb = 80.0;
    static constexpr int32_t kMaxValue = 4800;

    using Frame = std::array<int32_t, kFrameValues>;
    using FrameSink = std::function<void(const Frame&)>;

    CSpectrumAnalyser(unsigned sampleRate, FrameSink sink);
    ~CSpectrumAnalyser();
    CSpectrumAnalyser(const CSpectrumAnalyser&) = delete;
    CSpectrumAnalyser& operator=(const CSpectrumAnalyser&) = delete;

    // Takes the next samples (-1 .. 1); hands a frame to the sink after every hop's worth.
    void Push(std::span<const float> samples);
    // Forgets the sound so far (a new stream starts from silence).
    void Reset();

    unsigned SampleRate() const { return rate_; }
    size_t HopSamples() const { return hop_; }
    size_t WindowSamples() const { return window_.size(); }
    // The lower edge and upper edge in Hz of a frame position below kBands * kSubBands.
    std::pair<double, double> SubBandEdges(size_t position) const;

private:
    struct Part
    {
        size_t bin;
        float weight;
    };
    void Analyse();

    unsigned rate_;
    size_t hop_;
    FrameSink sink_;
    std::vector<float> window_;            // Hann weights
    std::vector<float> history_;           // the last WindowSamples() samples, oldest first
    size_t sinceFrame_ = 0;                // samples pushed since the last frame
    std::vector<float> windowed_;          // FFT input
    std::vector<float> power_;             // per bin
    std::vector<std::vector<Part>> parts_; // per sub-band: the bins and how much of each
    double reference_ = 1.0;               // energy of a full-scale sine
    struct FftState;
    std::unique_ptr<FftState> fft_;
};
