// The keyboard's music effect (mode 29): the band levels the audio bridge delivers drawn in one of
// seven styles, the beat detector that starts ripples, and the audio colour levels of mode 30.
//
// A band value v (full scale 2000) gives the bar height h = v × 600 ÷ 2000 and the level
// L = 600 − h, or 500 when h exceeds 600: the lower L, the louder the band.

#include "devices/NimbrelKeyboardDevice.h"

#include "devices/KeyboardLightingTables.h"
#include "devices/LightingTables.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <numeric>

namespace {

using keyboard::kMatrixColumns;
using keyboard::kMatrixRows;
using keyboard::kNoPosition;

constexpr int kBands = 25;
constexpr int64_t kFullScale = 2000;
constexpr int64_t kBarRange = 600;
constexpr int kLoudLevel = 500;
constexpr int kSpectrumBytes = kBands * 4;
constexpr int kColourLevels = 6;
constexpr uint8_t kFull = 255;
// Keys fade with this decay style and show the bar colour while above kFadeShown.
constexpr int kMusicDecay = 29;
constexpr int kRingDecay = 0;
constexpr int kFadeShown = 9;
constexpr int kWheel = lighting::kHueWheelSize;
// Beat detector: a ripple starts at the key when the running total reaches kBeatTotal.
constexpr int kBeatTotal = 71;
constexpr int kBeatKey = 51;
// Hue steps of the styles.
constexpr int kBarsHueStep = 10;
constexpr int kMirroredHueStep = 7;
constexpr int kRippleHueStep = 9;
constexpr int kRingsHueStep = 9;
constexpr int kRowsUpHueStep = 3;
constexpr int kRowsHueStep = 2;
// Style 1: the left half ends at column 8, the right half starts at column 9 and its end is measured
// from column 21; the right bars read bands from 11.
constexpr int kLeftLastColumn = 8;
constexpr int kRightFirstColumn = 9;
constexpr int kRightEnd = 21;
constexpr int kRightBand = 11;
constexpr int kRingRings = 20;
// The band groups of styles 5 and 6 (consecutive bands from band 0); a group's value is its sum ÷ 3.
constexpr int kGroupsUp[kMatrixRows] = {2, 3, 3, 4, 5, 7};
constexpr int kGroupsSide[kMatrixRows] = {2, 2, 3, 4, 5, 5};
constexpr int kGroupDivisor = 3;

enum MusicStyle : int
{
    kStyleBars = 0,
    kStyleMirrored = 1,
    kStyleRipples = 2,
    kStyleRings = 3,
    kStylePeakBars = 4,
    kStyleRowsUp = 5,
    kStyleRows = 6
};

int64_t Height(int32_t v)
{
    return static_cast<int64_t>(v) * kBarRange / kFullScale;
}
// L of a band, with the 500 limit.
int LevelOf(int32_t v)
{
    const int64_t h = Height(v);
    return h > kBarRange ? kLoudLevel : static_cast<int>(kBarRange - h);
}
// L of a band without the limit (style 0): a band above full scale lights the whole column.
int64_t RawLevelOf(int32_t v)
{
    return kBarRange - Height(v);
}

// The group values of a style's six band groups.
std::array<int32_t, kMatrixRows> GroupValues(const std::array<int32_t, kBands>& bands,
                                             const int (&sizes)[kMatrixRows])
{
    std::array<int32_t, kMatrixRows> values{};
    int band = 0;
    for (int g = 0; g < kMatrixRows; ++g) {
        int64_t sum = 0;
        for (int i = 0; i < sizes[g]; ++i)
            sum += bands[static_cast<size_t>(band++)];
        values[static_cast<size_t>(g)] = static_cast<int32_t>(sum / kGroupDivisor);
    }
    return values;
}

} // namespace

// Audio input ---------------------------------------------------------------------------------------------

void CNimbrelKeyboardDevice::FeedAudioSpectrum(const uint8_t* spectrum100, int length)
{
    if (!spectrum100)
        return;
    // The bridge hands over an array of up to 500 values; the bands are its first 100 bytes, whatever
    // the length says.
    (void)length;
    std::array<int32_t, kBands> bands{};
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
    if (GetLightEffectRecord().mode != keyboard::kMusicCodeFirst || audio.AudioMode != kStyleRipples)
        return;
    // Beat detector: quiet bands add much, loud bands little; a total of kBeatTotal starts a ripple.
    int sum = 0;
    for (int32_t v : bands)
        sum += LevelOf(v);
    const int mean = sum / kBands;
    beatTotal_ += kBands - mean * kBands / static_cast<int>(kBarRange);
    if (beatTotal_ >= kBeatTotal) {
        beatTotal_ = 0;
        ++pendingRipples_;
    }
}

void CNimbrelKeyboardDevice::FeedAudioLevels(const int32_t* values6, int count)
{
    if (!values6)
        return;
    const int n = std::clamp(count, 0, kColourLevels);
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

// The effect ----------------------------------------------------------------------------------------------

void CNimbrelKeyboardDevice::MusicLight(int position, int hueIndex)
{
    const auto p = static_cast<size_t>(position);
    reactive_[p] = kFull;
    lighting_.hueIndex[p] = static_cast<uint8_t>(((hueIndex % kWheel) + kWheel) % kWheel);
    const AudioZuvovIvudoz& audio = stepAudio_;
    const lighting::Rgb colour = audio.SevenColorFlags
                                     ? lighting::HueWheel(lighting_.hueIndex[p])
                                     : lighting::Rgb{audio.FgColorR, audio.FgColorG, audio.FgColorB};
    SetKey(position, colour, static_cast<uint8_t>(Level() * kFull / 256));
}

void CNimbrelKeyboardDevice::MusicFade(int position, int decayStyle)
{
    const auto p = static_cast<size_t>(position);
    DecayReactive(position, decayStyle);
    const uint8_t intensity = reactive_[p];
    const AudioZuvovIvudoz& audio = stepAudio_;
    if (intensity > kFadeShown) {
        const lighting::Rgb colour = audio.SevenColorFlags
                                         ? lighting::HueWheel(lighting_.hueIndex[p])
                                         : lighting::Rgb{audio.FgColorR, audio.FgColorG, audio.FgColorB};
        SetKey(position, colour, static_cast<uint8_t>(Level() * intensity / 256));
    } else {
        SetKey(position, {audio.BkColorR, audio.BkColorG, audio.BkColorB}, Level());
    }
}

void CNimbrelKeyboardDevice::EffectMusic()
{
    std::array<int32_t, kBands> bands{};
    {
        // Each step takes the bands delivered since the last one; without new ones the keys fade.
        std::lock_guard lock(audioLock_);
        bands = spectrum_;
        spectrum_.fill(0);
    }
    {
        std::lock_guard lock(lightingLock_);
        stepAudio_ = audioLight_;
    }
    for (int n = pendingRipples_.exchange(0); n > 0; --n)
        SeedRipple(kBeatKey);
    switch (stepAudio_.AudioMode) {
    case kStyleBars:
        MusicBarsUp(bands, false);
        break;
    case kStyleMirrored:
        MusicMirroredBars(bands);
        break;
    case kStyleRipples:
        MusicRipples();
        break;
    case kStyleRings:
        MusicRings(bands);
        break;
    case kStylePeakBars:
        MusicBarsUp(bands, true);
        break;
    case kStyleRowsUp:
        MusicRowBars(bands, true);
        break;
    default:
        MusicRowBars(bands, false);
        break;
    }
}

void CNimbrelKeyboardDevice::MusicBarsUp(const std::array<int32_t, 25>& bands, bool peakHold)
{
    StepEffectCounter(kWheel);
    for (int c = 0; c < kMatrixColumns; ++c) {
        const int band = peakHold ? (lighting_.bandOffset + 1 + c) % kBands : c;
        // Bars grow from the bottom: rows from this one down are lit.
        const int64_t first = (RawLevelOf(bands[static_cast<size_t>(band)]) + 100) * kMatrixRows / kBarRange;
        bool& held = lighting_.peakHeld[static_cast<size_t>(c)];
        const uint8_t bottom = keyboard::MatrixKey(c, kMatrixRows - 1);
        if (held && (bottom == kNoPosition || reactive_[bottom] < kFadeShown + 1))
            held = false;
        const bool light = !peakHold || !held;
        for (int r = 0; r < kMatrixRows; ++r) {
            const uint8_t p = keyboard::MatrixKey(c, r);
            if (p == kNoPosition)
                continue;
            if (light && r >= first)
                MusicLight(p, stepCounter_ + kBarsHueStep * (c + 1));
            else
                MusicFade(p, kMusicDecay);
        }
        if (peakHold && light && first < kMatrixRows)
            held = true;
    }
}

void CNimbrelKeyboardDevice::MusicMirroredBars(const std::array<int32_t, 25>& bands)
{
    StepEffectCounter(kWheel);
    const int s = lighting_.bandOffset;
    lighting_.bandOffset = (s + 1) % kBands;
    for (int r = 0; r < kMatrixRows; ++r) {
        const int left = LevelOf(bands[static_cast<size_t>((s + 3 * (r + 1)) % kBands)]);
        const int right = LevelOf(bands[static_cast<size_t>(kRightBand + r)]);
        const int leftFrom = (left * 12 + 1200) / static_cast<int>(kBarRange);
        const int rightTo = kRightEnd - (right * 12 + 1200) / static_cast<int>(kBarRange);
        for (int c = 0; c < kMatrixColumns; ++c) {
            const uint8_t p = keyboard::MatrixKey(c, r);
            if (p == kNoPosition)
                continue;
            const bool lit =
                (c <= kLeftLastColumn && c >= leftFrom) || (c >= kRightFirstColumn && c <= rightTo);
            if (lit)
                MusicLight(p, stepCounter_ + kMirroredHueStep * (c + 1));
            else
                MusicFade(p, kMusicDecay);
        }
    }
}

void CNimbrelKeyboardDevice::MusicRipples()
{
    StepEffectCounter(kWheel);
    // The fronts light keys at full intensity, in the bar colour or a random hue.
    stepEffect_.colourful = stepAudio_.SevenColorFlags;
    ApplyReactiveState();
    AdvanceReactiveState();
    for (int c = 0; c < kMatrixColumns; ++c)
        for (int r = 0; r < kMatrixRows; ++r)
            if (const uint8_t p = keyboard::MatrixKey(c, r); p != kNoPosition) {
                MusicFade(p, kMusicDecay);
                lighting_.hueIndex[p] =
                    static_cast<uint8_t>((lighting_.hueIndex[p] + kRippleHueStep) % kWheel);
            }
}

void CNimbrelKeyboardDevice::MusicRings(const std::array<int32_t, 25>& bands)
{
    int sum = 0;
    for (int32_t v : bands)
        sum += LevelOf(v);
    const int m = sum / kBands * kRingRings / static_cast<int>(kBarRange);
    stepCounter_ =
        lighting::StepCounter(stepEffect_.direction == 1, kWheel, stepCounter_, static_cast<uint8_t>(m));
    const int lastRing = kRingRings - 1 - m;
    for (int c = 0; c < kMatrixColumns; ++c)
        for (int r = 0; r < kMatrixRows; ++r)
            if (const uint8_t p = keyboard::MatrixKey(c, r); p != kNoPosition) {
                const int ring = keyboard::RingOf(p);
                if (ring <= lastRing)
                    MusicLight(p, stepCounter_ + kRingsHueStep * (ring + 1));
                else
                    MusicFade(p, kRingDecay);
            }
}

void CNimbrelKeyboardDevice::MusicRowBars(const std::array<int32_t, 25>& bands, bool fromBottom)
{
    StepEffectCounter(kWheel);
    const auto groups = GroupValues(bands, fromBottom ? kGroupsUp : kGroupsSide);
    int hue = stepCounter_;
    for (int r = 0; r < kMatrixRows; ++r) {
        const int level = LevelOf(groups[static_cast<size_t>(fromBottom ? kMatrixRows - 1 - r : r)]);
        // Style 5: columns 0 to last; style 6: even rows from n to the right end, odd rows from the left.
        const int last =
            kMatrixColumns - (level * kMatrixColumns + 100 * kMatrixColumns) / static_cast<int>(kBarRange);
        const int n = level * kMatrixColumns / static_cast<int>(kBarRange);
        for (int c = 0; c < kMatrixColumns; ++c) {
            const uint8_t p = keyboard::MatrixKey(c, r);
            if (p == kNoPosition)
                continue;
            const bool lit = fromBottom ? c <= last : (r % 2 == 0 ? c >= n : c <= kMatrixColumns - n);
            if (!lit) {
                MusicFade(p, kMusicDecay);
            } else if (fromBottom) {
                MusicLight(p, stepCounter_ + kRowsUpHueStep * (c + 1));
            } else {
                MusicLight(p, hue);
                hue += kRowsHueStep;
            }
        }
    }
}
