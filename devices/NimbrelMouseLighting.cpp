// The mouse's lighting thread: it has the lighting engine compute each frame of the mouse's mode (its own
// wave, comet, click ripples and custom step sequences among them) into the frame buffer and hands each
// on (FrameReady): the device worker sends the ones that changed and the page's LED buttons show them.

#include "devices/NimbrelMouseDevice.h"

#include "lighting/KindEffects.h"
#include "platform/DebugOutput.h"

#include <mutex>
#include <pthread.h>

namespace {

constexpr const char* kLightingExitLine = "MS灯光线程设定退出";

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
                                  ? mouse::kSequenceTickMs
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

void CNimbrelMouseDevice::TakeLightingRequests(uint32_t nowMs)
{
    if (clearReactive_.exchange(false))
        ClearReactiveState();
    if (restartSequence_.exchange(false)) {
        // The first step shows for its whole time.
        lightState_.mouse.sequenceStep = 0;
        lightState_.mouse.sequenceStepStart = nowMs;
    }
    if (uint32_t seed = clickSeed_.exchange(0)) {
        // Each LED starts its ripple at its own place of the palette.
        for (int led = 0; led < mouse::kLedCount; ++led) {
            seed = seed * 1103515245u + 12345u;
            SetReactive(led, 255);
            lightState_.mouse.ripplePalette[static_cast<size_t>(led)] =
                static_cast<uint8_t>((seed >> 16) % 192);
        }
    }
}

void CNimbrelMouseDevice::GenerateFrame(const LightEffect& effect)
{
    lighting::Inputs in = LightingInputs();
    TakeLightingRequests(in.nowMs);
    in.effect = effect;
    std::vector<LedEffectStep> steps;
    if (effect.mode >= mouse::kFirstSequenceMode) {
        std::lock_guard lock(profileLock_);
        steps = sequenceSteps_;
    }
    in.steps = steps;
    StepLighting([&](lighting::State& state, lighting::Frame& frame) {
        lighting::RunEffect(lighting::Kind::Mouse, effect.mode, state, in, frame);
    });
}

void CNimbrelMouseDevice::ResetReactiveState()
{
    RunLightingEffect(lighting::MouseWave);
}

void CNimbrelMouseDevice::ApplyReactiveState()
{
    RunLightingEffect(lighting::MouseComet);
}

void CNimbrelMouseDevice::AdvanceReactiveState()
{
    RunLightingEffect(lighting::MouseRipples);
}
