#pragma once
// Reading a WAV file into mono samples, for the capture program's --input: RIFF/WAVE with a "fmt "
// chunk of PCM (8, 16, 24 or 32-bit integers) or IEEE float (32 or 64-bit), any number of channels
// (mixed down by their mean), any rate from 1000 to 384000 Hz. Anything else is refused with a reason.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct WavSound
{
    unsigned rate = 0;
    std::vector<float> samples; // mono, -1 .. 1
};

// The sound in the bytes, or nothing with the reason in error.
std::optional<WavSound> ParseWav(std::string_view bytes, std::string& error);
// The sound in the file, or nothing with the reason in error.
std::optional<WavSound> ReadWavFile(const std::string& path, std::string& error);
