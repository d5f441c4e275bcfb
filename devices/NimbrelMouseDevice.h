#pragma once
// CNimbrelMouseDevice: the controller of the gaming mouse (kinds 2 and 6, on its cable or through its
// receiver). On attach it reads its information block (the DPI scale, the key table size) and
// key table, loads the current profile, writes it when the mouse still lacks it and reads the mouse's
// settings block back; applying a profile writes the settings block (lighting, report rate, DPI stages,
// screen size, sensor correction), the macro block the buttons play and the key table; the recoil
// tables go to the mouse as one block. Its page (pages/NimbrelMousePage) edits the five DPI stages, the
// report rate, pointer and wheel settings and the sensor correction through the Change operations; the
// colour picker sets the stage colours (IDpiStageColours). Its lighting thread computes the effect on the
// mouse's 15 LEDs, hands each frame on to the device and the page's preview (FrameReady), except while the
// mouse is lit in step with the other devices: then the synchronised lighting paints them, until a read of
// the mouse's settings or a change of its own lighting lets it go.
//
// Threads: the device sequences (ReadDeviceState, ReadSettings, the Write... operations,
// SendRecoilTables, OnAttached, OnEventReport, RefreshBattery) run on the device worker; the Change
// operations and the page's calls on the UI thread; HandleEventCode on an event reader; the effect generators
// on the lighting thread, which alone touches the engine's state (other threads leave it requests).
// Sequences stop at the first command that fails (LastSequenceFailure); on the
// receiver every command first asks whether the mouse is in range. Locks, in this order: profileLock_ (owner:
// the device base) guards the profile, the key list, the stage list, the settings read back, the information
// block and the mouse's key table; lightingLock_ (owner: the device base) the live effect. Neither is held
// across a command.

#include "devices/CommandSequence.h"
#include "devices/DpiStageColours.h"
#include "devices/KeyWrites.h"
#include "devices/MouseRecords.h"
#include "devices/NimbrelUSBDevice.h"
#include "devices/ProfileKeyMap.h"
#include "platform/WorkerThread.h"
#include "profiles/MouseProfiledata.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CNimbrelMouseDevice : public CNimbrelUSBDevice, public IDpiStageColours, public IKeyWrites
{
public:
    static constexpr std::string_view kClassName = "NimbrelMouseDevice";
    // Event codes.
    static constexpr uint16_t kEventClick = 0x0403;
    static constexpr uint8_t kEventProfileSwitch = 0x10;
    static constexpr uint8_t kEventProfileSwitchStage = 0x11;
    // OnEventReport runs this long after a 0x0401 report.
    static constexpr uint32_t kEventReportDelayMs = 50;
    // The lighting thread's pause while the mouse is not attached or is lit in step with the others.
    static constexpr uint32_t kIdlePauseMs = 100;

    CNimbrelMouseDevice();
    ~CNimbrelMouseDevice() override;

    // Operations of the device base as the mouse has them.
    int ApplyProfileLighting() override;
    void OnAttached() override;
    void OnEventReport() override;
    void RefreshBattery() override;
    bool IsWirelessOnline() override;
    // IKeyWrites: the macros the buttons play and the key table.
    std::vector<int> UsedMacroIndexes() override;
    int WriteMacros(const std::vector<int>& macroNumbers) override;
    int WriteKeyTable(int bank, const std::vector<KeyAssignmentEntry>& keys) override;
    // The settings block of the profile, at profileNumber × 128; value goes to byte 0, extra to byte 59.
    int WriteLightingSettings(int profileNumber, int value, int extra) override;
    void LoadLists() override;
    // The mouse's own generators: the wave (mode 0), the comet (mode 5) and the click ripples (mode 6).
    void ResetReactiveState();
    void ApplyReactiveState();
    void AdvanceReactiveState();

    // The profile's button list as the key assignment panel edits it (also GetInterface(IDeviceKeyMap)).
    IDeviceKeyMap& KeyMap() { return keyMap_; }

    // IDpiStageColours: the colour picker's answer for a stage is stored, shown and written. Stages
    // beyond the profile's list (below five) are added switched off.
    bool GetDpiStageColour(int stage, Rgb& colour) const override;
    void SetDpiStageColour(int stage, const Rgb& colour) override;

    // The stages and the system settings, kept in the profile (not saved).
    std::vector<DpiStageRecord> GetDpiStages() const;
    void SetDpiStages(const std::vector<DpiStageRecord>& stages);
    MouseSystemRecord GetSystemStages() const;
    void SetSystemStages(const MouseSystemRecord& record);
    // The profile's sensor corrections (name and whether chosen).
    std::vector<CorrectEntry> GetCorrections();
    // The active stage 0-4 (ignored beyond), in the profile (not saved).
    void SetActiveStage(int n);
    // The desktop's screen size, which the settings block carries.
    void SetScreenSize(int width, int height);

    // What the user changes on the page (UI thread): stored in the profile, saved and, for what the
    // mouse holds, written to it from the worker; n is a stage or option index 0-4. Each answers whether
    // it took the change (ChangeDpiStep: the step it stored, limited to the mouse's scale, or -1).
    int ChangeDpiStep(int n, int step);
    bool ChangeDpiStageEnabled(int n, bool on);
    bool ChangeActiveStage(int n);
    bool ChangeReportRate(int option);
    bool ChangeCorrection(int n);
    // The pointer and wheel settings belong to the desktop: they are kept with the profile only.
    void ChangePointerSettings(const MouseSystemRecord& system);
    // The lighting panel's changes: the effect record (or its colour) is stored and written.
    void ChangeLightEffect(const LightEffect& effect);
    // Sends the recoil tables; done gets the result on the UI thread (1 sent).
    void RequestRecoilTables(std::function<void(int)> done);

    // The mouse's own sequences (worker).
    // 0x01, 0x03, transfer size, 0x07 (key table kept), 0x02.
    int ReadDeviceState();
    // 0x05: the current profile number, then its settings block, into the live state and the profile.
    int ReadSettings();
    // 0x03; 0x01, 0x17 with the four recoil tables of the data folder, 0x02.
    int SendRecoilTables();

    // State for the page and for tests.
    mouse::DpiScale GetDpiScale() const;
    int GetActiveStage() const;
    // Passes the lighting thread made without computing a frame (the mouse closed or lit in step).
    uint64_t LightingIdlePasses() const { return idlePasses_.load(); }

protected:
    ProfileApplyOutcome WriteProfileToDevice(platform::Event& stop) override;
    void ReadProfileFile(const std::string& path) override;
    void HandleEventCode(uint16_t code) override;

private:
    using Sequence = CCommandSequencer::Sequence;
    using Transfer = CCommandSequencer::Transfer;
    // One command of a sequence: on the receiver the mouse must answer first.
    template <class Command>
    bool Step(Command command)
    {
        return sequencer_.Online() && sequencer_.Check(command());
    }
    bool ReadInfoBlock();

    // The page shows the key assignments again.
    void ShowKeyAssignments();
    // Stores what changed and writes the settings block from the worker.
    void SaveAndSendSettings();

    // The lighting thread (NimbrelMouseLighting.cpp).
    void RunLighting(platform::Event& stop);
    // One frame of the effect's mode from the lighting engine.
    void GenerateFrame(const LightEffect& effect);
    // Carries out what other threads asked of the engine's state (lighting thread, before a frame).
    void TakeLightingRequests(uint32_t nowMs);

    CMouseProfiledata profile_;
    std::vector<DpiStageRecord> stages_;
    int activeStage_ = 0;
    MouseSystemRecord system_{};
    mouse::SettingsReadBack readBack_{};
    std::vector<uint8_t> deviceKeyTable_; // as read on attach
    bool infoRead_ = false;
    std::vector<std::string> effectNames_;
    std::vector<LedEffectStep> sequenceSteps_; // the custom effect of modes 10 and above
    CProfileKeyMap keyMap_{
        profileLock_,
        keyList_,
        {[this] { ShowKeyAssignments(); },
         [this](const std::vector<KeyAssignmentEntry>& keys) { profile_.SetKeyList(keys); },
         [this] { return CommitProfile(); }}};
    std::atomic<int> screenWidth_{0};
    std::atomic<int> screenHeight_{0};

    // The lighting thread (its effect state is the base's lightState_).
    platform::WorkerThread lightingThread_;
    std::atomic<uint64_t> idlePasses_{0};
    // What other threads ask of the engine's state, which only the lighting thread touches: start the
    // custom sequence again at its first step (a profile's lighting applied), clear the reactive
    // intensities (a new mode), start the click ripples from this seed (0: no click waits).
    std::atomic<bool> restartSequence_{false};
    std::atomic<bool> clearReactive_{false};
    std::atomic<uint32_t> clickSeed_{0};
    // Set when the device goes: cuts short an attach's apply.
    platform::Event shutdown_{platform::Event::Kind::ManualReset};
};
