#include "tools/audiocapture/AudioColour.h"

#include <algorithm>
#include <cmath>

void CAudioColour::SetSlider(int channel, int64_t value)
{
    if (channel >= 0 && channel < 3) {
        sliders_[channel] = static_cast<int>(std::clamp<int64_t>(value, 0, kMaxSlider));
    }
}

void CAudioColour::SetStyleLevels(int32_t red, int32_t green, int32_t blue)
{
    levels_ = {std::clamp(red, 0, kMaxStyleLevel), std::clamp(green, 0, kMaxStyleLevel),
               std::clamp(blue, 0, kMaxStyleLevel)};
}

const CAudioColour::Block& CAudioColour::Follow(const CSpectrumAnalyser::Frame& frame)
{
    int64_t total = 0;
    int32_t loudest = 0;
    int loudestBand = 0;
    for (size_t band = 0; band < CSpectrumAnalyser::kBands; ++band) {
        int32_t bandSum = 0;
        for (size_t s = 0; s + 1 < CSpectrumAnalyser::kSubBands; ++s) {
            bandSum += frame[band * CSpectrumAnalyser::kSubBands + s];
        }
        total += bandSum;
        if (bandSum > loudest) {
            loudest = bandSum;
            loudestBand = static_cast<int>(band);
        }
    }
    const double loudness =
        static_cast<double>(total) /
        (CSpectrumAnalyser::kBands * (CSpectrumAnalyser::kSubBands - 1) * CSpectrumAnalyser::kMaxValue);
    envelope_ = std::max(loudness, envelope_ * kRelease);
    for (int channel = 0; channel < 3; ++channel) {
        const double value =
            sliders_[channel] * levels_[channel] / static_cast<double>(kMaxStyleLevel) * envelope_;
        block_[channel] = static_cast<int32_t>(std::lround(std::clamp(value, 0.0, 255.0)));
    }
    block_[3] = static_cast<int32_t>(std::lround(envelope_ * 1000));
    block_[4] = loudestBand;
    block_[5] = 0;
    return block_;
}

bool CAudioColour::IsDark() const
{
    return block_[0] == 0 && block_[1] == 0 && block_[2] == 0 && block_[3] == 0;
}
