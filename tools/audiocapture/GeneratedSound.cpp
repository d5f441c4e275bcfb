#include "tools/audiocapture/GeneratedSound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

CGeneratedSound CGeneratedSound::Tone(double hz, unsigned rate)
{
    CGeneratedSound sound;
    sound.rate_ = rate;
    sound.tone_ = true;
    sound.phaseStep_ = 2.0 * std::numbers::pi * hz / rate;
    return sound;
}

CGeneratedSound CGeneratedSound::File(WavSound wav)
{
    CGeneratedSound sound;
    sound.rate_ = wav.rate;
    sound.samples_ = std::move(wav.samples);
    return sound;
}

void CGeneratedSound::Next(std::span<float> out)
{
    if (tone_) {
        for (float& sample : out) {
            sample = kToneAmplitude * static_cast<float>(std::sin(phase_));
            phase_ = std::fmod(phase_ + phaseStep_, 2.0 * std::numbers::pi);
        }
        return;
    }
    const size_t take = std::min(out.size(), samples_.size() - std::min(position_, samples_.size()));
    std::copy_n(samples_.begin() + static_cast<long>(position_), take, out.begin());
    std::fill(out.begin() + static_cast<long>(take), out.end(), 0.0f);
    position_ += take;
}
