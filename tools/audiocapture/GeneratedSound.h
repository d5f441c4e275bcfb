#pragma once
// Sound the capture program makes itself instead of recording (--tone, --input): a steady sine, or a
// WAV file played once and followed by silence.

#include "tools/audiocapture/WavFile.h"

#include <cstddef>
#include <span>
#include <vector>

class CGeneratedSound
{
public:
    static constexpr float kToneAmplitude = 0.5f;

    static CGeneratedSound Tone(double hz, unsigned rate);
    static CGeneratedSound File(WavSound sound);

    unsigned Rate() const { return rate_; }
    // Fills out with the next samples.
    void Next(std::span<float> out);
    // True once a file has been played whole (a tone never ends).
    bool IsOver() const { return !tone_ && position_ >= samples_.size(); }

private:
    CGeneratedSound() = default;

    unsigned rate_ = 48000;
    bool tone_ = false;
    double phaseStep_ = 0; // radians per sample
    double phase_ = 0;
    std::vector<float> samples_;
    size_t position_ = 0;
};
