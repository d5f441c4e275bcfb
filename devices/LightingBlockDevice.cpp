#include "devices/LightingBlockDevice.h"

#include "devices/DevicePageViews.h"
#include "devices/KeyboardRecords.h"
#include "devices/LightingLists.h"
#include "lighting/KindEffects.h"
#include "platform/DebugOutput.h"
#include "profiles/StorageHelpers.h"

#include <algorithm>
#include <pthread.h>
#include <utility>

namespace {

constexpr const char* kDefaultLightFile = "default_light.json";
constexpr const char* kLightingExitLine = "MS灯光线程设定退出";
constexpr const char* kEventReaderExitLine = "MS设备同步线程设定退出";
// The lighting thread's pass; effects count passes.
constexpr uint32_t kPassMs = 2;
// Passes of the lighting thread between two computed steps, by speed 0-4 (the sequence player's and the
// light list's counts are the same).
constexpr int kPassThresholds[] = {28, 23, 18, 13, 7};

int Threshold(int speed)
{
    return kPassThresholds[std::clamp(speed, 0, 4)];
}

} // namespace

CLightingBlockDevice::CLightingBlockDevice(lighting::Kind kind, std::string_view className,
                                           CBasicProfiledata& profile, int modelIndex)
    : lightingKind_(kind), modelIndex_(modelIndex)
{
    kindData_ = {.className = className, .profile = &profile, .commitsDefaultProfile = true};
    eventReaderExitLine_ = kEventReaderExitLine;
}

CLightingBlockDevice::~CLightingBlockDevice()
{
    StopLightingThread();
    StopAllWork();
}

// Lighting block ---------------------------------------------------------------------------------------

CLightingBlockDevice::Block CLightingBlockDevice::GetLightingBlock() const
{
    std::lock_guard lock(profileLock_);
    return block_;
}

CLightingBlockDevice::Block CLightingBlockDevice::GetPreviousLightingBlock() const
{
    std::lock_guard lock(profileLock_);
    return previousBlock_;
}

CLightingBlockDevice::Block CLightingBlockDevice::BlockSnapshot() const
{
    return GetLightingBlock();
}

std::vector<int> CLightingBlockDevice::GetEffectCodes() const
{
    std::lock_guard lock(profileLock_);
    return effectCodes_;
}

int CLightingBlockDevice::ReadLightingBlock()
{
    commandLink_.SetSynchronised(false);
    std::array<uint8_t, kBlockReadSize> read{};
    int profile = 0;
    bool ok = false;
    {
        std::lock_guard lock(profileLock_);
        previousBlock_ = block_;
        profile = block_[kBlockProfile];
    }
    if (commandLink_.IsOpen()) {
        uint8_t current = 0;
        if (commandLink_.ReadSettings(0, &current, 1) == kLinkOk &&
            commandLink_.ReadSettings(static_cast<uint16_t>(current * kBlockReadStride), read.data(),
                                      kBlockReadSize) == kLinkOk) {
            profile = current;
            ok = true;
        }
    }
    std::lock_guard lock(profileLock_);
    Block block{};
    if (ok)
        std::copy_n(read.begin(), kBlockSize, block.begin());
    block[kBlockProfile] = static_cast<uint8_t>(profile);
    // The device stores its effect code and 4 - speed.
    const auto mode = std::find(effectCodes_.begin(), effectCodes_.end(), block[kBlockMode]);
    if (mode != effectCodes_.end())
        block[kBlockMode] = static_cast<uint8_t>(mode - effectCodes_.begin());
    block[kBlockSpeed] = static_cast<uint8_t>(4 - block[kBlockSpeed]);
    block_ = block;
    if (ok) {
        // The page shows what the device holds.
        std::lock_guard lighting(lightingLock_);
        LightEffect& e = lightEffect_;
        e.mode = block[kBlockMode];
        e.brightness = block[kBlockBrightness];
        e.speed = block[kBlockSpeed];
        e.direction = block[kBlockDirection];
        e.colourful = block[kBlockColourful];
        e.red = block[kBlockRed];
        e.green = block[kBlockGreen];
        e.blue = block[kBlockBlue];
    }
    return profile;
}

int CLightingBlockDevice::WriteLightingSettings(int profileNumber, int, int)
{
    Block block{};
    {
        std::lock_guard lock(profileLock_);
        block = block_;
        const int mode = block[kBlockMode];
        if (mode < static_cast<int>(effectCodes_.size()))
            block[kBlockMode] = static_cast<uint8_t>(effectCodes_[static_cast<size_t>(mode)]);
        block[kBlockSpeed] = static_cast<uint8_t>(4 - block[kBlockSpeed]);
    }
    if (commandLink_.IsOpen())
        commandLink_.BeginTransfer();
    commandLink_.WriteSettings(static_cast<uint16_t>(profileNumber * kBlockWriteStride), block.data(),
                               kBlockSize);
    commandLink_.EndTransfer();
    return 1;
}

ProfileApplyOutcome CLightingBlockDevice::WriteProfileToDevice(platform::Event&)
{
    ProfileApplyOutcome outcome;
    outcome.deviceTook = commandLink_.IsOpen();
    WriteLightingSettings(0, 0);
    outcome.superseded = IsApplySuperseded();
    return outcome;
}

// Attach, events, battery ------------------------------------------------------------------------------

void CLightingBlockDevice::OnAttached()
{
    LoadCurrentProfile();
    PostToPage([](IDevicePage& page) { page.RefreshPage(); });
    StartLightingThread();
    // A device that answers with a battery record gets its battery shown, and kept up to date.
    RefreshBattery();
}

void CLightingBlockDevice::OnEventReport()
{
    ReadLightingBlock();
    PostToPage([](IDevicePage& page) { page.RefreshPage(); });
}

void CLightingBlockDevice::HandleEventCode(uint16_t code)
{
    CNimbrelUSBDevice::HandleEventCode(code);
    if (code == kEventReadAgain)
        ScheduleEventReport(kEventReportDelayMs);
}

void CLightingBlockDevice::RefreshBattery()
{
    if (!commandLink_.IsOpen())
        return;
    std::array<uint8_t, kBatteryRecordSize> record{};
    if (commandLink_.ReadStatusBlock(0, record.data(), kBatteryRecordSize) != kLinkOk)
        return;
    record[kBatteryLinkByte] = commandLink_.IsWireless() ? 1 : 0;
    PostToUi([this, record] {
        if (!IsBatteryPowered()) {
            SetBatteryPowered(true);
            ScheduleBatteryRefresh(kBatteryMs);
        }
        if (page_)
            page_->ShowBatteryRecord(record.data(), record.size());
    });
}

// Profile ------------------------------------------------------------------------------------------------

void CLightingBlockDevice::ReadProfileFile(const std::string& path)
{
    Profile().Load(path);
    LoadKindProfile();
}

int CLightingBlockDevice::ApplyProfileLighting()
{
    std::lock_guard lock(profileLock_);
    CBasicProfiledata& profile = Profile();
    const LightEffect effect = keyboard::EffectOfLightInfo(profile.GetLightInfo());
    block_[kBlockMode] = effect.mode;
    block_[kBlockBrightness] = effect.brightness;
    block_[kBlockSpeed] = effect.speed;
    block_[kBlockColourful] = effect.colourful;
    block_[kBlockRed] = effect.red;
    block_[kBlockGreen] = effect.green;
    block_[kBlockBlue] = effect.blue;
    const std::vector<LightListEntry> list = profile.GetLightList();
    {
        std::lock_guard lighting(lightingLock_);
        lightEffect_ = effect;
        lightList_ = list;
        lighting::ResetLightListOverlay(lightState_, lightList_);
    }
    profile.LoadLightLibrary(profile.GetLightLibraryPath());
    const std::vector<LedEffectStep> steps = profile.GetCustomEffectSteps();
    std::lock_guard lighting(lightingLock_);
    steps_ = steps;
    restartSteps_ = true;
    return 1;
}

void CLightingBlockDevice::LoadLists()
{
    const std::string folder = DataFolder();
    const int model = GetDeviceIndex() >= 0 ? GetDeviceIndex() : modelIndex_;
    const LightingLists lists =
        ReadLightingLists(readjsonFile(DefaultDataFolder() + kDefaultLightFile),
                          readjsonFile(folder + lightingListName_ + ".config"), model);
    std::lock_guard lock(profileLock_);
    effectNames_ = lists.effectNames;
    effectVisible_ = lists.effectVisible;
    effectCodes_ = lists.effectCodes;
    lightingListNames_ = lists.customLightingNames;
}

CLightingBlockDevice::EffectList CLightingBlockDevice::GetEffectList() const
{
    std::lock_guard lock(profileLock_);
    return {effectNames_, effectVisible_};
}

// Lighting thread ----------------------------------------------------------------------------------------

void CLightingBlockDevice::StartLightingThread()
{
    if (!lightingThread_.IsRunning())
        lightingThread_.Start([this](platform::Event& stop) { RunLighting(stop); });
}

void CLightingBlockDevice::StopLightingThread()
{
    if (lightingThread_.IsRunning())
        lightingThread_.Stop(kLightingStopLimitMs);
}

void CLightingBlockDevice::RunLighting(platform::Event& stop)
{
    pthread_setname_np(pthread_self(), "blk-lighting");
    // One pass every kPassMs, one wake each; with no light list laid over the effect, the passes between
    // two computed steps change nothing, so the thread sleeps through them.
    uint32_t passes = 1;
    while (!platform::WaitOne(stop, passes * kPassMs)) {
        passes = 1;
        // Closed, or in step with the other devices (the synchronised-lighting worker paints then), or lit
        // by an outside program.
        if (!commandLink_.IsOpen() || IsFramePaintedElsewhere()) {
            if (platform::WaitOne(stop, kClosedLinkPauseMs))
                break;
            continue;
        }
        const Block block = BlockSnapshot();
        const int mode = block[kBlockMode];
        if (mode == kModeSequence || mode > kModeOff) {
            PlaySequence();
        } else if (const int threshold = Threshold(block[kBlockSpeed]); ++passCount_ >= threshold) {
            passCount_ = 0;
            ComputeFrame();
            FrameReady();
            if (!HasLightList()) {
                passes = static_cast<uint32_t>(std::max(threshold, 1));
                passCount_ = threshold - 1;
            }
            continue;
        }
        ApplyLightListOverlay();
        FrameReady();
    }
    platform::DebugOutput(kLightingExitLine);
}

void CLightingBlockDevice::ComputeFrame()
{
    RunMode(BlockSnapshot()[kBlockMode]);
    ApplyLightListOverlay();
}

void CLightingBlockDevice::RunMode(int mode)
{
    lighting::Inputs in = LightingInputs();
    std::vector<LedEffectStep> steps;
    if (lighting::EffectOf(lightingKind_, mode) == lighting::BlockSequence) {
        // The player's state is this device's own (lightState_.sequence, lighting thread); new steps
        // start it again at the first one.
        std::lock_guard lighting(lightingLock_);
        steps = steps_;
        if (std::exchange(restartSteps_, false))
            lightState_.sequence.index = 0;
    }
    in.steps = steps;
    StepLighting([&](lighting::State& state, lighting::Frame& frame) {
        lighting::RunEffect(lightingKind_, mode, state, in, frame);
    });
}

void CLightingBlockDevice::ResetReactiveState()
{
    RunLightingEffect(lighting::EffectOf(lightingKind_, kModeWave));
}

void CLightingBlockDevice::ApplyReactiveState()
{
    RunLightingEffect(lighting::BlockPairs);
}

void CLightingBlockDevice::AdvanceReactiveState()
{
    RunLightingEffect(lighting::BlockReactive);
}

void CLightingBlockDevice::PlaySequence()
{
    RunMode(kModeSequence);
}

bool CLightingBlockDevice::HasLightList() const
{
    std::lock_guard lighting(lightingLock_);
    return !lightList_.empty();
}

void CLightingBlockDevice::ApplyLightListOverlay()
{
    lighting::Inputs in = LightingInputs();
    std::lock_guard lighting(lightingLock_);
    in.lightList = lightList_;
    StepLighting([&](lighting::State& state, lighting::Frame& frame) {
        lighting::ApplyLightListOverlay(state, in, frame);
    });
}
