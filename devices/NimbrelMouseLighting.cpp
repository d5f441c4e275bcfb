// The mouse's lighting thread and its own effect generators: the wave along the LED groups (mode 0),
// the comet (mode 5), the click ripples (mode 6) and the custom step sequences (modes 10 and above).
// The thread computes frames into the frame buffer and hands each on (FrameReady): the device worker
// sends the ones that changed and the page's LED buttons show them. Lighting thread only.

#include "devices/NimbrelMouseDevice.h"

#include "devices/LightingTables.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <mutex>
#include <pthread.h>

namespace {

constexpr const char* kLightingExitLine = "MS灯光线程设定退出";
// Sequence steps are looked at this often.
constexpr uint32_t kSequenceTickMs = 10;
// The shortest a sequence step shows.
constexpr int32_t kShortestStepMs = 50;
constexpr int kPaletteSize = lighting::kHueWheelSize;
constexpr int kWaveCurveSteps = 96;
// The comet runs to the far end and back.
constexpr int kCometPositions = 2 * (mouse::kLedGroupCount - 1);
// Brightness of the comet's head and of the groups next to it (of 255).
constexpr int kCometFalloff[] = {255, 110, 30};

} // namespace

void CNimbrelMouseDevice::RunLighting(platform::Event& stop)
{
    pthread_setname_np(pthread_self(), "ms-lighting");
    for (;;) {
        // In step with the other devices the synchronised-lighting worker paints the LEDs (or an outside
        // program does).
        if (!commandLink_.IsOpen() || IsFramePaintedElsewhere()) {
            ++idlePasses_;
            if (platform::WaitOne(stop, kIdlePauseMs))
                break;
            continue;
        }
        const LightEffect effect = GetLightEffectRecord();
        // A tick is a millisecond: the speed's threshold of ticks between two frames.
        const uint32_t wait = effect.mode >= mouse::kFirstSequenceMode
                                  ? kSequenceTickMs
                                  : static_cast<uint32_t>(mouse::FrameThreshold(effect.speed));
        if (platform::WaitOne(stop, wait))
            break;
        // The device may have joined the synchronised lighting during the wait.
        if (!IsFramePaintedElsewhere()) {
            GenerateFrame(GetLightEffectRecord());
            FrameReady();
        }
    }
    platform::DebugOutput(kLightingExitLine);
}

void CNimbrelMouseDevice::GenerateFrame(const LightEffect& effect)
{
    switch (effect.mode) {
    case 0:
        ResetReactiveState();
        break;
    case 1:
        EffectSpectrumCycle();
        break;
    case 2:
        EffectBreathing();
        break;
    case 3:
        EffectStatic();
        break;
    case 4:
        EffectBlink();
        break;
    case 5:
        ApplyReactiveState();
        break;
    case 6:
        AdvanceReactiveState();
        break;
    case 7:
        EffectBreathingFourColours();
        break;
    case 8:
        EffectBlinkFourColours();
        break;
    case 9:
        EffectOff();
        break;
    default:
        PlaySequenceStep();
        break;
    }
}

void CNimbrelMouseDevice::ResetReactiveState()
{
    const LightEffect e = GetLightEffectRecord();
    std::array<uint32_t, mouse::kLedCount> frame{};
    mouse::WaveFrame(e, wavePosition_, frame);
    for (int led = 0; led < mouse::kLedCount; ++led)
        SetLedColour(led, frame[static_cast<size_t>(led)]);
    const int period = e.colourful ? kPaletteSize : kWaveCurveSteps;
    wavePosition_ = (wavePosition_ + std::min<int>(e.speed, 4) + 1) % period;
}

void CNimbrelMouseDevice::ApplyReactiveState()
{
    const LightEffect e = GetLightEffectRecord();
    const int head =
        cometPosition_ < mouse::kLedGroupCount ? cometPosition_ : kCometPositions - cometPosition_;
    const lighting::Rgb colour = e.colourful
                                     ? lighting::HueWheel(cometPosition_ * kPaletteSize / kCometPositions)
                                     : lighting::Rgb{e.red, e.green, e.blue};
    const int level = lighting::BrightnessOfLevel(e.brightness);
    for (int g = 0; g < mouse::kLedGroupCount; ++g) {
        const int distance = std::abs(g - head);
        const int glow = distance < static_cast<int>(std::size(kCometFalloff)) ? kCometFalloff[distance] : 0;
        const uint32_t entry =
            PackFrameEntry(colour.red, colour.green, colour.blue, static_cast<uint8_t>(glow * level / 255));
        for (const int led : mouse::LedGroup(g))
            SetLedColour(led, entry);
    }
    cometPosition_ = (cometPosition_ + 1) % kCometPositions;
}

void CNimbrelMouseDevice::AdvanceReactiveState()
{
    const LightEffect e = GetLightEffectRecord();
    const int level = lighting::BrightnessOfLevel(e.brightness);
    for (int led = 0; led < mouse::kLedCount; ++led) {
        const int intensity = GetReactive(led);
        const lighting::Rgb c = lighting::HueWheel(ripplePalette_[static_cast<size_t>(led)]);
        SetLedColour(led,
                     PackFrameEntry(c.red, c.green, c.blue, static_cast<uint8_t>(intensity * level / 255)));
        DecayReactive(led, 0);
    }
}

void CNimbrelMouseDevice::PlaySequenceStep()
{
    std::vector<LedEffectStep> steps;
    {
        std::lock_guard lock(profileLock_);
        steps = sequenceSteps_;
    }
    // Without a sequence the mouse shows what it runs itself for these modes: the wave.
    if (steps.empty()) {
        ResetReactiveState();
        return;
    }
    const uint32_t now = platform::GetTickCount();
    if (sequenceStep_ >= steps.size())
        sequenceStep_ = 0;
    const LedEffectStep& step = steps[sequenceStep_];
    const int32_t shown = std::max(step.Time, kShortestStepMs) * std::max(step.Cyle, 1);
    if (now - sequenceStepStart_ >= static_cast<uint32_t>(shown)) {
        sequenceStep_ = (sequenceStep_ + 1) % steps.size();
        sequenceStepStart_ = now;
    }
    const LedEffectStep& current = steps[sequenceStep_];
    const lighting::Rgb colour =
        current.LEDMultiColor ? lighting::HueWheel(static_cast<int>((now / kSequenceTickMs) % kPaletteSize))
                              : lighting::Rgb{current.red, current.green, current.blue};
    FillFrame(colour.red, colour.green, colour.blue, lighting::BrightnessOfLevel(current.LEDBrightness));
}
