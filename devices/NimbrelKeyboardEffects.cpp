// The keyboard's computed effects: the lighting engine steps each mode into the frame buffer from the
// keyboard's inputs (the live effect, the profile's custom colours and sequence, the audio). Lighting
// thread only (tests call them directly).

#include "devices/NimbrelKeyboardDevice.h"

#include "lighting/KindEffects.h"
#include "platform/Event.h"

#include <mutex>

namespace {

constexpr int kModeMusic = 29;
constexpr int kModeAudioColour = 30;

} // namespace

bool CNimbrelKeyboardDevice::IsMusicMode(int mode)
{
    return lighting::IsKeyboardMusicMode(mode);
}

lighting::Inputs CNimbrelKeyboardDevice::StepInputs(int mode, StepData& data)
{
    lighting::Inputs in = LightingInputs();
    const bool sequence = lighting::IsKeyboardSequenceMode(mode);
    if (sequence || mode == keyboard::kModeCustomColours || mode == kModeMusic) {
        std::lock_guard lock(lightingLock_);
        if (sequence)
            data.steps = sequenceSteps_;
        if (mode == keyboard::kModeCustomColours)
            data.colours = customFrame_;
        in.audio = audioLight_;
    }
    if (mode == kModeMusic || mode == kModeAudioColour) {
        std::lock_guard lock(audioLock_);
        if (mode == kModeMusic) {
            // Each step takes the bands delivered since the last one; without new ones the keys fade.
            in.bands = spectrum_;
            spectrum_.fill(0);
        }
        in.audioLevels = audioLevels_;
    }
    if (mode == kModeMusic)
        in.beats = pendingRipples_.exchange(0);
    in.steps = data.steps;
    in.customColours = data.colours;
    return in;
}

void CNimbrelKeyboardDevice::RunEffect(int mode)
{
    StepData data;
    const lighting::Inputs in = StepInputs(mode, data);
    StepLighting([&](lighting::State& state, lighting::Frame& frame) {
        lighting::RunEffect(lighting::Kind::Keyboard, mode, state, in, frame);
    });
}

void CNimbrelKeyboardDevice::PrepareMode(int mode)
{
    // What the mode draws from: the profile's custom colours and sequence steps (files, read here on
    // the lighting thread rather than where the mode was chosen).
    std::vector<uint32_t> colours;
    std::vector<LedEffectStep> steps;
    const bool sequence = lighting::IsKeyboardSequenceMode(mode);
    if (mode == keyboard::kModeCustomColours)
        colours = CustomColourFrame();
    if (sequence) {
        std::lock_guard lock(profileLock_);
        profile_.LoadLightLibrary(profile_.GetLightLibraryPath());
        steps = profile_.GetCustomEffectSteps();
    }
    {
        std::lock_guard lock(lightingLock_);
        if (mode == keyboard::kModeCustomColours)
            customFrame_ = std::move(colours);
        if (sequence)
            sequenceSteps_ = std::move(steps);
    }
    const lighting::Inputs in = LightingInputs();
    StepLighting([&](lighting::State& state, lighting::Frame& frame) {
        lighting::PrepareKeyboardMode(mode, state, in, frame);
    });
}

void CNimbrelKeyboardDevice::ResetReactiveState()
{
    lighting::ResetKeyboardState(lightState_);
}

void CNimbrelKeyboardDevice::SeedRipple(int position)
{
    lighting::SeedRipple(lightState_, position);
}

void CNimbrelKeyboardDevice::ApplyReactiveState()
{
    lighting::ApplyRipples(lightState_);
}

void CNimbrelKeyboardDevice::AdvanceReactiveState()
{
    lighting::AdvanceRipples(lightState_);
}
