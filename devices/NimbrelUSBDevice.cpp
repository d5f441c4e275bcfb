/*
 * Holds what every device kind shares: the current light effect, a frame of atomic per-LED
 * entries, and custom colours. It runs effect steps on them and sends frames and settings to the
 * device through a worker whose jobs are posted under key names. Lighting changes signal
 * LightingInputsChanged. FrameReady snapshots the frame, lets the frame relay decide whether to
 * send it and whether to preview it, and posts a background job, a UI completion, or both. Worker
 * results reach the UI through a queue that RunUiCompletions drains, with one dispatcher message
 * per batch. Kind-specific work is empty or returns 0 here.
 */
#include "devices/NimbrelUSBDevice.h"

#include "devices/DeviceKinds.h"
#include "devices/DevicePageViews.h"
#include "devices/KeyWrites.h"
#include "devices/KeyboardRecords.h"
#include "devices/LightingLists.h"
#include "devices/SupportedDevices.h"
#include "platform/DebugOutput.h"
#include "platform/Event.h"
#include "profiles/BasicProfiledata.h"
#include "profiles/LightLibrarySeed.h"
#include "profiles/StorageHelpers.h"

#include <algorithm>
#include <utility>

CNimbrelUSBDevice::CNimbrelUSBDevice() = default;

CNimbrelUSBDevice::~CNimbrelUSBDevice()
{
    // Work is stopped here before the members are destroyed, so no job runs on a half-destroyed
    // device.
    StopAllWork();
}

// The class name gives this object; otherwise the registered parts are searched in order and the
// first match wins. An unknown name gives null.
void* CNimbrelUSBDevice::GetInterface(std::string_view name)
{
    if (name == kClassName)
        return this;
    for (const auto& [partName, part] : parts_) {
        if (partName == name)
            return part;
    }
    return nullptr;
}

void CNimbrelUSBDevice::PrepareLightLibrary()
{
    // Without a lighting list name, nothing is seeded.
    if (!lightingListName_.empty())
        SeedLightLibrary(DataFolder(), DefaultDataFolder(), lightingListName_);
}

void CNimbrelUSBDevice::SetFunctionTab(int tab)
{
    // Only an actual change of tab counts as a lighting input change.
    if (functionTab_.exchange(tab) != tab)
        LightingInputsChanged();
}

void CNimbrelUSBDevice::SetBatteryPowered(bool powered)
{
    batteryPowered_ = powered;
    if (page_)
        page_->ShowBatteryPowered(powered);
}

void CNimbrelUSBDevice::SetKeyCount(int count)
{
    // Negative counts become 0.
    keyCount_ = std::max(count, 0);
}

void CNimbrelUSBDevice::SetLedCount(int count)
{
    // A changed count replaces the frame, since a vector of atomics cannot be resized, and resizes
    // the custom colours. Whatever the count, every frame entry is zeroed and every custom colour
    // reset, so setting 15 when already 15 still clears them.
    count = std::max(count, 0);
    if (count != ledCount_) {
        frame_ = std::vector<std::atomic<uint32_t>>(static_cast<size_t>(count));
        customColours_.resize(static_cast<size_t>(count));
        ledCount_ = count;
    }
    for (auto& entry : frame_)
        entry.store(0, std::memory_order_relaxed);
    std::fill(customColours_.begin(), customColours_.end(), CustomColourRecord{});
}

void CNimbrelUSBDevice::SetDeviceRecord(const SupportedDeviceEntry& record)
{
    // kind_ and role_ are copied out of the record, so they follow the record set last.
    record_ = record;
    kind_ = record.kind;
    role_ = record.role;
}

// 2-12 Lighting --------------------------------------------------------------------------------------

int CNimbrelUSBDevice::ApplyProfileLighting()
{
    // Returns 0 here; the kinds provide their own.
    return 0;
}

lighting::Inputs CNimbrelUSBDevice::LightingInputs() const
{
    lighting::Inputs in;
    in.effect = GetLightEffectRecord();
    // The inputs carry the effect and the current tick, taken once for each step.
    in.nowMs = platform::GetTickCount();
    return in;
}

void CNimbrelUSBDevice::RunLightingEffect(lighting::EffectFn effect)
{
    const lighting::Inputs in = LightingInputs();
    // Each Effect method runs one step of its effect function on the shared lighting state and
    // frame through StepLighting.
    StepLighting(
        [&](lighting::State& state, lighting::Frame& frame) { lighting::RunStep(effect, state, in, frame); });
}

void CNimbrelUSBDevice::EffectBreathing()
{
    RunLightingEffect(lighting::Breathing);
}

void CNimbrelUSBDevice::EffectBreathingFourColours()
{
    RunLightingEffect(lighting::BreathingFourColours);
}

void CNimbrelUSBDevice::EffectStatic()
{
    RunLightingEffect(lighting::Static);
}

void CNimbrelUSBDevice::EffectSpectrumCycle()
{
    RunLightingEffect(lighting::SpectrumCycle);
}

void CNimbrelUSBDevice::EffectBlink()
{
    RunLightingEffect(lighting::Blink);
}

void CNimbrelUSBDevice::EffectBlinkFourColours()
{
    RunLightingEffect(lighting::BlinkFourColours);
}

void CNimbrelUSBDevice::EffectOff()
{
    RunLightingEffect(lighting::Off);
}

void CNimbrelUSBDevice::SendLightFrame()
{
    // Frames go out only over an open wired link while the program has lighting control. Counts
    // outside 1 to kMaxFrameLeds send nothing.
    if (!commandLink_.IsOpen() || commandLink_.IsWireless() || !lightingControl_.load())
        return;
    if (ledCount_ <= 0 || ledCount_ > kMaxFrameLeds)
        return;
    std::array<uint8_t, CDeviceLink::kMaxTransferSize> data{};
    // Three bytes per LED in LED order, from ScaledFrameByte of channels 0 to 2, e.g. LED 2 fills
    // bytes 6, 7 and 8.
    for (int i = 0; i < ledCount_; ++i) {
        const uint32_t entry = frame_[static_cast<size_t>(i)].load(std::memory_order_relaxed);
        for (int c = 0; c < 3; ++c)
            data[static_cast<size_t>(i * 3 + c)] = ScaledFrameByte(entry, c);
    }
    // Frames follow each other: the device's replies are read with the next frame (they have arrived by
    // then), so the worker sleeps once a frame, not once more for each reply.
    if (commandLink_.StreamLightingFrame(data.data(), static_cast<uint32_t>(ledCount_ * 3)) != kLinkOk)
        platform::SleepMs(kRejectedFramePauseMs);
}

void CNimbrelUSBDevice::SetLedColour(int led, uint32_t entry)
{
    // Out-of-range LEDs are ignored. The store is relaxed, so a reader may see a mix of old and
    // new entries.
    if (led >= 0 && led < static_cast<int>(frame_.size()))
        frame_[static_cast<size_t>(led)].store(entry, std::memory_order_relaxed);
}

uint32_t CNimbrelUSBDevice::GetLedColour(int led) const
{
    // Out-of-range LEDs read as 0, which ShowFrameOnLedButtons shows as unlit.
    if (led < 0 || led >= static_cast<int>(frame_.size()))
        return 0;
    return frame_[static_cast<size_t>(led)].load(std::memory_order_relaxed);
}

// 13-28 Device work: the kinds provide it ------------------------------------------------------------

void CNimbrelUSBDevice::OnAttached() {}
void CNimbrelUSBDevice::OnEventReport() {}
void CNimbrelUSBDevice::RefreshBattery() {}

bool CNimbrelUSBDevice::IsWirelessOnline()
{
    // Reports online here; the kinds provide their own.
    return true;
}

int CNimbrelUSBDevice::WriteUsedMacros()
{
    // Macro and key-table writes go through the IKeyWrites part when one is registered; without it
    // they return 0.
    auto* keys = static_cast<IKeyWrites*>(GetInterface(IKeyWrites::kInterfaceName));
    return keys ? keys->WriteMacros(keys->UsedMacroIndexes()) : 0;
}

int CNimbrelUSBDevice::WriteKeyTableFromProfile(int bank)
{
    auto* keys = static_cast<IKeyWrites*>(GetInterface(IKeyWrites::kInterfaceName));
    return keys ? keys->WriteKeyTable(bank, GetKeyList()) : 0;
}

int CNimbrelUSBDevice::WriteLightingSettings(int, int, int)
{
    return 0;
}

void CNimbrelUSBDevice::LoadLists() {}

// 30-33 Reactive state -------------------------------------------------------------------------------

void CNimbrelUSBDevice::DecayReactive(int led, int style)
{
    // These helpers act on lightState_, the same state the effect steps use.
    lighting::DecayReactive(lightState_, led, style);
}

void CNimbrelUSBDevice::RotateColumns(int direction)
{
    lighting::RotateColumns(lightState_, direction);
}

void CNimbrelUSBDevice::ClearReactiveState()
{
    lighting::ClearReactive(lightState_);
}

// 36-46 Profile and live lighting --------------------------------------------------------------------

void CNimbrelUSBDevice::SetLightEffect(const LightEffect::Words& words)
{
    // The effect is stored in the kind's profile, when it has one, under profileLock_, and as the
    // live effect under lightingLock_. The two locks are taken one after the other, never
    // together.
    const LightEffect effect = LightEffect::FromWords(words);
    if (CBasicProfiledata* profile = KindProfile()) {
        std::lock_guard lock(profileLock_);
        profile->SetLightInfo(keyboard::LightInfoOfEffect(effect));
    }
    {
        std::lock_guard lock(lightingLock_);
        lightEffect_ = effect;
    }
    LightingInputsChanged();
}

LightEffect CNimbrelUSBDevice::GetLightEffectRecord() const
{
    std::lock_guard lock(lightingLock_);
    return lightEffect_;
}

std::array<uint8_t, 16> CNimbrelUSBDevice::GetLightEffect() const
{
    const LightEffect e = GetLightEffectRecord();
    std::array<uint8_t, 16> bytes{};
    // The first 16 bytes of the effect's byte view are copied out.
    std::copy_n(e.Bytes(), bytes.size(), bytes.begin());
    return bytes;
}

void CNimbrelUSBDevice::SelectLightItem(int index)
{
    selectedLightItem_ = index;
}

const CNimbrelUSBDevice::CustomColourRecord& CNimbrelUSBDevice::GetCustomColour(int led) const
{
    // An out-of-range LED gets a reference to a shared default record, so the caller always
    // receives a valid reference.
    static const CustomColourRecord kNone{};
    return led >= 0 && led < static_cast<int>(customColours_.size())
               ? customColours_[static_cast<size_t>(led)]
               : kNone;
}

void CNimbrelUSBDevice::SetCustomColour(int led, const CustomColourRecord& record)
{
    if (led >= 0 && led < static_cast<int>(customColours_.size()))
        customColours_[static_cast<size_t>(led)] = record;
}

// Device work ----------------------------------------------------------------------------------------

bool CNimbrelUSBDevice::PostDeviceWork(std::string_view key, CDeviceWorker::Job job, bool background)
{
    // The key names the job, and background marks it as work that leaves the device counted as
    // idle.
    return worker_.Post(std::move(job), key, background);
}

void CNimbrelUSBDevice::SetUiDispatcher(IUiDispatcher* dispatcher)
{
    // Stored under uiLock_, the same lock QueueForUi calls the dispatcher under, so a dispatcher
    // being replaced is not called afterwards.
    std::lock_guard guard(uiLock_);
    dispatcher_.store(dispatcher);
}

void CNimbrelUSBDevice::PostToUi(std::function<void()> fn)
{
    // Completions posted here mark their batch as carrying changes; previews posted through
    // PostPreviewToUi do not.
    QueueForUi(std::move(fn), true);
}

void CNimbrelUSBDevice::PostPreviewToUi(std::function<void()> fn)
{
    QueueForUi(std::move(fn), false);
}

void CNimbrelUSBDevice::QueueForUi(std::function<void()> fn, bool changes)
{
    // The dispatcher is called under the lock, so that one being replaced is never called afterwards.
    std::lock_guard guard(uiLock_);
    // Only the call that finds the queue empty signals. Later calls join the same batch until
    // RunUiCompletions takes it.
    const bool first = uiQueue_.empty();
    uiQueue_.push_back(std::move(fn));
    // The flag sticks for the whole batch: one change among previews makes RunUiCompletions return
    // true.
    uiQueueChanges_ = uiQueueChanges_ || changes;
    // One message per batch: the window runs everything queued until then.
    if (IUiDispatcher* dispatcher = dispatcher_.load(); first && dispatcher)
        dispatcher->DeviceWorkQueued();
}

bool CNimbrelUSBDevice::RunUiCompletions()
{
    std::vector<std::function<void()>> ready;
    bool changes = false;
    {
        std::lock_guard guard(uiLock_);
        // The queue and flag are swapped out under the lock, so the completions run without it and
        // may queue more. Those start a new batch and a new message.
        ready.swap(uiQueue_);
        std::swap(changes, uiQueueChanges_);
    }
    for (auto& fn : ready)
        fn();
    return changes;
}

bool CNimbrelUSBDevice::IsDeviceWorkIdle() const
{
    std::lock_guard guard(uiLock_);
    // Idle means nothing waits for the UI and the worker is idle too.
    return uiQueue_.empty() && worker_.IsIdle();
}

void CNimbrelUSBDevice::StopAllWork()
{
    // Closing the links first cuts short a job that waits on the device, so the worker ends at once.
    commandLink_.SetOpen(false);
    commandLink_.LinkA().Close();
    commandLink_.LinkB().Close();
    // The worker is stopped after the links close, and the event readers last.
    StopDeviceWork();
    StopEventReaders();
}

void CNimbrelUSBDevice::StopDeviceWork()
{
    worker_.Stop();
    std::lock_guard guard(uiLock_);
    // Completions queued by the stopped worker are dropped without running.
    uiQueue_.clear();
}

// Shared operations ----------------------------------------------------------------------------------

void CNimbrelUSBDevice::ChangeLightingInput(std::atomic<bool>& input, bool value)
{
    // Only an actual change of value signals LightingInputsChanged.
    if (input.exchange(value) != value)
        LightingInputsChanged();
}

void CNimbrelUSBDevice::SetLivePreview(bool on)
{
    frameRelay_.Invalidate();
    ChangeLightingInput(livePreview_, on);
}

void CNimbrelUSBDevice::FrameReady()
{
    std::array<uint32_t, kMaxFrameLeds> frame{};
    // At most kMaxFrameLeds entries are copied into a local snapshot, which the relay decides on.
    const size_t leds = std::min(frame_.size(), frame.size());
    for (size_t i = 0; i < leds; ++i)
        frame[i] = frame_[i].load(std::memory_order_relaxed);
    // A preview is wanted only when PreviewsRelayedFrames() holds, live preview is on and the
    // window is not hidden.
    const bool previewWanted = PreviewsRelayedFrames() && livePreview_.load() && !windowHidden_.load();
    const CFrameRelay::Decision d =
        frameRelay_.Offer(std::span(frame.data(), leds), platform::GetTickCount(), previewWanted);
    // A stream of frames is background work: the device still counts as idle between requests.
    if (d.send)
        PostDeviceWork(
            "frame", [this](platform::Event&) { SendLightFrame(); }, true);
    if (d.preview)
        PostPreviewToUi([this] {
            // The relay is told once the preview has run on the UI thread.
            frameRelay_.PreviewShown();
            if (page_)
                page_->ShowFramePreview();
        });
}

void CNimbrelUSBDevice::SetSynchronised(bool on)
{
    commandLink_.SetSynchronised(on);
    LightingInputsChanged();
}

int CNimbrelUSBDevice::SetLightingControl(bool on)
{
    ChangeLightingInput(lightingControl_, on);
    // Only a keyboard on an open wired link is asked to hand over lighting control; otherwise only
    // the flag changes and kLinkOk is returned.
    if (on && kind_ == kKindKeyboard && commandLink_.IsOpen() && !commandLink_.IsWireless())
        return commandLink_.TakeLightingControl();
    return kLinkOk;
}

void CNimbrelUSBDevice::SendLightingSettings()
{
    // The kind's profile lighting is applied now, and the device write is posted under a single
    // job key.
    ApplyProfileLighting();
    PostDeviceWork("lighting-settings", [this](platform::Event&) { WriteLightingSettings(0, 0, 1); });
}

void CNimbrelUSBDevice::ChangeLightEffect(const LightEffect::Words& words)
{
    SetLightEffect(words);
    // The effect is set first, the profile committed, and then the settings are sent.
    CommitProfile();
    SendLightingSettings();
}

void CNimbrelUSBDevice::RequestLightingControl(bool on)
{
    ChangeLightingInput(lightingControl_, on);
    // The job applies the state current when it runs, so one waiting copy serves every change.
    PostDeviceWork("lighting-control",
                   [this](platform::Event&) { SetLightingControl(lightingControl_.load()); });
}

void CNimbrelUSBDevice::SetWindowHidden(int hidden)
{
    // With the link closed, the hidden state is not recorded and the relay is left as it is.
    if (commandLink_.IsOpen()) {
        frameRelay_.Invalidate();
        ChangeLightingInput(windowHidden_, hidden != 0);
    }
}
