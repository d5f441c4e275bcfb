#pragma once
// The blocks the keyboard exchanges with the host, built and read without any I/O: the 26-byte
// lighting record of its settings memory, the key table, the custom colour block, and the effect-mode
// translation between the lighting panel's mode index and the keyboard's effect codes.

#include "devices/KeyPositions.h"
#include "lighting/LightEffect.h"
#include "profiles/ProfileRecords.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace keyboard {

// Settings memory: byte 0 the current profile number, then one record per profile. Records are 26
// bytes long but 25 apart: a transfer starts one byte before its profile's 25 bytes.
inline constexpr int kLightingRecordSize = 26;
inline constexpr int kLightingRecordStride = 25;
using LightingRecord = std::array<uint8_t, kLightingRecordSize>;
// Record bytes.
inline constexpr int kRecordValue = 0;
inline constexpr int kRecordEffect = 1;
inline constexpr int kRecordBrightness = 2;
inline constexpr int kRecordSpeed = 3; // 4 - speed
inline constexpr int kRecordDirection = 4;
inline constexpr int kRecordColourful = 5;
inline constexpr int kRecordRed = 6;
inline constexpr int kRecordProfileValue = 17; // set by the keyboard's 0x11xy event
inline constexpr int kRecordEffectByte11 = 18;
inline constexpr int kRecordWFlag = 19;
inline constexpr int kRecordSixFlag = 20;
inline constexpr int kRecordWinLock = 21;
inline constexpr int kRecordPollingRate = 22;
inline constexpr int kRecordColourSet = 25;

inline constexpr int kHighestMode = 30;
inline constexpr int kModeCustomColours = 20;
// Effect codes the keyboard does not run itself (music modes): sent as kHostEffectCode.
inline constexpr int kMusicCodeFirst = 29;
inline constexpr int kMusicCodeLast = 30;
inline constexpr uint8_t kHostEffectCode = 0xFE;
// LightEffect kind bytes the record carries.
inline constexpr int kEffectByte11 = 11;
inline constexpr int kEffectColourSet = 12;

// Custom colour blocks are written 512 bytes apart, one per colour set.
inline constexpr uint16_t kColourSetStride = 512;
// Largest key table a transfer moves.
inline constexpr int kMaxKeyTableBytes = 512;

// Mode index -> effect code: the mode-th code of the list (modes above 30 count as 0). A list without
// that entry sends the mode itself.
int EffectCodeOfMode(int mode, std::span<const int> effectCodes);
// Effect code -> the first mode whose code it is; a code no mode has reads as that number when it is a
// mode, else 0.
int ModeOfEffectCode(int code, std::span<const int> effectCodes);

// The record a profile's lighting and settings make (value: byte 0 of the transfer).
LightingRecord EncodeLightingRecord(const LightEffect& effect, const KeyboardSystemRecord& settings,
                                    std::span<const int> effectCodes, uint8_t value);
// Reads a record into the live effect (mode, brightness, speed, direction, colourful, colour, bytes 11
// and 12; the other effect bytes stay) and the three flags of the settings (the others stay). A record
// holding kHostEffectCode keeps a music mode in use, and otherwise reads as the first music mode.
void DecodeLightingRecord(const LightingRecord& record, std::span<const int> effectCodes, LightEffect& effect,
                          KeyboardSystemRecord& settings);

// The live effect of a profile's lighting selection and back: the first eight bytes and bytes 11-13
// line up; the three between are not kept.
LightEffect EffectOfLightInfo(const LightInfoRecord& info);
LightInfoRecord LightInfoOfEffect(const LightEffect& effect);

// The key table written to the keyboard: its own table as read, with the assignment of every position
// it has. Macro keys play the macro numbered by their place in usedMacros (the block sent with
// them); a macro key whose number is not listed gets its position's factory assignment back. Keys
// without an entry in keys keep what the keyboard had.
std::vector<uint8_t> BuildKeyTable(std::span<const uint8_t> deviceTable, const PositionMaps& maps,
                                   const std::vector<KeyAssignmentEntry>& keys,
                                   const std::vector<int>& usedMacros);

// The custom colour block of keyCount keys: the colour of each position's frame entry (PackFrameEntry)
// scaled by its brightness, at its LED × 3; unused LEDs stay 0.
std::vector<uint8_t> BuildCustomColourBlock(std::span<const uint32_t> frame, const PositionMaps& maps,
                                            int keyCount);

} // namespace keyboard
