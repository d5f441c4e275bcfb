// The keyboard's computed effects: one step of each lighting mode into the frame, the reactive ripples
// and the preparation of a mode.

#include "lighting/KeyboardSteps.h"
#include "lighting/KindEffects.h"

#include <algorithm>
#include <array>

namespace lighting {
namespace {

using namespace keyboard_steps;

constexpr int kShortCurve = kShortBreathingSize;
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
// Modes 7 and 25: a spread starts at the centre key whenever none is under way; each key passes it on
// to its dark neighbours, their hue index a step further.
constexpr int kSpreadCentreKey = 49;
constexpr int kSpreadHueStep = 6;
constexpr int kSpreadWaveHueStep = 40;
constexpr int kStartHueSpread = 33;
constexpr int kStartHueWrapSpread = 97;
constexpr int kTwinkleStep = 2;
constexpr int kTwinkleSlowStep = 1;
constexpr int kPulseColumn = 9;
constexpr int kSweepColumn = 8;
constexpr int kMiddleRows[] = {2, 3};
// Mode 17: the hue index of each value of effect byte 11.
constexpr uint8_t kLevelColourHues[] = {174, 25, 70, 95};
constexpr int kEffectByte11 = 11;

// Modes with a preparation of their own.
enum Mode : int
{
    kModeCycleKeys = 11,
    kModeRipplePulse = 13,
    kModeTwinkle = 15,
    kModeDualRipple = 16,
    kModeTwinkleSlow = 22,
    kModePattern = 24,
};

// The key starts to rise (modes 7 and 25), from whatever level it has.
void StartSpread(State& s, int position)
{
    if (position >= 0 && position < keyboard::kStatePositions)
        s.keyboard.spreadState[static_cast<size_t>(position)] = keyboard::kSpreadRising;
}

// Every key of the matrix column (all rows) starts a ripple.
void SeedColumn(State& s, int column)
{
    for (int r = 0; r < kMatrixRows; ++r)
        SeedRipple(s, keyboard::MatrixKey(column, r));
}

void SeedMiddleRows(State& s)
{
    for (int r : kMiddleRows) {
        SeedRipple(s, keyboard::MatrixKey(1, r));
        SeedRipple(s, keyboard::MatrixKey(kMatrixColumns - 1, r));
    }
}

// Every matrix key decays by the style and shows its intensity; its hue index moves by hueStep.
void ShowIntensities(State& s, Frame& frame, int decayStyle, int hueStep)
{
    const int level = Level(s);
    ForEachMatrixKey([&](int, int, uint8_t p) {
        DecayReactive(s, p, decayStyle);
        SetKey(frame, p, EffectColour(s, s.keyboard.hueIndex[p]), Scale(s.reactive[p], level));
        s.keyboard.hueIndex[p] = static_cast<uint8_t>((s.keyboard.hueIndex[p] + hueStep) % kWheel);
    });
}

void Twinkle(State& s, Frame& frame, int step)
{
    const int level = Level(s);
    ForEachMatrixKey([&](int, int, uint8_t p) {
        int time = s.keyboard.glowTime[p] + step;
        if (time >= kGlowCurveSize) {
            time = 0;
            s.keyboard.hueIndex[p] = static_cast<uint8_t>(s.keyboard.Next() % kWheel);
        }
        s.keyboard.glowTime[p] = static_cast<uint8_t>(time);
        SetKey(frame, p, EffectColour(s, s.keyboard.hueIndex[p]), Scale(GlowCurve(time), level));
    });
}

} // namespace

// Preparing a mode ----------------------------------------------------------------------------------------

void ResetKeyboardState(State& s)
{
    s.step = 0;
    s.palette = 0;
    ClearReactive(s);
    s.keyboard.Clear();
    s.sequence = {};
}

void PrepareKeyboardMode(int mode, State& s, const Inputs& in, Frame& frame)
{
    ResetKeyboardState(s);
    s.effect = in.effect;
    // Keys the mode does not draw stay dark.
    frame.Fill(0);
    switch (mode) {
    case kModeCycleKeys: {
        // Start hues spread over the keys, a longer stride where the wheel wraps.
        int hue = 0;
        for (int p = 0; p < keyboard::kStatePositions; ++p) {
            s.keyboard.hueIndex[static_cast<size_t>(p)] = static_cast<uint8_t>(hue);
            hue += kStartHueSpread;
            if (hue >= kWheel)
                hue = (hue - kStartHueSpread + kStartHueWrapSpread) % kWheel;
        }
        break;
    }
    case kModeRipplePulse:
        SeedColumn(s, kPulseColumn);
        break;
    case kModeTwinkle:
    case kModeTwinkleSlow:
        // Staggered glow times and hues down the slanted columns, so the keys do not twinkle together.
        for (int c = 0; c < kMatrixColumns; ++c) {
            for (int r = 0; r < keyboard::kColumnMatrixRows; ++r) {
                const uint8_t p = keyboard::ColumnMatrixKey(c, r);
                if (p >= keyboard::kStatePositions)
                    continue;
                s.keyboard.glowTime[p] = static_cast<uint8_t>(s.keyboard.Next() % kGlowCurveSize);
                s.keyboard.hueIndex[p] = mode == kModeTwinkleSlow
                                             ? static_cast<uint8_t>((c * 8 + r * 16) % kWheel)
                                             : static_cast<uint8_t>(s.keyboard.Next() % kWheel);
                s.reactive[p] = kFull;
            }
        }
        break;
    case kModeDualRipple:
        SeedMiddleRows(s);
        break;
    case kModePattern:
        s.reactive.fill(0);
        break;
    default:
        break;
    }
}

// Ripples ---------------------------------------------------------------------------------------------

void SeedRipple(State& s, int position)
{
    for (int c = 0; c < kMatrixColumns; ++c)
        for (int r = 0; r < kMatrixRows; ++r)
            if (position >= 0 && position != kNoPosition && keyboard::MatrixKey(c, r) == position) {
                for (auto& front : s.keyboard.fronts)
                    front[static_cast<size_t>(c)] |= static_cast<uint8_t>(1u << r);
                StartSpread(s, position);
            }
}

void ApplyRipples(State& s)
{
    const bool colourful = s.effect.colourful != 0;
    ForEachMatrixKey([&](int c, int r, uint8_t p) {
        bool lit = false;
        for (const auto& front : s.keyboard.fronts)
            lit = lit || (front[static_cast<size_t>(c)] >> r & 1) != 0;
        if (!lit)
            return;
        s.reactive[p] = kFull;
        if (colourful)
            s.keyboard.hueIndex[p] = static_cast<uint8_t>(s.keyboard.Next() % kWheel);
    });
}

void AdvanceRipples(State& s)
{
    auto& fronts = s.keyboard.fronts;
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

// Column, row and order waves -----------------------------------------------------------------------------

void KeyboardWaveColumns(State& s, const Inputs&, Frame& frame)
{
    const bool colourful = s.effect.colourful != 0;
    StepEffectCounter(s, colourful ? kWheel : kShortCurve);
    const int level = Level(s);
    ForEachMatrixKey([&](int c, int, uint8_t p) {
        const int at = s.step + kWaveColumnHueShift * c;
        if (colourful)
            SetKey(frame, p, HueWheel(at), static_cast<uint8_t>(level));
        else
            SetKey(frame, p, EffectColour(s, 0), Scale(ShortBreathingCurve(at), level));
    });
}

void KeyboardRainbowColumns(State& s, const Inputs&, Frame& frame)
{
    const bool colourful = s.effect.colourful != 0;
    StepEffectCounter(s, colourful ? kWheel : kShortCurve);
    const int level = Level(s);
    ForEachMatrixKey([&](int c, int, uint8_t p) {
        if (colourful)
            SetKey(frame, p, HueWheel(s.step + kRainbowHueShift * c), static_cast<uint8_t>(level));
        else
            SetKey(frame, p, EffectColour(s, 0), Scale(GlowCurve((s.step + c) % kGlowCurveSize), level));
    });
}

void KeyboardWaveOrder(State& s, const Inputs&, Frame& frame)
{
    const bool colourful = s.effect.colourful != 0;
    StepEffectCounter(s, colourful ? kWheel : kShortCurve);
    const int level = Level(s);
    const auto order = keyboard::WaveOrder();
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == kNoPosition)
            continue;
        const int at = s.step + kWaveOrderShift * static_cast<int>(i);
        if (colourful)
            SetKey(frame, order[i], HueWheel(at), static_cast<uint8_t>(level));
        else
            SetKey(frame, order[i], EffectColour(s, 0), Scale(ShortBreathingCurve(at), level));
    }
}

void KeyboardWaveRows(State& s, const Inputs&, Frame& frame)
{
    const bool colourful = s.effect.colourful != 0;
    StepEffectCounter(s, colourful ? kWheel : kShortCurve);
    const int level = Level(s);
    ForEachMatrixKey([&](int, int r, uint8_t p) {
        const int at = s.step + kRowHueShift * r;
        if (colourful)
            SetKey(frame, p, HueWheel(at), static_cast<uint8_t>(level));
        else
            SetKey(frame, p, EffectColour(s, 0), Scale(ShortBreathingCurve(at), level));
    });
}

// Whole-keyboard colours ----------------------------------------------------------------------------------

void KeyboardBreathing(State& s, const Inputs&, Frame& frame)
{
    StepEffectCounter(s, kBreathingCurveSize);
    const uint8_t brightness = Scale(BreathingCurve(s.step), Level(s));
    ForEachMatrixKey([&](int c, int, uint8_t p) {
        SetKey(frame, p, EffectColour(s, kBreathingColumnHue * c), brightness);
    });
}

void KeyboardStatic(State& s, const Inputs&, Frame& frame)
{
    const int level = Level(s);
    ForEachMatrixKey([&](int, int, uint8_t p) {
        const int ring = keyboard::RingOf(p);
        SetKey(frame, p, EffectColour(s, kStaticRingStartHue - kStaticRingHueStep * ring),
               static_cast<uint8_t>(level));
    });
}

void KeyboardCycleKeys(State& s, const Inputs&, Frame& frame)
{
    const int step = s.effect.direction == 1 ? 1 : kWheel - 1;
    const auto level = static_cast<uint8_t>(Level(s));
    ForEachMatrixKey([&](int, int, uint8_t p) {
        s.keyboard.hueIndex[p] = static_cast<uint8_t>((s.keyboard.hueIndex[p] + step) % kWheel);
        SetKey(frame, p, HueWheel(s.keyboard.hueIndex[p]), level);
    });
}

void KeyboardLevelColour(State& s, const Inputs&, Frame& frame)
{
    const int choice = s.effect.kindBytes[kEffectByte11 - 8];
    const uint8_t hue = choice >= 1 && choice <= 3 ? kLevelColourHues[choice] : kLevelColourHues[0];
    const Rgb colour = HueWheel(hue);
    const auto level = static_cast<uint8_t>(Level(s));
    ForEachMatrixKey([&](int, int, uint8_t p) { SetKey(frame, p, colour, level); });
}

void KeyboardRings(State& s, const Inputs&, Frame& frame)
{
    StepEffectCounter(s, kWheel);
    const auto level = static_cast<uint8_t>(Level(s));
    ForEachMatrixKey([&](int, int, uint8_t p) {
        SetKey(frame, p, HueWheel(s.step + kRingHueStep * keyboard::RingOf(p)), level);
    });
}

void KeyboardCustomColours(State& s, const Inputs& in, Frame& frame)
{
    const int level = Level(s);
    for (size_t p = 0; p < in.customColours.size(); ++p) {
        const uint32_t c = in.customColours[p];
        frame.Set(static_cast<int>(p),
                  PackFrameEntry(FrameEntryByte(c, 0), FrameEntryByte(c, 1), FrameEntryByte(c, 2),
                                 static_cast<uint8_t>(FrameEntryByte(c, 3) * level / 255)));
    }
}

void KeyboardAudioColour(State& s, const Inputs& in, Frame& frame)
{
    const auto channel = [&](size_t i) {
        return static_cast<uint8_t>(std::clamp(in.audioLevels[i], 0, 255));
    };
    const Rgb colour{channel(0), channel(1), channel(2)};
    const auto level = static_cast<uint8_t>(Level(s));
    ForEachMatrixKey([&](int, int, uint8_t p) { SetKey(frame, p, colour, level); });
}

void KeyboardSequence(State& s, const Inputs& in, Frame& frame)
{
    PlaySequence(s.sequence, kKeyboardSequence, in.steps, in.nowMs, frame);
}

// Reactive effects ----------------------------------------------------------------------------------------

void KeyboardSpreadLevels(State& s, const Inputs&, Frame& frame)
{
    auto& kb = s.keyboard;
    bool spreading = false;
    ForEachMatrixKey(
        [&](int, int, uint8_t p) { spreading = spreading || kb.spreadState[p] == keyboard::kSpreadRising; });
    if (!spreading) {
        kb.patternHue = static_cast<uint8_t>((kb.patternHue + kSpreadWaveHueStep) % kWheel);
        kb.hueIndex[kSpreadCentreKey] = kb.patternHue;
        StartSpread(s, kSpreadCentreKey);
    }
    // Keys that reach the top this step, by matrix cell (column × rows + row).
    std::array<uint8_t, kMatrixColumns * kMatrixRows> peaked{};
    size_t peakedCount = 0;
    const int level = Level(s);
    ForEachMatrixKey([&](int c, int r, uint8_t p) {
        uint8_t& value = kb.spreadLevel[p];
        uint8_t& state = kb.spreadState[p];
        if (state == keyboard::kSpreadRising) {
            value = static_cast<uint8_t>(std::min(value + kSpreadRise, 255));
            if (value == 255) {
                state = keyboard::kSpreadFalling;
                peaked[peakedCount++] = static_cast<uint8_t>(c * kMatrixRows + r);
            }
        } else if (state == keyboard::kSpreadFalling) {
            value = static_cast<uint8_t>(std::max(value - kSpreadFall, 0));
            if (value == 0)
                state = keyboard::kSpreadNone;
        }
        SetKey(frame, p, EffectColour(s, kb.hueIndex[p]), Scale(value, level));
    });
    // They pass the spread on to the dark keys beside, above and below them, from the next step.
    constexpr int kNeighbours[][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (size_t i = 0; i < peakedCount; ++i) {
        const int c = peaked[i] / kMatrixRows;
        const int r = peaked[i] % kMatrixRows;
        const uint8_t from = keyboard::MatrixKey(c, r);
        for (const auto& d : kNeighbours) {
            const uint8_t to = keyboard::MatrixKey(c + d[0], r + d[1]);
            if (to == kNoPosition || kb.spreadState[to] != keyboard::kSpreadNone || kb.spreadLevel[to] != 0)
                continue;
            kb.hueIndex[to] = static_cast<uint8_t>((kb.hueIndex[from] + kSpreadHueStep) % kWheel);
            StartSpread(s, to);
        }
    }
}

void KeyboardRippleFade(State& s, const Inputs&, Frame& frame)
{
    ApplyRipples(s);
    AdvanceRipples(s);
    ShowIntensities(s, frame, kEffectDecay, kRippleFadeHueStep);
}

void KeyboardRipple(State& s, const Inputs&, Frame& frame)
{
    ApplyRipples(s);
    AdvanceRipples(s);
    // This ripple runs sideways only.
    s.keyboard.fronts[keyboard::kFrontUp].fill(0);
    s.keyboard.fronts[keyboard::kFrontDown].fill(0);
    ShowIntensities(s, frame, kEffectDecay, 0);
}

void KeyboardRipplePulse(State& s, const Inputs& in, Frame& frame)
{
    if (!s.keyboard.AnyFront())
        SeedColumn(s, kPulseColumn);
    KeyboardRippleFade(s, in, frame);
}

void KeyboardRippleSweep(State& s, const Inputs& in, Frame& frame)
{
    if (++s.keyboard.subCounter % 2 == 0)
        SeedColumn(s, kSweepColumn);
    KeyboardRipple(s, in, frame);
}

void KeyboardDualRipple(State& s, const Inputs& in, Frame& frame)
{
    if (!s.keyboard.AnyFront())
        SeedMiddleRows(s);
    KeyboardRippleFade(s, in, frame);
}

void KeyboardRain(State& s, const Inputs&, Frame& frame)
{
    const auto start = keyboard::RandomStartKeys();
    for (int i = 0; i < kRainDrops; ++i) {
        const uint8_t p = start[s.keyboard.Next() % start.size()];
        if (p >= keyboard::kStatePositions)
            continue;
        s.reactive[p] = kFull;
        s.keyboard.hueIndex[p] = static_cast<uint8_t>(s.keyboard.Next() % kWheel);
    }
    ShowIntensities(s, frame, kEffectDecay, 0);
}

void KeyboardTwinkle(State& s, const Inputs&, Frame& frame)
{
    Twinkle(s, frame, kTwinkleStep);
}

void KeyboardTwinkleSlow(State& s, const Inputs&, Frame& frame)
{
    Twinkle(s, frame, kTwinkleSlowStep);
}

void KeyboardPattern(State& s, const Inputs&, Frame& frame)
{
    const int at = s.keyboard.subCounter % keyboard::kPatternFrames;
    s.keyboard.subCounter = static_cast<uint8_t>((at + 1) % keyboard::kPatternFrames);
    ForEachMatrixKey([&](int, int, uint8_t p) {
        s.reactive[p] = static_cast<uint8_t>(std::max(s.reactive[p] - kPatternFade, 0));
    });
    for (uint8_t p : keyboard::PatternFrame(at))
        if (p < keyboard::kStatePositions)
            s.reactive[p] = kFull;
    s.keyboard.patternHue = static_cast<uint8_t>((s.keyboard.patternHue + kPatternHueStep) % kWheel);
    const int level = Level(s);
    const Rgb colour = EffectColour(s, s.keyboard.patternHue);
    ForEachMatrixKey([&](int, int, uint8_t p) { SetKey(frame, p, colour, Scale(s.reactive[p], level)); });
}

void KeyboardSweep(State& s, const Inputs&, Frame& frame)
{
    const auto order = keyboard::SnakeOrder();
    int head = s.keyboard.sweepHead % static_cast<int>(order.size());
    if (order[static_cast<size_t>(head)] == kNoPosition)
        head = 0;
    const uint8_t p = order[static_cast<size_t>(head)];
    s.keyboard.sweepHead = head + 1;
    ForEachMatrixKey([&](int, int, uint8_t key) { DecayReactive(s, key, kEffectDecay); });
    s.reactive[p] = kFull;
    s.keyboard.hueIndex[p] = static_cast<uint8_t>(head * kWheel / static_cast<int>(order.size()));
    const int level = Level(s);
    ForEachMatrixKey([&](int, int, uint8_t key) {
        SetKey(frame, key, EffectColour(s, s.keyboard.hueIndex[key]), Scale(s.reactive[key], level));
    });
}

} // namespace lighting
