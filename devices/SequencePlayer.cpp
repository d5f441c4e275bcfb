#include "devices/SequencePlayer.h"

#include "devices/LightEffect.h"
#include "devices/LightingTables.h"
#include "devices/NimbrelUSBDevice.h"

#include <algorithm>

namespace {

constexpr int kBreathingPhases = 128;
constexpr int kStaticPhases = 9;
constexpr int kBlinkPhases = 128;
constexpr int kWheelPhases = 192;
constexpr int kBlinkHueOffset = 14;
constexpr int kMovingHueSpread = 12;
constexpr int kMovingBackwardOffset = 64;
constexpr int kPassWrap = 255;

void FillAll(CNimbrelUSBDevice& device, uint8_t red, uint8_t green, uint8_t blue, uint8_t brightness)
{
    const uint32_t entry = PackFrameEntry(red, green, blue, brightness);
    for (int i = 0; i < device.GetLedCount(); ++i)
        device.SetLedColour(i, entry);
}

int Threshold(const int (&table)[5], int speed)
{
    return table[std::clamp(speed, 0, 4)];
}

// Grows a phase by one, back to 0 once it reaches its count.
int NextPhase(int phase, int count)
{
    return phase + 1 >= count ? 0 : phase + 1;
}

} // namespace

void CSequencePlayer::Restart()
{
    index_ = 0;
    passes_ = 0;
    phase_ = 0;
    started_ = false;
}

void CSequencePlayer::Play(CNimbrelUSBDevice& device, const std::vector<LedEffectStep>& steps,
                           std::recursive_mutex& lock, uint32_t nowMs)
{
    {
        std::lock_guard guard(lock);
        if (index_ >= static_cast<int>(steps.size()))
            index_ = 0;
        if (steps.empty()) {
            started_ = false;
            device.EffectOff();
            return;
        }
        step_ = steps[static_cast<size_t>(index_)];
    }
    if (!started_) {
        started_ = true;
        stepStart_ = nowMs;
    }
    ++passes_;
    Draw(device, nowMs);
    if (passes_ >= kPassWrap)
        passes_ = 0;
    if (step_.Time >= 0 && nowMs - stepStart_ > static_cast<uint32_t>(step_.Time)) {
        std::lock_guard guard(lock);
        index_ = steps.empty() ? 0 : (index_ + 1) % static_cast<int>(steps.size());
        stepStart_ = nowMs;
    }
}

void CSequencePlayer::Draw(CNimbrelUSBDevice& device, uint32_t nowMs)
{
    const LedEffectStep& s = step_;
    const int level = lighting::BrightnessOfLevel(s.LEDBrightness);
    const bool atThreshold =
        passes_ >=
        Threshold(s.LEDREGMode == kSpectrum ? kSpectrumPassThresholds : kPassThresholds, s.LEDSpeed);
    // Grows the phase once the passes reached the step's threshold, and starts counting again.
    const auto advance = [&](int count) {
        if (atThreshold) {
            phase_ = NextPhase(phase_, count);
            passes_ = 0;
        }
    };
    switch (s.LEDREGMode) {
    case kBreathing: {
        advance(kBreathingPhases);
        const auto brightness = static_cast<uint8_t>(lighting::BreathingCurve(phase_) * level / 256);
        const lighting::Rgb c =
            s.LEDMultiColor ? lighting::HueWheel(0) : lighting::Rgb{s.red, s.green, s.blue};
        FillAll(device, c.red, c.green, c.blue, brightness);
        break;
    }
    case kStatic:
        advance(kStaticPhases);
        FillAll(device, s.red, s.green, s.blue, static_cast<uint8_t>(level));
        break;
    case kBlink: {
        phase_ = NextPhase(phase_, kBlinkPhases);
        if (atThreshold)
            passes_ = 0;
        const uint32_t period = static_cast<uint32_t>(lighting::BlinkPeriod(s.LEDSpeed)) * 200u;
        if (nowMs - blinkStamp_ >= period) {
            blinkStamp_ = nowMs;
            lit_ = !lit_;
            hueIndex_ = phase_ + kBlinkHueOffset;
        }
        if (!lit_) {
            FillAll(device, 0, 0, 0, 0);
            break;
        }
        const lighting::Rgb c =
            s.LEDMultiColor ? lighting::HueWheel(hueIndex_) : lighting::Rgb{s.red, s.green, s.blue};
        FillAll(device, c.red, c.green, c.blue, static_cast<uint8_t>(level));
        break;
    }
    case kMovingColours: {
        advance(kWheelPhases);
        if (s.LEDMultiColor) {
            int start = (phase_ + 1) % kWheelPhases;
            if (s.LEDDirection)
                start =
                    std::min<int>(static_cast<uint8_t>(-phase_ - kMovingBackwardOffset), kWheelPhases - 1);
            for (int j = 0; j < device.GetLedCount(); ++j) {
                const lighting::Rgb c = lighting::HueWheel(start + kMovingHueSpread * j);
                device.SetLedColour(j, PackFrameEntry(c.red, c.green, c.blue, static_cast<uint8_t>(level)));
            }
        } else {
            for (int j = 0; j < device.GetLedCount(); ++j) {
                const int curve = lighting::ShortBreathingCurve(phase_ + kMovingHueSpread * j);
                device.SetLedColour(
                    j, PackFrameEntry(s.red, s.green, s.blue, static_cast<uint8_t>(curve * level / 256)));
            }
        }
        break;
    }
    case kSpectrum: {
        advance(kWheelPhases);
        const lighting::Rgb c = lighting::HueWheel(phase_);
        FillAll(device, c.red, c.green, c.blue, static_cast<uint8_t>(level));
        break;
    }
    default: // kNothing and unknown modes draw nothing
        break;
    }
}
