#include "lighting/SyncEffect.h"

#include "lighting/LightEffect.h"
#include "lighting/LightingTables.h"

#include <array>

namespace synclight {

namespace {

// Each kind's mode for the effect types 0-4.
struct KindModes
{
    lighting::Kind kind;
    std::array<int, kEffectTypes> modes;
};
constexpr KindModes kKindModes[] = {
    {lighting::Kind::Keyboard, {5, 6, 23, 4, 21}},
    {lighting::Kind::Mouse, {2, 3, 4, 1, 9}},
    {lighting::Kind::MousePad, {2, 3, 4, 1, 8}},
    {lighting::Kind::Headset, {2, 3, 4, 1, 8}},
};

const KindModes* ModesOf(lighting::Kind kind)
{
    for (const KindModes& k : kKindModes)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// Ticks per frame by speed level, the same for every effect type.
constexpr std::array<uint8_t, 15> kSpeedTable = {28, 23, 18, 13, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The colour wheel position moves this far per breath and per flash.
constexpr uint8_t kBreathingColourStep = 16;
constexpr uint8_t kFlashColourStep = 14;
constexpr uint32_t kFlashUnitMs = 200;

} // namespace

std::optional<int> EffectTypeOfMode(lighting::Kind kind, int mode)
{
    if (const KindModes* k = ModesOf(kind))
        for (int type = 0; type < kEffectTypes; ++type)
            if (k->modes[static_cast<size_t>(type)] == mode)
                return type;
    return std::nullopt;
}

std::optional<int> ModeOfEffectType(lighting::Kind kind, int type)
{
    const KindModes* k = ModesOf(kind);
    if (!k || type < 0 || type >= kEffectTypes)
        return std::nullopt;
    return k->modes[static_cast<size_t>(type)];
}

int Threshold(int type, int speedLevel)
{
    if (type < 0 || type >= kEffectTypes || speedLevel < 0 ||
        speedLevel >= static_cast<int>(kSpeedTable.size()))
        return 0;
    return kSpeedTable[static_cast<size_t>(speedLevel)];
}

} // namespace synclight

std::optional<uint32_t> CSyncFrameGenerator::Step(const SyncEffect& e, uint32_t nowMs)
{
    using namespace synclight;
    const uint8_t level = lighting::BrightnessOfLevel(e.brightness);
    switch (e.type) {
    case kBreathing: {
        phase_ = lighting::StepCounter(e.direction != 0, lighting::kBreathingCurveSize, phase_, 1);
        lighting::Rgb c{e.red, e.green, e.blue};
        if (e.sevenColour) {
            if (phase_ <= 1)
                breathingColour_ = lighting::StepCounter(true, lighting::kHueWheelSize, breathingColour_,
                                                         kBreathingColourStep);
            c = lighting::HueWheel(breathingColour_);
        }
        return PackFrameEntry(c.red, c.green, c.blue,
                              static_cast<uint8_t>(level * lighting::BreathingCurve(phase_) / 256));
    }
    case kSteady:
        return PackFrameEntry(e.red, e.green, e.blue, level);
    case kFlashing: {
        const uint32_t period = static_cast<uint32_t>(Threshold(kBreathing, e.speed)) * kFlashUnitMs;
        if (nowMs - lastFlashMs_ >= period) {
            flashLit_ = !flashLit_;
            lastFlashMs_ = nowMs;
            flashColour_ = static_cast<uint8_t>(flashColour_ + kFlashColourStep);
            if (flashColour_ >= lighting::kHueWheelSize)
                flashColour_ = 0;
        }
        if (!flashLit_)
            return PackFrameEntry(0, 0, 0, 0);
        const lighting::Rgb c =
            e.sevenColour ? lighting::HueWheel(flashColour_) : lighting::Rgb{e.red, e.green, e.blue};
        return PackFrameEntry(c.red, c.green, c.blue, level);
    }
    case kColourCycle: {
        cycle_ = lighting::StepCounter(true, lighting::kHueWheelSize, cycle_, 1);
        const lighting::Rgb c = lighting::HueWheel(cycle_);
        return PackFrameEntry(c.red, c.green, c.blue, level);
    }
    case kOff:
        return PackFrameEntry(0, 0, 0, 0);
    default:
        return std::nullopt;
    }
}
