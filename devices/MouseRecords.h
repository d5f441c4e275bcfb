#pragma once
// The blocks the mouse exchanges with the host, built and read without any I/O: the DPI scale its
// information block describes, the settings block of one profile (lighting, report rate, DPI stages,
// screen size, sensor correction), the effect-mode translation, and the LED groups its lighting runs
// along.

#include "lighting/LightEffect.h"
#include "lighting/MouseLightingTables.h"
#include "profiles/ProfileRecords.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace mouse {

inline constexpr int kStageCount = 5;
inline constexpr int kPollingOptions = 5;
// kLedCount (15) and the LED groups: lighting/MouseLightingTables.h.
// Effect modes the mouse runs; 10 and above are custom step sequences played by the host.
inline constexpr int kFirstSequenceMode = 10;

// Information block bytes.
inline constexpr size_t kInfoKeyUnits = 5; // key table size in units of 3 bytes
inline constexpr size_t kInfoMacroUnits = 6;
inline constexpr size_t kInfoSensor = 9; // 16 bits
inline constexpr size_t kInfoDpiStep = 11;
inline constexpr size_t kInfoHighestStep = 12; // 16 bits
inline constexpr size_t kInfoLowestDpi = 14;   // 16 bits
inline constexpr size_t kMacroUnitBytes = 128;

// Settings memory: one 128-byte block per profile; 66 bytes are written and 71 read back. The first
// byte of the memory is the mouse's current profile number.
inline constexpr uint16_t kSettingsStride = 128;
inline constexpr size_t kSettingsWriteSize = 66;
inline constexpr size_t kSettingsReadSize = 71;
using SettingsBlock = std::array<uint8_t, kSettingsWriteSize>;
using SettingsReadBack = std::array<uint8_t, kSettingsReadSize>;
// Block bytes.
inline constexpr size_t kBlockValue = 0;
inline constexpr size_t kBlockEffect = 1;
inline constexpr size_t kBlockBrightness = 2;
inline constexpr size_t kBlockSpeed = 3; // 4 - speed
inline constexpr size_t kBlockDirection = 4;
inline constexpr size_t kBlockColourful = 5;
inline constexpr size_t kBlockRed = 6;
inline constexpr size_t kBlockReportRate = 11;
inline constexpr size_t kBlockActiveStage = 12;
inline constexpr size_t kBlockStages = 14;
inline constexpr size_t kStageRecordSize = 9;
inline constexpr size_t kBlockExtra = 59;
inline constexpr size_t kBlockScreenWidth = 60;  // 16 bits
inline constexpr size_t kBlockScreenHeight = 62; // 16 bits
inline constexpr size_t kBlockCorrectMinSq = 64;
inline constexpr size_t kBlockCorrectPixThresh = 65;

// The DPI scale of the sensor: a slider step and the DPI it stands for.
struct DpiScale
{
    // The sensor with a second, coarser range above step 48.
    static constexpr uint16_t kTwoRangeSensor = 0x3325;
    static constexpr int kFineSteps = 48;
    static constexpr int kCoarseDpiPerStep = 200;
    static constexpr int kCoarseFromDpi = 5000;

    uint16_t sensor = 0;
    int dpiStep = 1;
    int highestStep = 0;
    int lowestDpi = 0;

    static DpiScale FromInfo(std::span<const uint8_t> info);
    // Slider step -> DPI.
    int DpiOfStep(int step) const;
    // Edit text -> slider step: the decimal number (empty: 0), raised to the lowest DPI.
    int StepOfDpiText(std::string_view text) const;
    int HighestDpi() const { return DpiOfStep(highestStep); }
};

// Mode index -> effect code: the mode-th code of the list; modes of 10 and above send the code of mode
// 0. A list without that entry sends the mode itself.
int EffectCodeOfMode(int mode, std::span<const int> effectCodes);
// Effect code -> the first mode whose code it is; a code the list lacks stays as it is.
int ModeOfEffectCode(int code, std::span<const int> effectCodes);

// What a profile puts into its settings block.
struct SettingsSource
{
    LightEffect effect;
    std::vector<DpiStageRecord> stages; // the first five are sent; missing ones stay 0
    int activeStage = 0;
    int reportRate = 0;
    std::vector<CorrectEntry> corrections;
    int screenWidth = 0;
    int screenHeight = 0;
    uint8_t value = 0; // byte 0
    uint8_t extra = 1; // byte 59
};
SettingsBlock EncodeSettingsBlock(const SettingsSource& source, std::span<const int> effectCodes);

// Reads a block back into the live effect (mode, brightness, speed, colourful flag and colour; the
// direction and the kind bytes stay) and the active stage.
void DecodeSettingsBlock(std::span<const uint8_t> block, std::span<const int> effectCodes,
                         LightEffect& effect, int& activeStage);

} // namespace mouse

namespace mouse {

// The key table written to the mouse: its own table as read, with key k's assignment at k × 3. Macro
// keys play the macro numbered by its place in usedMacros (the block sent with them); a macro key whose
// macro is not listed gets its default assignment back.
std::vector<uint8_t> BuildKeyTable(std::span<const uint8_t> deviceTable,
                                   const std::vector<KeyAssignmentEntry>& keys,
                                   const std::vector<int>& usedMacros);

} // namespace mouse
