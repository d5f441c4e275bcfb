/*
 * Builds the RGB keyboard's firmware memory. Region sizes follow from the class constants, and the
 * key table holds each device key's factory assignment, looked up through its scan-order position.
 * Each key gets an LED from a fixed formula, and every profile record gets default lighting bytes.
 * ApplyProfileSwitch changes the current-profile byte and, for events that carry a value, byte 17
 * of that profile's record.
 */
#include "tools/devsim/KeyboardFirmware.h"

#include "devices/KeyPositions.h"

#include <algorithm>
#include <vector>

namespace devsim {

namespace {

// Key positions of the family that an ANSI board lacks: the ISO keys (non-US # and \), the JIS keys
// (henkan, muhenkan, kana, ro, yen), the Korean language keys and the Brazilian keypad comma.
constexpr int kNotOnAnsi[] = {62, 79, 80, 81, 82, 83, 100, 101, 102, 103};

// The board's key positions in its scan order.
std::vector<int> ScanOrder()
{
    // Walks positions from the highest down and keeps the physical keys that are not in
    // kNotOnAnsi, so device key 0 is the highest position kept.
    std::vector<int> order;
    for (int p = keyboard::kPositionCount - 1; p >= 0; --p)
        if (keyboard::IsPhysicalKey(p) &&
            std::find(std::begin(kNotOnAnsi), std::end(kNotOnAnsi), p) == std::end(kNotOnAnsi))
            order.push_back(p);
    return order;
}

} // namespace

int CKeyboardFirmware::PositionOfKey(int key)
{
    // Built once on the first call and shared by every later call; a negative or too large key
    // index gives -1.
    static const std::vector<int> order = ScanOrder();
    return key >= 0 && key < static_cast<int>(order.size()) ? order[static_cast<size_t>(key)] : -1;
}

CKeyboardFirmware::CKeyboardFirmware()
{
    std::array<size_t, kRegionCount> sizes{};
    sizes[static_cast<size_t>(Region::Info)] = kInfoBlockSize;
    // Record p starts at p × 25, so its byte 0 is the current-profile byte for p = 0 and the
    // previous record's last byte otherwise. With the one extra byte, the last record ends at
    // offset 200.
    sizes[static_cast<size_t>(Region::Settings)] = kProfiles * kRecordStride + 1;
    sizes[static_cast<size_t>(Region::KeyTable)] = kKeyCount * 3;
    sizes[static_cast<size_t>(Region::KeyLeds)] = kKeyCount;
    sizes[static_cast<size_t>(Region::Colours)] = kColourSets * kColourSetStride;
    sizes[static_cast<size_t>(Region::Macro)] = kMacroUnits * 128;
    sizes[static_cast<size_t>(Region::Status)] = kBatteryRecordSize;
    sizes[static_cast<size_t>(Region::Frame)] = 512;
    LayOut(sizes);
    auto& info = Memory(Region::Info);
    info[5] = kKeyCount;
    info[6] = kMacroUnits;
    PutLe16(Region::Info, 32, 0x0100);
    std::array<std::array<uint8_t, 3>, kKeyCount> keys{};
    for (int k = 0; k < kKeyCount; ++k)
        keys[static_cast<size_t>(k)] = keyboard::FactoryAssignment(PositionOfKey(k));
    FillKeyTable(keys);
    auto& leds = Memory(Region::KeyLeds);
    for (int k = 0; k < kKeyCount; ++k)
        leds[static_cast<size_t>(k)] = static_cast<uint8_t>((k * kLedStep + kLedOffset) % kKeyCount);
    auto& settings = Memory(Region::Settings);
    for (int p = 0; p < kProfiles; ++p) {
        uint8_t* record = settings.data() + p * kRecordStride;
        record[1] = 1; // effect code
        record[2] = 4; // brightness
        record[3] = 2; // 4 - speed
        record[6] = record[7] = record[8] = 0xFF;
    }
    settings[0] = 0;
    SetBattery(100, 0);
}

void CKeyboardFirmware::ApplyProfileSwitch(uint16_t eventCode)
{
    const auto s = DecodeProfileSwitch(eventCode);
    if (!s)
        return;
    auto& settings = Memory(Region::Settings);
    settings[0] = static_cast<uint8_t>(s->profile);
    if (s->withValue)
        settings[s->profile * kRecordStride + 17] = static_cast<uint8_t>(s->value);
}

} // namespace devsim
