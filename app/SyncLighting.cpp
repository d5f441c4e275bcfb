#include "app/SyncLighting.h"

#include "devices/LightingKind.h"
#include "devices/NimbrelUSBDevice.h"
#include "lighting/LightEffect.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <array>
#include <pthread.h>

namespace {

SyncEffect EffectOfRecord(int type, const std::array<uint8_t, 16>& r)
{
    return SyncEffect{static_cast<uint8_t>(type), r[1], r[2], r[3], r[4], r[5], r[6], r[7]};
}

// The synchronised effect type of a device's mode, and a device's mode for an effect type; nothing for
// a kind without computed lighting.
std::optional<int> EffectTypeOf(const CNimbrelUSBDevice& device, int mode)
{
    const std::optional<lighting::Kind> kind = LightingKindOf(device.GetKind());
    return kind ? synclight::EffectTypeOfMode(*kind, mode) : std::nullopt;
}

std::optional<int> ModeOf(const CNimbrelUSBDevice& device, int type)
{
    const std::optional<lighting::Kind> kind = LightingKindOf(device.GetKind());
    return kind ? synclight::ModeOfEffectType(*kind, type) : std::nullopt;
}

} // namespace

CSyncLighting::~CSyncLighting()
{
    if (worker_.IsRunning())
        Stop();
}

void CSyncLighting::SetDevices(std::vector<CNimbrelUSBDevice*> devices)
{
    {
        std::lock_guard guard(lock_);
        devices_ = std::move(devices);
    }
    wake_.Set();
}

bool CSyncLighting::HasEffect() const
{
    std::lock_guard guard(lock_);
    return hasEffect_;
}

SyncEffect CSyncLighting::Effect() const
{
    std::lock_guard guard(lock_);
    return effect_;
}

bool CSyncLighting::CopyFrom(CNimbrelUSBDevice& current)
{
    const std::array<uint8_t, 16> record = current.GetLightEffect();
    const std::optional<int> type = EffectTypeOf(current, record[0]);
    if (!type) {
        platform::DebugPrintf("synchronised lighting: mode %d has no synchronised form\n", record[0]);
        return false;
    }
    const SyncEffect effect = EffectOfRecord(*type, record);
    std::vector<CNimbrelUSBDevice*> devices;
    {
        std::lock_guard guard(lock_);
        effect_ = effect;
        hasEffect_ = true;
        devices = devices_;
    }
    int joined = 0;
    for (CNimbrelUSBDevice* device : devices)
        joined += Apply(*device, effect) ? 1 : 0;
    platform::DebugPrintf("synchronised lighting: effect %d on %d devices\n", effect.type, joined);
    wake_.Set();
    return true;
}

bool CSyncLighting::Join(CNimbrelUSBDevice& device)
{
    std::optional<SyncEffect> effect;
    {
        std::lock_guard guard(lock_);
        if (hasEffect_)
            effect = effect_;
    }
    const bool joined = effect && Apply(device, *effect);
    wake_.Set();
    return joined;
}

void CSyncLighting::Leave(CNimbrelUSBDevice& device)
{
    // The device keeps the effect in its own mode; its own lighting thread drives it again.
    device.SetSynchronised(false);
}

bool CSyncLighting::Apply(CNimbrelUSBDevice& device, const SyncEffect& effect)
{
    const std::optional<int> mode = ModeOf(device, effect.type);
    if (!mode || !device.CommandLink().IsOpen())
        return false;
    // The shared fields only: bytes 8-15 are the kind's own and stay the device's.
    std::array<uint8_t, 16> bytes = device.GetLightEffect();
    LightEffect record;
    std::copy(bytes.begin(), bytes.end(), record.Bytes());
    record.mode = static_cast<uint8_t>(*mode);
    record.brightness = effect.brightness;
    record.speed = effect.speed;
    record.direction = effect.direction;
    record.colourful = effect.sevenColour;
    record.red = effect.red;
    record.green = effect.green;
    record.blue = effect.blue;
    const LightEffect::Words words = record.ToWords();
    device.SetSynchronised(true);
    device.SetLightEffect(words);
    if (showRecord_)
        showRecord_(device);
    // The rest on the device's worker, after what runs there now: a device still attaching reads its own
    // record back at the end, which would otherwise replace the effect it has just been given.
    device.PostDeviceWork({}, [&device, words](platform::Event&) {
        // It left meanwhile (the user, or a change made on the device itself): its own lighting stays.
        if (!device.IsSynchronised())
            return;
        device.SetLightEffect(words);
        device.CommitProfile();
        device.ApplyProfileLighting();
        device.WriteLightingSettings(0, 0, 1);
    });
    return true;
}

std::vector<CNimbrelUSBDevice*> CSyncLighting::Participants() const
{
    std::vector<CNimbrelUSBDevice*> taking;
    std::lock_guard guard(lock_);
    for (CNimbrelUSBDevice* device : devices_)
        if (device->IsSynchronised() && device->CommandLink().IsOpen() && device->HasLightingControl())
            taking.push_back(device);
    return taking;
}

bool CSyncLighting::Start()
{
    return worker_.Start([this](platform::Event& stop) { Run(stop); });
}

platform::StopResult CSyncLighting::Stop(uint32_t limitMs)
{
    return worker_.Stop(limitMs);
}

void CSyncLighting::Run(platform::Event& stop)
{
    pthread_setname_np(pthread_self(), "sync-lighting");
    CSyncFrameGenerator generator;
    uint32_t last = platform::GetTickCount();
    for (;;) {
        const std::vector<CNimbrelUSBDevice*> devices = Participants();
        if (devices.empty()) {
            ++idlePasses_;
            if (platform::WaitAny({&stop, &wake_}, kIdleWaitMs) == 0)
                break;
            last = platform::GetTickCount();
            continue;
        }
        const SyncEffect effect = Effect();
        const uint32_t period =
            static_cast<uint32_t>(std::max(synclight::Threshold(effect.type, effect.speed), 1)) *
            synclight::kTickMs;
        const uint32_t now = platform::GetTickCount();
        if (now - last < period) {
            if (platform::WaitAny({&stop, &wake_}, period - (now - last)) == 0)
                break;
            continue;
        }
        // On time: the next frame is one period after this one's due time; late: after now.
        last = now - last < 2 * period ? last + period : now;
        const std::optional<uint32_t> entry = generator.Step(effect, now);
        if (!entry)
            continue;
        for (CNimbrelUSBDevice* device : devices) {
            for (int led = 0; led < device->GetLedCount(); ++led)
                device->SetLedColour(led, *entry);
            // The device's worker sends it now; a send still waiting there takes this frame instead.
            device->FrameReady();
        }
        ++frames_;
    }
    platform::DebugOutput(kStopLine);
}
