#include "devices/KeyboardRecords.h"

#include <algorithm>

namespace keyboard {

namespace {

constexpr int kSpeedLevels = 4;
// LightEffect bytes that line up with LightInfoRecord: the first eight, then 11 to 13.
constexpr size_t kLeadingBytes = 8;
constexpr size_t kTrailingFirst = 11;
constexpr size_t kTrailingLast = 13;

} // namespace

int EffectCodeOfMode(int mode, std::span<const int> effectCodes)
{
    if (mode < 0 || mode > kHighestMode)
        mode = 0;
    return static_cast<size_t>(mode) < effectCodes.size() ? effectCodes[static_cast<size_t>(mode)] : mode;
}

int ModeOfEffectCode(int code, std::span<const int> effectCodes)
{
    const auto it = std::find(effectCodes.begin(), effectCodes.end(), code);
    if (it != effectCodes.end())
        return static_cast<int>(it - effectCodes.begin());
    return code >= 0 && code <= kHighestMode ? code : 0;
}

LightingRecord EncodeLightingRecord(const LightEffect& effect, const KeyboardSystemRecord& settings,
                                    std::span<const int> effectCodes, uint8_t value)
{
    LightingRecord r{};
    int code = EffectCodeOfMode(effect.mode, effectCodes);
    if (code == kMusicCodeFirst || code == kMusicCodeLast)
        code = kHostEffectCode;
    r[kRecordValue] = value;
    r[kRecordEffect] = static_cast<uint8_t>(code);
    r[kRecordBrightness] = effect.brightness;
    r[kRecordSpeed] = static_cast<uint8_t>(kSpeedLevels - effect.speed);
    r[kRecordDirection] = effect.direction;
    r[kRecordColourful] = effect.colourful;
    r[kRecordRed] = effect.red;
    r[kRecordRed + 1] = effect.green;
    r[kRecordRed + 2] = effect.blue;
    r[kRecordEffectByte11] = effect.kindBytes[kEffectByte11 - 8];
    r[kRecordWFlag] = static_cast<uint8_t>(settings.WFlag);
    r[kRecordSixFlag] = static_cast<uint8_t>(settings.Key6Flag);
    r[kRecordWinLock] = static_cast<uint8_t>(settings.WinFlag);
    r[kRecordPollingRate] = static_cast<uint8_t>(settings.PollingRate);
    r[kRecordColourSet] = effect.kindBytes[kEffectColourSet - 8];
    return r;
}

void DecodeLightingRecord(const LightingRecord& r, std::span<const int> effectCodes, LightEffect& effect,
                          KeyboardSystemRecord& settings)
{
    if (r[kRecordEffect] == kHostEffectCode) {
        // The keyboard shows what the host sends: a music mode, the one in use when it is one.
        const int code = EffectCodeOfMode(effect.mode, effectCodes);
        if (code != kMusicCodeFirst && code != kMusicCodeLast)
            effect.mode = static_cast<uint8_t>(ModeOfEffectCode(kMusicCodeFirst, effectCodes));
    } else {
        effect.mode = static_cast<uint8_t>(ModeOfEffectCode(r[kRecordEffect], effectCodes));
    }
    effect.brightness = r[kRecordBrightness];
    effect.speed = static_cast<uint8_t>(kSpeedLevels - r[kRecordSpeed]);
    effect.direction = r[kRecordDirection];
    effect.colourful = r[kRecordColourful];
    effect.red = r[kRecordRed];
    effect.green = r[kRecordRed + 1];
    effect.blue = r[kRecordRed + 2];
    effect.kindBytes[kEffectByte11 - 8] = r[kRecordEffectByte11];
    effect.kindBytes[kEffectColourSet - 8] = r[kRecordColourSet];
    settings.WFlag = r[kRecordWFlag];
    settings.Key6Flag = r[kRecordSixFlag];
    settings.WinFlag = r[kRecordWinLock];
}

LightEffect EffectOfLightInfo(const LightInfoRecord& info)
{
    LightEffect effect;
    const auto* from = reinterpret_cast<const uint8_t*>(&info);
    std::copy_n(from, kLeadingBytes, effect.Bytes());
    std::copy(from + kTrailingFirst, from + kTrailingLast + 1, effect.Bytes() + kTrailingFirst);
    return effect;
}

LightInfoRecord LightInfoOfEffect(const LightEffect& effect)
{
    LightInfoRecord info{};
    auto* to = reinterpret_cast<uint8_t*>(&info);
    std::copy_n(effect.Bytes(), kLeadingBytes, to);
    std::copy(effect.Bytes() + kTrailingFirst, effect.Bytes() + kTrailingLast + 1, to + kTrailingFirst);
    return info;
}

std::vector<uint8_t> BuildKeyTable(std::span<const uint8_t> deviceTable, const PositionMaps& maps,
                                   const std::vector<KeyAssignmentEntry>& keys,
                                   const std::vector<int>& usedMacros)
{
    std::vector<uint8_t> table(deviceTable.begin(), deviceTable.end());
    const int positions = std::min(kPositionCount, static_cast<int>(keys.size()));
    for (int p = 0; p < positions; ++p) {
        if (!maps.HasKey(p))
            continue;
        const size_t at = static_cast<size_t>(maps.keyIndex[static_cast<size_t>(p)]) * kAssignmentSize;
        if (at + kAssignmentSize > table.size())
            continue;
        const KeyAssignmentEntry& key = keys[static_cast<size_t>(p)];
        KeyAssignment bytes{key.Type, key.Param1, key.Param2};
        if (IsMacroType(key.Type)) {
            const auto used = std::find(usedMacros.begin(), usedMacros.end(), key.Param1);
            if (used != usedMacros.end())
                bytes[1] = static_cast<uint8_t>(used - usedMacros.begin());
            else
                bytes = FactoryAssignment(p);
        }
        std::copy(bytes.begin(), bytes.end(), table.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return table;
}

std::vector<uint8_t> BuildCustomColourBlock(std::span<const uint32_t> frame, const PositionMaps& maps,
                                            int keyCount)
{
    std::vector<uint8_t> block(static_cast<size_t>(std::max(keyCount, 0)) * kAssignmentSize, 0);
    const int positions = std::min(kPositionCount, static_cast<int>(frame.size()));
    for (int p = 0; p < positions; ++p) {
        const uint8_t led = maps.led[static_cast<size_t>(p)];
        const size_t at = static_cast<size_t>(led) * kAssignmentSize;
        if (led == kNoKey || at + kAssignmentSize > block.size())
            continue;
        for (int c = 0; c < 3; ++c)
            block[at + static_cast<size_t>(c)] = ScaledFrameByte(frame[static_cast<size_t>(p)], c);
    }
    return block;
}

} // namespace keyboard
