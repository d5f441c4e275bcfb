// The headset's audio operations: what the page's audio and voice-changer panels ask for, carried out
// on the audio worker through the audio configuration library, with the settings copy and the profile
// kept in step on the UI thread.

#include "devices/DevicePageViews.h"
#include "devices/NimbrelHS6533Device.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

CNimbrelHS6533Device::MessageHandler& Messages()
{
    static CNimbrelHS6533Device::MessageHandler handler;
    return handler;
}

// Written when the audio state read on attach is on the page.
constexpr const char* kAudioStateShownLine = "headset audio state shown\n";

} // namespace

void CNimbrelHS6533Device::SetMessageHandler(MessageHandler handler)
{
    Messages() = std::move(handler);
}

// Library start and state --------------------------------------------------------------------------------

void CNimbrelHS6533Device::InitAudioLibrary()
{
    audioWorker_.Post([this](platform::Event&) {
        CHeadsetAudio::AudioState read;
        if (!audio_.Initialise(read))
            return; // no library: the headset works without audio settings
        const CHeadsetAudio::Features features = audio_.GetFeatures();
        audio_.ApplyEffects(GetHeadsetEffects(), features);
        PostToUi([this, read, features, messages = audio_.TakeMessages()] {
            for (const std::string& text : messages)
                if (Messages())
                    Messages()(text);
            features_ = features;
            {
                std::lock_guard lock(profileLock_);
                read.ApplyTo(settings_);
            }
            RefreshAudioPanels();
        });
    });
}

void CNimbrelHS6533Device::ReadAudioState()
{
    audioWorker_.Post(
        [this](platform::Event&) {
            audio_.ChooseEndpointsAgain();
            const CHeadsetAudio::AudioState read = audio_.ReadAudioState();
            const CHeadsetAudio::Features features = audio_.GetFeatures();
            PostToUi([this, read, features] {
                features_ = features;
                {
                    std::lock_guard lock(profileLock_);
                    read.ApplyTo(settings_);
                }
                if (page_)
                    page_->RefreshPage();
                platform::DebugOutput(kAudioStateShownLine);
            });
        },
        "read-audio");
}

void CNimbrelHS6533Device::StoreSettings()
{
    std::lock_guard lock(profileLock_);
    profile_.SetHeadsetSettings(settings_);
    profile_.SetHeadsetEffects(effects_);
    profile_.Save();
}

// Equaliser ----------------------------------------------------------------------------------------------

void CNimbrelHS6533Device::ApplyBands(const std::vector<int32_t>& bands)
{

    IHeadsetAudioView* view = AudioView();
    {
        std::lock_guard lock(profileLock_);
        bands_.fill(0);
        std::copy_n(bands.begin(), std::min(bands.size(), bands_.size()), bands_.begin());
    }
    for (int b = 0; b < kBandCount && b < static_cast<int>(bands.size()); ++b)
        if (view)
            view->SetEqBandSlider(b, bands[static_cast<size_t>(b)]);
    audioWorker_.Post([this, bands](platform::Event&) {
        audio_.EnableEqualiser();
        for (int b = 0; b < kBandCount && b < static_cast<int>(bands.size()); ++b)
            audio_.SetEqBand(b, bands[static_cast<size_t>(b)]);
    });
}

void CNimbrelHS6533Device::SetEqBand(int band)
{
    if (band < 0 || band >= kBandCount)
        return;
    IHeadsetAudioView* view = AudioView();
    if (!view)
        return;
    bool switched = false;
    {
        std::lock_guard lock(profileLock_);
        if (settings_.EqType != kCustomEqType) {
            // A band moved away from a preset makes the equaliser a custom one, not yet saved.
            settings_.EqType = kCustomEqType;
            settings_.CustomEqSeletIndex = -1;
            switched = true;
        }
    }
    if (switched) {
        view->SelectEqType(kCustomEqType);
        view->SelectCustomEq(-1);
        view->EnableCustomEqControls(true);
    }
    const int value = view->GetEqBandSlider(band);
    {
        std::lock_guard lock(profileLock_);
        bands_[static_cast<size_t>(band)] = value;
    }
    audioWorker_.Post([this, band, value, switched](platform::Event&) {
        // The filter may not be running yet when the equaliser was none before.
        if (switched)
            audio_.EnableEqualiser();
        audio_.SetEqBand(band, value);
    });
}

void CNimbrelHS6533Device::ApplyEqPreset(int type)
{
    if (type <= 0 || type > kCustomEqType)
        return;
    IHeadsetAudioView* view = AudioView();
    if (type == kCustomEqType) {
        {
            std::lock_guard lock(profileLock_);
            settings_.EqType = kCustomEqType;
        }
        if (view) {
            view->SelectEqType(kCustomEqType);
            view->EnableCustomEqControls(true);
        }
        ApplyCustomEq();
        StoreSettings();
        return;
    }
    std::vector<int32_t> values;
    {
        std::lock_guard lock(profileLock_);
        values = profile_.GetEqValues(type);
    }
    ApplyBands(values);
    {
        std::lock_guard lock(profileLock_);
        settings_.EqType = type;
    }
    if (view) {
        view->SelectEqType(type);
        view->EnableCustomEqControls(false);
    }
    {
        std::lock_guard lock(profileLock_);
        profile_.SetHeadsetSettings(settings_);
        profile_.SetEqValues(type, values);
    }
    StoreSettings();
}

void CNimbrelHS6533Device::ApplyCustomEq()
{
    IHeadsetAudioView* view = AudioView();
    const int index = view ? view->GetCustomEqSelection() : -1;
    if (index < 0)
        return;
    std::vector<int32_t> values;
    {
        std::lock_guard lock(profileLock_);
        values = profile_.GetCustomEqValues(index);
    }
    ApplyBands(values);
    {
        std::lock_guard lock(profileLock_);
        settings_.CustomEqSeletIndex = index;
    }
    StoreSettings();
}

std::vector<std::string> CNimbrelHS6533Device::PanelEqNames()
{
    std::vector<std::string> names;
    if (IHeadsetAudioView* view = AudioView())
        for (int i = 0; i < view->GetCustomEqCount(); ++i)
            names.push_back(view->GetCustomEqName(i));
    return names;
}

int CNimbrelHS6533Device::SaveCustomEq()
{
    IHeadsetAudioView* view = AudioView();
    if (!view)
        return kEqNoPage;
    const std::string name = view->GetCustomEqNameText();
    std::vector<int32_t> values(kBandCount);
    for (int b = 0; b < kBandCount; ++b)
        values[static_cast<size_t>(b)] = view->GetEqBandSlider(b);
    if (name.empty()) {
        // The sliders go into the custom equaliser selected.
        const int selected = view->GetCustomEqSelection();
        if (selected < 0)
            return kEqNoName;
        std::lock_guard lock(profileLock_);
        settings_.CustomEqSeletIndex = selected;
        profile_.SetHeadsetSettings(settings_);
        profile_.SetCustomEqValues(selected, values);
        profile_.Save();
        return kEqSaved;
    }
    const int count = view->GetCustomEqCount();
    if (count >= kMaxCustomEqs)
        return kEqListFull;
    for (int i = 0; i < count; ++i)
        if (SameName(view->GetCustomEqName(i), name))
            return kEqNameTaken;
    view->AddCustomEqName(name);
    const int index = view->GetCustomEqCount() - 1;
    view->SelectCustomEq(index);
    std::lock_guard lock(profileLock_);
    eqNames_.push_back(name);
    settings_.CustomEqSeletIndex = index;
    profile_.SetHeadsetSettings(settings_);
    profile_.SetCustomEqValues(index, values);
    profile_.SetCustomEqNames(eqNames_);
    profile_.Save();
    return kEqSaved;
}

int CNimbrelHS6533Device::ChosenCustomEq()
{
    IHeadsetAudioView* view = AudioView();
    return view ? view->GetCustomEqSelection() : -1;
}

void CNimbrelHS6533Device::DeleteCustomEq()
{
    IHeadsetAudioView* view = AudioView();
    const int selected = ChosenCustomEq();
    if (!view || selected < 0)
        return;
    view->RemoveCustomEqAt(selected);
    const std::vector<std::string> names = PanelEqNames();
    std::vector<int32_t> shown;
    {
        std::lock_guard lock(profileLock_);
        // Names and band sets are paired by position: the later sets move up with their names.
        profile_.RemoveCustomEqValues(selected);
        eqNames_ = names;
        profile_.SetCustomEqNames(eqNames_);
        if (names.empty()) {
            settings_.EqType = 1;
            shown = profile_.GetEqValues(1);
        } else {
            settings_.CustomEqSeletIndex = 0;
            shown = profile_.GetCustomEqValues(0);
        }
        profile_.SetHeadsetSettings(settings_);
    }
    if (names.empty()) {
        view->SelectEqType(1);
        view->EnableCustomEqControls(false);
    } else {
        view->SelectCustomEq(0);
    }
    // What the sliders show is what plays.
    ApplyBands(shown);
    CommitProfile();
}

// Microphone and monitor ---------------------------------------------------------------------------------

// The microphone's and the monitor's controls on the panel and in the settings.
struct CNimbrelHS6533Device::LevelControl
{
    const CHeadsetAudio::LevelProperties& properties;
    int (IHeadsetAudioView::*level)();
    void (IHeadsetAudioView::*showSwitch)(bool);
    bool CNimbrelHS6533Device::*muted;
    int32_t HeadsetSettingsRecord::*levelSetting;
    int32_t HeadsetSettingsRecord::*switchSetting;
};
const CNimbrelHS6533Device::LevelControl CNimbrelHS6533Device::kMicIn = {CHeadsetAudio::kMicIn,
                                                                         &IHeadsetAudioView::GetMicInLevel,
                                                                         &IHeadsetAudioView::SetMicInSwitch,
                                                                         &CNimbrelHS6533Device::micInMuted_,
                                                                         &HeadsetSettingsRecord::MicInValue,
                                                                         &HeadsetSettingsRecord::MicInSelect};
const CNimbrelHS6533Device::LevelControl CNimbrelHS6533Device::kMonitor = {
    CHeadsetAudio::kMonitor,
    &IHeadsetAudioView::GetMonitorLevel,
    &IHeadsetAudioView::SetMonitorSwitch,
    &CNimbrelHS6533Device::monitorMuted_,
    &HeadsetSettingsRecord::MicMoniterValue,
    &HeadsetSettingsRecord::MicMoniterSelect};

void CNimbrelHS6533Device::SetLevel(const LevelControl& c)
{
    IHeadsetAudioView* view = AudioView();
    const int level = view ? (view->*c.level)() : -1;
    if (level < 0)
        return;
    audioWorker_.Post([this, &c, level](platform::Event&) {
        if (!audio_.SetLevel(c.properties, level))
            return; // the settings stay as they were
        PostToUi([this, &c, level] {
            {
                std::lock_guard lock(profileLock_);
                settings_.*c.levelSetting = level;
            }
            StoreSettings();
        });
    });
}

void CNimbrelHS6533Device::ToggleMute(const LevelControl& c)
{
    // The switch shows the new state at once; the setting follows only when the library took it.
    this->*c.muted = !(this->*c.muted);
    const bool muted = this->*c.muted;
    if (IHeadsetAudioView* view = AudioView())
        (view->*c.showSwitch)(!muted);
    audioWorker_.Post([this, &c, muted](platform::Event&) {
        if (!audio_.SetMuted(c.properties, muted))
            return;
        PostToUi([this, &c, muted] {
            {
                std::lock_guard lock(profileLock_);
                settings_.*c.switchSetting = muted ? 0 : 1;
            }
            StoreSettings();
        });
    });
}

void CNimbrelHS6533Device::SetMicInVolume()
{
    SetLevel(kMicIn);
}

void CNimbrelHS6533Device::ToggleMicInMute()
{
    ToggleMute(kMicIn);
}

void CNimbrelHS6533Device::SetMonitorVolume()
{
    SetLevel(kMonitor);
}

void CNimbrelHS6533Device::ToggleMonitorMute()
{
    ToggleMute(kMonitor);
}

// Voice changer ------------------------------------------------------------------------------------------

void CNimbrelHS6533Device::ToggleMagicVoice()
{
    IVoiceChangerView* view = VoiceView();
    if (!view)
        return;
    const bool on = view->IsMagicSwitchOn();
    view->SetMagicSwitch(on);
    audioWorker_.Post([this, on](platform::Event&) { audio_.SetMagicVoice(on); });
    {
        std::lock_guard lock(profileLock_);
        settings_.MagicEnable = on ? 1 : 0;
    }
    StoreSettings();
}

void CNimbrelHS6533Device::SetMagicVoiceType(int effect)
{
    if (effect <= 0)
        return;
    audioWorker_.Post([this, effect](platform::Event&) { audio_.SetMagicVoiceType(effect); });
    {
        std::lock_guard lock(profileLock_);
        settings_.MagicType = effect;
    }
    if (IVoiceChangerView* view = VoiceView())
        view->SelectMagicEffect(effect);
    StoreSettings();
}
