#pragma once
// The synchronised effect: one lighting effect computed on the computer and painted on every device
// that takes part, so that keyboard, mouse, mouse pad and headset breathe, flash or cycle in step.
// SyncEffect is the effect's settings; CSyncFrameGenerator computes its frames, one colour for every
// LED of every device, from the five effect types; the mode tables translate between a kind's lighting
// modes and the effect types.
//
// Plain data and arithmetic; CSyncFrameGenerator belongs to one thread (the synchronised-lighting
// worker).

#include "lighting/Effects.h"

#include <cstdint>
#include <optional>

namespace synclight {

enum EffectType : uint8_t
{
    kBreathing = 0,
    kSteady = 1,
    kFlashing = 2,
    kColourCycle = 3,
    kOff = 4
};
inline constexpr int kEffectTypes = 5;

// A clock tick of the frame timing: the generator of a speed level runs every Threshold ticks.
inline constexpr uint32_t kTickMs = 2;

// The effect type of a kind's lighting mode; nothing for a mode with no synchronised form.
std::optional<int> EffectTypeOfMode(lighting::Kind kind, int mode);
// The kind's mode for an effect type; nothing for an unknown type.
std::optional<int> ModeOfEffectType(lighting::Kind kind, int type);
// Ticks between two frames of an effect type at a speed level (0 for levels 5 and up: every tick).
int Threshold(int type, int speedLevel);

} // namespace synclight

struct SyncEffect
{
    uint8_t type = synclight::kOff;
    uint8_t brightness = 0; // level 0-4
    uint8_t speed = 0;      // level 0-14
    uint8_t direction = 0;  // non-zero: the breathing phase runs upwards
    uint8_t sevenColour = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const SyncEffect&) const = default;
};

class CSyncFrameGenerator
{
public:
    // Runs the generator of the effect's type once, at the clock value nowMs, and answers the frame
    // entry (red, green, blue, brightness; PackFrameEntry) every LED gets; nothing for a type above 4.
    std::optional<uint32_t> Step(const SyncEffect& effect, uint32_t nowMs);

    uint8_t BreathingPhase() const { return phase_; }
    uint8_t BreathingColourPosition() const { return breathingColour_; }
    uint8_t FlashColourPosition() const { return flashColour_; }
    uint8_t CyclePosition() const { return cycle_; }
    bool FlashLit() const { return flashLit_; }

private:
    uint8_t phase_ = 0;
    uint8_t breathingColour_ = 0;
    uint8_t flashColour_ = 0;
    uint8_t cycle_ = 0;
    bool flashLit_ = false;
    uint32_t lastFlashMs_ = 0;
};
