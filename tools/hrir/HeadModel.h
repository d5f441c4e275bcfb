#pragma once
// A spherical-head model of how a sound from a loudspeaker reaches the left ear: the interaural delay
// (the path around a sphere of the head's radius) and the head's shadow (a one-pole, one-zero filter
// whose high-frequency gain falls as the source moves behind the ear). It is a model, not a
// measurement of anyone's ears; the head is symmetric, so the right ear hears the mirrored loudspeaker.

#include <array>
#include <string>
#include <vector>

namespace hrir {

inline constexpr int kRate = 48000;
inline constexpr int kTaps = 256;
inline constexpr double kHeadRadius = 0.0875; // metres
inline constexpr double kSoundSpeed = 343.0;  // metres per second

// The 7.1 loudspeakers in the order of the WAV file's channels (front left, front right, centre,
// low-frequency, rear left, rear right, side left, side right), by azimuth in degrees (0 ahead,
// positive to the left).
struct Speaker
{
    const char* name;
    double azimuth;
};
inline constexpr std::array<Speaker, 8> kSpeakers = {{
    {"FL", 30},
    {"FR", -30},
    {"FC", 0},
    {"LFE", 0},
    {"RL", 150},
    {"RR", -150},
    {"SL", 90},
    {"SR", -90},
}};

// The arrival delay at the left ear, in seconds relative to the head's centre.
double LeftEarDelay(double azimuth);
// The left ear's impulse response for a loudspeaker at the azimuth: kTaps samples at kRate.
std::vector<float> LeftEarResponse(double azimuth);

// Writes the eight responses as a 32-bit float WAV with the 7.1 channel mask; false on a write error.
bool WriteWav(const std::string& path);

} // namespace hrir
