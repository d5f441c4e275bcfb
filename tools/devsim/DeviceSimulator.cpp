/*
 * Holds the simulated products, exposes each plugged product as one HID socket per catalog
 * interface through server_, and routes packets on those sockets to firmware models. Products of
 * one family, such as a wired device and its receiver, share one Family entry, so firmware memory
 * and faults are common to both links. A receiver wraps the same firmware in CReceiverFirmware and
 * tracks whether its device is reachable. Methods that touch products or families take mutex_, and
 * the *Locked helpers expect the caller to hold it. Failures return false with their message in
 * lastError_, and outgoing reports are timed by the two pacing helpers.
 */
#include "tools/devsim/DeviceSimulator.h"

#include "platform/Folders.h"
#include "tools/devsim/ReportDescriptors.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <json/reader.h>
#include <json/writer.h>
#include <sstream>
#include <unistd.h>

namespace devsim {

namespace {

// Event codes whose high byte is one of these also switch the firmware's profile before the event
// report goes out (PressButton).
constexpr uint8_t kProfileSwitch = 0x10;
constexpr uint8_t kProfileAndValueSwitch = 0x11;

// Builds product, "-mi", the interface number as two lowercase hex digits, then ".hid"; "mouse"
// with interface 2 gives "mouse-mi02.hid".
std::string InterfaceFileName(const std::string& product, uint8_t number)
{
    char name[16];
    snprintf(name, sizeof name, "-mi%02x.hid", number);
    return product + name;
}

} // namespace

CDeviceSimulator::CDeviceSimulator(std::string folder) : folder_(std::move(folder))
{
    // Trailing slashes are dropped so that folder_ + "/" + file has exactly one slash; the size
    // check keeps a bare "/" intact.
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
}

CDeviceSimulator::~CDeviceSimulator()
{
    // The server is stopped first, then every product's interfaces are removed while holding
    // mutex_, as UnplugLocked expects.
    server_.Stop();
    std::lock_guard lock(mutex_);
    for (auto& [name, p] : products_)
        UnplugLocked(p);
}

std::string CDeviceSimulator::DefaultFolder()
{
    // An unset or empty ORVANT_VIRTUAL_HID falls back to "virtual-hid" appended directly to the
    // runtime folder, with no separator inserted.
    if (const char* env = std::getenv("ORVANT_VIRTUAL_HID"); env && *env)
        return env;
    return platform::RuntimeFolder() + "virtual-hid";
}

bool CDeviceSimulator::Start()
{
    return server_.Start();
}
void CDeviceSimulator::Stop()
{
    server_.Stop();
}

std::string CDeviceSimulator::LastError() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

bool CDeviceSimulator::FailLocked(const std::string& message) const
{
    // Writes lastError_ from a const method, and returns false so that callers can write "return
    // FailLocked(...)"; the caller must hold mutex_.
    lastError_ = message;
    return false;
}

CDeviceSimulator::Product* CDeviceSimulator::FindLocked(const std::string& name)
{
    auto it = products_.find(name);
    return it == products_.end() ? nullptr : &it->second;
}

const CDeviceSimulator::Product* CDeviceSimulator::FindLocked(const std::string& name) const
{
    auto it = products_.find(name);
    return it == products_.end() ? nullptr : &it->second;
}

CDeviceSimulator::Product* CDeviceSimulator::ReceiverOfLocked(const Family& family)
{
    // Families are matched by address into families_, whose entries are never erased here; the
    // first matching product is returned.
    for (auto& [name, p] : products_)
        if (p.family == &family && p.entry->receiver)
            return &p;
    return nullptr;
}

CDeviceSimulator::Product* CDeviceSimulator::WiredOfLocked(const Family& family)
{
    for (auto& [name, p] : products_)
        if (p.family == &family && !p.entry->receiver)
            return &p;
    return nullptr;
}

// The family's firmware is made when its first product is added, so a receiver or wired product
// added later shares it. A new receiver starts with its device online only if no wired product of
// the family is plugged. Adding a plugged wired product takes the device offline on an existing
// receiver. If plugging fails, the product is erased again and the plug's error stays in
// lastError_, but the family entry and its firmware remain.
bool CDeviceSimulator::AddDevice(const std::string& name, bool plugged)
{
    std::lock_guard lock(mutex_);
    const CatalogEntry* entry = FindCatalogEntry(name);
    if (!entry)
        return FailLocked("unknown device " + name);
    if (products_.count(name))
        return FailLocked("device " + name + " exists already");
    Family& family = families_[entry->family];
    if (!family.firmware)
        family.firmware = MakeFirmware(entry->family);
    Product& p = products_[name];
    p.entry = entry;
    p.family = &family;
    if (entry->receiver) {
        p.receiver = std::make_unique<CReceiverFirmware>(family.firmware);
        const Product* wired = WiredOfLocked(family);
        p.receiver->SetDeviceOnline(!(wired && wired->plugged));
    } else if (Product* receiver = ReceiverOfLocked(family); receiver && plugged) {
        receiver->receiver->SetDeviceOnline(false);
    }
    if (plugged && !PlugLocked(p)) {
        products_.erase(name);
        return false;
    }
    return true;
}

bool CDeviceSimulator::HasDevice(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    return FindLocked(name) != nullptr;
}

std::vector<std::string> CDeviceSimulator::DeviceNames() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, p] : products_)
        names.push_back(name);
    return names;
}

bool CDeviceSimulator::PlugLocked(Product& p)
{
    // Plugging a plugged product succeeds and changes nothing.
    if (p.plugged)
        return true;
    for (const CatalogInterface& iface : p.entry->interfaces) {
        HidInterfaceInfo info;
        info.vendorId = p.entry->vendorId;
        info.productId = p.entry->productId;
        info.interfaceNumber = iface.number;
        info.descriptor = DescriptorBytes(iface.descriptor);
        const std::string path = folder_ + "/" + InterfaceFileName(p.entry->name, iface.number);
        // interfaceIds maps each server id to its catalog interface number; OnPacket and
        // CommandInterfaceIdLocked rely on this mapping.
        const int id = server_.AddInterface(path, info, [this](int interfaceId, uint8_t kind, auto report) {
            OnPacket(interfaceId, kind, report);
        });
        // A failure on, say, the second of three interfaces removes the first socket again, so the
        // product stays fully unplugged.
        if (id < 0) {
            UnplugLocked(p);
            return FailLocked("cannot create socket " + path);
        }
        p.interfaceIds[id] = iface.number;
    }
    p.plugged = true;
    return true;
}

void CDeviceSimulator::UnplugLocked(Product& p)
{
    // Harmless on an unplugged product, whose id map is already empty.
    for (const auto& [id, number] : p.interfaceIds)
        server_.RemoveInterface(id);
    p.interfaceIds.clear();
    p.plugged = false;
}

bool CDeviceSimulator::Plug(const std::string& name)
{
    std::lock_guard lock(mutex_);
    Product* p = FindLocked(name);
    if (!p)
        return FailLocked("unknown device " + name);
    return PlugLocked(*p);
}

bool CDeviceSimulator::Unplug(const std::string& name)
{
    std::lock_guard lock(mutex_);
    Product* p = FindLocked(name);
    if (!p)
        return FailLocked("unknown device " + name);
    UnplugLocked(*p);
    return true;
}

bool CDeviceSimulator::IsPlugged(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    const Product* p = FindLocked(name);
    return p && p->plugged;
}

bool CDeviceSimulator::SwitchLink(const std::string& name, LinkChoice link)
{
    // The wired and receiver names come from the catalog entries of the named product's family; if
    // several entries match, the last one in catalog order wins.
    std::string wiredName;
    std::string receiverName;
    {
        std::lock_guard lock(mutex_);
        const CatalogEntry* entry = FindCatalogEntry(name);
        if (!entry)
            return FailLocked("unknown device " + name);
        for (const CatalogEntry& e : Catalog()) {
            if (std::string(e.family) != entry->family)
                continue;
            (e.receiver ? receiverName : wiredName) = e.name;
        }
        if (wiredName.empty() || receiverName.empty())
            return FailLocked(std::string(entry->family) + " has no receiver");
    }
    // Either product may be missing yet; the one the link needs is added.
    if (link == LinkChoice::Cable && !HasDevice(wiredName) && !AddDevice(wiredName, false))
        return false;
    if (link == LinkChoice::Receiver && !HasDevice(receiverName) && !AddDevice(receiverName, false))
        return false;
    std::lock_guard lock(mutex_);
    Product* wired = FindLocked(wiredName);
    Product* receiver = FindLocked(receiverName);
    // Cable takes the device offline on the receiver and plugs the wired product, leaving the
    // receiver plugged. Receiver unplugs the wired product, marks the device online and plugs the
    // receiver.
    if (link == LinkChoice::Cable) {
        if (receiver)
            receiver->receiver->SetDeviceOnline(false);
        return PlugLocked(*wired);
    }
    if (wired)
        UnplugLocked(*wired);
    receiver->receiver->SetDeviceOnline(true);
    return PlugLocked(*receiver);
}

bool CDeviceSimulator::SetOnline(const std::string& receiverName, bool online)
{
    std::lock_guard lock(mutex_);
    Product* p = FindLocked(receiverName);
    if (!p)
        return FailLocked("unknown device " + receiverName);
    // Only the device's reachability changes; the receiver's plugged state is left as it is.
    if (!p->receiver)
        return FailLocked(receiverName + " is not a receiver");
    p->receiver->SetDeviceOnline(online);
    return true;
}

int CDeviceSimulator::CommandInterfaceIdLocked(const Product& p) const
{
    // Answers -1 for an unplugged product, whose id map is empty.
    for (const auto& [id, number] : p.interfaceIds)
        if (number == p.entry->commandInterface)
            return id;
    return -1;
}

// The name only picks the family. The event goes out on the family's plugged wired product, or
// else on a plugged receiver whose device is online, so a press named on the receiver travels by
// cable while the cable is plugged.
bool CDeviceSimulator::PressButton(const std::string& name, uint16_t eventCode)
{
    std::lock_guard lock(mutex_);
    Product* named = FindLocked(name);
    if (!named)
        return FailLocked("unknown device " + name);
    Family& family = *named->family;
    // The event leaves on the link the device uses: its cable, else a receiver that reaches it.
    Product* via = WiredOfLocked(family);
    if (!via || !via->plugged) {
        via = ReceiverOfLocked(family);
        if (via && !(via->plugged && via->receiver->DeviceOnline()))
            via = nullptr;
    }
    if (!via)
        return FailLocked(name + " is not connected");
    const uint8_t high = eventCode >> 8;
    if (high == kProfileSwitch || high == kProfileAndValueSwitch)
        family.firmware->ApplyProfileSwitch(eventCode);
    // The report is the event report id, then the code low byte first, padded with zeros to the
    // product's event report size, with at least 3 bytes. Code 0x1003 gives id, 0x03, 0x10, and
    // its high byte 0x10 also switches the profile above.
    std::vector<uint8_t> report(std::max<size_t>(3, via->entry->eventReportSize), 0);
    report[0] = kEventReportId;
    report[1] = static_cast<uint8_t>(eventCode);
    report[2] = static_cast<uint8_t>(eventCode >> 8);
    const int interfaceId = CommandInterfaceIdLocked(*via);
    server_.SendAt(interfaceId, kPacketInputReport, report, PaceInputLocked(interfaceId));
    return true;
}

bool CDeviceSimulator::SetBattery(const std::string& name, uint8_t level, uint8_t chargingState)
{
    return WithFirmware(name, [&](CFirmwareModel& f) { f.SetBattery(level, chargingState); });
}

// Runs f on the family's shared firmware under the lock; SetBattery on either the wired product or
// the receiver changes the same model.
bool CDeviceSimulator::WithFirmware(const std::string& name, const std::function<void(CFirmwareModel&)>& f)
{
    std::lock_guard lock(mutex_);
    Product* p = FindLocked(name);
    if (!p)
        return FailLocked("unknown device " + name);
    f(*p->family->firmware);
    return true;
}

bool CDeviceSimulator::AddFault(const std::string& name, const Fault& fault)
{
    std::lock_guard lock(mutex_);
    Product* p = FindLocked(name);
    if (!p)
        return FailLocked("unknown device " + name);
    // Faults belong to the family, so they act on command requests arriving through either of its
    // products.
    p->family->faults.Add(fault);
    return true;
}

bool CDeviceSimulator::ClearFaults(const std::string& name)
{
    std::lock_guard lock(mutex_);
    Product* p = FindLocked(name);
    if (!p)
        return FailLocked("unknown device " + name);
    p->family->faults.Clear();
    return true;
}

std::vector<uint8_t> CDeviceSimulator::ReadMemory(const std::string& name, Region region) const
{
    std::lock_guard lock(mutex_);
    const Product* p = FindLocked(name);
    // An unknown device gives an empty vector and records no error.
    return p ? p->family->firmware->Memory(region) : std::vector<uint8_t>{};
}

bool CDeviceSimulator::WriteMemory(const std::string& name, Region region, size_t offset,
                                   const std::vector<uint8_t>& bytes)
{
    std::lock_guard lock(mutex_);
    Product* p = FindLocked(name);
    if (!p)
        return FailLocked("unknown device " + name);
    auto& memory = p->family->firmware->Memory(region);
    // Checked in two steps so that offset + size cannot overflow. For a 256-byte region, offset
    // 250 accepts 6 bytes and refuses 7; offset 256 with no bytes succeeds and writes nothing.
    if (offset > memory.size() || bytes.size() > memory.size() - offset)
        return FailLocked("beyond the end of " + std::string(RegionName(region)));
    std::copy(bytes.begin(), bytes.end(), memory.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

Json::Value CDeviceSimulator::Dump(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    const Product* p = FindLocked(name);
    if (!p)
        return Json::Value();
    // "online" and "onlineQueries" appear only for receivers. "sockets" lists only the open
    // interfaces, and is empty when the product is unplugged. "faults" and "firmware" are
    // family-wide.
    Json::Value dump(Json::objectValue);
    dump["name"] = name;
    dump["plugged"] = p->plugged;
    if (p->receiver) {
        dump["online"] = p->receiver->DeviceOnline();
        dump["onlineQueries"] = p->receiver->OnlineQueryCount();
    }
    Json::Value sockets(Json::arrayValue);
    for (const auto& [id, number] : p->interfaceIds)
        sockets.append(folder_ + "/" + InterfaceFileName(name, number));
    dump["sockets"] = sockets;
    dump["faults"] = p->family->faults.Dump();
    dump["firmware"] = p->family->firmware->Dump();
    return dump;
}

std::vector<std::string> CDeviceSimulator::SocketPaths(const std::string& name) const
{
    std::vector<std::string> paths;
    // Built from the catalog and folder_ alone, so the paths are answered whether or not the
    // product was added or plugged; a name not in the catalog gives an empty list.
    if (const CatalogEntry* e = FindCatalogEntry(name))
        for (const CatalogInterface& iface : e->interfaces)
            paths.push_back(folder_ + "/" + InterfaceFileName(name, iface.number));
    return paths;
}

std::string CDeviceSimulator::SocketPath(const std::string& name, uint8_t interfaceNumber) const
{
    return folder_ + "/" + InterfaceFileName(name, interfaceNumber);
}

bool CDeviceSimulator::SaveState(const std::string& path) const
{
    // The snapshot is taken under the lock, and the file is written without it. The file holds
    // {"version":1,"devices":{FAMILY:memory}}, listing only families that have had a product
    // added.
    Json::Value state(Json::objectValue);
    {
        std::lock_guard lock(mutex_);
        state["version"] = 1;
        for (const auto& [name, family] : families_)
            state["devices"][name] = family.firmware->SaveMemory();
    }
    // Writing to path.tmp and renaming it over path means path holds either the old state or the
    // whole new one. The temporary file is deleted on either failure, and the lock is taken again
    // only to record the error.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << Json::StyledWriter().write(state);
        if (!out.flush()) {
            unlink(temporary.c_str());
            std::lock_guard lock(mutex_);
            return FailLocked("cannot write " + temporary);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        std::lock_guard lock(mutex_);
        return FailLocked("cannot replace " + path);
    }
    return true;
}

bool CDeviceSimulator::LoadState(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::lock_guard lock(mutex_);
    if (!in)
        return FailLocked("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    Json::Value state;
    if (!Json::Reader().parse(text.str(), state) || !state.isObject() || !state["devices"].isObject())
        return FailLocked(path + " is not a simulator state file");
    const Json::Value& devices = state["devices"];
    // Check every family first so a damaged file changes nothing.
    std::map<std::string, std::shared_ptr<CFirmwareModel>> loaded;
    // Each family in the file is loaded into a fresh firmware model first. An unknown family or
    // bad memory returns before any live firmware is touched.
    for (const std::string& family : devices.getMemberNames()) {
        auto firmware = MakeFirmware(family);
        if (!firmware)
            return FailLocked("unknown device family " + family);
        std::string error;
        if (!firmware->LoadMemory(devices[family], error))
            return FailLocked(family + ": " + error);
        loaded[family] = firmware;
    }
    for (const auto& [name, firmware] : loaded) {
        auto it = families_.find(name);
        if (it == families_.end())
            continue; // kept only for the families this run plays
        std::string error;
        // The error is not checked here because the same data already loaded into a fresh model of
        // this family above.
        it->second.firmware->LoadMemory(devices[name], error);
    }
    return true;
}

void CDeviceSimulator::OnPacket(int interfaceId, uint8_t kind, std::span<const uint8_t> report)
{
    std::lock_guard lock(mutex_);
    Product* product = nullptr;
    // The packet's product is the one owning the socket id. Packets on sockets already removed,
    // and empty packets, are ignored.
    for (auto& [name, p] : products_)
        if (p.interfaceIds.count(interfaceId))
            product = &p;
    if (!product || report.empty())
        return;
    // Output reports that start with the command report id are command frames. They are copied
    // into a fixed Frame, cut or zero-padded to its size, and only frames reaching a wired product
    // go to frameWatch_.
    if ((kind == kPacketOutputReport || kind == kPacketSetOutputReport) && report[0] == kCommandReportId) {
        Frame request{};
        std::copy_n(report.begin(), std::min(report.size(), request.size()), request.begin());
        if (!product->receiver)
            frameWatch_.OnCommand(product->entry->name, request, CHidSocketServer::PacketTime());
        HandleCommandLocked(*product, interfaceId, request);
    } else if (kind == kPacketOutputReport || kind == kPacketSetOutputReport) {
        // Other output reports reach the firmware only through a wired product; a receiver drops
        // them.
        if (!product->receiver) {
            frameWatch_.OnOutputReport(product->entry->name, report, CHidSocketServer::PacketTime());
            product->family->firmware->HandleOutputReport(report);
        }
    } else if (kind == kPacketGetFeature && report.size() >= 3) {
        // No feature reports are declared; the answer is the report id and zeros.
        const size_t length = std::max<size_t>(1, report[1] | report[2] << 8);
        std::vector<uint8_t> answer(length, 0);
        answer[0] = report[0];
        server_.Send(interfaceId, kPacketFeatureAnswer, answer);
    }
}

void CDeviceSimulator::HandleCommandLocked(Product& p, int interfaceId, const Frame& request)
{
    // Asks the family's faults for the outcome of this request, matched by its command and offset.
    const FaultOutcome fault = p.family->faults.Next(FrameCommand(request), FrameOffset(request));
    // A request the fault stops before the firmware acts on it still reached a wired device.
    if ((fault.vanish || fault.refuseWithStatus) && !p.receiver)
        p.family->firmware->NoteRequest(request);
    if (fault.vanish) {
        UnplugLocked(p);
        return;
    }
    std::optional<Frame> reply;
    // A status refusal echoes the request's first 7 bytes and puts the status at byte 7, without
    // asking the firmware.
    if (fault.refuseWithStatus) {
        reply = Frame{};
        std::copy_n(request.begin(), 7, reply->begin());
        (*reply)[7] = *fault.refuseWithStatus;
    } else if (p.receiver) {
        reply = p.receiver->HandleCommand(request);
    } else {
        reply = p.family->firmware->HandleCommand(request);
    }
    // No reply from the firmware or receiver, or a drop fault, means nothing is sent, though the
    // firmware may already have acted on the request.
    if (!reply || fault.dropReply)
        return;
    if (fault.badChecksum) {
        (*reply)[1] = static_cast<uint8_t>(~request[1]);
        (*reply)[2] = static_cast<uint8_t>(~request[2]);
    }
    // The request came in, then each reply goes out.
    const auto delay = std::chrono::milliseconds(fault.delayMs);
    // With serial timing the request takes one interval slot before any reply is timed. Each
    // "other" copy carries otherCommand at byte 3 and goes out before the true reply; every frame
    // takes its own paced slot plus the fault's delay.
    PaceRequestLocked(interfaceId);
    for (int i = 0; i < fault.otherRepeats; ++i) {
        Frame other = *reply;
        other[3] = fault.otherCommand;
        server_.SendAt(interfaceId, kPacketInputReport, other, PaceInputLocked(interfaceId) + delay);
    }
    server_.SendAt(interfaceId, kPacketInputReport, *reply, PaceInputLocked(interfaceId) + delay);
}

void CDeviceSimulator::SetFrameObserver(CFrameWatch::Observer observer)
{
    std::lock_guard lock(mutex_);
    frameWatch_.SetObserver(std::move(observer));
}

void CDeviceSimulator::SetReportInterval(std::chrono::microseconds interval, ReportTiming timing)
{
    std::lock_guard lock(mutex_);
    reportInterval_ = interval;
    // Pacing history is cleared so the new interval starts from now.
    timing_ = timing;
    interfaceFreeAt_.clear();
    inputPace_.clear();
    // With independent endpoints the server paces the output side at the interval itself;
    // otherwise its output pacing is off, and serial pacing is done here.
    server_.SetOutputPace(timing == ReportTiming::kIndependentEndpoints ? interval
                                                                        : std::chrono::microseconds(0));
}

void CDeviceSimulator::PaceRequestLocked(int interfaceId)
{
    // Only serial timing with a non-zero interval books a slot for the request. freeAt becomes
    // max(freeAt, now) + interval, so on an idle interface with a 1 ms interval the request ends
    // at now + 1 ms.
    if (reportInterval_.count() == 0 || timing_ != ReportTiming::kSerial)
        return;
    auto& freeAt = interfaceFreeAt_[interfaceId];
    freeAt = std::max(freeAt, CHidSocketServer::Clock::now()) + reportInterval_;
}

// A zero interval sends at once. Each call books the next slot, so after the request's slot above,
// two "other" frames and the reply go out at now + 2, + 3 and + 4 ms.
CHidSocketServer::Clock::time_point CDeviceSimulator::PaceInputLocked(int interfaceId)
{
    const auto now = CHidSocketServer::Clock::now();
    if (reportInterval_.count() == 0)
        return now;
    if (timing_ == ReportTiming::kIndependentEndpoints) {
        // The answer to a request is ready when the request went through the OUT endpoint.
        CEndpointPace& in = inputPace_[interfaceId];
        in.SetInterval(reportInterval_);
        return in.Take(CHidSocketServer::PacketTime());
    }
    // Serial timing shares one timeline per interface between requests and input reports, so event
    // reports from PressButton also queue behind replies.
    auto& freeAt = interfaceFreeAt_[interfaceId];
    freeAt = std::max(freeAt, now) + reportInterval_;
    return freeAt;
}

} // namespace devsim
