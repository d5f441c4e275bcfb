#include "lighting/SequencePlayer.h"

#include "lighting/LightingTables.h"

#include <algorithm>

namespace lighting {
namespace {

constexpr int kBreathingPhases = kBreathingCurveSize;
constexpr int kBlinkPhases = kBreathingCurveSize;
constexpr int kWheelPhases = kHueWheelSize;
constexpr int kBlinkHueOffset = 14;
constexpr int kMovingHueSpread = 12;
constexpr int kMovingBackwardOffset = 64;
constexpr int kPassWrap = 255;
constexpr uint32_t kBlinkUnitMs = 200;

int Threshold(const int (&table)[5], int speed)
{
    return table[std::clamp(speed, 0, 4)];
}

// A phase grown by one within a count of phases.
int NextPhase(const SequenceStyle& style, int phase, int count)
{
    if (style.phaseWrapsByModulo)
        return (phase + 1) % count;
    return phase + 1 >= count ? 0 : phase + 1;
}

void Draw(SequenceState& st, const SequenceStyle& style, const LedEffectStep& s, uint32_t nowMs, Frame& frame)
{
    const uint8_t level = BrightnessOfLevel(s.LEDBrightness);
    const bool atThreshold =
        st.passes >=
        Threshold(s.LEDREGMode == kStepSpectrum ? kSequenceSpectrumPassThresholds : kSequencePassThresholds,
                  s.LEDSpeed);
    // Grows the phase once the passes reached the step's threshold, and starts counting again.
    const auto advance = [&](int count) {
        if (atThreshold) {
            st.phase = NextPhase(style, st.phase, count);
            st.passes = 0;
        }
    };
    const Rgb own{s.red, s.green, s.blue};
    switch (s.LEDREGMode) {
    case kStepBreathing: {
        advance(kBreathingPhases);
        const Rgb c = s.LEDMultiColor ? HueWheel(0) : own;
        frame.Fill(PackFrameEntry(c.red, c.green, c.blue,
                                  static_cast<uint8_t>(BreathingCurve(st.phase) * level / 256)));
        break;
    }
    case kStepStatic:
        advance(style.staticPhases);
        frame.Fill(PackFrameEntry(own.red, own.green, own.blue, level));
        break;
    case kStepBlink: {
        st.phase = NextPhase(style, st.phase, kBlinkPhases);
        if (atThreshold)
            st.passes = 0;
        if (nowMs - st.blinkStamp >= static_cast<uint32_t>(BlinkPeriod(s.LEDSpeed)) * kBlinkUnitMs) {
            st.blinkStamp = nowMs;
            st.lit = !st.lit;
            st.hue = st.phase + kBlinkHueOffset;
        }
        const Rgb c = s.LEDMultiColor ? HueWheel(st.hue) : own;
        frame.Fill(st.lit ? PackFrameEntry(c.red, c.green, c.blue, level) : 0u);
        break;
    }
    case kStepMovingColours: {
        advance(kWheelPhases);
        if (s.LEDMultiColor) {
            int start = (st.phase + 1) % kWheelPhases;
            if (s.LEDDirection)
                start =
                    std::min<int>(static_cast<uint8_t>(-st.phase - kMovingBackwardOffset), kWheelPhases - 1);
            for (int j = 0; j < frame.Size(); ++j) {
                const Rgb c = HueWheel(start + kMovingHueSpread * j);
                frame.Set(j, PackFrameEntry(c.red, c.green, c.blue, level));
            }
        } else {
            const int from = style.movingFollowsPhase ? st.phase : 0;
            for (int j = 0; j < frame.Size(); ++j) {
                const int curve = ShortBreathingCurve(from + kMovingHueSpread * j);
                frame.Set(j, PackFrameEntry(own.red, own.green, own.blue,
                                            static_cast<uint8_t>(curve * level / 256)));
            }
        }
        break;
    }
    case kStepSpectrum: {
        advance(kWheelPhases);
        const Rgb c = HueWheel(st.phase);
        frame.Fill(PackFrameEntry(c.red, c.green, c.blue, level));
        break;
    }
    default: // kStepNothing and unknown modes draw nothing
        break;
    }
}

} // namespace

void PlaySequence(SequenceState& st, const SequenceStyle& style, std::span<const LedEffectStep> steps,
                  uint32_t nowMs, Frame& frame)
{
    if (st.index >= static_cast<int>(steps.size()))
        st.index = 0;
    if (steps.empty()) {
        st.started = false;
        frame.Fill(0);
        return;
    }
    const LedEffectStep step = steps[static_cast<size_t>(st.index)];
    if (style.clockFromFirstPass && !st.started) {
        st.started = true;
        st.stepStart = nowMs;
    }
    ++st.passes;
    Draw(st, style, step, nowMs, frame);
    if (st.passes >= kPassWrap)
        st.passes = 0;
    if (step.Time >= 0 && nowMs - st.stepStart > static_cast<uint32_t>(step.Time)) {
        st.index = (st.index + 1) % static_cast<int>(steps.size());
        st.stepStart = nowMs;
    }
}

} // namespace lighting
