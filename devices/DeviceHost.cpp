/*
 * Creates device controllers for slots and connects each slot's interface to them as the discovery
 * reports arrivals and removals. A controller comes from the observer when there is one; otherwise
 * the host builds and owns it by family. Either way it is set up from the type tables and added to
 * its family list, which later lookups search by device record. A command interface opens side B
 * of the controller's command link for a receiver kind and side A otherwise, under the link's
 * transaction lock; an event interface opens the event reader for its kind. Work that talks to the
 * device after attaching runs on the device's worker, and an observer, when set, hears of links
 * being opened, closed or moved.
 */
#include "devices/DeviceHost.h"

#include "devices/DeviceKinds.h"
#include "devices/NimbrelHS6533Device.h"
#include "devices/NimbrelKeyboardDevice.h"
#include "devices/NimbrelMouseDevice.h"
#include "devices/NimbrelMousePadDevice.h"
#include "devices/NimbrelUSBDevice.h"
#include "devices/SupportedDevices.h"
#include "devices/UiDispatcher.h"
#include "platform/DebugOutput.h"
#include "platform/Event.h"

#include <algorithm>
#include <mutex>

namespace {

// Written after each failed online query except the last, and once the waiting ends.
constexpr const char* kOnlineQueryFailedLine = "获取2.4G模式失败";
constexpr const char* kOnlineQueryDoneLine = "获取2";

bool HasReceiver(int kind)
{
    // A family with a receiver gets a link mode whenever a command side opens. Its event
    // interfaces may also go to a device whose event side is already open.
    const DeviceFamilyEntry* family = FindFamily(kind);
    return family && family->receiverKind != kKindNone;
}

// Opens one side of a command link for transactions: read, write, overlapped, shared.
bool OpenSide(CHidDevice& side, const std::string& path)
{
    side.Close();
    // Any handle the side still holds is closed first, so the open starts from a closed device.
    return side.Open(path.c_str(), true, true, true, false);
}

} // namespace

CDeviceHost::CDeviceHost(IUiDispatcher* dispatcher, IDeviceHostObserver* observer)
    : dispatcher_(dispatcher), observer_(observer)
{
}

CDeviceHost::~CDeviceHost()
{
    // The observer's controllers may outlive the host and their threads may still post: none may call a
    // dispatcher that is gone.
    for (CNimbrelUSBDevice* device : AllDevices())
        device->SetUiDispatcher(nullptr);
}

// Controllers ----------------------------------------------------------------------------------------

void CDeviceHost::AddBuiltInDevices()
{
    // The first two device types: the mouse, then the keyboard.
    const auto& types = DeviceTypeTable();
    // Stops at two types, or earlier on a shorter table; a type with no matching row in the slot
    // list is skipped.
    for (size_t i = 0; i < 2 && i < types.size(); ++i) {
        const DeviceTypeEntry& type = types[i];
        const int row = CDeviceSlotList::FindRow(type.vendorId, type.productId, type.kind, type.role);
        if (row >= 0)
            AddDevice(row, type.role);
    }
}

CNimbrelUSBDevice* CDeviceHost::AddDevice(int row, int role)
{
    if (!CDeviceSlotList::IsValidIndex(row))
        return nullptr;
    const SupportedDeviceEntry record = slots_.Slot(row);
    std::vector<CNimbrelUSBDevice*>* list = FamilyList(record.kind);
    const int typeIndex =
        CDeviceSlotList::FindDeviceType(record.vendorId, record.productId, record.kind, role);
    // Nothing is created when the slot matches no device type for this role, or its kind has no
    // family list.
    if (typeIndex < 0 || !list)
        return nullptr;
    CNimbrelUSBDevice* device = nullptr;
    // With an observer the controller belongs to it; without one, owned_ keeps it alive as long as
    // the host, so the raw pointer in the family list stays valid.
    if (observer_) {
        device = observer_->MakeController(typeIndex);
    } else if (std::unique_ptr<CNimbrelUSBDevice> own = MakeOwnController(record.kind)) {
        device = own.get();
        owned_.push_back(std::move(own));
    }
    if (!device)
        return nullptr;
    SetUp(*device, record, typeIndex);
    // What shows the device binds it before the device is listed (and so found by arrivals).
    if (observer_)
        observer_->ControllerAdded(*device, typeIndex);
    list->push_back(device);
    return device;
}

void CDeviceHost::SetUp(CNimbrelUSBDevice& device, const SupportedDeviceEntry& record, int typeIndex)
{
    // typeIndex indexes the type table and the XML table alike, so the two rows describe one
    // device type.
    const DeviceTypeEntry& type = DeviceTypeTable()[static_cast<size_t>(typeIndex)];
    const DeviceXmlEntry& entry = DeviceXmlTable()[static_cast<size_t>(typeIndex)];
    device.SetUiDispatcher(dispatcher_);
    device.SetKeyCount(entry.keyCount);
    device.SetLedCount(entry.ledCount);
    // Headset controllers are not given the type index.
    if (record.kind != kKindHeadset)
        device.SetTypeIndex(typeIndex);
    device.SetBatteryPowered(entry.batteryPowered != 0);
    device.SetProfileId(initialProfileId_);
    device.SetTypeName(type.typeName);
    device.SetDeviceRecord(record);
    device.SetTypeOrder(type.order);
    device.SetLightingListName(entry.lightingListName);
}

std::unique_ptr<CNimbrelUSBDevice> CDeviceHost::MakeOwnController(int kind)
{
    const DeviceFamilyEntry* family = FindFamily(kind);
    // A kind with no family maps to None and yields no controller.
    switch (family ? family->family : DeviceFamily::None) {
    case DeviceFamily::Keyboard:
        return std::make_unique<CNimbrelKeyboardDevice>();
    case DeviceFamily::Mouse:
        return std::make_unique<CNimbrelMouseDevice>();
    case DeviceFamily::MousePad:
        return std::make_unique<CNimbrelMousePadDevice>();
    case DeviceFamily::Headset:
        return std::make_unique<CNimbrelHS6533Device>();
    case DeviceFamily::None:
        break;
    }
    return nullptr;
}

// Arrival and removal --------------------------------------------------------------------------------

const DeviceFamilyEntry* CDeviceHost::SlotFamily(int slot, SupportedDeviceEntry& entry) const
{
    if (!CDeviceSlotList::IsValidIndex(slot))
        return nullptr;
    entry = slots_.Slot(slot);
    return FindFamily(entry.kind);
}

void CDeviceHost::OnDeviceArrived(int slot)
{
    SupportedDeviceEntry s;
    const DeviceFamilyEntry* family = SlotFamily(slot, s);
    if (!family)
        return;
    const int row = CDeviceSlotList::FindRow(s.vendorId, s.productId, s.kind, kRoleCommand);
    // A controller is added for the command row unless the tile's key slot already maps to one, so
    // both interfaces of a device share a controller; an invalid row makes AddDevice return
    // nothing.
    const int keySlot = TileKeySlot(slots_, slot);
    if (keySlot < 0 || !FindDevice(slots_.Slot(keySlot)))
        AddDevice(row, kRoleCommand);
    // The slot's role decides which half of the controller it feeds.
    if (s.role == kRoleEvent)
        AttachEventInterface(slot, s.kind);
    else
        AttachCommandInterface(slot);
    platform::DebugOutput(family->addedLine);
    if (observer_)
        observer_->DevicesChanged();
}

void CDeviceHost::OnDeviceRemoved(int slot)
{
    SupportedDeviceEntry s;
    const DeviceFamilyEntry* family = SlotFamily(slot, s);
    if (!family)
        return;
    if (s.role == kRoleEvent)
        DetachEventInterface(slot, s.kind);
    else
        DetachCommandInterface(slot);
    platform::DebugOutput(family->removedLine);
    if (observer_)
        observer_->DevicesChanged();
}

// Command interface ----------------------------------------------------------------------------------

bool CDeviceHost::Proceed(CommandLinkAction action, CommandLinkAction proceed, int slot)
{
    // A partner switch is carried out here and never counts as the attach or detach the caller
    // goes on with.
    if (action == CommandLinkAction::SwitchPartnerLink)
        SwitchPartnerLink(slot);
    return action == proceed;
}

void CDeviceHost::AttachCommandInterface(int slot)
{
    if (!CDeviceSlotList::IsValidIndex(slot))
        return;
    if (!Proceed(DecideCommandArrival(slots_, slot), CommandLinkAction::Attach, slot))
        return;
    const SupportedDeviceEntry s = slots_.Slot(slot);
    // The controller is found through the record of the device key slot, not the arriving slot;
    // that key record is then stored on the device.
    const SupportedDeviceEntry key = slots_.Slot(DeviceKeySlot(slots_, slot));
    CNimbrelUSBDevice* device = FindFamilyDevice(s.kind, key);
    // An open link is left alone, so a second command interface for the same controller does not
    // replace it.
    if (!device || device->CommandLink().IsOpen())
        return;
    CDeviceLink& link = device->CommandLink();
    const bool receiver = IsReceiverKind(s.kind);
    {
        // Holding the transaction lock keeps transactions out while the side opens and the link's
        // state and record are set.
        std::lock_guard lock(link.TransactionLock());
        if (!OpenSide(receiver ? link.LinkB() : link.LinkA(), s.path))
            return; // stays detached
        link.SetOpen(true);
        if (HasReceiver(s.kind))
            link.SetLinkMode(receiver ? kLinkModeWireless : kLinkModeWired);
        device->SetDeviceRecord(key);
    }
    TraceLink(*device);
    // Without an observer, the host queues the attach work on the device's worker itself.
    if (observer_)
        observer_->CommandLinkOpened(*device, receiver);
    else
        AttachOnWorker(*device);
}

void CDeviceHost::DetachCommandInterface(int slot)
{
    if (!CDeviceSlotList::IsValidIndex(slot))
        return;
    const SupportedDeviceEntry s = slots_.Slot(slot);
    const DeviceFamilyEntry* family = FindFamily(s.kind);
    if (family && family->lostLine)
        platform::DebugOutput(family->lostLine);
    // The lost line is written before the decision, even when that decision is not a detach.
    if (!Proceed(DecideCommandRemoval(slots_, slot), CommandLinkAction::Detach, slot))
        return;
    CNimbrelUSBDevice* device = FindFamilyDevice(s.kind, slots_.Slot(DeviceKeySlot(slots_, slot)));
    if (!device)
        return;
    // Closing cuts short a command the device worker has in flight, so nothing here waits on it.
    CDeviceLink& link = device->CommandLink();
    // The link is marked closed before its sides close, so code that checks IsOpen, such as
    // AttachJob, stops using it.
    link.SetOpen(false);
    link.LinkA().Close();
    link.LinkB().Close();
    if (observer_)
        observer_->CommandLinkClosed(*device);
}

void CDeviceHost::SwitchPartnerLink(int slot)
{
    if (!CDeviceSlotList::IsValidIndex(slot))
        return;
    const SupportedDeviceEntry s = slots_.Slot(slot);
    if (s.hasPartner == 0)
        return;
    // The controller is looked up by this slot's record first, then by its partner row's record.
    CNimbrelUSBDevice* device = FindDevice(s);
    if (!device)
        device = FindDevice(slots_.Slot(s.partnerRow));
    if (!device)
        return;
    CDeviceLink& link = device->CommandLink();
    const bool wasWireless = device->IsWireless();
    const std::string path = PartnerSwitchPath(slots_, slot, wasWireless);
    {
        // The side left behind is closed first: its interface is gone or no longer used, and closing
        // cuts short a command in flight there, so the lock is not held for a reply that never comes.
        CHidDevice& to = wasWireless ? link.LinkA() : link.LinkB();
        CHidDevice& from = wasWireless ? link.LinkB() : link.LinkA();
        link.SetOpen(false);
        from.Close();
        std::lock_guard lock(link.TransactionLock());
        // If the new side fails to open, both sides are now closed, the link stays marked closed
        // and keeps its old mode.
        if (!OpenSide(to, path))
            return;
        link.SetOpen(true);
        // The mode flips: leaving wireless means wired from now on, and the reverse.
        link.SetLinkMode(wasWireless ? kLinkModeWired : kLinkModeWireless);
    }
    TraceLink(*device);
    // The move to the wired side finishes at once: attach work, the dispatcher notice, and a
    // battery refresh for battery-powered devices.
    if (wasWireless) {
        if (observer_)
            observer_->PartnerLinkMoved(*device, false);
        else
            AttachOnWorker(*device);
        if (IUiDispatcher* dispatcher = device->GetUiDispatcher())
            dispatcher->WirelessLinkChanged(device->GetDeviceIndex(), true);
        if (device->IsBatteryPowered())
            device->PostDeviceWork("battery", [device](platform::Event&) { device->RefreshBattery(); });
        return;
    }
    // Now on the receiver: the device may take a moment to answer there. The questions run on the
    // device's worker; the observer hears of the move once they are done.
    const bool ask = device->IsBatteryPowered();
    // The first callback runs on the worker and may wait on its stop event; the observer hears
    // PartnerLinkMoved(true) only from the second callback, after that waiting.
    device->AskDevice(
        "switch-online",
        [device, ask](platform::Event& stop) {
            if (ask)
                AwaitWirelessOnline(*device, stop);
            return true;
        },
        [this, device](bool) {
            if (observer_)
                observer_->PartnerLinkMoved(*device, true);
        });
}

void CDeviceHost::AwaitWirelessOnline(CNimbrelUSBDevice& device, platform::Event& stop)
{
    CDeviceLink& link = device.CommandLink();
    // The query runs in the loop condition, and a pause follows every failed try but the last.
    // With kOnlineQueryTries at 3, for example: fail, pause, fail, pause, fail, then the loop ends
    // and the done line is written.
    for (int attempt = 1; attempt <= kOnlineQueryTries && !link.QueryWirelessOnline(); ++attempt) {
        if (!link.IsOpen())
            break; // the receiver went meanwhile: nobody to ask
        if (attempt < kOnlineQueryTries) {
            platform::DebugOutput(kOnlineQueryFailedLine);
            // A stop during the pause returns at once, without the done line or the battery
            // refresh.
            if (platform::WaitOne(stop, kOnlineQueryPauseMs))
                return;
        }
    }
    platform::DebugOutput(kOnlineQueryDoneLine);
    // The battery is refreshed whether the device answered or the tries ran out.
    device.RefreshBattery();
}

void CDeviceHost::AttachOnWorker(CNimbrelUSBDevice& device)
{
    CNimbrelUSBDevice* d = &device;
    d->PostDeviceWork("attached", [d](platform::Event&) { AttachJob(*d); });
}

void CDeviceHost::AttachJob(CNimbrelUSBDevice& device)
{
    if (!device.CommandLink().IsOpen())
        return;
    // An offline wireless device is tried again every kAttachRetryMs until it is online or its
    // link closes.
    if (device.IsWireless() && !device.IsWirelessOnline()) {
        CNimbrelUSBDevice* d = &device;
        d->PostDeviceWorkAfter(kAttachRetryMs, "attach-retry", [d](platform::Event&) { AttachJob(*d); });
        return;
    }
    device.OnAttached();
    if (device.IsBatteryPowered())
        device.StartBatteryRefresh();
}

void CDeviceHost::TraceLink(CNimbrelUSBDevice& device)
{
    CDeviceLink& link = device.CommandLink();
    platform::DebugPrintf("%s link: %s, %u-byte chunks\n", device.GetTypeName().c_str(),
                          link.IsWireless() ? "wireless" : "wired",
                          static_cast<unsigned>(link.GetChunkSize()));
}

// Event interface ------------------------------------------------------------------------------------

void CDeviceHost::AttachEventInterface(int slot, int kind)
{
    const std::vector<CNimbrelUSBDevice*>* list = FamilyList(kind);
    if (!list || !CDeviceSlotList::IsValidIndex(slot))
        return;
    const std::string path = slots_.Slot(slot).path;
    // Without a receiver, an event interface goes only to matching devices whose event side for
    // this kind is still closed. With one, every matching device is given the path.
    const bool onlyClosed = !HasReceiver(kind);
    for (CNimbrelUSBDevice* device : *list) {
        if (onlyClosed && device->IsEventSideOpen(kind))
            continue;
        if (EventSlotMatchesDevice(slots_, slot, device->GetDeviceRecord()))
            device->OpenEventLink(path, kind);
    }
}

void CDeviceHost::DetachEventInterface(int slot, int kind)
{
    const std::vector<CNimbrelUSBDevice*>* list = FamilyList(kind);
    if (!list || !CDeviceSlotList::IsValidIndex(slot))
        return;
    for (CNimbrelUSBDevice* device : *list) {
        if (EventSlotMatchesDevice(slots_, slot, device->GetDeviceRecord()))
            device->CloseEventLink(kind);
    }
}

// Device work ----------------------------------------------------------------------------------------

bool CDeviceHost::RunDeviceCompletions()
{
    bool changes = false;
    // The call comes first so every device runs its completions even after one has reported
    // changes.
    for (CNimbrelUSBDevice* device : AllDevices())
        changes = device->RunUiCompletions() || changes;
    return changes;
}

bool CDeviceHost::IsDeviceWorkIdle() const
{
    const std::vector<CNimbrelUSBDevice*> devices = AllDevices();
    return std::all_of(devices.begin(), devices.end(),
                       [](const CNimbrelUSBDevice* d) { return d->IsDeviceWorkIdle(); });
}

// Lists ----------------------------------------------------------------------------------------------

std::vector<CNimbrelUSBDevice*>* CDeviceHost::FamilyList(int kind)
{
    const DeviceFamilyEntry* family = FindFamily(kind);
    switch (family ? family->family : DeviceFamily::None) {
    case DeviceFamily::Keyboard:
        return &keyboards_;
    case DeviceFamily::Mouse:
        return &mice_;
    case DeviceFamily::MousePad:
        return &mousePads_;
    case DeviceFamily::Headset:
        return &headsets_;
    case DeviceFamily::None:
        break;
    }
    return nullptr;
}

std::vector<CNimbrelUSBDevice*> CDeviceHost::AllDevices() const
{
    std::vector<CNimbrelUSBDevice*> all;
    // The order is mouse pads, mice, keyboards, headsets, and FindDevice returns the first match
    // in that order.
    for (const auto* list : {&mousePads_, &mice_, &keyboards_, &headsets_})
        all.insert(all.end(), list->begin(), list->end());
    return all;
}

CNimbrelUSBDevice* CDeviceHost::FindFamilyDevice(int kind, const SupportedDeviceEntry& key)
{
    if (const std::vector<CNimbrelUSBDevice*>* list = FamilyList(kind)) {
        for (CNimbrelUSBDevice* device : *list) {
            // Only the kind's own family list is searched, unlike FindDevice, which searches every
            // family.
            if (CDeviceSlotList::RecordsMatch(device->GetDeviceRecord(), key))
                return device;
        }
    }
    return nullptr;
}

CNimbrelUSBDevice* CDeviceHost::FindDevice(const SupportedDeviceEntry& key) const
{
    for (CNimbrelUSBDevice* device : AllDevices()) {
        if (CDeviceSlotList::RecordsMatch(device->GetDeviceRecord(), key))
            return device;
    }
    return nullptr;
}
