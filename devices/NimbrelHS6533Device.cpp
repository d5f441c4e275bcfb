/*
 * Drives a USB headset's lighting and holds its audio settings. LoadKindProfile fills a settings
 * copy, the equaliser bands, the custom equaliser names and the effects from the profile, then
 * queues an effect restore on the audio worker. RefreshAudioPanels takes a snapshot of that state
 * under profileLock_ and pushes it into whichever panels are set. SendLightFrame turns the current
 * LED colours into the output reports listed in kLightReports. The destructor stops the audio
 * worker, then the lighting thread, then the remaining work.
 */
#include "devices/NimbrelHS6533Device.h"

#include "devices/AudioConfLibrary.h"
#include "devices/DeviceKinds.h"
#include "devices/DevicePageViews.h"

#include <algorithm>
#include <mutex>

namespace {

// One lighting output report: its bank, the colour it carries and its LEDs.
struct LightReport
{
    uint8_t bank;
    uint8_t part;
    int component; // 0 red, 1 green, 2 blue
    // firstLed and ledCount pick a slice of the 13-entry colour array; in every row firstLed +
    // ledCount is at most 13 (0+7 or 7+6).
    int firstLed;
    int ledCount;
};
// Each colour part goes to both banks.
constexpr LightReport kLightReports[] = {
    {0x22, 0xAA, 0, 0, 7}, {0x22, 0xAD, 0, 7, 6}, {0x44, 0xAA, 0, 0, 7}, {0x44, 0xAD, 0, 7, 6},
    {0x22, 0xAB, 1, 0, 7}, {0x22, 0xAE, 1, 7, 6}, {0x44, 0xAB, 1, 0, 7}, {0x44, 0xAE, 1, 7, 6},
    {0x22, 0xAC, 2, 0, 7}, {0x22, 0xAF, 2, 7, 6}, {0x44, 0xAC, 2, 0, 7}, {0x44, 0xAF, 2, 7, 6},
};

} // namespace

CNimbrelHS6533Device::CNimbrelHS6533Device()
    : CLightingBlockDevice(lighting::Kind::Headset, kClassName, profile_, kModelIndex),
      audio_(COsConfLibrary::Instance())
{
    kind_ = kKindHeadset;
    AddPart(kClassName, this);
    // The program always drives the headset's lighting.
    lightingControl_ = true;
}

CNimbrelHS6533Device::~CNimbrelHS6533Device()
{
    // Audio jobs capture this, so the worker is stopped first, waiting at most kAudioStopLimitMs,
    // before the lighting thread and the other work end.
    audioWorker_.Stop(kAudioStopLimitMs);
    StopLightingThread();
    StopAllWork();
}

// Panels -------------------------------------------------------------------------------------------------

void CNimbrelHS6533Device::SetAudioViews(IHeadsetAudioView* audio, IVoiceChangerView* voice,
                                         IHeadsetEffectsView* effects)
{
    // The views are kept as plain pointers and any of them may be null; only the audio and voice
    // views are told the device kind.
    audioView_ = audio;
    voiceView_ = voice;
    effectsView_ = effects;
    if (audioView_)
        audioView_->SetDeviceKind(kind_);
    if (voiceView_)
        voiceView_->SetDeviceKind(kind_);
}

void CNimbrelHS6533Device::RefreshAudioPanels()
{
    // The snapshot is taken in one locked block, so the panels see settings, bands and names from
    // the same moment and the view calls run without the lock.
    HeadsetSettingsRecord s{};
    std::array<int32_t, kBandCount> bands{};
    std::vector<std::string> names;
    {
        std::lock_guard lock(profileLock_);
        s = settings_;
        bands = bands_;
        names = eqNames_;
    }
    // A select value of 0 counts as muted, so MicInSelect 0 gives micInMuted_ true and the switch
    // shows off.
    micInMuted_ = s.MicInSelect == 0;
    monitorMuted_ = s.MicMoniterSelect == 0;
    if (IVoiceChangerView* voice = VoiceView()) {
        voice->EnableVoiceChanger(features_.voiceChanger, features_.voiceChangerReason);
        voice->SetMagicSwitch(s.MagicEnable != 0);
        voice->SelectMagicEffect(s.MagicType);
    }
    // The effects panel is refreshed even when the audio view is missing, because the early return
    // below only guards the audio view.
    RefreshEffectsPanel();
    IHeadsetAudioView* view = AudioView();
    if (!view)
        return;
    view->EnableFeatures(features_.microphone, features_.monitor, features_.equaliser);
    view->SetMicInSwitch(s.MicInSelect != 0);
    view->SetMicInLevel(s.MicInValue);
    view->SetMonitorSwitch(s.MicMoniterSelect != 0);
    view->SetMonitorLevel(s.MicMoniterValue);
    view->SelectEqType(s.EqType);
    // The list is cleared before it is refilled, so repeated refreshes do not duplicate names.
    view->ClearCustomEqNames();
    for (const std::string& name : names)
        view->AddCustomEqName(name);
    view->SelectCustomEq(s.CustomEqSeletIndex);
    view->EnableCustomEqControls(s.EqType == kCustomEqType);
    for (int b = 0; b < kBandCount; ++b)
        view->SetEqBandSlider(b, bands[static_cast<size_t>(b)]);
}

// Attach and lighting ------------------------------------------------------------------------------------

void CNimbrelHS6533Device::LoadKindProfile()
{
    settings_ = profile_.GetHeadsetSettings();
    // With no preset chosen (the shipped profile's 0) the equaliser is off and its sliders stand flat.
    std::vector<int32_t> values;
    // A custom type reads the chosen custom equaliser, a positive preset reads that preset, and
    // anything else leaves values empty.
    if (settings_.EqType == kCustomEqType)
        values = profile_.GetCustomEqValues(settings_.CustomEqSeletIndex);
    else if (settings_.EqType > 0)
        values = profile_.GetEqValues(settings_.EqType);
    bands_.fill(0);
    // At most kBandCount values are copied after the zero fill, so a 3-value list sets bands 0–2
    // and leaves the rest 0, and a longer list is cut off.
    std::copy_n(values.begin(), std::min(values.size(), bands_.size()), bands_.begin());
    eqNames_ = profile_.GetCustomEqNames();
    effects_ = profile_.GetHeadsetEffects();
    RestoreEffects();
}

void CNimbrelHS6533Device::OnAttached()
{
    // The profile is loaded before the audio state is read, and lighting starts once both are in
    // place.
    LoadCurrentProfile();
    ReadAudioState();
    StartLightingThread();
    RefreshBattery();
}

void CNimbrelHS6533Device::SendLightFrame()
{
    if (!lightingControl_.load() || !commandLink_.IsOpen())
        return;
    std::array<std::array<uint8_t, 3>, 13> colours{};
    // The LED count is capped at the 13 rows of the colour array.
    const int leds = std::min(ledCount_, static_cast<int>(colours.size()));
    for (int i = 0; i < leds; ++i) {
        const uint32_t entry = GetLedColour(i);
        for (int c = 0; c < 3; ++c)
            colours[static_cast<size_t>(i)][static_cast<size_t>(c)] =
                std::min(ScaledFrameByte(entry, c), kColourLimit);
    }
    // A frame never waits: while a command holds the link, it is dropped.
    std::unique_lock lock(commandLink_.TransactionLock(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Each report carries one colour component of one LED slice; the row {bank, part, 0, 7, 6},
    // for example, copies the red of LEDs 7–12 into bytes 4–9 and leaves byte 3 at 0.
    for (const LightReport& r : kLightReports) {
        std::array<uint8_t, kLightReportSize> report{};
        report[0] = kLightReportId;
        report[1] = r.bank;
        report[2] = r.part;
        for (int i = 0; i < r.ledCount; ++i)
            report[static_cast<size_t>(4 + i)] =
                colours[static_cast<size_t>(r.firstLed + i)][static_cast<size_t>(r.component)];
        commandLink_.LinkA().SetOutputReport(report.data(), kLightReportSize);
    }
}

// State --------------------------------------------------------------------------------------------------

HeadsetSettingsRecord CNimbrelHS6533Device::GetHeadsetSettings() const
{
    // The getters return copies taken under profileLock_, so callers never hold references into
    // the guarded state.
    std::lock_guard lock(profileLock_);
    return settings_;
}

std::array<int32_t, CNimbrelHS6533Device::kBandCount> CNimbrelHS6533Device::GetBandValues() const
{
    std::lock_guard lock(profileLock_);
    return bands_;
}

std::vector<std::string> CNimbrelHS6533Device::GetCustomEqNames() const
{
    std::lock_guard lock(profileLock_);
    return eqNames_;
}

CHeadsetAudio::Features CNimbrelHS6533Device::GetAudioFeatures() const
{
    return features_;
}
