/*
 * Builds the mouse's firmware memory. The info block advertises the key count, the macro units and
 * the sensor and DPI limits, and the key table gets the eleven factory buttons. Each of the five
 * 128-byte profile blocks gets default lighting bytes and five DPI stages. ApplyProfileSwitch sets
 * the current profile and, for events with a value, the active stage; it ignores the whole event
 * when that stage is out of range.
 */
#include "tools/devsim/MouseFirmware.h"

namespace devsim {

namespace {

constexpr size_t kStageOffset = 14;
constexpr size_t kStageSize = 9;
constexpr int kStages = 5;
constexpr uint16_t kDefaultSteps[kStages] = {8, 16, 30, 38, 78};
constexpr uint8_t kDefaultStageColours[kStages][3] = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}};
// The factory buttons: left, right, middle, back, forward (type 0x10, button bit); DPI up, down and
// cycle (type 0x13); play/pause, volume up and down (type 0x30, consumer usage low byte first).
constexpr std::array<std::array<uint8_t, 3>, CMouseFirmware::kKeyCount> kFactoryButtons = {{
    {0x10, 0x01, 0x00},
    {0x10, 0x02, 0x00},
    {0x10, 0x04, 0x00},
    {0x10, 0x08, 0x00},
    {0x10, 0x10, 0x00},
    {0x13, 0x01, 0x00},
    {0x13, 0x02, 0x00},
    {0x13, 0x03, 0x00},
    {0x30, 0xCD, 0x00},
    {0x30, 0xE9, 0x00},
    {0x30, 0xEA, 0x00},
}};

} // namespace

CMouseFirmware::CMouseFirmware()
{
    std::array<size_t, kRegionCount> sizes{};
    sizes[static_cast<size_t>(Region::Info)] = kInfoBlockSize;
    // There is no extra byte: the current-profile byte is byte 0 of profile 0's block. The loop
    // never writes that byte, so settings[0] = 0 after the loop leaves profile 0 current.
    sizes[static_cast<size_t>(Region::Settings)] = kProfiles * kBlockStride;
    sizes[static_cast<size_t>(Region::KeyTable)] = kKeyCount * 3;
    sizes[static_cast<size_t>(Region::KeyLeds)] = kKeyCount;
    sizes[static_cast<size_t>(Region::Colours)] = kColourSetStride;
    sizes[static_cast<size_t>(Region::Macro)] = 32 * 128;
    sizes[static_cast<size_t>(Region::Recoil)] = kRecoilSize;
    sizes[static_cast<size_t>(Region::Status)] = kBatteryRecordSize;
    sizes[static_cast<size_t>(Region::Frame)] = 512;
    LayOut(sizes);
    auto& info = Memory(Region::Info);
    info[5] = kKeyCount;
    info[6] = 32;
    PutLe16(Region::Info, 9, kSensorId);
    info[11] = kDpiStep;
    PutLe16(Region::Info, 12, kHighestStep);
    PutLe16(Region::Info, 14, kLowestDpi);
    PutLe16(Region::Info, 32, 0x0100);
    FillKeyTable(kFactoryButtons);
    auto& settings = Memory(Region::Settings);
    for (int p = 0; p < kProfiles; ++p) {
        const size_t base = p * kBlockStride;
        settings[base + 2] = 4;
        settings[base + 3] = 2;
        settings[base + 6] = settings[base + 7] = settings[base + 8] = 0xFF;
        settings[base + 11] = 3;
        for (int s = 0; s < kStages; ++s) {
            // Stages fill bytes 14 to 58 of the block, nine bytes each. Byte 0 is set to 1, the
            // same step goes in as two little-endian values at +2 and +4, and the colour sits at
            // +6 to +8. For profile 2, stage 3 starts at 256 + 14 + 27 = 297.
            const size_t stage = base + kStageOffset + s * kStageSize;
            settings[stage] = 1;
            PutLe16(Region::Settings, stage + 2, kDefaultSteps[s]);
            PutLe16(Region::Settings, stage + 4, kDefaultSteps[s]);
            for (int c = 0; c < 3; ++c)
                settings[stage + 6 + c] = kDefaultStageColours[s][c];
        }
        settings[base + 59] = 1;
    }
    settings[0] = 0;
    SetBattery(100, 2);
}

void CMouseFirmware::ApplyProfileSwitch(uint16_t eventCode)
{
    const auto s = DecodeProfileSwitch(eventCode);
    // A stage value of 5 or more drops the whole event, profile change included, so the
    // active-stage byte stays within 0 to 4.
    if (!s || (s->withValue && s->value >= kStages))
        return;
    auto& settings = Memory(Region::Settings);
    settings[0] = static_cast<uint8_t>(s->profile);
    if (s->withValue)
        settings[s->profile * kBlockStride + kActiveStageByte] = static_cast<uint8_t>(s->value);
}

} // namespace devsim
