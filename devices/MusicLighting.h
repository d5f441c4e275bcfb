#pragma once
// IMusicLighting: the part of a device controller whose lighting follows the sound (the keyboard's
// music modes). The audio bridge hands it what the capture program measured; a controller without the
// part (GetInterface(kInterfaceName) answers nullptr) has no music lighting.

#include <cstdint>
#include <string_view>

class IMusicLighting
{
public:
    static constexpr std::string_view kInterfaceName = "MusicLighting";
    // UI thread: the 25 band levels of a level frame (spectrum100: 25 little-endian 32-bit values).
    virtual void FeedAudioSpectrum(const uint8_t* spectrum100, int length) = 0;
    // UI thread: the six colour levels of a colour block.
    virtual void FeedAudioLevels(const int32_t* values6, int count) = 0;

protected:
    ~IMusicLighting() = default;
};
