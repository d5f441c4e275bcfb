// The keyboard's computed effects: one step of each lighting mode into the frame buffer, the reactive
// ripples and the preparation of a mode. Lighting thread only (tests call them directly).

#include "devices/NimbrelKeyboardDevice.h"

#include "devices/KeyboardLightingTables.h"
#include "devices/LightingTables.h"
#include "platform/Event.h"

#include <algorithm>
#include <mutex>

namespace {

using keyboard::kMatrixColumns;
using keyboard::kMatrixRows;
using keyboard::kNoPosition;

constexpr int kWheel = lighting::kHueWheelSize;
constexpr int kShortCurve = lighting::kShortBreathingSize;
constexpr uint8_t kFull = 255;
// Decay style the effects use.
constexpr int kEffectDecay = 28;

// Hue shifts and steps of the effects.
constexpr int kWaveColumnHueShift = 7;
constexpr int kRainbowHueShift = 2;
constexpr int kWaveOrderShift = 5;
constexpr int kBreathingColumnHue = 21;
constexpr int kStaticRingStartHue = 138;
constexpr int kStaticRingHueStep = 12;
constexpr int kRippleFadeHueStep = 7;
constexpr int kRowHueShift = 24;
constexpr int kRingHueStep = 7;
constexpr int kPatternFade = 5;
constexpr int kPatternHueStep = 3;
constexpr int kRainDrops = 6;
constexpr int kSpreadRise = 15;
constexpr int kSpreadFall = 5;
constexpr int kStartHueSpread = 33;
constexpr int kStartHueWrapSpread = 97;
constexpr int kTwinkleStep = 2;
constexpr int kTwinkleSlowStep = 1;
constexpr int kPulseColumn = 9;
constexpr int kSweepColumn = 8;
constexpr int kMiddleRows[] = {2, 3};
// Mode 17: the hue index of each value of effect byte 11.
constexpr uint8_t kLevelColourHues[] = {174, 25, 70, 95};

// Modes with a preparation or a meaning of their own.
enum Mode : int
{
    kModeSequence = 0,
    kModeSpread = 7,
    kModeCycleKeys = 11,
    kModeRipplePulse = 13,
    kModeTwinkle = 15,
    kModeDualRipple = 16,
    kModeSequence2 = 19,
    kModeCustomColours = 20,
    kModeTwinkleSlow = 22,
    kModePattern = 24,
    kModeSpread2 = 25,
    kModeMusic = 29,
    kModeAudioColour = 30
};

template <class F>
void ForEachMatrixKey(F fn)
{
    for (int c = 0; c < kMatrixColumns; ++c)
        for (int r = 0; r < kMatrixRows; ++r)
            if (const uint8_t p = keyboard::MatrixKey(c, r); p != kNoPosition)
                fn(c, r, p);
}

uint8_t Scale(int value, int level)
{
    return static_cast<uint8_t>(value * level / 256);
}

} // namespace

CNimbrelKeyboardDevice::Effect CNimbrelKeyboardDevice::EffectOfMode(int mode)
{
    using K = CNimbrelKeyboardDevice;
    static constexpr Effect kEffects[] = {
        &K::PlaySequence,
        &K::EffectWaveColumns,
        &K::EffectRainbowColumns,
        &K::EffectWaveOrder,
        &K::EffectSpectrumCycle,
        &K::EffectBreathing,
        &K::EffectStatic,
        &K::EffectSpreadLevels,
        &K::EffectRippleFade,
        &K::EffectRipple,
        &K::EffectRain,
        &K::EffectCycleKeys,
        &K::EffectWaveRows,
        &K::EffectRipplePulse,
        &K::EffectRippleSweep,
        &K::EffectTwinkle,
        &K::EffectDualRipple,
        &K::EffectLevelColour,
        &K::EffectRings,
        &K::PlaySequence,
        &K::EffectCustomColours,
        &K::EffectOff,
        &K::EffectTwinkleSlow,
        &K::EffectBlink,
        &K::EffectPattern,
        &K::EffectSpreadLevels,
        &K::EffectBreathingFourColours,
        &K::EffectBlinkFourColours,
        &K::EffectSweep,
        &K::EffectMusic,
        &K::EffectAudioColour,
    };
    static_assert(std::size(kEffects) == keyboard::kHighestMode + 1);
    return mode >= 0 && mode <= keyboard::kHighestMode ? kEffects[mode] : &K::PlaySequence;
}

bool CNimbrelKeyboardDevice::IsMusicMode(int mode)
{
    return mode == kModeMusic || mode == kModeAudioColour;
}

void CNimbrelKeyboardDevice::RunEffect(int mode)
{
    stepEffect_ = GetLightEffectRecord();
    stepEffect_.mode = static_cast<uint8_t>(mode);
    (this->*EffectOfMode(mode))();
}

// Preparing a mode ----------------------------------------------------------------------------------------

void CNimbrelKeyboardDevice::PrepareMode(int mode)
{
    ResetReactiveState();
    stepEffect_ = GetLightEffectRecord();
    // What the mode draws from: the profile's custom colours and sequence steps (files, read here on
    // the lighting thread rather than where the mode was chosen).
    std::vector<uint32_t> colours;
    std::vector<LedEffectStep> steps;
    const bool sequence = EffectOfMode(mode) == &CNimbrelKeyboardDevice::PlaySequence;
    if (mode == kModeCustomColours)
        colours = CustomColourFrame();
    if (sequence) {
        std::lock_guard lock(profileLock_);
        profile_.LoadLightLibrary(profile_.GetLightLibraryPath());
        steps = profile_.GetCustomEffectSteps();
    }
    {
        std::lock_guard lock(lightingLock_);
        if (mode == kModeCustomColours)
            customFrame_ = std::move(colours);
        if (sequence)
            sequenceSteps_ = std::move(steps);
    }
    // Keys the mode does not draw stay dark.
    EffectOff();
    switch (mode) {
    case kModeCycleKeys: {
        // Start hues spread over the keys, a longer stride where the wheel wraps.
        int hue = 0;
        for (int p = 0; p < keyboard::kStatePositions; ++p) {
            lighting_.hueIndex[static_cast<size_t>(p)] = static_cast<uint8_t>(hue);
            hue += kStartHueSpread;
            if (hue >= kWheel)
                hue = (hue - kStartHueSpread + kStartHueWrapSpread) % kWheel;
        }
        break;
    }
    case kModeRipplePulse:
        SeedColumn(kPulseColumn);
        break;
    case kModeTwinkle:
    case kModeTwinkleSlow:
        // Staggered glow times and hues down the slanted columns, so the keys do not twinkle together.
        for (int c = 0; c < kMatrixColumns; ++c) {
            for (int r = 0; r < keyboard::kColumnMatrixRows; ++r) {
                const uint8_t p = keyboard::ColumnMatrixKey(c, r);
                if (p >= keyboard::kStatePositions)
                    continue;
                lighting_.glowTime[p] = static_cast<uint8_t>(lighting_.Next() % lighting::kGlowCurveSize);
                lighting_.hueIndex[p] = mode == kModeTwinkleSlow
                                            ? static_cast<uint8_t>((c * 8 + r * 16) % kWheel)
                                            : static_cast<uint8_t>(lighting_.Next() % kWheel);
                reactive_[p] = kFull;
            }
        }
        break;
    case kModeDualRipple:
        for (int r : kMiddleRows) {
            SeedRipple(keyboard::MatrixKey(1, r));
            SeedRipple(keyboard::MatrixKey(kMatrixColumns - 1, r));
        }
        break;
    case kModePattern:
        reactive_.fill(0);
        break;
    default:
        break;
    }
}

// Reactive state ------------------------------------------------------------------------------------------

void CNimbrelKeyboardDevice::ResetReactiveState()
{
    stepCounter_ = 0;
    paletteIndex_ = 0;
    ClearReactiveState();
    lighting_.Clear();
}

void CNimbrelKeyboardDevice::SeedRipple(int position)
{
    for (int c = 0; c < kMatrixColumns; ++c)
        for (int r = 0; r < kMatrixRows; ++r)
            if (position >= 0 && position != kNoPosition && keyboard::MatrixKey(c, r) == position)
                for (auto& front : lighting_.fronts)
                    front[static_cast<size_t>(c)] |= static_cast<uint8_t>(1u << r);
}

void CNimbrelKeyboardDevice::SeedColumn(int column)
{
    for (int r = 0; r < kMatrixRows; ++r)
        SeedRipple(keyboard::MatrixKey(column, r));
}

void CNimbrelKeyboardDevice::ApplyReactiveState()
{
    const bool colourful = stepEffect_.colourful != 0;
    ForEachMatrixKey([&](int c, int r, uint8_t p) {
        bool lit = false;
        for (const auto& front : lighting_.fronts)
            lit = lit || (front[static_cast<size_t>(c)] >> r & 1) != 0;
        if (!lit)
            return;
        reactive_[p] = kFull;
        if (colourful)
            lighting_.hueIndex[p] = static_cast<uint8_t>(lighting_.Next() % kWheel);
    });
}

void CNimbrelKeyboardDevice::AdvanceReactiveState()
{
    auto& fronts = lighting_.fronts;
    auto& left = fronts[keyboard::kFrontLeft];
    std::copy(left.begin() + 1, left.end(), left.begin());
    left.back() = 0;
    auto& right = fronts[keyboard::kFrontRight];
    std::copy_backward(right.begin(), right.end() - 1, right.end());
    right.front() = 0;
    constexpr uint8_t kRows = (1u << kMatrixRows) - 1;
    for (uint8_t& column : fronts[keyboard::kFrontUp])
        column = static_cast<uint8_t>(column >> 1);
    for (uint8_t& column : fronts[keyboard::kFrontDown])
        column = static_cast<uint8_t>((column << 1) & kRows);
}

// Shared steps --------------------------------------------------------------------------------------------

void CNimbrelKeyboardDevice::SetKey(int position, lighting::Rgb colour, uint8_t brightness)
{
    SetLedColour(position, PackFrameEntry(colour.red, colour.green, colour.blue, brightness));
}

lighting::Rgb CNimbrelKeyboardDevice::EffectColour(int hueIndex) const
{
    return stepEffect_.colourful ? lighting::HueWheel(hueIndex)
                                 : lighting::Rgb{stepEffect_.red, stepEffect_.green, stepEffect_.blue};
}

uint8_t CNimbrelKeyboardDevice::Level() const
{
    return lighting::BrightnessOfLevel(stepEffect_.brightness);
}

void CNimbrelKeyboardDevice::StepEffectCounter(uint8_t limit)
{
    stepCounter_ = lighting::StepCounter(stepEffect_.direction == 1, limit, stepCounter_, 1);
}

void CNimbrelKeyboardDevice::ShowIntensities(int decayStyle, int hueStep)
{
    const int level = Level();
    ForEachMatrixKey([&](int, int, uint8_t p) {
        DecayReactive(p, decayStyle);
        SetKey(p, EffectColour(lighting_.hueIndex[p]), Scale(reactive_[p], level));
        lighting_.hueIndex[p] = static_cast<uint8_t>((lighting_.hueIndex[p] + hueStep) % kWheel);
    });
}

// Column, row and order waves -----------------------------------------------------------------------------

void CNimbrelKeyboardDevice::EffectWaveColumns()
{
    const bool colourful = stepEffect_.colourful != 0;
    StepEffectCounter(colourful ? kWheel : kShortCurve);
    const int level = Level();
    ForEachMatrixKey([&](int c, int, uint8_t p) {
        const int at = stepCounter_ + kWaveColumnHueShift * c;
        if (colourful)
            SetKey(p, lighting::HueWheel(at), static_cast<uint8_t>(level));
        else
            SetKey(p, EffectColour(0), Scale(lighting::ShortBreathingCurve(at), level));
    });
}

void CNimbrelKeyboardDevice::EffectRainbowColumns()
{
    const bool colourful = stepEffect_.colourful != 0;
    StepEffectCounter(colourful ? kWheel : kShortCurve);
    const int level = Level();
    ForEachMatrixKey([&](int c, int, uint8_t p) {
        if (colourful)
            SetKey(p, lighting::HueWheel(stepCounter_ + kRainbowHueShift * c), static_cast<uint8_t>(level));
        else
            SetKey(p, EffectColour(0),
                   Scale(lighting::GlowCurve((stepCounter_ + c) % lighting::kGlowCurveSize), level));
    });
}

void CNimbrelKeyboardDevice::EffectWaveOrder()
{
    const bool colourful = stepEffect_.colourful != 0;
    StepEffectCounter(colourful ? kWheel : kShortCurve);
    const int level = Level();
    const auto order = keyboard::WaveOrder();
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == kNoPosition)
            continue;
        const int at = stepCounter_ + kWaveOrderShift * static_cast<int>(i);
        if (colourful)
            SetKey(order[i], lighting::HueWheel(at), static_cast<uint8_t>(level));
        else
            SetKey(order[i], EffectColour(0), Scale(lighting::ShortBreathingCurve(at), level));
    }
}

void CNimbrelKeyboardDevice::EffectWaveRows()
{
    const bool colourful = stepEffect_.colourful != 0;
    StepEffectCounter(colourful ? kWheel : kShortCurve);
    const int level = Level();
    ForEachMatrixKey([&](int, int r, uint8_t p) {
        const int at = stepCounter_ + kRowHueShift * r;
        if (colourful)
            SetKey(p, lighting::HueWheel(at), static_cast<uint8_t>(level));
        else
            SetKey(p, EffectColour(0), Scale(lighting::ShortBreathingCurve(at), level));
    });
}

// Whole-keyboard colours ----------------------------------------------------------------------------------

void CNimbrelKeyboardDevice::EffectBreathing()
{
    stepEffect_ = GetLightEffectRecord();
    StepEffectCounter(lighting::kBreathingCurveSize);
    const uint8_t brightness = Scale(lighting::BreathingCurve(stepCounter_), Level());
    ForEachMatrixKey(
        [&](int c, int, uint8_t p) { SetKey(p, EffectColour(kBreathingColumnHue * c), brightness); });
}

void CNimbrelKeyboardDevice::EffectStatic()
{
    stepEffect_ = GetLightEffectRecord();
    const int level = Level();
    ForEachMatrixKey([&](int, int, uint8_t p) {
        const int ring = keyboard::RingOf(p);
        SetKey(p, EffectColour(kStaticRingStartHue - kStaticRingHueStep * ring), static_cast<uint8_t>(level));
    });
}

void CNimbrelKeyboardDevice::EffectCycleKeys()
{
    const int step = stepEffect_.direction == 1 ? 1 : kWheel - 1;
    const auto level = static_cast<uint8_t>(Level());
    ForEachMatrixKey([&](int, int, uint8_t p) {
        lighting_.hueIndex[p] = static_cast<uint8_t>((lighting_.hueIndex[p] + step) % kWheel);
        SetKey(p, lighting::HueWheel(lighting_.hueIndex[p]), level);
    });
}

void CNimbrelKeyboardDevice::EffectLevelColour()
{
    const int choice = stepEffect_.kindBytes[keyboard::kEffectByte11 - 8];
    const uint8_t hue = choice >= 1 && choice <= 3 ? kLevelColourHues[choice] : kLevelColourHues[0];
    const lighting::Rgb colour = lighting::HueWheel(hue);
    const auto level = static_cast<uint8_t>(Level());
    ForEachMatrixKey([&](int, int, uint8_t p) { SetKey(p, colour, level); });
}

void CNimbrelKeyboardDevice::EffectRings()
{
    StepEffectCounter(kWheel);
    const auto level = static_cast<uint8_t>(Level());
    ForEachMatrixKey([&](int, int, uint8_t p) {
        SetKey(p, lighting::HueWheel(stepCounter_ + kRingHueStep * keyboard::RingOf(p)), level);
    });
}

void CNimbrelKeyboardDevice::EffectCustomColours()
{
    const int level = Level();
    std::lock_guard lock(lightingLock_);
    for (size_t p = 0; p < customFrame_.size(); ++p) {
        const uint32_t c = customFrame_[p];
        SetLedColour(static_cast<int>(p),
                     PackFrameEntry(FrameEntryByte(c, 0), FrameEntryByte(c, 1), FrameEntryByte(c, 2),
                                    static_cast<uint8_t>(FrameEntryByte(c, 3) * level / 255)));
    }
}

void CNimbrelKeyboardDevice::EffectAudioColour()
{
    std::array<int32_t, 6> levels{};
    {
        std::lock_guard lock(audioLock_);
        levels = audioLevels_;
    }
    const auto channel = [&](size_t i) { return static_cast<uint8_t>(std::clamp(levels[i], 0, 255)); };
    const lighting::Rgb colour{channel(0), channel(1), channel(2)};
    const auto level = static_cast<uint8_t>(Level());
    ForEachMatrixKey([&](int, int, uint8_t p) { SetKey(p, colour, level); });
}

void CNimbrelKeyboardDevice::PlaySequence()
{
    lighting_.sequence.Play(*this, sequenceSteps_, lightingLock_, platform::GetTickCount());
}

// Reactive effects ----------------------------------------------------------------------------------------

void CNimbrelKeyboardDevice::EffectSpreadLevels()
{
    const int level = Level();
    ForEachMatrixKey([&](int, int, uint8_t p) {
        uint8_t& value = lighting_.spreadLevel[p];
        uint8_t& state = lighting_.spreadState[p];
        if (state == keyboard::kSpreadRising) {
            value = static_cast<uint8_t>(std::min(value + kSpreadRise, 255));
            if (value == 255)
                state = keyboard::kSpreadFalling;
        } else if (state == keyboard::kSpreadFalling) {
            value = static_cast<uint8_t>(std::max(value - kSpreadFall, 0));
            if (value == 0)
                state = keyboard::kSpreadNone;
        }
        SetKey(p, EffectColour(lighting_.hueIndex[p]), Scale(value, level));
    });
}

void CNimbrelKeyboardDevice::EffectRippleFade()
{
    ApplyReactiveState();
    AdvanceReactiveState();
    ShowIntensities(kEffectDecay, kRippleFadeHueStep);
}

void CNimbrelKeyboardDevice::EffectRipple()
{
    ApplyReactiveState();
    AdvanceReactiveState();
    // This ripple runs sideways only.
    lighting_.fronts[keyboard::kFrontUp].fill(0);
    lighting_.fronts[keyboard::kFrontDown].fill(0);
    ShowIntensities(kEffectDecay, 0);
}

void CNimbrelKeyboardDevice::EffectRipplePulse()
{
    if (!lighting_.AnyFront())
        SeedColumn(kPulseColumn);
    EffectRippleFade();
}

void CNimbrelKeyboardDevice::EffectRippleSweep()
{
    if (++lighting_.subCounter % 2 == 0)
        SeedColumn(kSweepColumn);
    EffectRipple();
}

void CNimbrelKeyboardDevice::EffectDualRipple()
{
    if (!lighting_.AnyFront())
        for (int r : kMiddleRows) {
            SeedRipple(keyboard::MatrixKey(1, r));
            SeedRipple(keyboard::MatrixKey(kMatrixColumns - 1, r));
        }
    EffectRippleFade();
}

void CNimbrelKeyboardDevice::EffectRain()
{
    const auto start = keyboard::RandomStartKeys();
    for (int i = 0; i < kRainDrops; ++i) {
        const uint8_t p = start[lighting_.Next() % start.size()];
        if (p >= keyboard::kStatePositions)
            continue;
        reactive_[p] = kFull;
        lighting_.hueIndex[p] = static_cast<uint8_t>(lighting_.Next() % kWheel);
    }
    ShowIntensities(kEffectDecay, 0);
}

void CNimbrelKeyboardDevice::Twinkle(int step)
{
    const int level = Level();
    ForEachMatrixKey([&](int, int, uint8_t p) {
        int time = lighting_.glowTime[p] + step;
        if (time >= lighting::kGlowCurveSize) {
            time = 0;
            lighting_.hueIndex[p] = static_cast<uint8_t>(lighting_.Next() % kWheel);
        }
        lighting_.glowTime[p] = static_cast<uint8_t>(time);
        SetKey(p, EffectColour(lighting_.hueIndex[p]), Scale(lighting::GlowCurve(time), level));
    });
}

void CNimbrelKeyboardDevice::EffectTwinkle()
{
    Twinkle(kTwinkleStep);
}

void CNimbrelKeyboardDevice::EffectTwinkleSlow()
{
    Twinkle(kTwinkleSlowStep);
}

void CNimbrelKeyboardDevice::EffectPattern()
{
    const int frame = lighting_.subCounter % keyboard::kPatternFrames;
    lighting_.subCounter = static_cast<uint8_t>((frame + 1) % keyboard::kPatternFrames);
    ForEachMatrixKey([&](int, int, uint8_t p) {
        reactive_[p] = static_cast<uint8_t>(std::max(reactive_[p] - kPatternFade, 0));
    });
    for (uint8_t p : keyboard::PatternFrame(frame))
        if (p < keyboard::kStatePositions)
            reactive_[p] = kFull;
    lighting_.patternHue = static_cast<uint8_t>((lighting_.patternHue + kPatternHueStep) % kWheel);
    const int level = Level();
    const lighting::Rgb colour = EffectColour(lighting_.patternHue);
    ForEachMatrixKey([&](int, int, uint8_t p) { SetKey(p, colour, Scale(reactive_[p], level)); });
}

void CNimbrelKeyboardDevice::EffectSweep()
{
    const auto order = keyboard::SnakeOrder();
    int head = lighting_.sweepHead % static_cast<int>(order.size());
    if (order[static_cast<size_t>(head)] == kNoPosition)
        head = 0;
    const uint8_t p = order[static_cast<size_t>(head)];
    lighting_.sweepHead = head + 1;
    ForEachMatrixKey([&](int, int, uint8_t key) { DecayReactive(key, kEffectDecay); });
    reactive_[p] = kFull;
    lighting_.hueIndex[p] = static_cast<uint8_t>(head * kWheel / static_cast<int>(order.size()));
    const int level = Level();
    ForEachMatrixKey([&](int, int, uint8_t key) {
        SetKey(key, EffectColour(lighting_.hueIndex[key]), Scale(reactive_[key], level));
    });
}
