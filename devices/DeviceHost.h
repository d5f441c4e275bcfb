#pragma once
// CDeviceHost: the devices the program drives, with or without a window. It keeps the device slots the
// discovery thread fills and one list of controllers per kind family, and carries a device from arrival
// to talking and back: making and setting up the controller of a device type, opening and closing the
// command and event links, and moving a keyboard or mouse between its cable and its receiver.
//
// What shows the devices (the main window's device pages) observes the host (IDeviceHostObserver): it
// makes each controller together with its page, and shows, hides and paces the devices the host tells it
// of. Without an observer the host makes and owns the controllers itself and attaches each one on its
// worker as soon as its command link opens; a controller needs no page.
//
// Threads: everything here runs on the owner's thread (the UI thread of a window, or the thread of a
// program without one), which never waits on a device: what asks the device (the online questions after
// a switch to the receiver, the attach, battery reads) runs on the device's worker and reports back
// through RunDeviceCompletions. The discovery thread writes the slots only while the owner's thread is
// inside OnDeviceArrived / OnDeviceRemoved for that slot (it waits for it). Command links are closed
// first (which cuts short a command in flight) and opened under their transaction lock (see
// CDeviceLink); nothing else is held.

#include "devices/DeviceSlotList.h"
#include "devices/PartnerLinkDecision.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CNimbrelUSBDevice;
class IUiDispatcher;
struct DeviceFamilyEntry;
namespace platform {
class Event;
}

// What the host tells whatever shows its devices (owner's thread).
class IDeviceHostObserver
{
public:
    // A controller of this device type (a row of DeviceTypeTable) is wanted: the observer makes it with
    // whatever shows it and keeps it; nullptr when that could not be built (then there is no device).
    virtual CNimbrelUSBDevice* MakeController(int typeIndex) = 0;
    // The host set the controller up (identity, counts, profile, dispatcher); it lists it next.
    virtual void ControllerAdded(CNimbrelUSBDevice& device, int typeIndex) = 0;
    // The command link opened, on the cable or on the receiver: the observer starts the attach.
    virtual void CommandLinkOpened(CNimbrelUSBDevice& device, bool receiver) = 0;
    // The command link closed: the device left.
    virtual void CommandLinkClosed(CNimbrelUSBDevice& device) = 0;
    // The command link moved to the cable, or to the receiver (then once the device's online questions
    // on its worker are over).
    virtual void PartnerLinkMoved(CNimbrelUSBDevice& device, bool toReceiver) = 0;
    // An arrival or a removal was handled.
    virtual void DevicesChanged() = 0;

protected:
    ~IDeviceHostObserver() = default;
};

class CDeviceHost
{
public:
    // A link switch to the receiver asks this often whether the device answers there.
    static constexpr int kOnlineQueryTries = 26;
    static constexpr uint32_t kOnlineQueryPauseMs = 50;
    // Without an observer: a device that does not answer on its receiver yet is asked again this often.
    static constexpr uint32_t kAttachRetryMs = 3000;

    // Every controller gets the dispatcher (it may be null: completions then wait for
    // RunDeviceCompletions). The observer, when there is one, outlives the host.
    explicit CDeviceHost(IUiDispatcher* dispatcher, IDeviceHostObserver* observer = nullptr);
    // No controller calls the dispatcher afterwards; the controllers the host made stop and go.
    ~CDeviceHost();
    CDeviceHost(const CDeviceHost&) = delete;
    CDeviceHost& operator=(const CDeviceHost&) = delete;

    // The slots the discovery thread fills.
    CDeviceSlotList& Slots() { return slots_; }
    // The profile identifier every new controller starts with (a profile panel may replace it).
    void SetInitialProfileId(std::string id) { initialProfileId_ = std::move(id); }

    // Start-up: the mouse and keyboard controllers, before any device arrives (a receiver names no
    // device type of its own: a keyboard or mouse that comes on its receiver needs its controller).
    void AddBuiltInDevices();
    // Makes, sets up and lists the controller of the device type of that supported-device row and role;
    // nullptr when the row has no device type or the controller could not be made.
    CNimbrelUSBDevice* AddDevice(int row, int role);

    // A slot was claimed / released (out-of-range slots are ignored).
    void OnDeviceArrived(int slot);
    void OnDeviceRemoved(int slot);
    // The steps of those, by slot (out-of-range slots are ignored).
    void AttachCommandInterface(int slot);
    void DetachCommandInterface(int slot);
    // Moves a keyboard or mouse between its cable and its receiver.
    void SwitchPartnerLink(int slot);
    void AttachEventInterface(int slot, int kind);
    void DetachEventInterface(int slot, int kind);

    // Runs what the devices' workers handed to the owner's thread; answers whether anything but lighting
    // previews ran (a device's settings or state may have changed).
    bool RunDeviceCompletions();
    // True when no device has work waiting, running or handed back.
    bool IsDeviceWorkIdle() const;

    // The controllers by family, in the order they were added.
    const std::vector<CNimbrelUSBDevice*>& Keyboards() const { return keyboards_; }
    const std::vector<CNimbrelUSBDevice*>& Mice() const { return mice_; }
    const std::vector<CNimbrelUSBDevice*>& MousePads() const { return mousePads_; }
    const std::vector<CNimbrelUSBDevice*>& Headsets() const { return headsets_; }
    // Every controller, of every family (pads, mice, keyboards, headsets).
    std::vector<CNimbrelUSBDevice*> AllDevices() const;
    // The controller whose record describes this interface (any family), or null.
    CNimbrelUSBDevice* FindDevice(const SupportedDeviceEntry& key) const;

private:
    // Debug trace of a device's command link after it opened or moved: side and chunk size.
    static void TraceLink(CNimbrelUSBDevice& device);
    // On the device worker after a switch to the receiver: asks a battery device until it answers
    // there (kOnlineQueryTries at most, or until stop), then reads its battery.
    static void AwaitWirelessOnline(CNimbrelUSBDevice& device, platform::Event& stop);
    // Without an observer: asks the device on its worker whether it answers (again every kAttachRetryMs
    // while its link is open and it does not), then attaches it there and starts its battery refresh.
    static void AttachOnWorker(CNimbrelUSBDevice& device);
    static void AttachJob(CNimbrelUSBDevice& device);
    // The controller of a device type's family that the host makes itself.
    static std::unique_ptr<CNimbrelUSBDevice> MakeOwnController(int kind);
    // Gives a new controller its identity, counts, profile and dispatcher.
    void SetUp(CNimbrelUSBDevice& device, const SupportedDeviceEntry& record, int typeIndex);
    // The slot's entry and the family of its kind; null (entry untouched) out of range or for a kind of
    // no family.
    const DeviceFamilyEntry* SlotFamily(int slot, SupportedDeviceEntry& entry) const;
    // Runs a partner switch when that is the action; true when the action is the one to go on with.
    bool Proceed(CommandLinkAction action, CommandLinkAction proceed, int slot);
    std::vector<CNimbrelUSBDevice*>* FamilyList(int kind);
    // The device of a family whose record describes the key slot's interface, or null.
    CNimbrelUSBDevice* FindFamilyDevice(int kind, const SupportedDeviceEntry& key);

    IUiDispatcher* dispatcher_;
    IDeviceHostObserver* observer_;
    CDeviceSlotList slots_;
    std::vector<CNimbrelUSBDevice*> keyboards_;
    std::vector<CNimbrelUSBDevice*> mice_;
    std::vector<CNimbrelUSBDevice*> mousePads_;
    std::vector<CNimbrelUSBDevice*> headsets_;
    // The controllers the host made (without an observer); they go with the host.
    std::vector<std::unique_ptr<CNimbrelUSBDevice>> owned_;
    std::string initialProfileId_;
};
