// The whole-device effects every kind shares and the shared reactive state.

#include "lighting/Effects.h"
#include "lighting/LightingTables.h"

#include <algorithm>

namespace lighting {
namespace {

constexpr uint8_t kBreathingHueStep = 16;
constexpr uint8_t kBlinkHueStep = 16;
constexpr uint32_t kBlinkUnitMs = 200;
// The columns whose entries light their intensities.
constexpr int kSeededColumns = 9;

void Fill(Frame& frame, Rgb c, uint8_t brightness)
{
    frame.Fill(PackFrameEntry(c.red, c.green, c.blue, brightness));
}

// The single colour of the effect, or a hue wheel colour when the effect is colourful.
Rgb EffectColour(const LightEffect& e, int hueIndex)
{
    return e.colourful ? HueWheel(hueIndex) : Rgb{e.red, e.green, e.blue};
}

// Flips the blink phase once its period (by the speed) has passed; true at a flip.
bool AdvanceBlinkPhase(State& s, int speed, uint32_t nowMs)
{
    const uint32_t period = static_cast<uint32_t>(BlinkPeriod(speed)) * kBlinkUnitMs;
    if (nowMs - s.blinkStamp < period)
        return false;
    s.blinkStamp = nowMs;
    s.blinkPhase ^= 1;
    return true;
}

} // namespace

void Breathing(State& s, const Inputs&, Frame& frame)
{
    const LightEffect& e = s.effect;
    s.step = StepCounter(e.direction == 1, kBreathingCurveSize, s.step, 1);
    if (s.step == 0) {
        s.palette = static_cast<uint8_t>(s.palette + kBreathingHueStep);
        if (s.palette >= kHueWheelSize)
            s.palette = 0;
    }
    const int level = BrightnessOfLevel(e.brightness);
    Fill(frame, EffectColour(e, s.palette), static_cast<uint8_t>(BreathingCurve(s.step) * level / 256));
}

void BreathingFourColours(State& s, const Inputs&, Frame& frame)
{
    const LightEffect& e = s.effect;
    s.step = StepCounter(e.direction == 1, kBreathingCurveSize, s.step, 1);
    if (s.step == 0)
        s.palette = static_cast<uint8_t>((s.palette + 1) & 3);
    const int level = BrightnessOfLevel(e.brightness);
    Fill(frame, FourColour(s.palette), static_cast<uint8_t>(BreathingCurve(s.step) * level / 256));
}

void Static(State& s, const Inputs&, Frame& frame)
{
    const LightEffect& e = s.effect;
    Fill(frame, {e.red, e.green, e.blue}, BrightnessOfLevel(e.brightness));
}

void SpectrumCycle(State& s, const Inputs&, Frame& frame)
{
    const LightEffect& e = s.effect;
    s.step = StepCounter(e.direction == 1, kHueWheelSize, s.step, 1);
    Fill(frame, HueWheel(s.step), BrightnessOfLevel(e.brightness));
}

void Blink(State& s, const Inputs& in, Frame& frame)
{
    const LightEffect& e = s.effect;
    if (AdvanceBlinkPhase(s, e.speed, in.nowMs)) {
        s.step = static_cast<uint8_t>(s.step + kBlinkHueStep);
        if (s.step >= kHueWheelSize)
            s.step = 0;
    }
    if (s.blinkPhase)
        Fill(frame, EffectColour(e, s.step), BrightnessOfLevel(e.brightness));
    else
        frame.Fill(0);
}

void BlinkFourColours(State& s, const Inputs& in, Frame& frame)
{
    const LightEffect& e = s.effect;
    if (AdvanceBlinkPhase(s, e.speed, in.nowMs) && s.blinkPhase)
        s.palette = static_cast<uint8_t>((s.palette + 1) & 3);
    if (s.blinkPhase)
        Fill(frame, FourColour(s.palette), BrightnessOfLevel(e.brightness));
    else
        frame.Fill(0);
}

void Off(State&, const Inputs&, Frame& frame)
{
    frame.Fill(0);
}

void DecayReactive(State& s, int led, int style)
{
    if (led < 0 || led >= kReactiveSize)
        return;
    uint8_t& v = s.reactive[static_cast<size_t>(led)];
    v = DecayIntensity(v, style);
}

void SeedReactive(State& s)
{
    for (int c = 0; c < kSeededColumns; ++c)
        if (s.columns[static_cast<size_t>(c)] != 0)
            s.reactive[static_cast<size_t>(c)] = s.columns[static_cast<size_t>(c)];
}

void RotateColumns(State& s, int direction)
{
    if (direction)
        std::rotate(s.columns.rbegin(), s.columns.rbegin() + 1, s.columns.rend());
    else
        std::rotate(s.columns.begin(), s.columns.begin() + 1, s.columns.end());
}

void ClearReactive(State& s)
{
    s.reactive.fill(0);
    s.columns.fill(0);
}

} // namespace lighting
