/*
 * Talks to a keyboard over commandLink_ and keeps a mirror of its state under profileLock_. Each
 * exchange opens a Sequence on sequencer_, returns 0 when it is not Ok, and then holds a Transfer
 * for its commands. Reads fill deviceInfo_, the key table with its position maps, and the lighting
 * record, which is decoded into lightEffect_ and copied into the profile. Writes go the other way:
 * lighting records, macro blocks, key tables and custom colour blocks are built from the profile
 * and the maps. Event codes switch profiles or schedule a later re-read. Where both locks are
 * needed, lightingLock_ is taken inside profileLock_.
 */
#include "devices/NimbrelKeyboardDevice.h"

#include "devices/DeviceKinds.h"
#include "devices/DevicePageViews.h"
#include "devices/LightingLists.h"
#include "profiles/MacroLibrary.h"

#include <algorithm>
#include <mutex>

namespace {

// Information block bytes.
constexpr size_t kInfoKeyCount = 5;
// The information block byte at this index gives the macro memory in units of kMacroUnitBytes; a
// value of 4, for instance, allows a 512-byte macro block.
constexpr size_t kInfoMacroUnits = 6;
constexpr size_t kMacroUnitBytes = 128;
// Event code parts: 0x10xy / 0x11xy switch to profile y (x: byte 17 of its record).
constexpr int kEventProfileMask = 0x0F;
// For a profile-switch code whose low byte is 0x32, the profile is 0x32 & 0x0F = 2 and the value
// is (0x32 >> 4) & 0x0F = 3.
constexpr int kEventValueShift = 4;

// Positions on the keyboard, for the macro walk.
std::vector<bool> PositionsPresent(const keyboard::PositionMaps& maps)
{
    // Each entry is true where the maps hold a key at that position, sized to every position
    // whether present or not.
    std::vector<bool> present(keyboard::kPositionCount);
    for (int p = 0; p < keyboard::kPositionCount; ++p)
        present[static_cast<size_t>(p)] = maps.HasKey(p);
    return present;
}

} // namespace

CNimbrelKeyboardDevice::CNimbrelKeyboardDevice()
{
    kind_ = kKindKeyboard;
    kindData_ = {.className = kClassName, .profile = &profile_, .keysPlayMacros = true};
    AddPart(kClassName, this);
    AddPart(IDeviceKeyMap::kInterfaceName, static_cast<IDeviceKeyMap*>(&keyMap_));
    AddPart(ICustomKeyLighting::kInterfaceName, static_cast<ICustomKeyLighting*>(this));
    AddPart(IMusicLighting::kInterfaceName, static_cast<IMusicLighting*>(this));
    AddPart(IKeyWrites::kInterfaceName, static_cast<IKeyWrites*>(this));
    // The lighting thread posts its own previews (IDevicePage::ShowFramePreview).
    previewsRelayedFrames_ = false;
    // The default profile path is the data folder plus the keyboard type name and ".Json".
    profile_.SetDefaultPath(DefaultDataFolder() + std::string(kTypeNameKeyboard) + ".Json");
}

CNimbrelKeyboardDevice::~CNimbrelKeyboardDevice()
{
    // Setting shutdown_ first lets a pending WaitOne on it in WriteCustomColours end early, before
    // lighting and queued work are stopped.
    shutdown_.Set();
    StopLighting();
    StopAllWork();
}

// Attach and events ------------------------------------------------------------------------------------

void CNimbrelKeyboardDevice::OnAttached()
{
    // The key table and maps are read before a pending profile is applied, because writing key
    // tables depends on them; lighting starts only after the first page refresh.
    ReadDeviceState();
    ApplyProfileIfPending(shutdown_);
    ReadLightingSettings();
    PostToPage([](IDevicePage& page) { page.RefreshPage(); });
    StartLighting();
}

void CNimbrelKeyboardDevice::OnEventReport()
{
    // The keyboard changed its lighting or profiles itself: it no longer follows the synchronised effect.
    SetSynchronised(false);
    // Any event other than a profile change is handled by re-reading the lighting record and
    // refreshing the page.
    if (GetEventCode() != kEventProfilesChanged) {
        ReadLightingSettings();
        PostToPage([](IDevicePage& page) { page.RefreshPage(); });
        return;
    }
    // Another program changed the profiles: the panel reads its list again, then the profile it names
    // is loaded here.
    PostToUi([this] {
        if (page_)
            page_->ReloadProfiles();
        PostDeviceWork("event-profiles", [this](platform::Event&) {
            LoadCurrentProfile();
            ReadLightingSettings();
            PostToPage([](IDevicePage& page) { page.RefreshPage(); });
        });
    });
}

void CNimbrelKeyboardDevice::HandleEventCode(uint16_t code)
{
    // The base class handles the code first; the read-again and profiles-changed codes are not
    // acted on now but trigger a delayed event report.
    CNimbrelUSBDevice::HandleEventCode(code);
    if (code == kEventReadAgain || code == kEventProfilesChanged) {
        ScheduleEventReport(kEventReportDelayMs);
        return;
    }
    const int high = code >> 8;
    // Only the two profile-switch code families are handled here, and only while the link is open.
    if ((high != kEventProfileSwitch && high != kEventProfileSwitchValue) || !commandLink_.IsOpen())
        return;
    {
        std::lock_guard lock(profileLock_);
        // The profile number and, for the value variant, the record's profile value byte are
        // updated together under the lock.
        currentProfile_ = code & kEventProfileMask;
        if (high == kEventProfileSwitchValue)
            mirror_[keyboard::kRecordProfileValue] = static_cast<uint8_t>((code >> kEventValueShift) & 0x0F);
    }
    PostToPage([](IDevicePage& page) { page.RefreshPage(); });
}

void CNimbrelKeyboardDevice::RefreshBattery()
{
    ReadBatteryRecord();
}

bool CNimbrelKeyboardDevice::IsWirelessOnline()
{
    return AskWirelessOnline();
}

// Reading the keyboard -----------------------------------------------------------------------------------

bool CNimbrelKeyboardDevice::ReadInfoBlock(std::array<uint8_t, kDeviceInfoSize>& info)
{
    // On a failed read deviceInfo_ keeps its old contents; only a successful read replaces it.
    if (!Check(commandLink_.ReadDeviceInfoBlock(info.data())))
        return false;
    std::lock_guard lock(profileLock_);
    deviceInfo_ = info;
    return true;
}

int CNimbrelKeyboardDevice::ReadDeviceState()
{
    Sequence sequence(sequencer_);
    if (!sequence.Ok())
        return 0;
    Transfer transfer(sequencer_);
    std::array<uint8_t, kDeviceInfoSize> info{};
    if (!ReadInfoBlock(info))
        return 0;
    // The key count comes from the information block, and the key table takes keys *
    // kAssignmentSize bytes.
    const int keys = info[kInfoKeyCount];
    // A key table longer than one transfer is not read; the transfer is still closed.
    if (!commandLink_.SetTransferSize(static_cast<uint16_t>(keys * keyboard::kAssignmentSize)))
        return 0;
    // The buffers are sized for the largest table; only the first tableBytes of the table and the
    // first keys bytes of the companion read are used.
    std::array<uint8_t, keyboard::kMaxKeyTableBytes> table{};
    std::array<uint8_t, keyboard::kMaxKeyTableBytes> leds{};
    if (!Check(commandLink_.ReadKeyTable(table.data())) ||
        !Check(commandLink_.ReadKeyTableCompanion(leds.data())))
        return 0;
    const size_t tableBytes = static_cast<size_t>(keys) * keyboard::kAssignmentSize;
    const keyboard::PositionMaps maps =
        keyboard::BuildPositionMaps(std::span(table).first(tableBytes), std::span(leds).first(keys), keys);
    std::lock_guard lock(profileLock_);
    // The raw table, the maps and mapsRead_ are stored together, so WriteKeyTable can check them
    // as one consistent set.
    deviceKeyTable_.assign(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(tableBytes));
    maps_ = maps;
    mapsRead_ = true;
    return 1;
}

int CNimbrelKeyboardDevice::ReadLightingSettings()
{
    Sequence sequence(sequencer_);
    if (!sequence.Ok())
        return 0;
    keyboard::LightingRecord record{};
    int profileNumber = 0;
    {
        Transfer transfer(sequencer_);
        uint8_t current = 0;
        // Settings offset 0 holds the current profile number, and that profile's record starts at
        // profileNumber * kLightingRecordStride; profile 2, for example, reads from twice the
        // stride.
        if (!Check(commandLink_.ReadSettings(0, &current, 1)))
            return 0;
        profileNumber = current;
        if (!Check(commandLink_.ReadSettings(
                static_cast<uint16_t>(profileNumber * keyboard::kLightingRecordStride), record.data(),
                keyboard::kLightingRecordSize)))
            return 0;
    }
    // The sequence is checked again after the transfer closes, and nothing is stored when it has
    // failed.
    if (!sequence.Ok())
        return 0;
    LightEffect effect;
    bool prepare = false;
    {
        std::lock_guard lock(profileLock_);
        currentProfile_ = profileNumber;
        mirror_ = record;
        effect = GetLightEffectRecord();
        // The effect starts from the live record and the previous mode is taken before decoding,
        // so a mode change can be detected.
        const int previousMode = effect.mode;
        keyboard::DecodeLightingRecord(record, effectCodes_, effect, settings_);
        {
            std::lock_guard lighting(lightingLock_);
            lightEffect_ = effect;
        }
        profile_.SetSystemStages(settings_);
        profile_.SetLightInfo(keyboard::LightInfoOfEffect(effect));
        // Preparation is asked for when the mode changed, and every time for custom colours, since
        // the stored colours may differ even when the mode is the same.
        prepare = effect.mode != previousMode || effect.mode == keyboard::kModeCustomColours;
    }
    // CommitProfile runs outside the lock, after the decoded settings and light info are in the
    // profile.
    CommitProfile();
    if (prepare) {
        // The lighting thread resets the reactive state and prepares the mode at its next step.
        prepareRequested_ = true;
        if (effect.mode == keyboard::kModeCustomColours)
            ApplyCustomColours();
    }
    LightingInputsChanged();
    return 1;
}

// Writing the keyboard -----------------------------------------------------------------------------------

LightEffect CNimbrelKeyboardDevice::ProfileLightEffect()
{
    std::lock_guard lock(profileLock_);
    return keyboard::EffectOfLightInfo(profile_.GetLightInfo());
}

int CNimbrelKeyboardDevice::WriteLightingSettings(int profileNumber, int value, int)
{
    // The record is encoded from the profile's light info, not from the effect currently showing.
    const LightEffect effect = ProfileLightEffect();
    keyboard::LightingRecord record{};
    {
        std::lock_guard lock(profileLock_);
        record = keyboard::EncodeLightingRecord(effect, profile_.GetSystemStages(), effectCodes_,
                                                static_cast<uint8_t>(value));
    }
    Sequence sequence(sequencer_);
    if (!sequence.Ok())
        return 0;
    Transfer transfer(sequencer_);
    // The record goes to the offset of the given profile, using the same stride that
    // ReadLightingSettings reads with.
    Check(commandLink_.WriteSettings(static_cast<uint16_t>(profileNumber * keyboard::kLightingRecordStride),
                                     record.data(), keyboard::kLightingRecordSize));
    return 1;
}

int CNimbrelKeyboardDevice::WriteMacros(const std::vector<int>& macroNumbers)
{
    // An empty list returns 0 without touching the keyboard.
    if (macroNumbers.empty())
        return 0;
    Sequence sequence(sequencer_);
    if (!sequence.Ok())
        return 0;
    // The information block again: the macro memory it states is what the block must fit.
    std::array<uint8_t, kDeviceInfoSize> info{};
    if (!ReadInfoBlock(info))
        return 0;
    const CMacroLibrary library = ReadMacroLibrary();
    if (library.Count() == 0)
        return 0;
    // The block must fit the memory the keyboard reports, which is macro units * kMacroUnitBytes.
    const MacroBlock block = BuildMacroBlock(library, macroNumbers, info[kInfoMacroUnits] * kMacroUnitBytes);
    // A nonzero result from the block builder is passed back as is; an empty block returns 0 with
    // nothing written.
    if (block.result != 0 || block.bytes.empty())
        return block.result;
    Transfer transfer(sequencer_);
    Check(commandLink_.WriteMacroData(block.bytes.data(), static_cast<uint32_t>(block.bytes.size())));
    return 0;
}

int CNimbrelKeyboardDevice::WriteKeyTable(int bank, const std::vector<KeyAssignmentEntry>& keys)
{
    // The excess is cleared on every call and set only when the keyboard has more keys than the
    // largest table can hold.
    keyTableExcess_ = 0;
    Sequence sequence(sequencer_);
    if (!sequence.Ok())
        return 0;
    Transfer transfer(sequencer_);
    std::array<uint8_t, kDeviceInfoSize> info{};
    if (!ReadInfoBlock(info))
        return 0;
    const int deviceKeys = info[kInfoKeyCount];
    const int tableBytes = deviceKeys * keyboard::kAssignmentSize;
    if (tableBytes > keyboard::kMaxKeyTableBytes) {
        // If the largest table fits 104 keys and the keyboard reports 110, keyTableExcess_ becomes
        // 6.
        keyTableExcess_ = deviceKeys - keyboard::kMaxKeyTableBytes / keyboard::kAssignmentSize;
        return 0;
    }
    bool known = false;
    {
        std::lock_guard lock(profileLock_);
        // The stored table counts as current only when maps were read and its length matches the
        // key count just reported.
        known = mapsRead_ && deviceKeyTable_.size() == static_cast<size_t>(tableBytes);
    }
    // A keyboard whose keys changed since they were read is read again first.
    if (!known && !ReadDeviceState())
        return 0;
    const CMacroLibrary library = ReadMacroLibrary();
    std::vector<uint8_t> table;
    {
        std::lock_guard lock(profileLock_);
        // The macros in use are worked out from the new assignments, the library size and the
        // positions present, all under the lock alongside maps_.
        const std::vector<int> used = UsedMacroNumbers(keys, library.Count(), PositionsPresent(maps_));
        table = keyboard::BuildKeyTable(deviceKeyTable_, maps_, keys, used);
    }
    // The transfer size is set to the exact table length before the write; if that fails, nothing
    // is written.
    if (!commandLink_.SetTransferSize(static_cast<uint16_t>(table.size())))
        return 0;
    Check(commandLink_.WriteKeyTable(table.data(), bank));
    return 1;
}

std::vector<uint32_t> CNimbrelKeyboardDevice::CustomColourFrame()
{
    std::vector<CustomLightColor> colours;
    {
        std::lock_guard lock(profileLock_);
        // The colours of the currently chosen set, one requested per position.
        colours = profile_.GetCustomLightColors(profile_.GetCustomLightGroup(), keyboard::kPositionCount);
    }
    std::vector<uint32_t> frame;
    frame.reserve(colours.size());
    // Each stored colour, alpha included, is packed into a frame entry in position order.
    for (const CustomLightColor& c : colours)
        frame.push_back(PackFrameEntry(c.Red, c.Green, c.Blue, c.Alpha));
    return frame;
}

int CNimbrelKeyboardDevice::ApplyCustomColours()
{
    return ApplyCustomColours(GetLightEffectRecord());
}

int CNimbrelKeyboardDevice::ApplyCustomColours(const LightEffect& effect)
{
    ShowCustomColours(CustomColourFrame());
    return WriteCustomColours(effect);
}

void CNimbrelKeyboardDevice::ShowCustomColours(const std::vector<uint32_t>& frame)
{
    // The LEDs are set first, then customFrame_ is replaced under lightingLock_, and the page
    // preview is posted last.
    for (size_t p = 0; p < frame.size(); ++p)
        SetLedColour(static_cast<int>(p), frame[p]);
    {
        std::lock_guard lock(lightingLock_);
        customFrame_ = frame;
    }
    PostToPage([](IDevicePage& page) { page.ShowFramePreview(); });
}

std::vector<uint8_t> CNimbrelKeyboardDevice::LedBlockOf(const std::vector<uint32_t>& entries) const
{
    std::lock_guard lock(profileLock_);
    // The block is built from the maps and the key count in deviceInfo_, both read under
    // profileLock_.
    return keyboard::BuildCustomColourBlock(entries, maps_, deviceInfo_[kInfoKeyCount]);
}

std::vector<uint8_t> CNimbrelKeyboardDevice::LedBlockOfFrame() const
{
    return LedBlockOf(FrameEntries());
}

int CNimbrelKeyboardDevice::WriteCustomColours()
{
    return WriteCustomColours(GetLightEffectRecord());
}

int CNimbrelKeyboardDevice::WriteCustomColours(const LightEffect& effect)
{
    // Outside the custom-colour mode nothing is sent, and the call counts as success.
    if (effect.mode != keyboard::kModeCustomColours)
        return 1;
    Sequence sequence(sequencer_);
    if (!sequence.Ok())
        return 0;
    const std::vector<uint8_t> block = LedBlockOf(CustomColourFrame());
    const int set = effect.kindBytes[keyboard::kEffectColourSet - 8];
    if (Check(commandLink_.WriteCustomColours(set, block.data(), static_cast<uint32_t>(block.size()),
                                              keyboard::kColourSetStride)))
        return 1;
    // After a rejected write it pauses for up to kRejectedColoursPauseMs, ending early if
    // shutdown_ is set, and then reports failure.
    platform::WaitOne(shutdown_, kRejectedColoursPauseMs);
    return 0;
}

ProfileApplyOutcome CNimbrelKeyboardDevice::WriteProfileToDevice(platform::Event&)
{
    // One transfer carries the whole profile. After the macros, the colours that go with the record
    // just written: the profile's effect, not the one showing now, which the synchronised lighting or a
    // game may have set meanwhile.
    return WriteProfileSteps({.lightingExtra = 0, .oneTransfer = true, .afterMacros = [this] {
                                  ApplyCustomColours(ProfileLightEffect());
                              }});
}

// Profile ------------------------------------------------------------------------------------------------

void CNimbrelKeyboardDevice::ReadProfileFile(const std::string& path)
{
    // The file is read again only when it changed since this object read or wrote it.
    if (!IsProfileFileCurrent(path)) {
        // Loading and then noting the path marks the file current, so the next call skips the
        // reload.
        profile_.Load(path);
        NoteProfileRead(path);
    }
    // The key list and settings are taken from the profile whether or not it was reloaded.
    keyList_ = profile_.GetKeyList();
    KeyboardSystemRecord settings = profile_.GetSystemStages();
    // Option settings outside their range show the first option.
    if (settings.RepeatDelay >= kRepeatDelayOptions)
        settings.RepeatDelay = 0;
    // A polling rate equal to kPollingRateOptions or above is stored as 0.
    if (settings.PollingRate >= kPollingRateOptions)
        settings.PollingRate = 0;
    settings_ = settings;
}

int CNimbrelKeyboardDevice::ApplyProfileLighting()
{
    LightEffect effect;
    AudioZuvovIvudoz audio{};
    {
        std::lock_guard lock(profileLock_);
        // A snapshot is taken under profileLock_; the lighting fields are then set under
        // lightingLock_ alone, without nesting the locks.
        effect = keyboard::EffectOfLightInfo(profile_.GetLightInfo());
        audio = profile_.GetAudioLight();
    }
    {
        // The colour reaches the lighting panel with the next RefreshPage.
        std::lock_guard lighting(lightingLock_);
        lightEffect_ = effect;
        audioLight_ = audio;
    }
    // A new mode is prepared by the lighting thread at its next step; so is one whose custom colours or
    // sequence steps the profile may have changed.
    if (effect.mode == keyboard::kModeCustomColours || lighting::IsKeyboardSequenceMode(effect.mode))
        prepareRequested_ = true;
    LightingInputsChanged();
    return 1;
}

std::vector<int> CNimbrelKeyboardDevice::UsedMacroIndexes()
{
    // The macro library is read before the lock is taken, so the lock is held only for the
    // computation.
    const int macros = ReadMacroLibrary().Count();
    std::lock_guard lock(profileLock_);
    return UsedMacroNumbers(keyList_, macros, PositionsPresent(maps_));
}

void CNimbrelKeyboardDevice::LoadLists()
{
    // The lists are loaded outside the lock and only assigned under it.
    const LightingLists lists = LoadMacroAndLightingLists();
    std::lock_guard lock(profileLock_);
    effectNames_ = lists.effectNames;
    effectVisible_ = lists.effectVisible;
    areaEffectNames_ = lists.areaEffectNames;
}

// State --------------------------------------------------------------------------------------------------

keyboard::PositionMaps CNimbrelKeyboardDevice::GetPositionMaps() const
{
    std::lock_guard lock(profileLock_);
    return maps_;
}

int CNimbrelKeyboardDevice::GetDeviceKeyCount() const
{
    std::lock_guard lock(profileLock_);
    return deviceInfo_[kInfoKeyCount];
}

KeyboardSystemRecord CNimbrelKeyboardDevice::GetKeyboardSettings() const
{
    std::lock_guard lock(profileLock_);
    return settings_;
}

keyboard::LightingRecord CNimbrelKeyboardDevice::GetLightingMirror() const
{
    std::lock_guard lock(profileLock_);
    return mirror_;
}

std::vector<uint32_t> CNimbrelKeyboardDevice::FrameEntries() const
{
    // A negative LED count gives an empty list.
    std::vector<uint32_t> entries(static_cast<size_t>(std::max(GetLedCount(), 0)));
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = GetLedColour(static_cast<int>(i));
    return entries;
}

void CNimbrelKeyboardDevice::ShowKeyAssignments()
{
    // Nothing is shown while no page is attached.
    if (page_)
        page_->ShowKeyAssignments();
}

void CNimbrelKeyboardDevice::ShowFramePreview()
{
    if (page_)
        page_->ShowFramePreview();
}

bool CNimbrelKeyboardDevice::ChangeSetting(uint16_t KeyboardSystemRecord::*field, uint16_t value, bool sent)
{
    // A change that must be sent is refused on a wireless keyboard: it returns false and stores
    // nothing.
    if (sent && IsWireless())
        return false;
    {
        std::lock_guard lock(profileLock_);
        settings_.*field = value;
        // The settings copy and the profile are kept in step under one lock; the profile is
        // committed outside it, and only a sent change queues a write of profile 0's record.
        profile_.SetSystemStages(settings_);
    }
    CommitProfile();
    if (sent)
        PostDeviceWork("settings", [this](platform::Event&) { WriteLightingSettings(0, 0); });
    return true;
}

bool CNimbrelKeyboardDevice::HasReadPositionMaps() const
{
    std::lock_guard lock(profileLock_);
    return mapsRead_;
}
