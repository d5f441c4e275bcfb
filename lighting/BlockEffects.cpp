// The effects of the lighting-block kinds (mouse pad, headset): the wave (mode 0, spaced by kind), the
// reactive LED pairs (mode 7) and LEDs (mode 6), the custom step sequence (mode 5) and the light list
// laid over whatever the mode drew.

#include "lighting/Effects.h"
#include "lighting/LightingTables.h"

#include <algorithm>

namespace lighting {
namespace {

// The wave of the lighting-block kinds: they space their LEDs differently.
struct WaveShape
{
    int colourfulSpacing; // hue wheel entries from LED to LED
    int singleStep;       // step of the position in single colour
    int singleSpacing;    // short breathing curve entries from LED to LED
    int singleOffset;     // added to the single colour's curve index
};
// The pad: LEDs 7 hue steps apart; single colour steps by 1 with the curve 7 entries per LED. The
// headset: LEDs 16 hue steps apart; single colour steps by 3 with the curve 10 entries per LED.
constexpr WaveShape kPadWave{7, 1, 7, 1};
constexpr WaveShape kHeadsetWave{16, 3, 10, 0};

constexpr int kPairCount = static_cast<int>(kBlockLedPairs.size());
// Hue wheel steps between the groups of the reactive modes.
constexpr int kPairHueSpacing = 12;
constexpr int kPairColumnCount = 8;
// Decay styles of the reactive modes (their mode numbers).
constexpr int kPairsDecay = 7;
constexpr int kReactiveDecay = 6;
constexpr int kBlinkHueStep = 14;
constexpr uint32_t kBlinkUnitMs = 200;
constexpr int kOverlayThresholds[] = {28, 23, 18, 13, 7};

void Wave(State& s, const WaveShape& shape, Frame& frame)
{
    const LightEffect& e = s.effect;
    const bool forward = e.direction == 1;
    const uint8_t level = BrightnessOfLevel(e.brightness);
    uint8_t& position = s.block.position;
    if (e.colourful) {
        position = StepCounter(forward, kHueWheelSize, position, 1);
        for (int i = 0; i < frame.Size(); ++i) {
            const Rgb c = HueWheel(position + 1 + shape.colourfulSpacing * i);
            frame.Set(i, PackFrameEntry(c.red, c.green, c.blue, level));
        }
        return;
    }
    position = StepCounter(forward, kShortBreathingSize, position, static_cast<uint8_t>(shape.singleStep));
    for (int i = 0; i < frame.Size(); ++i) {
        const int curve = ShortBreathingCurve(position + shape.singleOffset + shape.singleSpacing * i);
        frame.Set(i, PackFrameEntry(e.red, e.green, e.blue, static_cast<uint8_t>(level * curve / 256)));
    }
}

// One step of the reactive modes' shared part: the palette moves, and every second call the columns
// seed the intensities and turn; answers whether the leading LED is lit.
bool StepReactive(State& s, const Frame& frame, bool pairs)
{
    const bool forward = s.effect.direction == 1;
    s.block.position = StepCounter(forward, kHueWheelSize, s.block.position, 1);
    if (++s.block.reactiveCalls % 2 == 0) {
        SeedBlockReactive(s);
        if (!pairs) {
            RotateColumns(s, forward ? 1 : 0);
        } else {
            // The first eight column entries turn against the direction.
            auto first = s.columns.begin();
            auto last = s.columns.begin() + kPairColumnCount;
            if (forward)
                std::rotate(first, first + 1, last);
            else
                std::rotate(first, last - 1, last);
        }
    }
    const int leadingLed = forward ? 0 : std::max(frame.Size() - 1, 0);
    return s.reactive[static_cast<size_t>(leadingLed)] != 0;
}

// The colour of a reactive LED group: the single colour, or (colourful) the hue wheel at its place, or
// what it shows while the leading LED is lit.
Rgb ReactiveColour(const State& s, bool leading, int group, int shownLed, const Frame& frame)
{
    const LightEffect& e = s.effect;
    if (!e.colourful)
        return {e.red, e.green, e.blue};
    if (leading) {
        const uint32_t kept = frame.Get(shownLed);
        return {FrameEntryByte(kept, 0), FrameEntryByte(kept, 1), FrameEntryByte(kept, 2)};
    }
    return HueWheel(s.block.position + kPairHueSpacing * group);
}

void ShowReactive(State& s, std::initializer_list<int> leds, int intensityIndex, Rgb c, int level,
                  Frame& frame)
{
    const auto brightness =
        static_cast<uint8_t>(level * s.reactive[static_cast<size_t>(intensityIndex)] / 256);
    for (int led : leds)
        frame.Set(led, PackFrameEntry(c.red, c.green, c.blue, brightness));
}

} // namespace

void PadWave(State& s, const Inputs&, Frame& frame)
{
    Wave(s, kPadWave, frame);
}

void HeadsetWave(State& s, const Inputs&, Frame& frame)
{
    Wave(s, kHeadsetWave, frame);
}

void SeedBlockReactive(State& s)
{
    // Each LED whose column entry is set lights at full intensity.
    for (int c = 0; c < kColumnCount && c < kReactiveSize; ++c)
        if (s.columns[static_cast<size_t>(c)] != 0)
            s.reactive[static_cast<size_t>(c)] = 255;
}

void BlockPairs(State& s, const Inputs&, Frame& frame)
{
    const bool leading = StepReactive(s, frame, true);
    const int level = BrightnessOfLevel(s.effect.brightness);
    for (int g = 0; g < kPairCount; ++g) {
        DecayReactive(s, g, kPairsDecay);
        const auto& pair = kBlockLedPairs[static_cast<size_t>(g)];
        ShowReactive(s, {pair[0], pair[1]}, g, ReactiveColour(s, leading, g, pair[0], frame), level, frame);
    }
}

void BlockReactive(State& s, const Inputs&, Frame& frame)
{
    const bool leading = StepReactive(s, frame, false);
    const int level = BrightnessOfLevel(s.effect.brightness);
    const int leds = std::min(frame.Size(), kReactiveSize);
    for (int i = 0; i < leds; ++i) {
        DecayReactive(s, i, kReactiveDecay);
        ShowReactive(s, {i}, i, ReactiveColour(s, leading, i, i, frame), level, frame);
    }
}

void BlockSequence(State& s, const Inputs& in, Frame& frame)
{
    PlaySequence(s.sequence, kBlockSequence, in.steps, in.nowMs, frame);
}

void ResetLightListOverlay(State& s, std::span<const LightListEntry> list)
{
    for (size_t i = 0; i < s.block.overlay.size(); ++i) {
        BlockState::OverlayLed& led = s.block.overlay[i];
        led = {};
        const int speed = i < list.size() ? list[i].LEDSpeed : 0;
        led.period = static_cast<uint32_t>(BlinkPeriod(speed)) * kBlinkUnitMs;
        led.threshold = kOverlayThresholds[std::clamp(speed, 0, 4)];
    }
}

void ApplyLightListOverlay(State& s, const Inputs& in, Frame& frame)
{
    const size_t count =
        std::min({in.lightList.size(), static_cast<size_t>(frame.Size()), s.block.overlay.size()});
    for (size_t i = 0; i < count; ++i) {
        const LightListEntry& entry = in.lightList[i];
        BlockState::OverlayLed& led = s.block.overlay[i];
        const auto index = static_cast<int>(i);
        const auto colour = [&]() -> Rgb {
            return entry.LEDMultiColor ? HueWheel(led.hue) : Rgb{entry.red, entry.green, entry.blue};
        };
        const uint8_t level = BrightnessOfLevel(entry.LEDBrightness);
        switch (entry.LEDREGMode) {
        case kListBreathing: {
            if (!entry.Present)
                break;
            led.phase += entry.LEDSpeed + 4;
            if (led.phase >= kBreathingCurveSize) {
                led.phase = 0;
                led.hue = std::min(led.hue + 1, kHueWheelSize - 1);
            }
            const Rgb c = colour();
            frame.Set(index, PackFrameEntry(c.red, c.green, c.blue,
                                            static_cast<uint8_t>(BreathingCurve(led.phase) * level / 256)));
            break;
        }
        case kListStatic: {
            const Rgb c = colour();
            frame.Set(index, PackFrameEntry(c.red, c.green, c.blue, level));
            break;
        }
        case kListBlink: {
            if (in.nowMs - led.stamp >= led.period) {
                led.stamp = in.nowMs;
                led.lit = !led.lit;
                led.hue += kBlinkHueStep;
                if (led.hue > kHueWheelSize - 1)
                    led.hue = 0;
            }
            const Rgb c = colour();
            frame.Set(index, led.lit ? PackFrameEntry(c.red, c.green, c.blue, level) : 0);
            break;
        }
        case kListCycle: {
            if (!entry.Present)
                break;
            if (++led.counter >= led.threshold) {
                led.counter = 0;
                led.hue = led.hue + 1 > kHueWheelSize - 1 ? 0 : led.hue + 1;
            }
            const Rgb c = HueWheel(led.hue);
            frame.Set(index, PackFrameEntry(c.red, c.green, c.blue, level));
            break;
        }
        case kListOff:
            frame.Set(index, 0);
            break;
        default:
            break;
        }
    }
}

} // namespace lighting
