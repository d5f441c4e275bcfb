#include "devices/NimbrelUSBDevice.h"

#include "devices/DeviceKinds.h"
#include "devices/DeviceOptionUI.h"
#include "devices/DevicePageViews.h"
#include "devices/IndexedControlName.h"
#include "devices/LightingLists.h"
#include "devices/SupportedDevices.h"
#include "dui/PaintManager.h"
#include "dui/TabLayout.h"
#include "dui/WindowMessages.h"
#include "platform/DebugOutput.h"
#include "platform/Event.h"
#include "profiles/BasicProfiledata.h"
#include "profiles/JsonFields.h"
#include "profiles/LightLibrarySeed.h"
#include "profiles/MacroLibrary.h"
#include "profiles/StorageHelpers.h"

#include <algorithm>
#include <optional>
#include <pthread.h>
#include <utility>

namespace {

constexpr std::string_view kKeyPanelClass = "SelectPanel";
constexpr std::string_view kKeyButtonClass = "DeviceKeyButton";
constexpr std::string_view kFunctionSwitch = "device_function_switch";
constexpr std::string_view kKeyFunctionSwitch = "device_key_function_switch";
constexpr std::string_view kKeyPrefix = "key_";
constexpr std::string_view kLedPrefix = "light_";
constexpr std::string_view kProfilePanelName = "DeviceProfileItem";
constexpr std::string_view kLightPanelName = "LightControlItem";
constexpr const char* kDefaultLightFile = "default_light.json";
constexpr const char* kEventRequestLine = "接收到自动添加设备的同步信息要求";
// The highest brightness level and speed the lighting panel's sliders offer.
constexpr int kLightLevelMax = 4;
constexpr int kUnchanged = -1;

// Pages of the two function switches for a function tab.
struct FunctionTabRow
{
    int tab;
    bool wiredKeyboardOrMouseOnly; // the row applies to kinds 1 and 2 only
    int functionPage;
    int keyFunctionPage; // kUnchanged leaves the switch as it is
};
constexpr FunctionTabRow kFunctionTabs[] = {
    {2, false, 0, 1},         {6, false, 0, 1}, {3, false, 1, kUnchanged}, {8, false, 1, kUnchanged},
    {4, true, 3, kUnchanged}, {4, false, 0, 2}, {7, false, 0, 2},          {5, false, 2, kUnchanged},
};
constexpr FunctionTabRow kOtherTab = {0, false, 0, 0};

const FunctionTabRow& FunctionTabPages(int tab, int kind)
{
    const bool wired = kind == kKindKeyboard || kind == kKindMouse;
    for (const FunctionTabRow& row : kFunctionTabs)
        if (row.tab == tab && (!row.wiredKeyboardOrMouseOnly || wired))
            return row;
    return kOtherTab;
}

void SelectSwitchPage(dui::CControlUI* control, int page)
{
    if (page == kUnchanged)
        return;
    if (auto* tab = static_cast<dui::CTabLayoutUI*>(control->GetInterface("TabLayout")))
        tab->SelectItem(page);
}

} // namespace

CNimbrelUSBDevice::CNimbrelUSBDevice() = default;

CNimbrelUSBDevice::~CNimbrelUSBDevice()
{
    StopAllWork();
    // The skin frees pages and tiles in no fixed order: whichever goes first unlinks the other.
    if (auto* tile =
            tile_ ? static_cast<CDeviceOptionUI*>(tile_->GetInterface(CDeviceOptionUI::kClassName)) : nullptr)
        tile->ForgetDevice(this);
    if (notifierRegistered_ && GetManager())
        GetManager()->RemoveNotifier(this);
}

std::string CNimbrelUSBDevice::GetClass() const
{
    return std::string(kClassName);
}

void* CNimbrelUSBDevice::GetInterface(std::string_view name)
{
    if (name == kClassName)
        return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

// Notifications --------------------------------------------------------------------------------------

void CNimbrelUSBDevice::Notify(dui::TNotifyUI& msg)
{
    if (!msg.pSender)
        return;
    // Every page receives every notification of the window; only the sender that is a control of this
    // page (found by its name in this page's own tree) belongs here.
    if (FindPageControl(msg.pSender->GetName()) != msg.pSender)
        return;
    platform::DebugOutput("测试成功   、n");
    HandleNotify(msg);
}

void CNimbrelUSBDevice::HandleNotify(dui::TNotifyUI&) {}

dui::CControlUI* CNimbrelUSBDevice::FindPageControl(std::string_view name)
{
    if (name.empty())
        return nullptr;
    return FindSubControl(name);
}

std::string CNimbrelUSBDevice::CurrentProfileFile() const
{
    return DataFolder() + GetProfileId() + ".Json";
}

CMacroLibrary CNimbrelUSBDevice::ReadMacroLibrary() const
{
    CMacroLibrary library;
    library.SetFolder(DataFolder());
    library.Load();
    return library;
}

LightingLists CNimbrelUSBDevice::LoadMacroAndLightingLists()
{
    const std::string folder = DataFolder();
    const CMacroLibrary library = ReadMacroLibrary();
    LightingLists lists = ReadLightingLists(readjsonFile(DefaultDataFolder() + kDefaultLightFile),
                                            readjsonFile(folder + lightingListName_ + ".config"),
                                            std::max(GetDeviceIndex(), 0));
    std::lock_guard lock(profileLock_);
    macroNames_.clear();
    for (const CMacroLibrary::Entry& entry : library.Entries())
        macroNames_.push_back(entry.name);
    effectCodes_ = lists.effectCodes;
    lightingListNames_ = lists.customLightingNames;
    return lists;
}

std::vector<KeyAssignmentEntry> CNimbrelUSBDevice::GetKeyList() const
{
    std::lock_guard lock(profileLock_);
    return keyList_;
}

int CNimbrelUSBDevice::GetCurrentDeviceProfile() const
{
    std::lock_guard lock(profileLock_);
    return currentProfile_;
}

void CNimbrelUSBDevice::ReadBatteryRecord()
{
    constexpr uint32_t kRecordSize = 6;
    constexpr size_t kLinkByte = 3;
    if (!commandLink_.IsOpen() || !commandLink_.QueryWirelessOnline())
        return;
    std::array<uint8_t, kRecordSize> record{};
    if (commandLink_.ReadStatusBlock(0, record.data(), kRecordSize) != kLinkOk)
        return;
    record[kLinkByte] = commandLink_.IsWireless() ? 1 : 0;
    PostToUi([this, record] {
        if (auto* view = batteryDisplay_ ? static_cast<IBatteryDisplayView*>(batteryDisplay_->GetInterface(
                                               IBatteryDisplayView::kInterfaceName))
                                         : nullptr)
            view->ShowBatteryRecord(record.data(), record.size());
    });
}

bool CNimbrelUSBDevice::AskWirelessOnline()
{
    return commandLink_.IsOpen() && commandLink_.IsWireless() && commandLink_.QueryWirelessOnline();
}

void CNimbrelUSBDevice::RegisterNotifier()
{
    if (!notifierRegistered_ && GetManager())
        notifierRegistered_ = GetManager()->AddNotifier(this);
}

// Set-up ---------------------------------------------------------------------------------------------

void CNimbrelUSBDevice::SetKeyCount(int count)
{
    count = std::max(count, 0);
    if (count != keyCount_) {
        keyButtons_.assign(static_cast<size_t>(count), nullptr);
        keyCount_ = count;
    }
}

void CNimbrelUSBDevice::SetLedCount(int count)
{
    count = std::max(count, 0);
    if (count != ledCount_) {
        ledButtons_.assign(static_cast<size_t>(count), nullptr);
        frame_ = std::vector<std::atomic<uint32_t>>(static_cast<size_t>(count));
        customColours_.resize(static_cast<size_t>(count));
        ledCount_ = count;
    }
    for (auto& entry : frame_)
        entry.store(0, std::memory_order_relaxed);
    std::fill(customColours_.begin(), customColours_.end(), CustomColourRecord{});
}

void CNimbrelUSBDevice::SetBatteryPowered(bool powered)
{
    batteryPowered_ = powered;
    if (!batteryDisplay_)
        return;
    if (auto* view = static_cast<IBatteryDisplayView*>(
            batteryDisplay_->GetInterface(IBatteryDisplayView::kInterfaceName)))
        view->SetBatteryPowered(powered);
}

void CNimbrelUSBDevice::SetBatteryDisplay(dui::CControlUI* display)
{
    batteryDisplay_ = display;
    SetBatteryPowered(batteryPowered_);
}

void CNimbrelUSBDevice::SetProfileId(std::string_view id)
{
    std::lock_guard lock(profileLock_);
    profileId_ = id;
}

std::string CNimbrelUSBDevice::GetProfileId() const
{
    std::lock_guard lock(profileLock_);
    return profileId_;
}

void CNimbrelUSBDevice::SetDeviceRecord(const SupportedDeviceEntry& record)
{
    record_ = record;
    kind_ = record.kind;
    role_ = record.role;
}

dui::CControlUI* CNimbrelUSBDevice::GetKeyButton(int key) const
{
    return key >= 0 && key < static_cast<int>(keyButtons_.size()) ? keyButtons_[key] : nullptr;
}

dui::CControlUI* CNimbrelUSBDevice::GetLedButton(int led) const
{
    return led >= 0 && led < static_cast<int>(ledButtons_.size()) ? ledButtons_[led] : nullptr;
}

// 1 InitPage -----------------------------------------------------------------------------------------

void CNimbrelUSBDevice::InitPage()
{
    BindProfilePanel();
    BindLightPanel();
    if (!lightingListName_.empty())
        SeedLightLibrary(DataFolder(), DefaultDataFolder(), lightingListName_);
    if (pageLayoutPath_.empty()) {
        SetKeyCount(0);
        SetLedCount(0);
        keyButtons_.clear();
        ledButtons_.clear();
        return;
    }
    keyPanel_ = nullptr;
    for (int i = 0; i < GetCount(); ++i) {
        dui::CControlUI* child = GetItemAt(i);
        if (child && child->GetClass() == kKeyPanelClass) {
            keyPanel_ = child;
            break;
        }
    }
    if (keyPanel_)
        BindKeyButtons(keyPanel_);
}

void CNimbrelUSBDevice::BindProfilePanel()
{
    dui::CControlUI* panel = FindPageControl(kProfilePanelName);
    auto* view = panel
                     ? static_cast<IProfilePanelView*>(panel->GetInterface(IProfilePanelView::kInterfaceName))
                     : nullptr;
    if (!view)
        return;
    const DeviceFamilyEntry* family = FindFamily(kind_);
    const int kind = family ? family->wiredKind : kind_;
    SetProfileId(view->SetUpProfiles(kind, DataFolder(), DefaultDataFile()));
}

void CNimbrelUSBDevice::BindLightPanel()
{
    dui::CControlUI* panel = FindPageControl(kLightPanelName);
    auto* view =
        panel ? static_cast<ILightPanelView*>(panel->GetInterface(ILightPanelView::kInterfaceName)) : nullptr;
    if (!view)
        return;
    lightPanel_ = panel;
    const DeviceFamilyEntry* family = FindFamily(kind_);
    view->SetPanelType(family ? family->wiredKind : kind_);
    const LightingLists lists = ReadLightingLists(readjsonFile(DefaultDataFolder() + kDefaultLightFile),
                                                  Json::Value(), std::max(typeIndex_, 0));
    view->SetModeList(lists.effectNames, lists.effectVisible, kLightLevelMax, kLightLevelMax);
    ShowLightRecord();
}

void CNimbrelUSBDevice::ShowLightRecord()
{
    auto* view =
        lightPanel_
            ? static_cast<ILightPanelView*>(lightPanel_->GetInterface(ILightPanelView::kInterfaceName))
            : nullptr;
    if (view)
        view->ShowRecord(GetLightEffect());
}

void CNimbrelUSBDevice::BindKeyButtons(dui::CControlUI* panel)
{
    auto* container = static_cast<dui::IContainerUI*>(panel->GetInterface("IContainer"));
    if (!container)
        return;
    // A page bound again forgets its earlier buttons.
    std::fill(keyButtons_.begin(), keyButtons_.end(), nullptr);
    std::fill(ledButtons_.begin(), ledButtons_.end(), nullptr);
    for (int i = 0; i < container->GetCount(); ++i) {
        dui::CControlUI* button = container->GetItemAt(i);
        if (!button || button->GetClass() != kKeyButtonClass)
            continue;
        const auto name = SplitIndexedName(button->GetName());
        if (!name || name->number < 0)
            continue;
        const auto index = static_cast<size_t>(name->number);
        if (SamePrefix(name->prefix, kKeyPrefix) && index < keyButtons_.size()) {
            keyButtons_[index] = button;
        } else if (SamePrefix(name->prefix, kLedPrefix) && index < ledButtons_.size()) {
            ledButtons_[index] = button;
            if (auto* display =
                    static_cast<IKeyButtonDisplay*>(button->GetInterface(IKeyButtonDisplay::kInterfaceName)))
                display->SetLightDisplay(kLedButtonWhite, 255, true);
        }
    }
}

// 2-12 Lighting --------------------------------------------------------------------------------------

int CNimbrelUSBDevice::ApplyProfileLighting()
{
    return 0;
}

lighting::Inputs CNimbrelUSBDevice::LightingInputs() const
{
    lighting::Inputs in;
    in.effect = GetLightEffectRecord();
    in.nowMs = platform::GetTickCount();
    return in;
}

void CNimbrelUSBDevice::RunLightingEffect(lighting::EffectFn effect)
{
    const lighting::Inputs in = LightingInputs();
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
    if (!commandLink_.IsOpen() || commandLink_.IsWireless() || !lightingControl_.load())
        return;
    if (ledCount_ <= 0 || ledCount_ > kMaxFrameLeds)
        return;
    std::array<uint8_t, CDeviceLink::kMaxTransferSize> data{};
    for (int i = 0; i < ledCount_; ++i) {
        const uint32_t entry = frame_[static_cast<size_t>(i)].load(std::memory_order_relaxed);
        for (int c = 0; c < 3; ++c)
            data[static_cast<size_t>(i * 3 + c)] = ScaledFrameByte(entry, c);
    }
    if (commandLink_.WriteLightingFrame(data.data(), static_cast<uint32_t>(ledCount_ * 3)) != kLinkOk)
        platform::SleepMs(kRejectedFramePauseMs);
}

void CNimbrelUSBDevice::SetLedColour(int led, uint32_t entry)
{
    if (led >= 0 && led < static_cast<int>(frame_.size()))
        frame_[static_cast<size_t>(led)].store(entry, std::memory_order_relaxed);
}

uint32_t CNimbrelUSBDevice::GetLedColour(int led) const
{
    if (led < 0 || led >= static_cast<int>(frame_.size()))
        return 0;
    return frame_[static_cast<size_t>(led)].load(std::memory_order_relaxed);
}

// 13-28 Device work: the kinds provide it ------------------------------------------------------------

void CNimbrelUSBDevice::OnAttached() {}
void CNimbrelUSBDevice::OnEventReport() {}
void CNimbrelUSBDevice::DeferredTaskA() {}
void CNimbrelUSBDevice::DeferredTaskB() {}
void CNimbrelUSBDevice::RefreshBattery() {}

bool CNimbrelUSBDevice::IsWirelessOnline()
{
    return true;
}

int CNimbrelUSBDevice::LoadCurrentProfile()
{
    if (!KindProfile())
        return 0;
    UpdateProfilePaths();
    const std::string path = GetProfilePath();
    {
        std::lock_guard lock(profileLock_);
        ReadProfileFile(path);
    }
    ApplyProfileLighting();
    return 1;
}

void CNimbrelUSBDevice::RefreshPage() {}

void CNimbrelUSBDevice::PruneMacroAssignments()
{
    CBasicProfiledata* profile = KindProfile();
    if (!profile)
        return;
    LoadLists();
    const int macros = ReadMacroLibrary().Count();
    std::lock_guard lock(profileLock_);
    if (ResetUnplayableMacroKeys(keyList_, macros)) {
        profile->SetKeyList(keyList_);
        profile->Save();
    }
}

void CNimbrelUSBDevice::LoadDefaultProfile()
{
    CBasicProfiledata* profile = KindProfile();
    if (!profile)
        return;
    ResetProfileFile(*profile);
    LoadCurrentProfile();
    PostToUi([this] { RefreshPage(); });
}

std::vector<int> CNimbrelUSBDevice::UsedMacroIndexes()
{
    return {};
}

int CNimbrelUSBDevice::WriteKeyTable(int, const std::vector<KeyAssignmentEntry>&)
{
    return 0;
}

int CNimbrelUSBDevice::WriteKeyTableFromProfile(int bank)
{
    return WriteKeyTable(bank, GetKeyList());
}

int CNimbrelUSBDevice::WriteMacros(const std::vector<int>&)
{
    return 0;
}

int CNimbrelUSBDevice::WriteLightingSettings(int, int, int)
{
    return 0;
}

void CNimbrelUSBDevice::LoadLists() {}

void CNimbrelUSBDevice::SetKeyNameMap(const KeyNameMap& map)
{
    std::lock_guard lock(profileLock_);
    keyNames_ = map;
}

// 30-33 Reactive state -------------------------------------------------------------------------------

void CNimbrelUSBDevice::DecayReactive(int led, int style)
{
    lighting::DecayReactive(lightState_, led, style);
}

void CNimbrelUSBDevice::SeedReactive()
{
    lighting::SeedReactive(lightState_);
}

void CNimbrelUSBDevice::RotateColumns(int direction)
{
    lighting::RotateColumns(lightState_, direction);
}

void CNimbrelUSBDevice::ClearReactiveState()
{
    lighting::ClearReactive(lightState_);
}

// 34-35 Function tabs --------------------------------------------------------------------------------

void CNimbrelUSBDevice::SetFunctionTab(int tab)
{
    functionTab_ = tab;
    if (!functionSwitch_)
        functionSwitch_ = FindPageControl(kFunctionSwitch);
    if (!keyFunctionSwitch_)
        keyFunctionSwitch_ = FindPageControl(kKeyFunctionSwitch);
    if (!functionSwitch_ || !keyFunctionSwitch_)
        return;
    const FunctionTabRow& row = FunctionTabPages(tab, kind_);
    SelectSwitchPage(functionSwitch_, row.functionPage);
    SelectSwitchPage(keyFunctionSwitch_, row.keyFunctionPage);
}

int CNimbrelUSBDevice::GetFunctionTab() const
{
    return functionTab_;
}

// 36-46 Profile and live lighting --------------------------------------------------------------------

void CNimbrelUSBDevice::UpdateProfilePaths()
{
    if (CBasicProfiledata* profile = KindProfile())
        PointProfileAtFiles(*profile);
}

std::string CNimbrelUSBDevice::GetProfilePath()
{
    return KindProfile() ? CurrentProfileFile() : std::string();
}

bool CNimbrelUSBDevice::CommitProfile()
{
    std::lock_guard lock(profileLock_);
    CBasicProfiledata* profile = KindProfile();
    return profile && profile->Save();
}

void CNimbrelUSBDevice::SetTypeOrder(int value)
{
    typeOrder_ = value;
}

int CNimbrelUSBDevice::GetTypeOrder() const
{
    return typeOrder_;
}

void CNimbrelUSBDevice::SetLightEffect(const LightEffect::Words& words)
{
    {
        std::lock_guard lock(lightingLock_);
        lightEffect_ = LightEffect::FromWords(words);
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
    std::copy_n(e.Bytes(), bytes.size(), bytes.begin());
    return bytes;
}

void CNimbrelUSBDevice::SetLightColour(uint8_t red, uint8_t green, uint8_t blue)
{
    lightColour_ = {red, green, blue};
    if (!lightPanel_)
        return;
    if (auto* view =
            static_cast<ILightColourView*>(lightPanel_->GetInterface(ILightColourView::kInterfaceName)))
        view->SetLightColour(red, green, blue);
}

std::array<uint8_t, 3> CNimbrelUSBDevice::GetLightColour()
{
    if (lightPanel_) {
        if (auto* view =
                static_cast<ILightColourView*>(lightPanel_->GetInterface(ILightColourView::kInterfaceName)))
            view->GetLightColour(lightColour_[0], lightColour_[1], lightColour_[2]);
    }
    return lightColour_;
}

void CNimbrelUSBDevice::SelectLightItem(int index)
{
    selectedLightItem_ = index;
}

void CNimbrelUSBDevice::FeedAudioSpectrum(const uint8_t*, int) {}
void CNimbrelUSBDevice::FeedAudioLevels(const int32_t*, int) {}

const CNimbrelUSBDevice::CustomColourRecord& CNimbrelUSBDevice::GetCustomColour(int led) const
{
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
    return worker_.Post(std::move(job), key, background);
}

void CNimbrelUSBDevice::PostToUi(std::function<void()> fn)
{
    bool first = false;
    {
        std::lock_guard guard(uiLock_);
        first = uiQueue_.empty();
        uiQueue_.push_back(std::move(fn));
    }
    // One message per batch: the window runs everything queued until then.
    if (first && ownerWindow_)
        dui::PostMessage(ownerWindow_, kWorkDoneMessage, 0, 0);
}

void CNimbrelUSBDevice::RunUiCompletions()
{
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard guard(uiLock_);
        ready.swap(uiQueue_);
    }
    for (auto& fn : ready)
        fn();
}

bool CNimbrelUSBDevice::IsDeviceWorkIdle() const
{
    std::lock_guard guard(uiLock_);
    return uiQueue_.empty() && worker_.IsIdle();
}

void CNimbrelUSBDevice::StopAllWork()
{
    // Closing the links first cuts short a job that waits on the device, so the worker ends at once.
    commandLink_.SetOpen(false);
    commandLink_.LinkA().Close();
    commandLink_.LinkB().Close();
    StopDeviceWork();
    StopEventReaders();
}

void CNimbrelUSBDevice::StopDeviceWork()
{
    worker_.Stop();
    std::lock_guard guard(uiLock_);
    uiQueue_.clear();
}

void CNimbrelUSBDevice::ApplyCurrentProfile(ApplyDone done)
{
    ++applyRequests_;
    // A waiting apply serves this request too: it loads the profile current when it runs.
    PostDeviceWork("apply-profile", [this, done = std::move(done)](platform::Event& stop) {
        const ProfileApplyOutcome outcome = RunProfileApply(stop);
        if (outcome.superseded)
            return;
        PostToUi([this, done, outcome] {
            ShowApplyOutcome(outcome);
            if (done)
                done(outcome);
        });
    });
}

ProfileApplyOutcome CNimbrelUSBDevice::RunProfileApply(platform::Event& stop)
{
    applyRunning_ = applyRequests_.load();
    LoadCurrentProfile();
    PruneMacroAssignments();
    PostToUi([this] { RefreshPage(); });
    ProfileApplyOutcome outcome = WriteProfileToDevice(stop);
    outcome.superseded = outcome.superseded || IsApplySuperseded();
    if (!outcome.superseded)
        applyPending_ = !outcome.deviceTook;
    return outcome;
}

void CNimbrelUSBDevice::ApplyProfileIfPending(platform::Event& stop)
{
    if (!IsProfileApplyPending()) {
        LoadCurrentProfile();
        return;
    }
    const ProfileApplyOutcome outcome = RunProfileApply(stop);
    if (!outcome.superseded)
        PostToUi([this, outcome] { ShowApplyOutcome(outcome); });
}

ProfileApplyOutcome CNimbrelUSBDevice::WriteProfileToDevice(platform::Event&)
{
    ProfileApplyOutcome outcome;
    WriteLightingSettings(0, 0, 0);
    if (IsApplySuperseded())
        return {true};
    outcome.macroResult = WriteMacros(UsedMacroIndexes());
    if (IsApplySuperseded())
        return {true};
    WriteKeyTableFromProfile(0);
    return outcome;
}

ProfileApplyOutcome CNimbrelUSBDevice::WriteProfileSteps(const ProfileApplySteps& steps)
{
    ProfileApplyOutcome outcome;
    CCommandSequencer::Sequence sequence(sequencer_);
    if (sequence.Ok()) {
        // The writes' own transfers share this one when the kind sends the profile as one.
        std::optional<CCommandSequencer::Transfer> transfer;
        if (steps.oneTransfer)
            transfer.emplace(sequencer_);
        const auto goOn = [&] {
            outcome.superseded = IsApplySuperseded();
            return !outcome.superseded && sequence.Ok();
        };
        WriteLightingSettings(0, 0, steps.lightingExtra);
        if (goOn())
            outcome.macroResult = WriteMacros(UsedMacroIndexes());
        if (steps.afterMacros && goOn())
            steps.afterMacros();
        if (goOn()) {
            WriteKeyTableFromProfile(0);
            outcome.keyTableExcess = keyTableExcess_;
        }
    }
    outcome.deviceTook = sequence.Ok();
    return outcome;
}

// Shared operations ----------------------------------------------------------------------------------

void CNimbrelUSBDevice::ChangeLightingInput(std::atomic<bool>& input, bool value)
{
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
    const size_t leds = std::min(frame_.size(), frame.size());
    for (size_t i = 0; i < leds; ++i)
        frame[i] = frame_[i].load(std::memory_order_relaxed);
    const bool previewWanted = PreviewsRelayedFrames() && livePreview_.load() && !windowHidden_.load();
    const CFrameRelay::Decision d =
        frameRelay_.Offer(std::span(frame.data(), leds), platform::GetTickCount(), previewWanted);
    // A stream of frames is background work: the device still counts as idle between requests.
    if (d.send)
        PostDeviceWork(
            "frame", [this](platform::Event&) { SendLightFrame(); }, true);
    if (d.preview)
        PostToUi([this] {
            frameRelay_.PreviewShown();
            ShowFramePreview();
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
    if (on && kind_ == kKindKeyboard && commandLink_.IsOpen() && !commandLink_.IsWireless())
        return commandLink_.TakeLightingControl();
    return kLinkOk;
}

void CNimbrelUSBDevice::RequestLightingControl(bool on)
{
    ChangeLightingInput(lightingControl_, on);
    // The job applies the state current when it runs, so one waiting copy serves every change.
    PostDeviceWork("lighting-control",
                   [this](platform::Event&) { SetLightingControl(lightingControl_.load()); });
}

void CNimbrelUSBDevice::PointProfileAtFiles(CBasicProfiledata& profile)
{
    const std::string folder = DataFolder();
    std::lock_guard lock(profileLock_);
    profile.SetDefaultPath(DefaultDataFile());
    profile.SetProfilePath(folder + profileId_ + ".Json");
    profile.SetLightLibraryPath(folder + lightingListName_ + ".config");
    profile.SetEntryIndex(0);
}

void CNimbrelUSBDevice::ResetProfileFile(CBasicProfiledata& profile)
{
    PointProfileAtFiles(profile);
    const std::string path = CurrentProfileFile();
    std::lock_guard lock(profileLock_);
    const Json::Value defaults = readjsonFile(DefaultDataFile());
    profile.SaveEntryTo(profiles::json::Element(profiles::json::Member(defaults, "Device"), 0), path);
}

void CNimbrelUSBDevice::SetWindowHidden(int hidden)
{
    if (commandLink_.IsOpen()) {
        frameRelay_.Invalidate();
        ChangeLightingInput(windowHidden_, hidden != 0);
    }
}

std::string CNimbrelUSBDevice::DataFolder() const
{
    return GetDeviceFolder(typeName_);
}

std::string CNimbrelUSBDevice::DefaultDataFolder() const
{
    return GetDefaultDataFolder();
}

std::string CNimbrelUSBDevice::DefaultDataFile() const
{
    return DefaultDataFolder() + typeName_ + ".Json";
}

// Event link -----------------------------------------------------------------------------------------

CNimbrelUSBDevice::EventSide* CNimbrelUSBDevice::SideOfKind(int kind)
{
    return const_cast<EventSide*>(std::as_const(*this).SideOfKind(kind));
}

const CNimbrelUSBDevice::EventSide* CNimbrelUSBDevice::SideOfKind(int kind) const
{
    switch (kind) {
    case kKindKeyboard:
    case kKindMouse:
    case kKindMousePad:
    case kKindHeadset:
        return &sideA_;
    case kKindKeyboardReceiver:
    case kKindMouseReceiver:
        return &sideB_;
    default:
        return nullptr;
    }
}

bool CNimbrelUSBDevice::IsEventSideOpen(int kind) const
{
    const EventSide* side = SideOfKind(kind);
    return side && IsOpen(*side);
}

void CNimbrelUSBDevice::MarkOpen(const EventSide& side, bool open)
{
    if (side.linkB)
        eventLink_.SetLinkMode(open ? kLinkModeWireless : kLinkModeWired);
    else
        eventLink_.SetOpen(open);
}

bool CNimbrelUSBDevice::OpenEventLink(const std::string& path, int kind)
{
    EventSide* side = SideOfKind(kind);
    if (!side)
        return false;
    if (IsOpen(*side) || side->reader.IsRunning())
        CloseEventLink(kind);
    bool opened = false;
    {
        std::lock_guard lock(LockOf(*side));
        CHidDevice& hid = HidOf(*side);
        hid.Close();
        opened = hid.Open(path.c_str(), true, true, true, false);
        if (opened)
            MarkOpen(*side, true);
    }
    if (!opened)
        return false;
    side->reader.Start([this, side](platform::Event& stop) { ReadEvents(*side, stop); });
    return true;
}

void CNimbrelUSBDevice::CloseEventLink(int kind)
{
    if (EventSide* side = SideOfKind(kind))
        CloseSide(*side);
}

void CNimbrelUSBDevice::StopEventReaders()
{
    CloseSide(sideA_);
    CloseSide(sideB_);
}

void CNimbrelUSBDevice::CloseSide(EventSide& side)
{
    if (!IsOpen(side) && !side.reader.IsRunning())
        return;
    // The reader may be blocked in a read without time-out: signal its stop event, then close the side,
    // which cuts the read short, so the reader sees the stop within its limit.
    side.reader.StopEvent().Set();
    {
        std::lock_guard lock(LockOf(side));
        MarkOpen(side, false);
        HidOf(side).Close();
    }
    if (side.reader.IsRunning())
        side.reader.Stop(kReaderStopLimitMs);
}

void CNimbrelUSBDevice::ReadEvents(EventSide& side, platform::Event& stop)
{
    pthread_setname_np(pthread_self(), "dev-events");
    CHidDevice& hid = HidOf(side);
    // The report is read into the reader's own buffer, without the side's lock (closing the side cuts
    // the read short); decoding uses the side's layout, so it runs under the lock that closing takes.
    std::array<uint8_t, kMaxEventReport> report{};
    while (!platform::WaitOne(stop, 1)) {
        if (!IsOpen(side))
            continue;
        uint32_t bytesRead = 0;
        if (!hid.ReadReport(report.data(), static_cast<uint32_t>(report.size()), &bytesRead,
                            platform::kInfinite))
            continue;
        uint32_t code = 0;
        {
            std::lock_guard lock(LockOf(side));
            HidDataItem* items = hid.GetInputDataItems();
            const uint32_t count = hid.GetInputDataItemCount();
            if (!IsOpen(side) || count == 0 ||
                !CHidDevice::UnpackReport(report.data(), bytesRead, HidReportKind::Input, items, count,
                                          hid.GetPreparsedData()))
                continue;
            const HidDataItem& first = items[0];
            code = first.isButtonData ? (first.usages.empty() ? 0u : first.usages[0]) : first.rawValue;
        }
        platform::DebugOutput("接收到自动添加设备的同步信息要求  TEST");
        // A report with no usage on carries no event.
        if (code != 0)
            HandleEventCode(static_cast<uint16_t>(code));
    }
    platform::DebugOutput(EventReaderExitLine());
}

void CNimbrelUSBDevice::HandleEventCode(uint16_t code)
{
    eventCode_ = code;
}

void CNimbrelUSBDevice::ScheduleEventReport(uint32_t delayMs)
{
    platform::DebugOutput(kEventRequestLine);
    PostToUi([this, delayMs] {
        if (dui::CControlUI* tile = GetTile())
            tile->SetTimer(CDeviceOptionUI::kEventReportTimer, delayMs);
    });
}

std::string_view CNimbrelUSBDevice::EventReaderExitLine() const
{
    return "MS 设备同步线程设定退出";
}
