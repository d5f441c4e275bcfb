#pragma once
// CNimbrelUSBDevice: the common base of the device controllers. It owns the command link and the event
// link, the live lighting state and frame buffer, the current profile pieces and the worker threads of
// its kind; it knows no window. A page of the pages layer may observe it (SetPage) and show what it is
// told through IDevicePage; without one the controller works the same.
//
// The kind interface is the virtual operations below, those that really differ by kind; each base
// version is the behaviour a kind inherits. What the kinds differ in by data (their name, their parts,
// their profile object, a few choices) a kind gives in its constructor (KindData, AddPart).
//
// Threads: set-up and profile editing run on the UI thread (the thread that owns the dispatcher); the
// kind's lighting thread and up to two event reader threads run beside it. The UI thread never talks to
// the device: the
// operations that do (the frame, attach, event, deferred, battery and online operations, lighting
// control and every command sequence of a kind) run on the device worker (PostDeviceWork), and what
// they change on the page goes back to the UI thread through PostToUi. Locks: each link's own locks
// (see CDeviceLink); profileLock_ (owner: this device) guards the profile pieces and lists,
// lightingLock_ (owner: this device) the lighting lists that worker threads read, uiLock_ (owner: this
// device) the functions waiting for the UI thread and the dispatcher's calls. This class never takes a
// link lock while holding one of its own.

#include "devices/CommandSequence.h"
#include "devices/DevicePageViews.h"
#include "devices/DeviceWorker.h"
#include "devices/EventReader.h"
#include "devices/FrameRelay.h"
#include "devices/SupportedDeviceEntry.h"
#include "devices/UiDispatcher.h"
#include "lighting/Effects.h"
#include "lighting/LightEffect.h"
#include "link/DeviceLink.h"
#include "platform/WorkerThread.h"
#include "profiles/ProfileRecords.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <json/value.h>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CBasicProfiledata;
class CMacroLibrary;
struct LightingLists;

// What applying a profile came to.
struct ProfileApplyOutcome
{
    bool superseded = false; // a newer apply took over; nothing to report
    bool deviceTook = true;  // false: a command failed, or the device was not there
    int macroResult = 0;     // WriteMacros: 0, -1 (not prepared), or by how much the macros are too long
    int keyTableExcess = 0;  // keys the key table is too long by (it was not sent)
};

// How a kind's checked profile apply differs from the common one (CNimbrelUSBDevice::WriteProfileSteps).
struct ProfileApplySteps
{
    int lightingExtra = 0;             // WriteLightingSettings's third argument
    bool oneTransfer = false;          // the whole profile goes in one transfer (0x01 ... 0x02)
    std::function<void()> afterMacros; // the kind's own step between the macros and the key table
};

class CNimbrelUSBDevice
{
public:
    static constexpr std::string_view kClassName = "NimbrelUSBDevice";
    static constexpr int kReactiveSize = lighting::kReactiveSize;
    static constexpr int kColumnCount = lighting::kColumnCount;
    static constexpr int kCustomColourRecordSize = 14;
    static constexpr int kDeviceInfoSize = 34;
    // Largest LED count whose frame the base sends (3 bytes per LED in one 512-byte frame).
    static constexpr int kMaxFrameLeds = 170;
    static constexpr uint32_t kLightingStopLimitMs = 1000;
    // The event report that asks the page to read the device again.
    static constexpr uint16_t kEventReadAgain = 0x0401;
    // The battery refresh after an attach, and its period while the device has a battery (ms).
    static constexpr uint32_t kFirstBatteryMs = 50;
    static constexpr uint32_t kBatteryMs = 5000;
    // Pause after a lighting frame the device did not accept.
    static constexpr uint32_t kRejectedFramePauseMs = 200;

    using KeyNameMap = std::map<int, std::string>;
    using CustomColourRecord = std::array<uint8_t, kCustomColourRecordSize>;

    CNimbrelUSBDevice();
    // Stops all device work (StopAllWork). A kind stops its own workers and calls StopAllWork in its
    // destructor, before its own parts go.
    virtual ~CNimbrelUSBDevice();
    CNimbrelUSBDevice(const CNimbrelUSBDevice&) = delete;
    CNimbrelUSBDevice& operator=(const CNimbrelUSBDevice&) = delete;

    // The kind's name, and the kind's parts by name (the base and the kind itself, its key map, its
    // custom key lighting, its music lighting, its stage colours); nullptr for a part the kind does not
    // have.
    std::string_view GetClass() const { return kindData_.className; }
    void* GetInterface(std::string_view name);

    // The operations: those a kind overrides are virtual, the rest plain.
    // Gives a fresh device folder the shipped light library (UI thread, before the device works).
    void PrepareLightLibrary();
    virtual int ApplyProfileLighting();
    void EffectBreathing();
    void EffectBreathingFourColours();
    void EffectStatic();
    void EffectSpectrumCycle();
    void EffectBlink();
    void EffectBlinkFourColours();
    void EffectOff();
    virtual void SendLightFrame();
    void SetLedColour(int led, uint32_t entry);
    uint32_t GetLedColour(int led) const;
    virtual void OnAttached();
    virtual void OnEventReport();
    virtual void RefreshBattery();
    virtual bool IsWirelessOnline();
    // Reads the current profile file into the kind's profile and applies its lighting; 0 for a kind
    // without a profile.
    int LoadCurrentProfile();
    // Resets the keys whose macro the library no longer has (kinds whose keys play macros).
    void PruneMacroAssignments();
    // Writes the default profile's settings into the current profile file and loads it.
    void LoadDefaultProfile();
    // The kind's key writes (IKeyWrites) with the profile's macros and key list; 0 for a kind without.
    int WriteUsedMacros();
    int WriteKeyTableFromProfile(int bank);
    virtual int WriteLightingSettings(int profileNumber, int value, int extra);
    virtual void LoadLists();
    void SetKeyNameMap(const KeyNameMap& map);
    void DecayReactive(int led, int style);
    void RotateColumns(int direction);
    void ClearReactiveState();
    // The page's function tab (1 lighting, 2 keys, ...): a kind's preview may depend on it.
    void SetFunctionTab(int tab);
    int GetFunctionTab() const { return functionTab_.load(); }
    void UpdateProfilePaths();
    std::string GetProfilePath();
    // Saves the current profile; false when the file could not be written (the next load reads it
    // from the disk again).
    bool CommitProfile();
    void SetTypeOrder(int value) { typeOrder_ = value; }
    int GetTypeOrder() const { return typeOrder_; }
    // The live effect, kept in the kind's profile (the owner commits it).
    void SetLightEffect(const LightEffect::Words& words);
    void SelectLightItem(int index);
    std::array<uint8_t, 16> GetLightEffect() const;

    // True when the page's picture shows the frames FrameReady relays (ShowFramePreview); false for a
    // kind that posts its own previews.
    bool PreviewsRelayedFrames() const { return previewsRelayedFrames_; }

    // Set-up, called once in this order, then the page binds (or the device works without one).
    // How the device reaches the UI thread (see PostToUi); nullptr: completions wait for RunUiCompletions.
    // Once it returns, no thread calls the dispatcher it replaced, which may then go.
    void SetUiDispatcher(IUiDispatcher* dispatcher);
    // The page the controller shows its state on; nullptr for none (UI thread; a page going away sets
    // nullptr before it goes).
    void SetPage(IDevicePage* page) { page_ = page; }
    void SetKeyCount(int count);
    void SetLedCount(int count);
    void SetTypeIndex(int index) { typeIndex_ = index; }
    void SetBatteryPowered(bool powered);
    void SetProfileId(std::string_view id);
    void SetTypeName(std::string_view name) { typeName_ = name; }
    void SetDeviceRecord(const SupportedDeviceEntry& record);
    // SetTypeOrder comes here.
    void SetLightingListName(std::string_view name) { lightingListName_ = name; }

    // Identity.
    const SupportedDeviceEntry& GetDeviceRecord() const { return record_; }
    int GetDeviceIndex() const { return typeIndex_; }
    int GetKind() const { return kind_; }
    int GetRole() const { return role_; }
    bool IsWireless() const { return commandLink_.IsWireless(); }
    bool IsBatteryPowered() const { return batteryPowered_; }
    IUiDispatcher* GetUiDispatcher() const { return dispatcher_.load(); }
    IDevicePage* GetPage() const { return page_; }
    std::string GetProfileId() const;
    const std::string& GetTypeName() const { return typeName_; }
    const std::string& GetLightingListName() const { return lightingListName_; }
    int GetKeyCount() const { return keyCount_; }
    int GetLedCount() const { return ledCount_; }
    // The profile's key list (empty for a kind without keys).
    std::vector<KeyAssignmentEntry> GetKeyList() const;
    // The device's current profile as it last reported it (its own switching changes it).
    int GetCurrentDeviceProfile() const;
    // The first failed command of the last checked sequence (a LinkResult), or kLinkOk.
    int LastSequenceFailure() const { return sequencer_.Failure(); }
    int GetSelectedLightItem() const { return selectedLightItem_; }
    const KeyNameMap& GetKeyNameMap() const { return keyNames_; }

    // Device work. PostDeviceWork runs the job on the device worker (keys as CDeviceWorker); false when
    // it was dropped. PostToUi runs fn on the UI thread, from any thread: queued here, the dispatcher is
    // told (once per batch) and the UI thread calls RunUiCompletions, which runs them in order.
    // PostToPage runs fn with the page on the UI thread, when the device has one.
    // AskDevice runs ask on the worker and hands its answer to then on the UI thread.
    bool PostDeviceWork(std::string_view key, CDeviceWorker::Job job, bool background = false);
    // Runs the job on the device worker after delayMs (as CDeviceWorker::PostAfter).
    bool PostDeviceWorkAfter(uint32_t delayMs, std::string_view key, CDeviceWorker::Job job)
    {
        return worker_.PostAfter(delayMs, key, std::move(job));
    }
    void PostToUi(std::function<void()> fn);
    // As PostToUi, for work that only shows what the device already holds (a lighting preview): it
    // changes nothing the device tells about itself, so RunUiCompletions does not count it.
    void PostPreviewToUi(std::function<void()> fn);
    // Answers whether anything but previews ran: the device's settings or state may have changed.
    bool RunUiCompletions();
    template <class Fn>
    void PostToPage(Fn fn)
    {
        PostToUi([this, fn = std::move(fn)] {
            if (page_)
                fn(*page_);
        });
    }
    template <class Ask, class Then>
    bool AskDevice(std::string_view key, Ask ask, Then then)
    {
        return PostDeviceWork(key,
                              [this, ask = std::move(ask), then = std::move(then)](platform::Event& stop) {
                                  PostToUi([then, answer = ask(stop)] { then(answer); });
                              });
    }
    // True when no device work (but background work, see CDeviceWorker) waits or runs and nothing waits
    // for the UI thread.
    bool IsDeviceWorkIdle() const;

    // Applies the current profile (SetProfileId first), as the window does when one is chosen. The whole
    // apply runs on the worker (RunProfileApply); done gets its outcome on the UI thread, after
    // ShowApplyOutcome. One apply runs at a time: a newer request supersedes the one running (it stops
    // at its next step and reports nothing) and waits for it; requests made meanwhile fold into one.
    using ApplyDone = std::function<void(const ProfileApplyOutcome&)>;
    void ApplyCurrentProfile(ApplyDone done);
    // True while the device has not taken the current profile: none applied yet, or the last apply
    // failed. The next attach applies it then.
    bool IsProfileApplyPending() const { return applyPending_.load(); }
    // Stops the device worker, dropping what waits; later work is refused.
    void StopDeviceWork();
    // Closes the command link's sides (which cuts short a command in flight), then stops the device
    // worker and the event readers.
    void StopAllWork();

    // Lighting control: the system drives the device's lighting. Switching it on tells a keyboard on
    // its cable with command 0x1C; on its receiver nothing is sent (the receiver keeps the keyboard's
    // wired record, so the link, not the kind, decides). Answers the command's result, or kLinkOk when
    // nothing was sent.
    // Device work: RequestLightingControl is the UI thread's way, which changes the flag at once and
    // sends the command from the worker.
    int SetLightingControl(bool on);
    void RequestLightingControl(bool on);
    bool HasLightingControl() const { return lightingControl_.load(); }
    // The profile's lighting, applied to the live state now and written to the device from the worker
    // (the write takes the profile as it is when it runs, so one waiting write serves every change).
    void SendLightingSettings();
    // A new effect: made live, saved in the profile and sent (SendLightingSettings).
    void ChangeLightEffect(const LightEffect::Words& words);
    // Live preview: the page's key panel mirrors the frame while the device's tile is selected.
    void SetLivePreview(bool on);
    bool IsLivePreview() const { return livePreview_.load(); }
    // The main window as the device sees it: active or under the pointer (SetWindowFocusState), and
    // hidden in the tray (SetWindowHidden; a device that is not open keeps its state). Hidden, nothing
    // of the page needs drawing.
    void SetWindowFocusState(int state) { windowFocus_ = state != 0; }
    bool HasWindowFocus() const { return windowFocus_.load(); }
    void SetWindowHidden(int hidden);
    bool IsWindowHidden() const { return windowHidden_.load(); }
    // Synchronised lighting: the device takes part while its command link's synchronised flag is set.
    bool IsSynchronised() const { return commandLink_.IsSynchronised(); }
    void SetSynchronised(bool on);
    // Frames from an outside program (the SDK server's direct lighting): like the synchronised lighting,
    // someone else paints the frame (SetLedColour, FrameReady) and the kind's lighting thread stands by.
    // Any thread.
    void SetOutsideFrames(bool on) { ChangeLightingInput(outsideFrames_, on); }
    bool HasOutsideFrames() const { return outsideFrames_.load(); }
    // True while the frame is painted elsewhere: synchronised lighting or an outside program.
    bool IsFramePaintedElsewhere() const { return IsSynchronised() || outsideFrames_.load(); }
    // The frame (SetLedColour) is complete: the painting thread (the kind's lighting thread, or the
    // synchronised-lighting worker) hands it on. A changed frame is sent from the device worker (one
    // waiting send takes the newest frame, so a slow device never builds a queue), and the page's
    // picture shows it while it is seen, at most every CFrameRelay::kPreviewMs (see CFrameRelay).
    void FrameReady();

    // Files: the device's data folder (created when missing), the shipped defaults and the default
    // profile file, each a path; folders end in '/'.
    std::string DataFolder() const;
    std::string DefaultDataFolder() const;
    std::string DefaultDataFile() const;

    // The event link: link A for kinds 1, 2, 3 and 7, link B for kinds 9 and 6. Opening (re)opens that
    // side on the path and starts its reader thread; false when the kind has no side or the open
    // fails. Closing stops the side's reader and closes the side.
    bool OpenEventLink(const std::string& path, int kind);
    void CloseEventLink(int kind);
    bool IsEventSideOpen(int kind) const;
    // Closes both sides and stops their readers. A kind calls it in its destructor, before its own
    // parts go, since the readers hand codes to the kind.
    void StopEventReaders();
    // Refreshes the battery on the worker after kFirstBatteryMs and then every kBatteryMs while the device
    // has a battery (a new start restarts the delay).
    void StartBatteryRefresh() { ScheduleBatteryRefresh(kFirstBatteryMs); }
    // The last battery reading: level in percent and charging state (the record's byte 1: 0 charged,
    // 1 charging, 2 on battery); both -1 before the first reading. Any thread.
    struct BatteryReading
    {
        int level = -1;
        int charge = -1;
    };
    BatteryReading GetBatteryReading() const;
    // The last event code a reader received (for OnEventReport).
    uint16_t GetEventCode() const { return eventCode_.load(); }

    // The links.
    CDeviceLink& CommandLink() { return commandLink_; }
    CDeviceLink& EventLink() { return eventLink_; }

    // Live lighting state.
    LightEffect GetLightEffectRecord() const;
    const CustomColourRecord& GetCustomColour(int led) const;
    void SetCustomColour(int led, const CustomColourRecord& record);
    uint8_t GetReactive(int index) const { return lightState_.reactive[static_cast<size_t>(index)]; }
    void SetReactive(int index, uint8_t value) { lightState_.reactive[static_cast<size_t>(index)] = value; }
    uint8_t GetColumn(int index) const { return lightState_.columns[static_cast<size_t>(index)]; }
    void SetColumn(int index, uint8_t value) { lightState_.columns[static_cast<size_t>(index)] = value; }

    std::recursive_mutex& ProfileLock() { return profileLock_; }
    std::recursive_mutex& LightingLock() { return lightingLock_; }

protected:
    // The device half of applying a profile (on the worker): lighting settings, the macros the keys
    // play, the key table. The base answers WriteMacros's result, stopping early when superseded; the
    // kinds with a command sequencer apply through WriteProfileSteps.
    virtual ProfileApplyOutcome WriteProfileToDevice(platform::Event& stop);
    // The checked apply: one sequence writes the lighting settings, the macros the keys play, the
    // kind's own step and the key table, and stops at the first failed command or when a newer apply
    // takes over; the device took the profile when no command failed.
    ProfileApplyOutcome WriteProfileSteps(const ProfileApplySteps& steps);
    // On the worker: loads the current profile, prunes its macro keys, has the page refreshed and
    // writes it to the device; records whether it is still pending. Used by ApplyCurrentProfile and by
    // a kind's attach.
    ProfileApplyOutcome RunProfileApply(platform::Event& stop);
    // A kind's attach (worker): applies the current profile when the device still lacks it (none was
    // written yet, or the last write failed) and shows the outcome, else only loads the profile.
    void ApplyProfileIfPending(platform::Event& stop);
    // True when a newer apply was requested than the one running.
    bool IsApplySuperseded() const { return applyRequests_.load() != applyRunning_.load(); }
    // An event code from a reader thread (runs on that thread). The base stores it for OnEventReport.
    virtual void HandleEventCode(uint16_t code);
    // A report asked for the device to be read again (any thread): the request is logged and the device
    // worker runs OnEventReport after delayMs (one waiting request; a new one restarts the delay).
    void ScheduleEventReport(uint32_t delayMs);
    // Refreshes the battery on the worker after delayMs, then every kBatteryMs while the device has one.
    void ScheduleBatteryRefresh(uint32_t delayMs);
    // The debug line a reader writes when it ends (a kind may have its own).
    std::string_view eventReaderExitLine_ = "MS 设备同步线程设定退出";
    // See PreviewsRelayedFrames.
    bool previewsRelayedFrames_ = true;

    // What a kind is by data; the kind fills it in its constructor.
    struct KindData
    {
        std::string_view className = kClassName;
        // The kind's profile object (guarded by profileLock_), or nullptr for a kind without one. With
        // one, the base points it at the page's files (UpdateProfilePaths), answers its file
        // (GetProfilePath), loads it (LoadCurrentProfile, through ReadProfileFile), saves it
        // (CommitProfile), resets it (LoadDefaultProfile), keeps the live effect in it (SetLightEffect)
        // and drops its keys' macros the library no longer has (PruneMacroAssignments).
        CBasicProfiledata* profile = nullptr;
        // The profile's keys play macros of the library (PruneMacroAssignments has work).
        bool keysPlayMacros = false;
        // LoadDefaultProfile saves the profile it loaded again.
        bool commitsDefaultProfile = false;
    };
    KindData kindData_;
    CBasicProfiledata* KindProfile() const { return kindData_.profile; }
    // Gives GetInterface a part of the kind by name (constructor).
    void AddPart(std::string_view name, void* part) { parts_.emplace_back(name, part); }
    // Under profileLock_: reads the profile file at path into the kind's profile and takes from it what
    // the page and the device use.
    virtual void ReadProfileFile(const std::string&) {}
    // Under profileLock_: true when the profile file at path is the one last read (NoteProfileRead) or
    // saved, unchanged since: a kind may skip reading it again.
    bool IsProfileFileCurrent(const std::string& path) const;
    void NoteProfileRead(const std::string& path);
    // Points a kind's profile object at the page's files (profile, default profile, light library).
    void PointProfileAtFiles(CBasicProfiledata& profile);
    // Writes the default profile's settings into the current profile's file.
    void ResetProfileFile(CBasicProfiledata& profile);
    // The current profile's file.
    std::string CurrentProfileFile() const;
    // The macro library of the device's folder, read.
    CMacroLibrary ReadMacroLibrary() const;
    // Reads the macro library's names and the model's lighting lists (effect codes, custom lighting
    // names) into the base's lists; answers the lighting lists for the kind's own.
    LightingLists LoadMacroAndLightingLists();
    // For kinds with a battery and a receiver (worker): the 6-byte battery record read with 0x1A,
    // byte 3 marking the receiver, handed to the battery display on the UI thread; and whether the
    // device answers on its receiver.
    void ReadBatteryRecord();
    bool AskWirelessOnline();
    // The inputs of an effect step every kind gives the lighting engine: the live effect record and the
    // clock.
    lighting::Inputs LightingInputs() const;
    // Runs step(lightState_, frame) on the frame as it stands and takes the frame it leaves (lighting
    // thread).
    template <class Step>
    void StepLighting(Step step)
    {
        stepFrame_.Resize(static_cast<int>(frame_.size()));
        for (size_t i = 0; i < frame_.size(); ++i)
            stepFrame_.Set(static_cast<int>(i), frame_[i].load(std::memory_order_relaxed));
        step(lightState_, stepFrame_);
        for (size_t i = 0; i < frame_.size(); ++i)
            frame_[i].store(stepFrame_.Get(static_cast<int>(i)), std::memory_order_relaxed);
    }
    // One step of an effect of the engine with the common inputs.
    void RunLightingEffect(lighting::EffectFn effect);
    // Something the computed lighting depends on changed (effect, preview, window, lighting control,
    // synchronised flag); any thread. A kind with a lighting thread wakes it.
    virtual void LightingInputsChanged() {}
    // Sets one of those inputs; LightingInputsChanged when it changed.
    void ChangeLightingInput(std::atomic<bool>& input, bool value);

    // Links.
    CDeviceLink commandLink_;
    CDeviceLink eventLink_;
    // The command sequences of the kinds that check every command (worker).
    CCommandSequencer sequencer_{commandLink_};

    // Identity.
    SupportedDeviceEntry record_;
    int kind_ = 0;
    int role_ = 0;
    int typeIndex_ = -1;
    int typeOrder_ = 0;
    std::array<uint8_t, kDeviceInfoSize> deviceInfo_{};

    // The page (UI thread) and what it shows.
    IDevicePage* page_ = nullptr;
    std::atomic<int> functionTab_{1};
    int selectedLightItem_ = -1;

    // Names.
    std::string profileId_; // guarded by profileLock_
    std::string lightingListName_;
    std::string typeName_;

    // Counts (key and LED numbers run from 0).
    int keyCount_ = 0;
    int ledCount_ = 0;

    // Lighting state (the effect record under lightingLock_). Frame entries: byte 0 red, 1 green, 2 blue, 3
    // brightness; written by the lighting thread and read by the UI thread entry by entry, so a frame may mix
    // two steps. The engine's state and the frame of its step belong to the lighting thread.
    LightEffect lightEffect_;
    std::vector<std::atomic<uint32_t>> frame_;
    CFrameRelay frameRelay_;
    lighting::State lightState_;
    lighting::Frame stepFrame_;
    std::vector<CustomColourRecord> customColours_;
    std::vector<int> effectCodes_;
    // The program drives the lighting from the start, as the main window's lighting-control state does.
    std::atomic<bool> lightingControl_{true};
    std::atomic<bool> livePreview_{false};
    std::atomic<bool> windowFocus_{false};
    std::atomic<bool> windowHidden_{false};
    std::atomic<bool> outsideFrames_{false};

    // Profile storage (guarded by profileLock_): key names, key assignment values and key display
    // texts by key number; the current profile's lighting, key and macro pieces; the lists.
    KeyNameMap keyNames_;
    std::map<int, uint32_t> keyAssignments_;
    std::map<int, std::string> keyTexts_;
    Json::Value profileLighting_;
    Json::Value profileKeys_;
    Json::Value profileMacros_;
    std::vector<KeyAssignmentEntry> keyList_;
    int currentProfile_ = 0; // the device's, as read or reported
    mutable std::recursive_mutex profileLock_;
    mutable std::recursive_mutex lightingLock_;
    std::vector<std::string> macroNames_;
    std::vector<std::string> lightingListNames_;
    std::vector<uint8_t> keyData_;

    bool batteryPowered_ = false;
    std::atomic<uint16_t> eventCode_{0};
    std::atomic<int32_t> battery_{-1}; // the last reading: level | charge << 8, -1 before the first

    // Profile applies: requests made, the request the running apply serves, and whether the device
    // still lacks the current profile.
    std::atomic<uint32_t> applyRequests_{0};
    std::atomic<uint32_t> applyRunning_{0};
    std::atomic<bool> applyPending_{true};
    // Keys the last key table write found the table too long by (worker; WriteKeyTable sets it).
    int keyTableExcess_ = 0;

private:
    // The reader of the event side a kind uses, or nullptr.
    CEventReader* ReaderOfKind(int kind);
    const CEventReader* ReaderOfKind(int kind) const;
    // The battery refresh job: RefreshBattery, then again after kBatteryMs while the device has a battery.
    void RefreshBatteryPeriodically();
    // Queues fn for RunUiCompletions; changes: it may change the device's settings or state.
    void QueueForUi(std::function<void()> fn, bool changes);

    // The kind's parts by name (GetInterface).
    std::vector<std::pair<std::string_view, void*>> parts_;
    // A file's identity at its last read or write; a file replaced or written again has another inode,
    // time or size.
    struct FileStamp
    {
        uint64_t inode = 0;
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        int64_t size = -1;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const std::string& path);
    // The profile file as last read or saved (guarded by profileLock_).
    std::string loadedPath_;
    FileStamp loadedStamp_;
    CEventReader readerA_{eventLink_, commandLink_, false};
    CEventReader readerB_{eventLink_, commandLink_, true};

    std::atomic<IUiDispatcher*> dispatcher_{nullptr};
    CDeviceWorker worker_;
    mutable std::mutex uiLock_;
    std::vector<std::function<void()>> uiQueue_; // guarded by uiLock_
    bool uiQueueChanges_ = false;                // guarded by uiLock_: uiQueue_ holds more than previews
};
