// The headset's sound effects: noise cancellation on the microphone, the reverb and virtual surround on
// its output. The effects panel asks for a change on the UI thread; the library takes it on the audio
// worker; the settings copy and the profile keep it once the library did.

#include "devices/NimbrelHS6533Device.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <mutex>

namespace {

using R = HeadsetEffectsRecord;

// What one effect keeps in the settings, what the features say of it and how the library takes it.
struct EffectEntry
{
    HeadsetEffect effect;
    int32_t R::*enable;
    bool CHeadsetAudio::Features::*offered;
    std::string CHeadsetAudio::Features::*reason;
    bool (*write)(CHeadsetAudio& audio, const R& wanted);
};
using F = CHeadsetAudio::Features;
constexpr EffectEntry kEffects[] = {
    {HeadsetEffect::Surround, &R::SurroundEnable, &F::surround, &F::surroundReason,
     [](CHeadsetAudio& audio, const R& w) { return audio.SetSurround(w.SurroundEnable != 0); }},
    {HeadsetEffect::Reverb, &R::ReverbEnable, &F::reverb, &F::reverbReason,
     [](CHeadsetAudio& audio, const R& w) {
         return audio.SetReverb(w.ReverbEnable != 0, w.ReverbEnvironment, w.ReverbRoomSize);
     }},
    {HeadsetEffect::NoiseCancel, &R::NoiseEnable, &F::noiseCancel, &F::noiseCancelReason,
     [](CHeadsetAudio& audio, const R& w) { return audio.SetNoiseCancel(w.NoiseEnable != 0); }},
};

const EffectEntry& EntryOf(HeadsetEffect effect)
{
    for (const EffectEntry& e : kEffects)
        if (e.effect == effect)
            return e;
    return kEffects[0];
}

// The members of the settings an effect's change carries.
void TakeEffect(HeadsetEffect effect, const R& from, R& into)
{
    into.*EntryOf(effect).enable = from.*EntryOf(effect).enable;
    if (effect == HeadsetEffect::Reverb) {
        into.ReverbEnvironment = from.ReverbEnvironment;
        into.ReverbRoomSize = from.ReverbRoomSize;
    }
}

constexpr const char* kRefusedLine = "headset effect refused by the audio library\n";

} // namespace

HeadsetEffectsRecord CNimbrelHS6533Device::GetHeadsetEffects() const
{
    std::lock_guard lock(profileLock_);
    return effects_;
}

void CNimbrelHS6533Device::RefreshEffectsPanel()
{
    IHeadsetEffectsView* view = EffectsView();
    if (!view)
        return;
    const R effects = GetHeadsetEffects();
    for (const EffectEntry& e : kEffects) {
        view->EnableEffect(e.effect, features_.*e.offered, features_.*e.reason);
        view->SetEffectSwitch(e.effect, effects.*e.enable != 0);
    }
    view->SetReverbSettings(effects.ReverbEnvironment, effects.ReverbRoomSize);
}

void CNimbrelHS6533Device::RestoreEffects()
{
    // Runs after the library's start on the same worker; before it, the library reports no features.
    audioWorker_.Post(
        [this](platform::Event&) { audio_.ApplyEffects(GetHeadsetEffects(), audio_.GetFeatures()); },
        "restore-effects");
}

namespace {

// The reverb's settings as the panel shows them; false when its sliders are missing.
bool ReadReverbSettings(IHeadsetEffectsView& view, R& into)
{
    const int environment = view.GetReverbEnvironment();
    const int roomSize = view.GetRoomSize();
    if (environment < 0 || roomSize < 0)
        return false;
    into.ReverbEnvironment = std::min(environment, R::kEnvironments - 1);
    into.ReverbRoomSize = std::min(roomSize, R::kLargestRoom);
    return true;
}

} // namespace

void CNimbrelHS6533Device::ToggleEffect(HeadsetEffect effect)
{
    IHeadsetEffectsView* view = EffectsView();
    if (!view)
        return;
    R wanted = GetHeadsetEffects();
    // The click has flipped the switch already; the reverb goes on with the room the panel shows.
    wanted.*EntryOf(effect).enable = view->IsEffectSwitchOn(effect) ? 1 : 0;
    view->SetEffectSwitch(effect, wanted.*EntryOf(effect).enable != 0);
    if (effect == HeadsetEffect::Reverb)
        ReadReverbSettings(*view, wanted);
    ChangeEffect(effect, wanted);
}

void CNimbrelHS6533Device::SetReverbSetting()
{
    IHeadsetEffectsView* view = EffectsView();
    R wanted = GetHeadsetEffects();
    if (view && ReadReverbSettings(*view, wanted))
        ChangeEffect(HeadsetEffect::Reverb, wanted);
}

void CNimbrelHS6533Device::ChangeEffect(HeadsetEffect effect, const HeadsetEffectsRecord& wanted)
{
    audioWorker_.Post([this, effect, wanted](platform::Event&) {
        const bool taken = EntryOf(effect).write(audio_, wanted);
        PostToUi([this, effect, wanted, taken] {
            if (taken) {
                {
                    std::lock_guard lock(profileLock_);
                    TakeEffect(effect, wanted, effects_);
                }
                StoreSettings();
                return;
            }
            // The panel shows again what the headset has.
            platform::DebugOutput(kRefusedLine);
            const R kept = GetHeadsetEffects();
            if (IHeadsetEffectsView* view = EffectsView()) {
                view->SetEffectSwitch(effect, kept.*EntryOf(effect).enable != 0);
                if (effect == HeadsetEffect::Reverb)
                    view->SetReverbSettings(kept.ReverbEnvironment, kept.ReverbRoomSize);
            }
        });
    });
}
