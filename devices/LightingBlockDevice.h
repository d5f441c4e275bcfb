#pragma once
// CLightingBlockDevice: the common half of the lighting-only kinds, the mouse pad and the headset. Their
// lighting lives in a 21-byte block of the device's settings memory (profile, mode, brightness, speed
// stored as 4 - speed, direction, colourful flag, colour, and twelve bytes kept as read), and the
// computer draws every frame: a lighting thread computes the chosen mode into the frame buffer (wave,
// spectrum cycle, breathing, static, blink, the custom step sequence, the paired and per-LED reactive
// modes, off) and lays the profile's light list over it; the kind sends the frames. Event report 0x0401
// asks for the block to be read again.
//
// Threads: the device sequences (OnAttached, OnEventReport, ReadLightingBlock, WriteLightingSettings,
// RefreshBattery, SendLightFrame) run on the device worker; the page's and the panels' calls on the UI
// thread; the lighting thread beside them. Locks, in this order: profileLock_ (owner: the
// device base) guards the profile, the lists and the block; lightingLock_ (owner: the device base) the
// live effect, the light list, the custom steps and the overlay state that the lighting thread reads.
// No lock is held across a command.

#include "devices/NimbrelUSBDevice.h"
#include "platform/WorkerThread.h"
#include "profiles/BasicProfiledata.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CLightingBlockDevice : public CNimbrelUSBDevice
{
public:
    static constexpr size_t kBlockSize = 21;
    static constexpr uint32_t kBlockReadSize = 26;
    static constexpr int kBlockReadStride = 25;
    static constexpr int kBlockWriteStride = 64;
    // Block bytes.
    enum BlockByte : size_t
    {
        kBlockProfile = 0,
        kBlockMode = 1,
        kBlockBrightness = 2,
        kBlockSpeed = 3,
        kBlockDirection = 4,
        kBlockColourful = 5,
        kBlockRed = 6,
        kBlockGreen = 7,
        kBlockBlue = 8
    };
    using Block = std::array<uint8_t, kBlockSize>;

    // Modes of the lighting thread.
    enum Mode : uint8_t
    {
        kModeWave = 0,
        kModeSpectrum = 1,
        kModeBreathing = 2,
        kModeStatic = 3,
        kModeBlink = 4,
        kModeSequence = 5,
        kModeReactive = 6,
        kModePairs = 7,
        kModeOff = 8
    };
    static constexpr uint32_t kEventReportDelayMs = 500;
    static constexpr uint32_t kBatteryRecordSize = 6;
    static constexpr int kBatteryLinkByte = 3;
    static constexpr uint32_t kClosedLinkPauseMs = 100;

    ~CLightingBlockDevice() override;

    // Operations of the device base as these kinds have them.
    int ApplyProfileLighting() override;
    void OnAttached() override;
    void OnEventReport() override;
    void RefreshBattery() override;
    // Sends the block with the device's effect code and stored speed; every caller passes profile 0.
    int WriteLightingSettings(int profileNumber, int value, int extra = 0) override;
    void LoadLists() override;
    // The kinds' own effects: mode 0 (wave), mode 7 (LED pairs), mode 6 (every LED on its own).
    void ResetReactiveState();
    void ApplyReactiveState();
    void AdvanceReactiveState();

    // Reads the current profile number and its block (a closed link leaves a zero block that keeps the
    // profile number); answers the profile number.
    int ReadLightingBlock();
    Block GetLightingBlock() const;
    Block GetPreviousLightingBlock() const;
    // The device's effect codes, by mode.
    std::vector<int> GetEffectCodes() const;
    // The modes of this kind's model as LoadLists read them: their names (language keys) and whether
    // each is offered.
    struct EffectList
    {
        std::vector<std::string> names;
        std::vector<bool> visible;
    };
    EffectList GetEffectList() const;

    // The lighting thread.
    void StartLightingThread();
    void StopLightingThread();
    bool IsLightingThreadRunning() const { return lightingThread_.IsRunning(); }
    // One computed step, as the thread makes it when its pass count is due: the mode's effect from the
    // lighting engine, then the light list overlay.
    void ComputeFrame();
    // The custom step sequence (mode 5), one pass.
    void PlaySequence();
    // Lays the light list over the frame.
    void ApplyLightListOverlay();
    // True when the profile has a light list to lay over the frame.
    bool HasLightList() const;

    // The LEDs of the pairs mode, from the ends towards the middle.
    static constexpr auto kLedPairs = lighting::kBlockLedPairs;

protected:
    // The kind's name and profile object (the kind's own member: only its address is taken here), and
    // the index of the kind's model in the shipped lists when the page has no type index. The profile
    // keeps no macro keys and is saved again after a reset to the defaults.
    CLightingBlockDevice(lighting::Kind kind, std::string_view className, CBasicProfiledata& profile,
                         int modelIndex);

    // The kind's profile object (guarded by profileLock_).
    CBasicProfiledata& Profile() { return *KindProfile(); }
    // Reads the file into the profile, then the kind's part (LoadKindProfile).
    void ReadProfileFile(const std::string& path) override;
    // The kind's part of reading the profile file (under profileLock_).
    virtual void LoadKindProfile() {}

    ProfileApplyOutcome WriteProfileToDevice(platform::Event& stop) override;
    void HandleEventCode(uint16_t code) override;

    // The lighting thread's body.
    void RunLighting(platform::Event& stop);

    Block block_{};         // guarded by profileLock_
    Block previousBlock_{}; // guarded by profileLock_
    std::vector<std::string> effectNames_;
    std::vector<bool> effectVisible_;

private:
    // The block's values as the thread reads them (a copy).
    Block BlockSnapshot() const;
    // One step of a mode's effect.
    void RunMode(int mode);

    lighting::Kind lightingKind_;
    int modelIndex_;
    platform::WorkerThread lightingThread_;
    int passCount_ = 0;
    // Under lightingLock_ (and the light list overlay's part of lightState_ with them).
    std::vector<LightListEntry> lightList_;
    std::vector<LedEffectStep> steps_;
    // Set when the steps change: the lighting thread's player starts again at the first step.
    bool restartSteps_ = false;
};
