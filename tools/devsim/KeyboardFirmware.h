#pragma once
// The RGB keyboard's firmware: a full-size ANSI board with G keys (kKeyCount keys; the family's
// ISO, JIS, Korean and Brazilian keys are not on it), listing its keys in its own scan order (the
// highest key position first) with LED numbers of their own; eight lighting records 25 bytes apart
// after the current-profile byte, eight custom colour sets and macro memory of the advertised size.

#include "tools/devsim/FirmwareModel.h"

namespace devsim {

class CKeyboardFirmware : public CFirmwareModel
{
public:
    static constexpr int kKeyCount = 112;
    static constexpr int kProfiles = 8;
    static constexpr size_t kRecordStride = 25;
    static constexpr size_t kRecordSize = 26;
    static constexpr uint8_t kMacroUnits = 32; // × 128 bytes
    static constexpr int kColourSets = 8;
    // LED of device key k: (k × kLedStep + kLedOffset) mod kKeyCount, one LED per key.
    static constexpr int kLedStep = 5;
    static constexpr int kLedOffset = 3;

    CKeyboardFirmware();
    std::string KindName() const override { return "keyboard"; }
    int ProfileCount() const override { return kProfiles; }
    // 0x10xy: profile y; 0x11xy: profile y and byte 17 of its record = x.
    void ApplyProfileSwitch(uint16_t eventCode) override;
    // The key position of device key k (the host's position table), or -1.
    static int PositionOfKey(int key);
};

} // namespace devsim
