#include "tools/audiocapture/WavFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr unsigned kMinRate = 1000;
constexpr unsigned kMaxRate = 384000;
constexpr uint16_t kMaxChannels = 64;

uint32_t Le(std::string_view bytes, size_t at, size_t size)
{
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// One sample of the format as -1 .. 1.
float Sample(std::string_view bytes, size_t at, uint16_t format, uint16_t bits)
{
    if (format == kFormatFloat) {
        if (bits == 32) {
            const uint32_t raw = Le(bytes, at, 4);
            float value;
            std::memcpy(&value, &raw, sizeof value);
            return value;
        }
        const uint64_t raw = Le(bytes, at, 4) | (static_cast<uint64_t>(Le(bytes, at + 4, 4)) << 32);
        double value;
        std::memcpy(&value, &raw, sizeof value);
        return static_cast<float>(value);
    }
    if (bits == 8) {
        return (static_cast<int>(static_cast<uint8_t>(bytes[at])) - 128) / 128.0f;
    }
    const size_t size = bits / 8;
    const uint32_t raw = Le(bytes, at, size) << (32 - bits);
    return static_cast<float>(static_cast<int32_t>(raw) / 2147483648.0);
}

} // namespace

std::optional<WavSound> ParseWav(std::string_view bytes, std::string& error)
{
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        error = "not a RIFF/WAVE file";
        return std::nullopt;
    }
    uint16_t format = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    std::string_view data;
    bool haveData = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        const uint32_t size = Le(bytes, at + 4, 4);
        const size_t body = at + 8;
        const size_t available = std::min<size_t>(size, bytes.size() - body);
        if (id == "fmt " && available >= 16) {
            format = static_cast<uint16_t>(Le(bytes, body, 2));
            channels = static_cast<uint16_t>(Le(bytes, body + 2, 2));
            rate = Le(bytes, body + 4, 4);
            bits = static_cast<uint16_t>(Le(bytes, body + 14, 2));
            if (format == kFormatExtensible && available >= 26) {
                format = static_cast<uint16_t>(Le(bytes, body + 24, 2)); // the sub-format's first word
            }
            haveFormat = true;
        } else if (id == "data") {
            data = bytes.substr(body, available); // a cut-off file keeps what it has
            haveData = true;
        }
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData) {
        error = haveFormat ? "no data chunk" : "no fmt chunk";
        return std::nullopt;
    }
    const bool pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool real = format == kFormatFloat && (bits == 32 || bits == 64);
    if (!pcm && !real) {
        error =
            "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits";
        return std::nullopt;
    }
    if (channels == 0 || channels > kMaxChannels || rate < kMinRate || rate > kMaxRate) {
        error = "unsupported layout: " + std::to_string(channels) + " channels at " + std::to_string(rate) +
                " Hz";
        return std::nullopt;
    }
    const size_t step = static_cast<size_t>(bits / 8) * channels;
    WavSound sound;
    sound.rate = rate;
    sound.samples.reserve(data.size() / step);
    for (size_t at = 0; at + step <= data.size(); at += step) {
        float sum = 0;
        for (uint16_t c = 0; c < channels; ++c) {
            sum += Sample(data, at + c * (bits / 8), format, bits);
        }
        sound.samples.push_back(sum / channels);
    }
    return sound;
}

std::optional<WavSound> ReadWavFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseWav(bytes, error);
}
