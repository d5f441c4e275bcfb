// The mouse's own effects: the wave along the LED groups (mode 0), the comet (mode 5), the click
// ripples (mode 6) and the custom step sequence (modes 10 and above).

#include "lighting/Effects.h"
#include "lighting/LightingTables.h"
#include "lighting/MouseLightingTables.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace mouse {
namespace {

constexpr int kGroup0[] = {0, 13};
constexpr int kGroup1[] = {1, 12};
constexpr int kGroup2[] = {2, 11};
constexpr int kGroup3[] = {3, 10};
constexpr int kGroup4[] = {4, 9};
constexpr int kGroup5[] = {5, 8};
constexpr int kGroup6[] = {6, 14, 7};
constexpr std::span<const int> kGroups[kLedGroupCount] = {kGroup0, kGroup1, kGroup2, kGroup3,
                                                          kGroup4, kGroup5, kGroup6};
constexpr int kThresholds[] = {28, 23, 18, 13, 7};
// The groups are this far apart along the palette or the brightness curve.
constexpr int kGroupSpacing = 7;
// The single colour's wave runs along a curve of 96 steps (the breathing curve, resampled).
constexpr int kWaveCurveSteps = 96;

} // namespace

std::span<const int> LedGroup(int group)
{
    return group >= 0 && group < kLedGroupCount ? kGroups[group] : std::span<const int>{};
}

int FrameThreshold(int speed)
{
    return kThresholds[std::clamp(speed, 0, 4)];
}

void WaveFrame(const LightEffect& e, int position, std::span<uint32_t> frame)
{
    const int level = lighting::BrightnessOfLevel(e.brightness);
    for (int g = 0; g < kLedGroupCount; ++g) {
        uint32_t entry = 0;
        if (e.colourful) {
            const lighting::Rgb c = lighting::HueWheel(position + kGroupSpacing * g);
            entry = PackFrameEntry(c.red, c.green, c.blue, static_cast<uint8_t>(level));
        } else {
            const int step = (position + kGroupSpacing * g) % kWaveCurveSteps;
            const int curve =
                lighting::BreathingCurve(step * lighting::kBreathingCurveSize / kWaveCurveSteps);
            entry = PackFrameEntry(e.red, e.green, e.blue, static_cast<uint8_t>(curve * level / 255));
        }
        for (const int led : kGroups[g])
            if (static_cast<size_t>(led) < frame.size())
                frame[static_cast<size_t>(led)] = entry;
    }
}

} // namespace mouse

namespace lighting {
namespace {

using mouse::kSequenceTickMs;
// The shortest a sequence step shows.
constexpr int32_t kShortestStepMs = 50;
constexpr int kPaletteSize = kHueWheelSize;
constexpr int kWaveCurveSteps = 96;
// The comet runs to the far end and back.
constexpr int kCometPositions = 2 * (mouse::kLedGroupCount - 1);
// Brightness of the comet's head and of the groups next to it (of 255).
constexpr int kCometFalloff[] = {255, 110, 30};

} // namespace

void MouseWave(State& s, const Inputs&, Frame& frame)
{
    const LightEffect& e = s.effect;
    std::array<uint32_t, mouse::kLedCount> wave{};
    mouse::WaveFrame(e, s.mouse.wavePosition, wave);
    for (int led = 0; led < mouse::kLedCount; ++led)
        frame.Set(led, wave[static_cast<size_t>(led)]);
    const int period = e.colourful ? kPaletteSize : kWaveCurveSteps;
    s.mouse.wavePosition = (s.mouse.wavePosition + std::min<int>(e.speed, 4) + 1) % period;
}

void MouseComet(State& s, const Inputs&, Frame& frame)
{
    const LightEffect& e = s.effect;
    int& position = s.mouse.cometPosition;
    const int head = position < mouse::kLedGroupCount ? position : kCometPositions - position;
    const Rgb colour =
        e.colourful ? HueWheel(position * kPaletteSize / kCometPositions) : Rgb{e.red, e.green, e.blue};
    const int level = BrightnessOfLevel(e.brightness);
    for (int g = 0; g < mouse::kLedGroupCount; ++g) {
        const int distance = std::abs(g - head);
        const int glow = distance < static_cast<int>(std::size(kCometFalloff)) ? kCometFalloff[distance] : 0;
        const uint32_t entry =
            PackFrameEntry(colour.red, colour.green, colour.blue, static_cast<uint8_t>(glow * level / 255));
        for (const int led : mouse::LedGroup(g))
            frame.Set(led, entry);
    }
    position = (position + 1) % kCometPositions;
}

void MouseRipples(State& s, const Inputs&, Frame& frame)
{
    const int level = BrightnessOfLevel(s.effect.brightness);
    for (int led = 0; led < mouse::kLedCount; ++led) {
        const int intensity = s.reactive[static_cast<size_t>(led)];
        const Rgb c = HueWheel(s.mouse.ripplePalette[static_cast<size_t>(led)]);
        frame.Set(led, PackFrameEntry(c.red, c.green, c.blue, static_cast<uint8_t>(intensity * level / 255)));
        DecayReactive(s, led, 0);
    }
}

void MouseSequence(State& s, const Inputs& in, Frame& frame)
{
    // Without a sequence the mouse shows what it runs itself for these modes: the wave.
    if (in.steps.empty()) {
        MouseWave(s, in, frame);
        return;
    }
    MouseState& m = s.mouse;
    if (m.sequenceStep >= in.steps.size())
        m.sequenceStep = 0;
    const LedEffectStep& step = in.steps[m.sequenceStep];
    const int32_t shown = std::max(step.Time, kShortestStepMs) * std::max(step.Cyle, 1);
    if (in.nowMs - m.sequenceStepStart >= static_cast<uint32_t>(shown)) {
        m.sequenceStep = (m.sequenceStep + 1) % in.steps.size();
        m.sequenceStepStart = in.nowMs;
    }
    const LedEffectStep& current = in.steps[m.sequenceStep];
    const Rgb colour = current.LEDMultiColor
                           ? HueWheel(static_cast<int>((in.nowMs / kSequenceTickMs) % kPaletteSize))
                           : Rgb{current.red, current.green, current.blue};
    frame.Fill(
        PackFrameEntry(colour.red, colour.green, colour.blue, BrightnessOfLevel(current.LEDBrightness)));
}

} // namespace lighting
