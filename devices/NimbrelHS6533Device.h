#pragma once
// CNimbrelHS6533Device: the controller of the USB headset on the 6533 audio chip (kind 7). Two halves:
// - lighting over its HID interface, as the mouse pad's (the lighting block, the lighting thread with
//   its LEDs 16 hue steps apart in the wave), with frames sent as twelve 17-byte output reports;
// - audio through the audio configuration library (CHeadsetAudio): equaliser presets, bands and the
//   user's custom equalisers, the microphone and its monitor, the voice changer, and the sound effects
//   (noise cancellation, reverb, virtual surround). The page's audio, voice-changer and effects panels
//   drive it (their views, SetAudioViews); each change keeps the settings copy and the profile in step.
//
// Threads: the library is called on the headset's own audio worker, never on the UI thread; the
// operations below are called on the UI thread, read the panels there, hand the library calls to the
// audio worker and take the answers back through PostToUi. The settings copy, band values and names
// are guarded by profileLock_ (owner: the device base) with the profile.

#include "devices/DevicePageViews.h"
#include "devices/DeviceWorker.h"
#include "devices/HeadsetAudio.h"
#include "devices/LightingBlockDevice.h"
#include "profiles/Hs6533Profiledata.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class CNimbrelHS6533Device : public CLightingBlockDevice
{
public:
    static constexpr std::string_view kClassName = "NimbrelHS6533Device";
    // The headset's row in the shipped effect lists.
    static constexpr int kModelIndex = 3;
    // Lighting output reports: 17 bytes, id 0xFF, bank, colour part, 0, the values.
    static constexpr uint32_t kLightReportSize = 17;
    static constexpr uint8_t kLightReportId = 0xFF;
    static constexpr uint8_t kColourLimit = 247;
    static constexpr int kBandCount = CHs6533Profiledata::kBandCount;
    static constexpr int kCustomEqType = CHs6533Profiledata::kCustomEqType;
    static constexpr int kMaxCustomEqs = 20;
    static constexpr uint32_t kAudioStopLimitMs = 1000;

    CNimbrelHS6533Device();
    ~CNimbrelHS6533Device() override;

    // Shows the audio library's failure messages as message boxes (UI thread; the process's one).
    using MessageHandler = std::function<void(std::string_view text)>;
    static void SetMessageHandler(MessageHandler handler);

    void OnAttached() override;
    void SendLightFrame() override;

    // The page's audio, voice-changer and effects panels (any may be missing); UI thread, before StartAudio.
    void SetAudioViews(IHeadsetAudioView* audio, IVoiceChangerView* voice, IHeadsetEffectsView* effects);
    // Starts the audio library and reads the audio state (before any link of the headset is open).
    void StartAudio() { InitAudioLibrary(); }
    // Fills the audio and voice-changer panels from the settings copy (UI thread).
    void RefreshAudioPanels();

    // Audio operations of the page's panels (UI thread).
    void SetEqBand(int band);
    void ApplyEqPreset(int type);
    void ApplyCustomEq();
    void SetMicInVolume();
    void ToggleMicInMute();
    void SetMonitorVolume();
    void ToggleMonitorMute();
    void ToggleMagicVoice();
    void SetMagicVoiceType(int effect);
    // The sound effects panel: a switch was clicked, or the reverb's environment or room size moved.
    // The panel shows the change at once; the settings keep it once the library took it, else the
    // panel shows the setting again.
    void ToggleEffect(HeadsetEffect effect);
    void SetReverbSetting();
    // What SaveCustomEq did: saved; the name exists already; no page to read; no name typed and no
    // equaliser chosen to save into; the list holds kMaxCustomEqs already.
    enum SaveEqResult : int
    {
        kEqSaved = 1,
        kEqNameTaken = 0,
        kEqNoPage = -1,
        kEqNoName = -2,
        kEqListFull = -3
    };
    int SaveCustomEq();
    // The saved equaliser chosen on the panel, -1 for none; DeleteCustomEq deletes it.
    int ChosenCustomEq();
    void DeleteCustomEq();

    // The audio library the headset uses from now on (tests; before StartAudio).
    void UseAudioLibrary(IAudioConfLibrary& library) { audio_.SetLibrary(library); }

    // State for the page and for tests.
    HeadsetSettingsRecord GetHeadsetSettings() const;
    std::array<int32_t, kBandCount> GetBandValues() const;
    std::vector<std::string> GetCustomEqNames() const;
    CHeadsetAudio::Features GetAudioFeatures() const;
    HeadsetEffectsRecord GetHeadsetEffects() const;
    // True when no audio work waits or runs.
    bool IsAudioWorkIdle() const { return audioWorker_.IsIdle(); }
    bool WaitAudioIdle(uint32_t timeoutMs) const { return audioWorker_.WaitIdle(timeoutMs); }

protected:
    void LoadKindProfile() override;

private:
    IHeadsetAudioView* AudioView() const { return audioView_; }
    IVoiceChangerView* VoiceView() const { return voiceView_; }
    IHeadsetEffectsView* EffectsView() const { return effectsView_; }
    // Shows which effects the machine offers and the settings of each.
    void RefreshEffectsPanel();
    // Hands the effect settings to the library (audio worker); at start and with every profile load.
    void RestoreEffects();
    // One effect's change to the library; on success into the settings (UI thread).
    void ChangeEffect(HeadsetEffect effect, const HeadsetEffectsRecord& wanted);
    // Starts the library and reads the audio state (audio worker).
    void InitAudioLibrary();
    // Reads the library's microphone, monitor and voice changer state into the settings copy and shows
    // it (audio worker, then UI thread).
    void ReadAudioState();
    // Writes the settings copy into the profile and saves it (UI thread).
    void StoreSettings();
    // Shows the band values on the sliders and writes them to the library (with the equaliser on).
    void ApplyBands(const std::vector<int32_t>& bands);
    // The microphone's or the monitor's level or switch, from the panel to the library and the settings.
    struct LevelControl;
    static const LevelControl kMicIn;
    static const LevelControl kMonitor;
    void SetLevel(const LevelControl& control);
    void ToggleMute(const LevelControl& control);
    // The custom equaliser names on the panel, in order.
    std::vector<std::string> PanelEqNames();

    CHs6533Profiledata profile_;
    HeadsetSettingsRecord settings_{};
    HeadsetEffectsRecord effects_;
    std::array<int32_t, kBandCount> bands_{};
    std::vector<std::string> eqNames_;
    // The mute states as last asked for (UI thread).
    bool micInMuted_ = false;
    bool monitorMuted_ = true;
    CHeadsetAudio::Features features_;           // UI thread
    IHeadsetAudioView* audioView_ = nullptr;     // UI thread
    IVoiceChangerView* voiceView_ = nullptr;     // UI thread
    IHeadsetEffectsView* effectsView_ = nullptr; // UI thread
    CHeadsetAudio audio_;                        // audio worker
    CDeviceWorker audioWorker_;
};
