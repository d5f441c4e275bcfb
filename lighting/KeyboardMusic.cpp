// The keyboard's music effect (mode 29): the band levels drawn in one of seven styles, and the beat
// detector that starts ripples.
//
// A band value v (full scale 2000) gives the bar height h = v × 600 ÷ 2000 and the level
// L = 600 − h, or 500 when h exceeds 600: the lower L, the louder the band.

#include "lighting/KeyboardSteps.h"
#include "lighting/KindEffects.h"

#include <algorithm>

namespace lighting {
namespace {

using namespace keyboard_steps;

constexpr int kBands = kMusicBands;
constexpr int64_t kFullScale = 2000;
constexpr int64_t kBarRange = 600;
constexpr int kLoudLevel = 500;
// Keys fade with this decay style and show the bar colour while above kFadeShown.
constexpr int kMusicDecay = 29;
constexpr int kRingDecay = 0;
constexpr int kFadeShown = 9;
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

// A key's colour while the music lights it: its hue, or the bar colour.
Rgb BarColour(const State& s, const Inputs& in, size_t position)
{
    const AudioZuvovIvudoz& audio = in.audio;
    return audio.SevenColorFlags ? HueWheel(s.keyboard.hueIndex[position])
                                 : Rgb{audio.FgColorR, audio.FgColorG, audio.FgColorB};
}

// A key lit by the music (hue index or bar colour), or fading toward the idle colour.
void MusicLight(State& s, const Inputs& in, Frame& frame, int position, int hueIndex)
{
    const auto p = static_cast<size_t>(position);
    s.reactive[p] = kFull;
    s.keyboard.hueIndex[p] = static_cast<uint8_t>(((hueIndex % kWheel) + kWheel) % kWheel);
    SetKey(frame, position, BarColour(s, in, p), static_cast<uint8_t>(Level(s) * kFull / 256));
}

void MusicFade(State& s, const Inputs& in, Frame& frame, int position, int decayStyle)
{
    const auto p = static_cast<size_t>(position);
    DecayReactive(s, position, decayStyle);
    const uint8_t intensity = s.reactive[p];
    const AudioZuvovIvudoz& audio = in.audio;
    if (intensity > kFadeShown) {
        SetKey(frame, position, BarColour(s, in, p), static_cast<uint8_t>(Level(s) * intensity / 256));
    } else {
        SetKey(frame, position, {audio.BkColorR, audio.BkColorG, audio.BkColorB}, Level(s));
    }
}

void MusicBarsUp(State& s, const Inputs& in, Frame& frame, const std::array<int32_t, kBands>& bands,
                 bool peakHold)
{
    StepEffectCounter(s, kWheel);
    for (int c = 0; c < kMatrixColumns; ++c) {
        const int band = peakHold ? (s.keyboard.bandOffset + 1 + c) % kBands : c;
        // Bars grow from the bottom: rows from this one down are lit.
        const int64_t first = (RawLevelOf(bands[static_cast<size_t>(band)]) + 100) * kMatrixRows / kBarRange;
        bool& held = s.keyboard.peakHeld[static_cast<size_t>(c)];
        const uint8_t bottom = keyboard::MatrixKey(c, kMatrixRows - 1);
        if (held && (bottom == kNoPosition || s.reactive[bottom] < kFadeShown + 1))
            held = false;
        const bool light = !peakHold || !held;
        for (int r = 0; r < kMatrixRows; ++r) {
            const uint8_t p = keyboard::MatrixKey(c, r);
            if (p == kNoPosition)
                continue;
            if (light && r >= first)
                MusicLight(s, in, frame, p, s.step + kBarsHueStep * (c + 1));
            else
                MusicFade(s, in, frame, p, kMusicDecay);
        }
        if (peakHold && light && first < kMatrixRows)
            held = true;
    }
}

void MusicMirroredBars(State& s, const Inputs& in, Frame& frame, const std::array<int32_t, kBands>& bands)
{
    StepEffectCounter(s, kWheel);
    const int offset = s.keyboard.bandOffset;
    s.keyboard.bandOffset = (offset + 1) % kBands;
    for (int r = 0; r < kMatrixRows; ++r) {
        const int left = LevelOf(bands[static_cast<size_t>((offset + 3 * (r + 1)) % kBands)]);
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
                MusicLight(s, in, frame, p, s.step + kMirroredHueStep * (c + 1));
            else
                MusicFade(s, in, frame, p, kMusicDecay);
        }
    }
}

void MusicRipples(State& s, const Inputs& in, Frame& frame)
{
    StepEffectCounter(s, kWheel);
    // The fronts light keys at full intensity, in the bar colour or a random hue.
    s.effect.colourful = in.audio.SevenColorFlags;
    ApplyRipples(s);
    AdvanceRipples(s);
    for (int c = 0; c < kMatrixColumns; ++c)
        for (int r = 0; r < kMatrixRows; ++r)
            if (const uint8_t p = keyboard::MatrixKey(c, r); p != kNoPosition) {
                MusicFade(s, in, frame, p, kMusicDecay);
                s.keyboard.hueIndex[p] =
                    static_cast<uint8_t>((s.keyboard.hueIndex[p] + kRippleHueStep) % kWheel);
            }
}

void MusicRings(State& s, const Inputs& in, Frame& frame, const std::array<int32_t, kBands>& bands)
{
    int sum = 0;
    for (int32_t v : bands)
        sum += LevelOf(v);
    const int m = sum / kBands * kRingRings / static_cast<int>(kBarRange);
    s.step = StepCounter(s.effect.direction == 1, kWheel, s.step, static_cast<uint8_t>(m));
    const int lastRing = kRingRings - 1 - m;
    for (int c = 0; c < kMatrixColumns; ++c)
        for (int r = 0; r < kMatrixRows; ++r)
            if (const uint8_t p = keyboard::MatrixKey(c, r); p != kNoPosition) {
                const int ring = keyboard::RingOf(p);
                if (ring <= lastRing)
                    MusicLight(s, in, frame, p, s.step + kRingsHueStep * (ring + 1));
                else
                    MusicFade(s, in, frame, p, kRingDecay);
            }
}

void MusicRowBars(State& s, const Inputs& in, Frame& frame, const std::array<int32_t, kBands>& bands,
                  bool fromBottom)
{
    StepEffectCounter(s, kWheel);
    const auto groups = GroupValues(bands, fromBottom ? kGroupsUp : kGroupsSide);
    int hue = s.step;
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
                MusicFade(s, in, frame, p, kMusicDecay);
            } else if (fromBottom) {
                MusicLight(s, in, frame, p, s.step + kRowsUpHueStep * (c + 1));
            } else {
                MusicLight(s, in, frame, p, hue);
                hue += kRowsHueStep;
            }
        }
    }
}

} // namespace

bool DetectBeat(const std::array<int32_t, kMusicBands>& bands, int& total)
{
    // Quiet bands add much, loud bands little; a total of kBeatTotal makes a beat.
    int sum = 0;
    for (int32_t v : bands)
        sum += LevelOf(v);
    const int mean = sum / kBands;
    total += kBands - mean * kBands / static_cast<int>(kBarRange);
    if (total < kBeatTotal)
        return false;
    total = 0;
    return true;
}

void KeyboardMusic(State& s, const Inputs& in, Frame& frame)
{
    // The bands delivered since the last step (zero without new ones: the keys fade).
    const std::array<int32_t, kBands>& bands = in.bands;
    for (int n = in.beats; n > 0; --n)
        SeedRipple(s, kBeatKey);
    switch (in.audio.AudioMode) {
    case kStyleBars:
        MusicBarsUp(s, in, frame, bands, false);
        break;
    case kStyleMirrored:
        MusicMirroredBars(s, in, frame, bands);
        break;
    case kStyleRipples:
        MusicRipples(s, in, frame);
        break;
    case kStyleRings:
        MusicRings(s, in, frame, bands);
        break;
    case kStylePeakBars:
        MusicBarsUp(s, in, frame, bands, true);
        break;
    case kStyleRowsUp:
        MusicRowBars(s, in, frame, bands, true);
        break;
    default:
        MusicRowBars(s, in, frame, bands, false);
        break;
    }
}

} // namespace lighting
