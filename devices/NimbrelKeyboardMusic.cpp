// The keyboard's audio input for the music effects: the band levels the audio bridge delivers (and the
// beats the lighting engine finds in them), the audio colour levels of mode 30 and the profile's audio
// lighting.

#include "devices/NimbrelKeyboardDevice.h"

#include "lighting/Effects.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

constexpr int kSpectrumBytes = lighting::kMusicBands * 4;
constexpr int kRippleStyle = 2;

} // namespace

// Audio input ---------------------------------------------------------------------------------------------

void CNimbrelKeyboardDevice::FeedAudioSpectrum(const uint8_t* spectrum100, int length)
{
    if (!spectrum100)
        return;
    // The bridge hands over an array of up to 500 values; the bands are its first 100 bytes, whatever
    // the length says.
    (void)length;
    std::array<int32_t, lighting::kMusicBands> bands{};
    std::memcpy(bands.data(), spectrum100, kSpectrumBytes);
    {
        std::lock_guard lock(audioLock_);
        spectrum_ = bands;
    }
    AudioZuvovIvudoz audio{};
    {
        std::lock_guard lock(lightingLock_);
        audio = audioLight_;
    }
    // In the ripple style a beat starts a ripple at the next step.
    if (GetLightEffectRecord().mode != keyboard::kMusicCodeFirst || audio.AudioMode != kRippleStyle)
        return;
    if (lighting::DetectBeat(bands, beatTotal_))
        ++pendingRipples_;
}

void CNimbrelKeyboardDevice::FeedAudioLevels(const int32_t* values6, int count)
{
    if (!values6)
        return;
    const int n = std::clamp(count, 0, lighting::kAudioLevels);
    std::lock_guard lock(audioLock_);
    std::copy_n(values6, n, audioLevels_.begin());
}

AudioZuvovIvudoz CNimbrelKeyboardDevice::GetAudioLight() const
{
    std::lock_guard lock(lightingLock_);
    return audioLight_;
}

void CNimbrelKeyboardDevice::SetAudioLight(const AudioZuvovIvudoz& record)
{
    {
        std::lock_guard lock(profileLock_);
        profile_.SetAudioLight(record);
    }
    {
        std::lock_guard lock(lightingLock_);
        audioLight_ = record;
    }
    LightingInputsChanged();
}
