#include "tools/hrir/HeadModel.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>

namespace hrir {

namespace {

constexpr double kPi = std::numbers::pi;
// The head shadow's least high-frequency gain and the angle from the ear where it lies (Brown and
// Duda's values).
constexpr double kAlphaMin = 0.1;
constexpr double kThetaMin = 150.0;
// Every response starts this late, so that the earliest ear's fractional delay still fits its filter.
constexpr double kLeadSamples = 24.0;
constexpr int kSincHalfWidth = 16;
// The eight responses summed must not clip the output.
constexpr double kGain = 0.5;

// The angle between the source and the left ear's axis, 0-180 degrees.
double AngleFromLeftEar(double azimuth)
{
    double a = std::fmod(std::fabs(azimuth - 90.0), 360.0);
    return a > 180.0 ? 360.0 - a : a;
}

} // namespace

double LeftEarDelay(double azimuth)
{
    const double theta = AngleFromLeftEar(azimuth) * kPi / 180.0;
    const double r = kHeadRadius / kSoundSpeed;
    // In front of the ear the path is straight; behind it, it wraps around the sphere.
    return theta < kPi / 2 ? -r * std::cos(theta) : r * (theta - kPi / 2);
}

std::vector<float> LeftEarResponse(double azimuth)
{
    // The delay as a windowed-sinc fractional delay line.
    const double delay = kLeadSamples + (LeftEarDelay(azimuth) + kHeadRadius / kSoundSpeed) * kRate;
    std::vector<double> x(kTaps, 0.0);
    for (int n = 0; n < kTaps; ++n) {
        const double t = n - delay;
        if (std::fabs(t) > kSincHalfWidth)
            continue;
        const double sinc = t == 0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
        const double window = 0.5 + 0.5 * std::cos(kPi * t / kSincHalfWidth);
        x[static_cast<size_t>(n)] = sinc * window;
    }
    // The head shadow H(s) = (w + alpha s) / (w + s), w = 2 c / a, through the bilinear transform.
    const double theta = AngleFromLeftEar(azimuth);
    const double alpha = (1 + kAlphaMin / 2) + (1 - kAlphaMin / 2) * std::cos(theta / kThetaMin * kPi);
    const double w = 2 * kSoundSpeed / kHeadRadius;
    const double k = 2.0 * kRate;
    const double b0 = (w + alpha * k) / (w + k);
    const double b1 = (w - alpha * k) / (w + k);
    const double a1 = (w - k) / (w + k);
    std::vector<float> y(kTaps);
    double previousIn = 0;
    double previousOut = 0;
    for (int n = 0; n < kTaps; ++n) {
        const double in = x[static_cast<size_t>(n)];
        const double out = b0 * in + b1 * previousIn - a1 * previousOut;
        previousIn = in;
        previousOut = out;
        y[static_cast<size_t>(n)] = static_cast<float>(kGain * out);
    }
    return y;
}

bool WriteWav(const std::string& path)
{
    constexpr uint16_t kChannels = kSpeakers.size();
    constexpr uint32_t kChannelMask = 0x63F; // FL FR FC LFE BL BR SL SR
    std::vector<std::vector<float>> responses;
    for (const Speaker& s : kSpeakers)
        responses.push_back(LeftEarResponse(s.azimuth));
    std::vector<float> frames;
    for (int n = 0; n < kTaps; ++n)
        for (const auto& r : responses)
            frames.push_back(r[static_cast<size_t>(n)]);
    const uint32_t dataBytes = static_cast<uint32_t>(frames.size() * sizeof(float));
    std::string header;
    const auto put = [&header](auto value) {
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        header.append(bytes, sizeof value);
    };
    header += "RIFF";
    put(uint32_t{4 + 8 + 40 + 8 + dataBytes});
    header += "WAVEfmt ";
    put(uint32_t{40});
    put(uint16_t{0xFFFE}); // extensible
    put(kChannels);
    put(uint32_t{kRate});
    put(uint32_t{kRate * kChannels * 4});
    put(uint16_t{kChannels * 4});
    put(uint16_t{32});
    put(uint16_t{22});
    put(uint16_t{32});
    put(kChannelMask);
    // The IEEE float sub-format.
    const uint8_t guid[16] = {0x03, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    header.append(reinterpret_cast<const char*>(guid), sizeof guid);
    header += "data";
    put(dataBytes);
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        out.write(reinterpret_cast<const char*>(frames.data()), dataBytes);
        if (!out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace hrir
