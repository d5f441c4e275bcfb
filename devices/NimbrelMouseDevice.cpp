#include "devices/NimbrelMouseDevice.h"

#include "devices/DeviceKinds.h"
#include "devices/DevicePageViews.h"
#include "devices/KeyboardRecords.h"
#include "devices/LightingLists.h"
#include "platform/Event.h"
#include "profiles/JsonFields.h"
#include "profiles/MacroLibrary.h"
#include "profiles/RecoilTables.h"
#include "profiles/StorageHelpers.h"

#include <algorithm>
#include <mutex>

namespace {

// Event code parts: 0x10xy / 0x11xy switch to profile y (0x11: with active stage x).
constexpr int kEventProfileMask = 0x0F;
constexpr int kEventStageShift = 4;
constexpr size_t kAssignmentSize = 3;

} // namespace

CNimbrelMouseDevice::CNimbrelMouseDevice()
{
    kind_ = kKindMouse;
    kindData_ = {.className = kClassName, .profile = &profile_, .keysPlayMacros = true};
    AddPart(kClassName, this);
    AddPart(IDeviceKeyMap::kInterfaceName, static_cast<IDeviceKeyMap*>(&keyMap_));
    AddPart(IDpiStageColours::kInterfaceName, static_cast<IDpiStageColours*>(this));
    AddPart(IKeyWrites::kInterfaceName, static_cast<IKeyWrites*>(this));
    profile_.SetDefaultPath(DefaultDataFolder() + std::string(kTypeNameMouse) + ".Json");
}

CNimbrelMouseDevice::~CNimbrelMouseDevice()
{
    shutdown_.Set();
    if (lightingThread_.IsRunning())
        lightingThread_.Stop(kLightingStopLimitMs);
    StopAllWork();
}

// Attach and events ------------------------------------------------------------------------------------

void CNimbrelMouseDevice::OnAttached()
{
    // The page takes the DPI ranges of the information block with its refresh.
    ReadDeviceState();
    ApplyProfileIfPending(shutdown_);
    ReadSettings();
    PostToPage([](IDevicePage& page) { page.RefreshPage(); });
    if (!lightingThread_.IsRunning())
        lightingThread_.Start([this](platform::Event& stop) { RunLighting(stop); });
}

void CNimbrelMouseDevice::OnEventReport()
{
    // The mouse changed its lighting itself: it no longer follows the synchronised effect.
    SetSynchronised(false);
    ReadSettings();
    PostToPage([](IDevicePage& page) { page.RefreshPage(); });
}

void CNimbrelMouseDevice::HandleEventCode(uint16_t code)
{
    CNimbrelUSBDevice::HandleEventCode(code);
    if (code == kEventReadAgain) {
        ScheduleEventReport(kEventReportDelayMs);
        return;
    }
    if (code == kEventClick) {
        // A click on the cable lights the ripples of mode 6 (the receiver does not report clicks).
        // The lighting thread starts them (it alone touches the engine's state).
        if (GetLightEffectRecord().mode == 6 && commandLink_.IsOpen() && !commandLink_.IsWireless())
            clickSeed_ = std::max(platform::GetTickCount() * 2654435761u, 1u);
        return;
    }
    const int high = code >> 8;
    if (code <= kEventReadAgain || !commandLink_.IsOpen() ||
        (high != kEventProfileSwitch && high != kEventProfileSwitchStage))
        return;
    {
        std::lock_guard lock(profileLock_);
        currentProfile_ = code & kEventProfileMask;
        if (high == kEventProfileSwitchStage) {
            activeStage_ = (code >> kEventStageShift) & 0x0F;
            profile_.SetActiveStage(activeStage_);
        }
    }
    PostToUi([this] {
        CommitProfile();
        if (page_)
            page_->RefreshPage();
    });
}

void CNimbrelMouseDevice::RefreshBattery()
{
    ReadBatteryRecord();
}

bool CNimbrelMouseDevice::IsWirelessOnline()
{
    return AskWirelessOnline();
}

// Reading the mouse ------------------------------------------------------------------------------------

bool CNimbrelMouseDevice::ReadInfoBlock()
{
    std::array<uint8_t, kDeviceInfoSize> info{};
    if (!Step([&] { return commandLink_.ReadDeviceInfoBlock(info.data()); }))
        return false;
    std::lock_guard lock(profileLock_);
    deviceInfo_ = info;
    infoRead_ = true;
    return true;
}

int CNimbrelMouseDevice::ReadDeviceState()
{
    Sequence sequence(sequencer_);
    if (!sequence.Ok())
        return 0;
    Transfer transfer(sequencer_, true);
    if (!ReadInfoBlock())
        return 0;
    int keys = 0;
    {
        std::lock_guard lock(profileLock_);
        keys = deviceInfo_[mouse::kInfoKeyUnits];
    }
    // A key table longer than one transfer is not read; the transfer is still closed.
    if (!commandLink_.SetTransferSize(static_cast<uint16_t>(keys * kAssignmentSize)))
        return 0;
    std::array<uint8_t, CDeviceLink::kMaxTransferSize> table{};
    if (!Step([&] { return commandLink_.ReadKeyTable(table.data()); }))
        return 0;
    std::lock_guard lock(profileLock_);
    deviceKeyTable_.assign(table.begin(),
                           table.begin() + static_cast<std::ptrdiff_t>(keys * kAssignmentSize));
    return 1;
}

int CNimbrelMouseDevice::ReadSettings()
{
    Sequence sequence(sequencer_);
    if (!sequence.Ok())
        return 0;
    uint8_t current = 0;
    mouse::SettingsReadBack block{};
    if (!Step([&] { return commandLink_.ReadSettings(0, &current, 1); }) || !Step([&] {
            return commandLink_.ReadSettings(static_cast<uint16_t>(current * mouse::kSettingsStride),
                                             block.data(), static_cast<uint32_t>(block.size()));
        }))
        return 0;
    {
        std::lock_guard lock(profileLock_);
        currentProfile_ = current;
        readBack_ = block;
        LightEffect effect = GetLightEffectRecord();
        const int profileMode = effect.mode;
        int stage = activeStage_;
        mouse::DecodeSettingsBlock(block, effectCodes_, effect, stage);
        // A custom sequence (mode 10 and above) goes to the mouse as mode 0; reading that back keeps it.
        if (profileMode >= mouse::kFirstSequenceMode &&
            block[mouse::kBlockEffect] == mouse::EffectCodeOfMode(0, effectCodes_))
            effect.mode = static_cast<uint8_t>(profileMode);
        {
            std::lock_guard lighting(lightingLock_);
            lightEffect_ = effect;
        }
        activeStage_ = stage;
        profile_.SetActiveStage(stage);
        profile_.SetLightInfo(keyboard::LightInfoOfEffect(effect));
    }
    CommitProfile();
    return 1;
}

// Writing the mouse ------------------------------------------------------------------------------------

int CNimbrelMouseDevice::WriteLightingSettings(int profileNumber, int value, int extra)
{
    mouse::SettingsSource source;
    std::vector<int> codes;
    {
        std::lock_guard lock(profileLock_);
        source.effect = keyboard::EffectOfLightInfo(profile_.GetLightInfo());
        source.stages = stages_;
        source.activeStage = activeStage_;
        source.reportRate = system_.ReportStage;
        source.corrections = profile_.GetCorrectList();
        codes = effectCodes_;
    }
    source.screenWidth = screenWidth_.load();
    source.screenHeight = screenHeight_.load();
    source.value = static_cast<uint8_t>(value);
    source.extra = static_cast<uint8_t>(extra);
    const mouse::SettingsBlock block = mouse::EncodeSettingsBlock(source, codes);
    Sequence sequence(sequencer_);
    if (!sequence.Ok())
        return 0;
    {
        Transfer transfer(sequencer_, true);
        Step([&] {
            return commandLink_.WriteSettings(static_cast<uint16_t>(profileNumber * mouse::kSettingsStride),
                                              block.data(), static_cast<uint32_t>(block.size()));
        });
    }
    return sequence.Ok() ? 1 : 0;
}

int CNimbrelMouseDevice::WriteMacros(const std::vector<int>& macroNumbers)
{
    if (macroNumbers.empty())
        return 0;
    Sequence sequence(sequencer_);
    if (!sequence.Ok())
        return 0;
    Transfer transfer(sequencer_, true);
    // The information block again: the macro memory it states is what the block must fit.
    if (!ReadInfoBlock())
        return 0;
    const CMacroLibrary library = ReadMacroLibrary();
    size_t space = 0;
    {
        std::lock_guard lock(profileLock_);
        space = deviceInfo_[mouse::kInfoMacroUnits] * mouse::kMacroUnitBytes;
    }
    const MacroBlock block = BuildMacroBlock(library, macroNumbers, space);
    if (block.result != 0 || block.bytes.empty())
        return block.result;
    Step([&] {
        return commandLink_.WriteMacroData(block.bytes.data(), static_cast<uint32_t>(block.bytes.size()));
    });
    return 0;
}

int CNimbrelMouseDevice::WriteKeyTable(int bank, const std::vector<KeyAssignmentEntry>& keys)
{
    keyTableExcess_ = 0;
    Sequence sequence(sequencer_);
    if (!sequence.Ok())
        return 0;
    Transfer transfer(sequencer_, true);
    if (!ReadInfoBlock())
        return 0;
    size_t tableBytes = 0;
    bool known = false;
    {
        std::lock_guard lock(profileLock_);
        tableBytes = deviceInfo_[mouse::kInfoKeyUnits] * kAssignmentSize;
        known = deviceKeyTable_.size() == tableBytes;
    }
    if (tableBytes > CDeviceLink::kMaxTransferSize) {
        keyTableExcess_ = static_cast<int>((tableBytes - CDeviceLink::kMaxTransferSize) / kAssignmentSize);
        return 0;
    }
    // A mouse whose table changed size since it was read is read again first.
    if (!known && !ReadDeviceState())
        return 0;
    const int macros = ReadMacroLibrary().Count();
    std::vector<uint8_t> table;
    {
        std::lock_guard lock(profileLock_);
        const std::vector<int> used = UsedMacroNumbers(keys, macros, std::vector<bool>(keys.size(), true));
        table = mouse::BuildKeyTable(deviceKeyTable_, keys, used);
    }
    if (!commandLink_.SetTransferSize(static_cast<uint16_t>(table.size())))
        return 0;
    Step([&] { return commandLink_.WriteKeyTable(table.data(), bank); });
    return sequence.Ok() ? 1 : 0;
}

int CNimbrelMouseDevice::SendRecoilTables()
{
    Sequence sequence(sequencer_);
    if (!sequence.Ok() || !ReadInfoBlock())
        return 0;
    std::array<std::vector<MacroEvent>, recoil::kGunCount> guns;
    const std::string folder = DataFolder();
    for (int n = 0; n < recoil::kGunCount; ++n)
        guns[static_cast<size_t>(n)] = recoil::TableEvents(readjsonFile(folder + recoil::GunFileName(n)));
    const std::vector<uint8_t> block = recoil::BuildRecoilBlock(guns);
    if (block.empty())
        return 0;
    {
        Transfer transfer(sequencer_, true);
        Step([&] { return commandLink_.WriteBulkBlock(block.data(), static_cast<uint32_t>(block.size())); });
    }
    return sequence.Ok() ? 1 : 0;
}

void CNimbrelMouseDevice::RequestRecoilTables(std::function<void(int)> done)
{
    AskDevice(
        "recoil", [this](platform::Event&) { return SendRecoilTables(); },
        [done = std::move(done)](int result) {
            if (done)
                done(result);
        });
}

ProfileApplyOutcome CNimbrelMouseDevice::WriteProfileToDevice(platform::Event&)
{
    // Byte 59 of the settings block is 1 in an apply; each write opens its own transfer.
    return WriteProfileSteps({.lightingExtra = 1, .oneTransfer = false, .afterMacros = nullptr});
}

// Profile ------------------------------------------------------------------------------------------------

void CNimbrelMouseDevice::ReadProfileFile(const std::string& path)
{
    profile_.Load(path);
    keyList_ = profile_.GetKeyList();
    stages_ = profile_.GetDpiStages();
    activeStage_ = std::clamp(profile_.GetActiveStage(), 0, mouse::kStageCount - 1);
    system_ = profile_.GetSystemStages();
    // A report rate outside the options shows (and sends) the first one.
    if (system_.ReportStage >= mouse::kPollingOptions)
        system_.ReportStage = 0;
    profile_.GetCorrectList();
}

int CNimbrelMouseDevice::ApplyProfileLighting()
{
    LightEffect effect;
    {
        std::lock_guard lock(profileLock_);
        effect = keyboard::EffectOfLightInfo(profile_.GetLightInfo());
        profile_.LoadLightLibrary(profile_.GetLightLibraryPath());
        sequenceSteps_ = profile_.GetCustomEffectSteps();
    }
    const LightEffect previous = GetLightEffectRecord();
    {
        std::lock_guard lighting(lightingLock_);
        lightEffect_ = effect;
    }
    restartSequence_ = true;
    if (previous.mode != effect.mode)
        clearReactive_ = true;
    return 1;
}

void CNimbrelMouseDevice::ChangeLightEffect(const LightEffect& effect)
{
    const LightEffect previous = GetLightEffectRecord();
    SetLightEffect(effect.ToWords());
    if (previous.mode != effect.mode)
        clearReactive_ = true;
    SaveAndSendSettings();
}

std::vector<int> CNimbrelMouseDevice::UsedMacroIndexes()
{
    const int macros = ReadMacroLibrary().Count();
    std::lock_guard lock(profileLock_);
    // Buttons beyond the mouse's key table play nothing.
    const size_t buttons = infoRead_ ? deviceInfo_[mouse::kInfoKeyUnits] : keyList_.size();
    std::vector<bool> present(keyList_.size());
    for (size_t k = 0; k < present.size(); ++k)
        present[k] = k < buttons;
    return UsedMacroNumbers(keyList_, macros, present);
}

void CNimbrelMouseDevice::LoadLists()
{
    const LightingLists lists = LoadMacroAndLightingLists();
    std::lock_guard lock(profileLock_);
    effectNames_ = lists.effectNames;
}

// State --------------------------------------------------------------------------------------------------

mouse::DpiScale CNimbrelMouseDevice::GetDpiScale() const
{
    std::lock_guard lock(profileLock_);
    return mouse::DpiScale::FromInfo(deviceInfo_);
}

int CNimbrelMouseDevice::GetActiveStage() const
{
    std::lock_guard lock(profileLock_);
    return activeStage_;
}

std::vector<DpiStageRecord> CNimbrelMouseDevice::GetDpiStages() const
{
    std::lock_guard lock(profileLock_);
    return stages_;
}

void CNimbrelMouseDevice::SetDpiStages(const std::vector<DpiStageRecord>& stages)
{
    std::lock_guard lock(profileLock_);
    stages_ = stages;
    profile_.SetDpiStages(stages);
}

MouseSystemRecord CNimbrelMouseDevice::GetSystemStages() const
{
    std::lock_guard lock(profileLock_);
    return system_;
}

void CNimbrelMouseDevice::SetSystemStages(const MouseSystemRecord& record)
{
    std::lock_guard lock(profileLock_);
    system_ = record;
    profile_.SetSystemStages(record);
}
