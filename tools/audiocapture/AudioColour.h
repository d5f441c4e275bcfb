#pragma once
// CAudioColour: the colour block the capture program sends with its level frames, for the keyboard's
// audio colour effect. Red, green and blue follow the loudness of the sound: each is the main window's
// slider value for it (0-255, commands 6-8) times the selected style's level for it (0-9, the style
// colour data copy) / 9, times the loudness envelope (0-1). The envelope is the mean of the band
// positions a frame fills, over the largest value; it rises at once and falls by kRelease a frame.
//
// Block: red, green, blue (0-255), the envelope in thousandths, the loudest band (0-24), 0.

#include "tools/audiocapture/SpectrumAnalyser.h"

#include <array>
#include <cstdint>

class CAudioColour
{
public:
    static constexpr size_t kValues = 6;
    static constexpr double kRelease = 0.9;
    static constexpr int kMaxSlider = 255;
    static constexpr int kMaxStyleLevel = 9;

    using Block = std::array<int32_t, kValues>;

    // channel 0 red, 1 green, 2 blue; values are clamped to their ranges.
    void SetSlider(int channel, int64_t value);
    void SetStyleLevels(int32_t red, int32_t green, int32_t blue);
    // Follows one frame and answers the block for it.
    const Block& Follow(const CSpectrumAnalyser::Frame& frame);
    const Block& Current() const { return block_; }
    // True when the block is all dark (nothing left to fade).
    bool IsDark() const;

private:
    std::array<int, 3> sliders_{kMaxSlider, kMaxSlider, kMaxSlider};
    std::array<int, 3> levels_{kMaxStyleLevel, kMaxStyleLevel, kMaxStyleLevel};
    double envelope_ = 0;
    Block block_{};
};
