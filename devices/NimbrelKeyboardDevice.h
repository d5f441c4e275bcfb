#pragma once
// CNimbrelKeyboardDevice: the RGB keyboard (kinds 1 and 9), its page and its controller. On attach it
// reads which keys the keyboard has (the position maps), loads the current profile, writes it when the
// keyboard still lacks it, and reads the keyboard's lighting record back; applying a profile writes
// the lighting record, the macro block the keys play, the custom colours and the key table; the
// keyboard's event reports (profile switches made on the keyboard, requests to read it again) come in
// on the event link. The page shows every key position of the family where it stands on the keyboard,
// the keys this keyboard lacks disabled, and the six keyboard settings of the "System" tab.
//
// Threads: the device sequences (ReadDeviceState, the Write... operations, ReadLightingSettings,
// OnAttached, OnEventReport, RefreshBattery) run on the device worker; RefreshPage, InitPage and the
// page's notifications on the UI thread; HandleEventCode on an event reader. Sequences stop at the
// first command that fails and tell it through LastSequenceFailure; one opened inside another
// (a whole profile) shares its transfer (0x01 ... 0x02). Locks, in this order: profileLock_ (owner:
// the device base) guards the profile, the key list, the settings, the lists and effect codes, the
// position maps, the information block, the device's key table and the lighting record mirror;
// lightingLock_ (owner: the device base) the live effect. Neither is held across a command, so the UI
// thread never waits on the device.

#include "devices/CustomKeyLighting.h"
#include "devices/DeviceKeyMap.h"
#include "devices/KeyPositions.h"
#include "devices/KeyboardRecords.h"
#include "devices/NimbrelUSBDevice.h"
#include "profiles/KeyboardProfiledata.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CNimbrelKeyboardDevice : public CNimbrelUSBDevice, public IDeviceKeyMap, public ICustomKeyLighting
{
public:
    static constexpr std::string_view kClassName = "NimbrelKeyboardDevice";
    // Pause after custom colours the keyboard did not take.
    static constexpr uint32_t kRejectedColoursPauseMs = 200;
    // Tile timer that runs OnEventReport, and its delay after a 0x0401 / 0x0402 report.
    static constexpr uint32_t kEventReportDelayMs = 50;
    // Event codes.
    static constexpr uint16_t kEventReadAgain = 0x0401;
    static constexpr uint16_t kEventProfilesChanged = 0x0402;
    static constexpr uint8_t kEventProfileSwitch = 0x10;
    static constexpr uint8_t kEventProfileSwitchValue = 0x11;
    // Battery record.
    static constexpr uint32_t kBatteryRecordSize = 6;
    static constexpr int kBatteryLinkByte = 3;
    // Repeat delay options 0-3 show 250 + 250 × n ms; polling rate options 0-3.
    static constexpr int kRepeatDelayOptions = 4;
    static constexpr int kPollingRateOptions = 4;

    CNimbrelKeyboardDevice();
    ~CNimbrelKeyboardDevice() override;

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;

    // Operations of the device base as the keyboard has them.
    void InitPage() override;
    int ApplyProfileLighting() override;
    void OnAttached() override;
    void OnEventReport() override;
    void RefreshBattery() override;
    bool IsWirelessOnline() override;
    int LoadCurrentProfile() override;
    void RefreshPage() override;
    void PruneMacroAssignments() override;
    void LoadDefaultProfile() override;
    std::vector<int> UsedMacroIndexes() override;
    int WriteKeyTable(int bank, const std::vector<KeyAssignmentEntry>& keys) override;
    int WriteKeyTableFromProfile(int bank) override;
    // 0 sent, or nothing to send (no library, no macro used); by how much the block is too long (then
    // it is not sent).
    int WriteMacros(const std::vector<int>& macroNumbers) override;
    int WriteLightingSettings(int profileNumber, int value, int extra = 0) override;
    void LoadLists() override;
    void SetFunctionTab(int tab) override;
    void UpdateProfilePaths() override;
    std::string GetProfilePath() override;
    void CommitProfile() override;
    void SetLightEffect(const LightEffect::Words& words) override;

    // IDeviceKeyMap: the profile's key list, edited on the page (NimbrelKeyboardKeyMap.cpp).
    bool GetKeyEntry(int position, KeyAssignmentEntry& entry) const override;
    bool SetKeyAssignment(int position, uint8_t type, uint8_t data1, uint8_t data2) override;
    std::vector<KeyAssignmentEntry> GetKeyMap() const override;
    void SetKeyMap(const std::vector<KeyAssignmentEntry>& keys) override;
    void SetEditedKey(int position) override;
    int GetEditedKey() const override;
    void SaveKeyMap() override;

    // ICustomKeyLighting: the custom colour sets and audio colours of the profile
    // (NimbrelKeyboardCustomLighting.cpp).
    int GetCustomColourSet() const override;
    void SelectCustomColourSet(int set) override;
    void SendCustomColours() override;
    void ColourKeys(const std::vector<int>& positions, uint8_t red, uint8_t green, uint8_t blue) override;
    void SetCustomPaintLit(bool lit) override { paintLit_ = lit; }
    bool IsCustomPaintLit() const override { return paintLit_; }
    ILightPanelView::AudioRecord GetAudioLightRecord() const override;
    void SetAudioLightRecord(const ILightPanelView::AudioRecord& record) override;

    // The keyboard's own sequences.
    // Reads the information block, the key table and the LED numbers, and rebuilds the position maps.
    int ReadDeviceState();
    // Reads the current profile number and its lighting record into the live effect and settings.
    int ReadLightingSettings();
    // Loads the profile's selected custom colour set into the frame buffer and writes it.
    int ApplyCustomColours();
    // In mode 20 only: the frame's colours through the LED map, as custom colour set n (effect byte 12).
    int WriteCustomColours();

    // State for the page and for tests.
    keyboard::PositionMaps GetPositionMaps() const;
    // The keyboard's key count K from its information block (0 before it was read).
    int GetDeviceKeyCount() const;
    std::vector<KeyAssignmentEntry> GetKeyList() const;
    KeyboardSystemRecord GetKeyboardSettings() const;
    keyboard::LightingRecord GetLightingMirror() const;
    // The keyboard's current profile (its own switching changes it).
    int GetCurrentDeviceProfile() const;
    // The first failed command of the last sequence (a LinkResult), or kLinkOk.
    int LastSequenceFailure() const { return sequenceFailure_; }

protected:
    void HandleNotify(dui::TNotifyUI& msg) override;
    ProfileApplyOutcome WriteProfileToDevice(platform::Event& stop) override;
    void HandleEventCode(uint16_t code) override;
    void ShowApplyOutcome(const ProfileApplyOutcome& outcome) override;

private:
    // A file's identity at its last read or write; a file replaced or written again has another inode,
    // time or size.
    struct FileStamp
    {
        uint64_t inode = 0;
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        int64_t size = -1;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const std::string& path);

    // A sequence of commands on the worker: the outermost one clears the recorded failure. A transfer
    // (0x01 ... 0x02) inside one; nested transfers share the outermost.
    class Sequence;
    class Transfer;
    // Records a command's result; false (and the sequence stops) when it failed.
    bool Check(int result);
    // Command 0x03: the information block, kept for the page and the sequences.
    bool ReadInfoBlock(std::array<uint8_t, kDeviceInfoSize>& info);
    // A keyboard setting changed on the page: stored, saved, and sent when it is one the keyboard holds.
    void ChangeSetting(uint16_t KeyboardSystemRecord::*field, uint16_t value, bool sent);
    // The page's parts of RefreshPage.
    void RefreshKeyButtons();
    void RefreshSettingControls(const KeyboardSystemRecord& settings);
    void SetPageText(std::string_view control, const std::string& text);
    // The frame as plain entries, for the custom colour block.
    std::vector<uint32_t> FrameEntries() const;
    // Copies the frame's colours onto the LED buttons of the page (UI thread).
    void ShowFrameOnLedButtons();

    CKeyboardProfiledata profile_;
    // The profile file as last read or written: it is read again only when it changed.
    std::string loadedPath_;
    FileStamp loadedStamp_;
    std::vector<KeyAssignmentEntry> keyList_;
    KeyboardSystemRecord settings_{};
    keyboard::PositionMaps maps_ = keyboard::PositionMaps::None();
    bool mapsRead_ = false;
    std::vector<uint8_t> deviceKeyTable_; // K × 3 bytes as read
    keyboard::LightingRecord mirror_{};
    int currentProfile_ = 0;
    int editedKey_ = -1;   // UI thread
    bool paintLit_ = true; // UI thread
    std::vector<std::string> effectNames_;
    std::vector<bool> effectVisible_;
    std::vector<std::string> areaEffectNames_;
    std::string applyStatus_; // the page's apply status text

    // Worker only.
    int sequenceDepth_ = 0;
    int transferDepth_ = 0;
    int keyTableExcess_ = 0;
    std::atomic<int> sequenceFailure_{kLinkOk};
    // Set when the device goes: cuts short the pause after rejected colours and an attach's apply.
    platform::Event shutdown_{platform::Event::Kind::ManualReset};
};
