#pragma once
// CNimbrelKeyboardDevice: the controller of the RGB keyboard (kinds 1 and 9). On attach it
// reads which keys the keyboard has (the position maps), loads the current profile, writes it when the
// keyboard still lacks it, and reads the keyboard's lighting record back; applying a profile writes
// the lighting record, the macro block the keys play, the custom colours and the key table; the
// keyboard's event reports (profile switches made on the keyboard, requests to read it again) come in
// on the event link. Its page (pages/NimbrelKeyboardPage) shows the keys, the settings and the preview.
//
// Threads: the device sequences (ReadDeviceState, the Write... operations, ReadLightingSettings,
// OnAttached, OnEventReport, RefreshBattery) run on the device worker; the settings changes and the
// page's calls on the UI thread; HandleEventCode on an event reader. Sequences stop at the
// first command that fails and tell it through LastSequenceFailure; one opened inside another
// (a whole profile) shares its transfer (0x01 ... 0x02). Locks, in this order: profileLock_ (owner:
// the device base) guards the profile, the key list, the settings, the lists and effect codes, the
// position maps, the information block, the device's key table and the lighting record mirror;
// lightingLock_ (owner: the device base) the live effect, the music parameters, the sequence steps and
// the custom colour frame; audioLock_ (owner: this device, taken alone) the audio the bridge delivers.
// Neither is held across a command, so the UI thread never waits on the device.
//
// Computed lighting (NimbrelKeyboardEffects.cpp, NimbrelKeyboardMusic.cpp, NimbrelKeyboardLighting.cpp):
// the lighting thread has the lighting engine step the current mode's effect into the frame buffer, but
// only while something shows or sends it: the page's preview (live preview on, window shown, lighting
// tab), or a music mode streaming to the keyboard on its cable. Otherwise it sleeps until one of its
// inputs changes. The UI thread paints the preview from a posted message; music frames leave with
// command 0x12 from the device worker, one after another, always the newest frame. Only the lighting
// thread touches the engine's state (the base's lightState_); other threads hand it their changes (a
// new mode, audio, a beat's ripple) through locked or atomic inputs.

#include "devices/CustomKeyLighting.h"
#include "devices/KeyPositions.h"
#include "devices/KeyWrites.h"
#include "devices/KeyboardRecords.h"
#include "devices/MusicLighting.h"
#include "devices/NimbrelUSBDevice.h"
#include "devices/ProfileKeyMap.h"
#include "platform/WorkerThread.h"
#include "profiles/KeyboardProfiledata.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CNimbrelKeyboardDevice : public CNimbrelUSBDevice,
                               public ICustomKeyLighting,
                               public IMusicLighting,
                               public IKeyWrites
{
public:
    static constexpr std::string_view kClassName = "NimbrelKeyboardDevice";
    // Pause after custom colours the keyboard did not take.
    static constexpr uint32_t kRejectedColoursPauseMs = 200;
    // How long after a 0x0401 / 0x0402 report the worker runs OnEventReport.
    static constexpr uint32_t kEventReportDelayMs = 50;
    // Event codes.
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

    // Operations of the device base as the keyboard has them.
    int ApplyProfileLighting() override;
    void OnAttached() override;
    void OnEventReport() override;
    void RefreshBattery() override;
    bool IsWirelessOnline() override;
    int WriteLightingSettings(int profileNumber, int value, int extra = 0) override;
    void LoadLists() override;
    // IKeyWrites: the macros the keys play and the key table.
    std::vector<int> UsedMacroIndexes() override;
    int WriteMacros(const std::vector<int>& macroNumbers) override;
    int WriteKeyTable(int bank, const std::vector<KeyAssignmentEntry>& keys) override;

    // Computed lighting: the device base's operations as the keyboard has them.
    // On the device worker: in the music modes (or while the main window paints the devices in step),
    // on the cable and while the system holds lighting control, sends the frame through the LED map
    // (K × 3 bytes) with command 0x12; a frame the keyboard did not take pauses the sender 200 ms.
    void SendLightFrame() override;
    // IMusicLighting, from the audio bridge (UI thread): the 25 band levels, and the six colour levels.
    void FeedAudioSpectrum(const uint8_t* spectrum100, int length) override;
    void FeedAudioLevels(const int32_t* values6, int count) override;
    // Reactive state (lighting thread): clears the step counter, intensities, colour indexes and
    // fronts; lights the keys under a front; moves the fronts one column or row.
    void ResetReactiveState();
    void ApplyReactiveState();
    void AdvanceReactiveState();
    // A key pressed: starts a ripple in all four directions at its position and starts the key's spread
    // (modes 7 and 25); a position not on the matrix starts nothing.
    void SeedRipple(int position);
    // The profile's audio lighting (music style, idle and bar colours).
    AudioZuvovIvudoz GetAudioLight() const;
    // Stores the audio lighting in the profile (the owner commits it) and hands it to the music effect.
    void SetAudioLight(const AudioZuvovIvudoz& record);

    // One step of a mode's effect (0-30; other modes play the sequence) into the frame buffer, as the
    // lighting thread runs it. Preparing a mode clears the reactive state and sets up what the mode
    // starts from (custom colours, sequence steps, start hues, ripples).
    void RunEffect(int mode);
    void PrepareMode(int mode);
    static bool IsMusicMode(int mode);

    // A keyboard setting changed on the page: stored and saved, and sent when it is one the keyboard holds
    // (sent). The settings the keyboard holds change only on its cable: elsewhere nothing changes and
    // the answer is false.
    bool ChangeSetting(uint16_t KeyboardSystemRecord::*field, uint16_t value, bool sent);

    // The lighting thread (started with the page and by OnAttached, stopped with the device).
    void StartLighting();
    void StopLighting();
    // True while the thread sleeps because nothing shows or sends its frames.
    bool IsLightingAsleep() const { return lightingAsleep_.load(); }
    // Effect steps the thread has run, and frames sent with 0x12 (for tests and measurements).
    uint64_t LightingSteps() const { return lightingSteps_.load(); }
    uint64_t StreamedFrames() const { return streamedFrames_.load(); }
    // True while music frames are being sent.
    bool IsStreaming() const { return streaming_.load(); }

    // The profile's key list as the key assignment panel edits it (also GetInterface(IDeviceKeyMap)).
    IDeviceKeyMap& KeyMap() { return keyMap_; }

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
    // Loads the profile's selected custom colour set into the frame buffer and writes it when the effect
    // (by default the one showing now) is mode 20.
    int ApplyCustomColours();
    int ApplyCustomColours(const LightEffect& effect);
    // In mode 20 only: the profile's custom colours through the LED map, as custom colour set n (effect
    // byte 12). Never the frame showing now, which the lighting thread redraws at any moment.
    int WriteCustomColours();
    int WriteCustomColours(const LightEffect& effect);

    // State for the page and for tests.
    keyboard::PositionMaps GetPositionMaps() const;
    // True once the position maps were read from the keyboard (until then every key of the family shows).
    bool HasReadPositionMaps() const;
    // The keyboard's key count K from its information block (0 before it was read).
    int GetDeviceKeyCount() const;
    KeyboardSystemRecord GetKeyboardSettings() const;
    keyboard::LightingRecord GetLightingMirror() const;

protected:
    ProfileApplyOutcome WriteProfileToDevice(platform::Event& stop) override;
    // Reads the file again only when it changed since this object read or wrote it.
    void ReadProfileFile(const std::string& path) override;
    void HandleEventCode(uint16_t code) override;
    void LightingInputsChanged() override;

private:
    // A sequence of commands on the worker: the outermost one clears the recorded failure. A transfer
    // (0x01 ... 0x02) inside one; nested transfers share the outermost.
    using Sequence = CCommandSequencer::Sequence;
    using Transfer = CCommandSequencer::Transfer;
    // Records a command's result; false (and the sequence stops) when it failed.
    bool Check(int result) { return sequencer_.Check(result); }
    // Command 0x03: the information block, kept for the page and the sequences.
    bool ReadInfoBlock(std::array<uint8_t, kDeviceInfoSize>& info);
    // The frame as plain entries, for the custom colour block.
    std::vector<uint32_t> FrameEntries() const;
    // The page shows the key assignments, and the frame on its LED buttons (UI thread).
    void ShowKeyAssignments();
    void ShowFramePreview();
    // The profile's custom colour set as frame entries.
    std::vector<uint32_t> CustomColourFrame();
    // The lighting effect the profile holds: what an apply writes, whatever shows now.
    LightEffect ProfileLightEffect();
    // Frame entries through the LED map: K × 3 bytes, each colour scaled by its brightness.
    std::vector<uint8_t> LedBlockOf(const std::vector<uint32_t>& entries) const;
    std::vector<uint8_t> LedBlockOfFrame() const;
    // Makes the frame the preview's custom colours (lighting thread's mode 20) and shows it.
    void ShowCustomColours(const std::vector<uint32_t>& frame);

    // The engine's inputs of a step of the mode; data holds what they point to.
    struct StepData
    {
        std::vector<LedEffectStep> steps;
        std::vector<uint32_t> colours;
    };
    lighting::Inputs StepInputs(int mode, StepData& data);

    // The lighting thread and the frame sender.
    void RunLighting(platform::Event& stop);
    // Runs one tick of the thread: prepares a changed mode, counts the step and runs the effect when due.
    void LightingTick();
    bool PreviewWanted() const;
    bool StreamWanted() const;
    // After an effect step: the preview is posted to the UI thread (once until it ran) and the sender
    // started when it is not running.
    void PublishFrame();
    void StreamFrames(platform::Event& stop);

    CKeyboardProfiledata profile_;
    KeyboardSystemRecord settings_{};
    keyboard::PositionMaps maps_ = keyboard::PositionMaps::None();
    bool mapsRead_ = false;
    std::vector<uint8_t> deviceKeyTable_; // K × 3 bytes as read
    keyboard::LightingRecord mirror_{};
    CProfileKeyMap keyMap_{
        profileLock_,
        keyList_,
        {[this] { ShowKeyAssignments(); },
         [this](const std::vector<KeyAssignmentEntry>& keys) { profile_.SetKeyList(keys); },
         [this] { return CommitProfile(); }}};
    bool paintLit_ = true; // UI thread
    std::vector<std::string> effectNames_;
    std::vector<bool> effectVisible_;
    std::vector<std::string> areaEffectNames_;

    // Set when the device goes: cuts short the pause after rejected colours and an attach's apply.
    platform::Event shutdown_{platform::Event::Kind::ManualReset};

    // Computed lighting. Inputs under lightingLock_: the audio lighting of the profile, the sequence
    // steps and the custom colour frame.
    AudioZuvovIvudoz audioLight_{};
    std::vector<LedEffectStep> sequenceSteps_;
    std::vector<uint32_t> customFrame_;
    // Audio from the bridge, under audioLock_; beatTotal_ is the UI thread's.
    mutable std::mutex audioLock_;
    std::array<int32_t, 25> spectrum_{};
    std::array<int32_t, 6> audioLevels_{};
    int beatTotal_ = 0;
    std::atomic<int> pendingRipples_{0};
    // Lighting thread only (the engine's state is the base's lightState_).
    int preparedMode_ = -1;
    int preparedColourSet_ = -1;
    int stepCount_ = 0;
    uint32_t previewStamp_ = 0;
    // Thread control.
    platform::WorkerThread lightingThread_;
    platform::Event lightingWake_{platform::Event::Kind::AutoReset};
    std::atomic<bool> prepareRequested_{true};
    std::atomic<bool> lightingAsleep_{false};
    std::atomic<bool> previewPosted_{false};
    std::atomic<bool> streaming_{false};
    std::atomic<uint64_t> lightingSteps_{0};
    std::atomic<uint64_t> streamedFrames_{0};
};
