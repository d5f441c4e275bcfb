#include "devices/MouseRecords.h"

#include "profiles/MacroLibrary.h"

#include <algorithm>
#include <charconv>

namespace mouse {

namespace {

uint16_t Le16(std::span<const uint8_t> bytes, size_t at)
{
    return at + 1 < bytes.size() ? static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8) : 0;
}

void Put16(SettingsBlock& block, size_t at, int value)
{
    block[at] = static_cast<uint8_t>(value);
    block[at + 1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

DpiScale DpiScale::FromInfo(std::span<const uint8_t> info)
{
    DpiScale scale;
    if (info.size() <= kInfoLowestDpi + 1)
        return scale;
    scale.sensor = Le16(info, kInfoSensor);
    // A step of 0 would make every text step 0 and the division below undefined.
    scale.dpiStep = std::max<int>(info[kInfoDpiStep], 1);
    scale.highestStep = Le16(info, kInfoHighestStep);
    scale.lowestDpi = Le16(info, kInfoLowestDpi);
    return scale;
}

int DpiScale::DpiOfStep(int step) const
{
    if (sensor == kTwoRangeSensor && step > kFineSteps)
        return lowestDpi + kFineSteps * dpiStep + (step - kFineSteps) * kCoarseDpiPerStep;
    return lowestDpi + step * dpiStep;
}

int DpiScale::StepOfDpiText(std::string_view text) const
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range)
        value = text.front() == '-' ? 0 : 1'000'000;
    value = std::clamp<long long>(value, lowestDpi, 1'000'000);
    long long step = 0;
    if (sensor == kTwoRangeSensor && value > kCoarseFromDpi)
        step = (value - lowestDpi - kCoarseFromDpi) / kCoarseDpiPerStep + kFineSteps;
    else
        step = (value - lowestDpi) / std::max(dpiStep, 1);
    // The slider's range: a DPI above the sensor's highest takes its highest step.
    return static_cast<int>(highestStep > 0 ? std::clamp<long long>(step, 0, highestStep)
                                            : std::max(step, 0LL));
}

int EffectCodeOfMode(int mode, std::span<const int> effectCodes)
{
    if (mode < 0 || mode >= kFirstSequenceMode)
        mode = 0;
    return static_cast<size_t>(mode) < effectCodes.size() ? effectCodes[static_cast<size_t>(mode)] : mode;
}

int ModeOfEffectCode(int code, std::span<const int> effectCodes)
{
    const auto it = std::find(effectCodes.begin(), effectCodes.end(), code);
    return it == effectCodes.end() ? code : static_cast<int>(it - effectCodes.begin());
}

SettingsBlock EncodeSettingsBlock(const SettingsSource& s, std::span<const int> effectCodes)
{
    SettingsBlock block{};
    const LightEffect& e = s.effect;
    block[kBlockValue] = s.value;
    block[kBlockEffect] = static_cast<uint8_t>(EffectCodeOfMode(e.mode, effectCodes));
    block[kBlockBrightness] = e.brightness;
    block[kBlockSpeed] = static_cast<uint8_t>(4 - std::min<int>(e.speed, 4));
    block[kBlockDirection] = e.direction;
    block[kBlockColourful] = e.colourful;
    block[kBlockRed] = e.red;
    block[kBlockRed + 1] = e.green;
    block[kBlockRed + 2] = e.blue;
    block[kBlockReportRate] = static_cast<uint8_t>(s.reportRate);
    block[kBlockActiveStage] = static_cast<uint8_t>(s.activeStage);
    for (size_t i = 0; i < s.stages.size() && i < static_cast<size_t>(kStageCount); ++i) {
        const DpiStageRecord& stage = s.stages[i];
        const size_t at = kBlockStages + i * kStageRecordSize;
        block[at] = stage.StageActive;
        block[at + 1] = stage.StageXY;
        Put16(block, at + 2, stage.StageDPIX);
        Put16(block, at + 4, stage.StageDPIY);
        block[at + 6] = stage.StageColorR;
        block[at + 7] = stage.StageColorG;
        block[at + 8] = stage.StageColorB;
    }
    block[kBlockExtra] = s.extra;
    Put16(block, kBlockScreenWidth, s.screenWidth);
    Put16(block, kBlockScreenHeight, s.screenHeight);
    const auto chosen = std::find_if(s.corrections.begin(), s.corrections.end(),
                                     [](const CorrectEntry& c) { return c.CorrectSelect != 0; });
    if (chosen != s.corrections.end()) {
        block[kBlockCorrectMinSq] = chosen->CorrectMinSq;
        block[kBlockCorrectPixThresh] = chosen->CorrectPixThresh;
    }
    return block;
}

void DecodeSettingsBlock(std::span<const uint8_t> block, std::span<const int> effectCodes,
                         LightEffect& effect, int& activeStage)
{
    if (block.size() <= kBlockActiveStage)
        return;
    effect.mode = static_cast<uint8_t>(ModeOfEffectCode(block[kBlockEffect], effectCodes));
    effect.brightness = block[kBlockBrightness];
    effect.speed = static_cast<uint8_t>(4 - std::min<int>(block[kBlockSpeed], 4));
    effect.colourful = block[kBlockColourful];
    effect.red = block[kBlockRed];
    effect.green = block[kBlockRed + 1];
    effect.blue = block[kBlockRed + 2];
    activeStage = block[kBlockActiveStage];
}

} // namespace mouse

namespace mouse {

std::vector<uint8_t> BuildKeyTable(std::span<const uint8_t> deviceTable,
                                   const std::vector<KeyAssignmentEntry>& keys,
                                   const std::vector<int>& usedMacros)
{
    constexpr size_t kAssignmentSize = 3;
    std::vector<uint8_t> table(deviceTable.begin(), deviceTable.end());
    for (size_t k = 0; k < keys.size() && (k + 1) * kAssignmentSize <= table.size(); ++k) {
        const KeyAssignmentEntry& key = keys[k];
        std::array<uint8_t, kAssignmentSize> bytes{key.Type, key.Param1, key.Param2};
        if (PlaysMacro(key)) {
            const auto used = std::find(usedMacros.begin(), usedMacros.end(), key.Param1);
            if (used != usedMacros.end())
                bytes[1] = static_cast<uint8_t>(used - usedMacros.begin());
            else
                bytes = {key.DefaultType, key.DefaultParam1, key.DefaultParam2};
        }
        std::copy(bytes.begin(), bytes.end(),
                  table.begin() + static_cast<std::ptrdiff_t>(k * kAssignmentSize));
    }
    return table;
}

} // namespace mouse
