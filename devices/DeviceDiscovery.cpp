#include "devices/DeviceDiscovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <pthread.h>
#include <vector>

#include "devices/DeviceIdentity.h"
#include "link/HidBackend.h"
#include "link/HidPath.h"
#include "platform/DebugOutput.h"

namespace {

// The entries of one folder with their identities (inode and change time), sorted by name: a node
// that is replaced under the same name reads differently.
void StampFolder(const std::string& folder, std::string& stamp)
{
    stamp += folder;
    stamp += '\n';
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        stamp += "-\n";
        return;
    }
    std::vector<std::string> entries;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st
        {
        };
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        entries.push_back(name + ' ' + std::to_string(st.st_ino) + ' ' + std::to_string(st.st_ctim.tv_sec) +
                          '.' + std::to_string(st.st_ctim.tv_nsec) + '\n');
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end());
    for (const std::string& e : entries) {
        stamp += e;
    }
}

// What the interface listing depends on: the hidraw class folder and the virtual device folder.
std::string ListingStamp()
{
    std::string stamp;
    StampFolder(hid::GetHidrawRoots().sysfs + "/class/hidraw", stamp);
    const std::string virtualFolder = hid::VirtualFolder();
    if (!virtualFolder.empty()) {
        StampFolder(virtualFolder, stamp);
    }
    return stamp;
}

} // namespace

CDeviceDiscovery::CDeviceDiscovery(CDeviceSlotList& slots, IDiscoveryListener& listener)
    : slots_(slots), listener_(listener)
{
}

CDeviceDiscovery::~CDeviceDiscovery()
{
    if (worker_.IsRunning()) {
        worker_.Stop(platform::WorkerThread::kDefaultStopLimitMs);
    }
}

bool CDeviceDiscovery::Start()
{
    if (worker_.IsRunning()) {
        return false;
    }
    firstPassReported_ = false;
    retryDue_ = true;
    return worker_.Start([this](platform::Event& stop) { Run(stop); });
}

platform::StopResult CDeviceDiscovery::Stop(uint32_t limitMs)
{
    return worker_.Stop(limitMs);
}

void CDeviceDiscovery::Run(platform::Event& stop)
{
    pthread_setname_np(pthread_self(), "discovery");
    watch_.Watch(CDeviceFolderWatch::InterfaceFolders());
    while (!stop.IsSet()) {
        watch_.Refresh();
        Scan();
        // A connected interface whose node is still listed as it was is still there: the presence checks
        // (an open of each) run when the listing or the slots changed, and every kFullListingMs for a
        // node that stopped answering without going. A slot claimed this cycle counts as a change: its
        // device may have gone again before the listing below, which then reads as the one before.
        std::string stamp = ListingStamp();
        const uint32_t now = platform::GetTickCount();
        if (stamp != presenceStamp_ || slots_.ChangeCount() != presenceSlotChanges_ ||
            now - presenceTick_ >= kFullListingMs) {
            CheckPresence();
            presenceStamp_ = std::move(stamp);
            presenceSlotChanges_ = slots_.ChangeCount();
            presenceTick_ = now;
        }
        if (WaitForChange(stop))
            break;
    }
    platform::DebugOutput(kStopLine);
}

bool CDeviceDiscovery::WaitForChange(platform::Event& stop)
{
    const uint32_t limit = watch_.Complete() && !retryDue_ ? kFullListingMs : kCycleMs;
    const uint32_t start = platform::GetTickCount();
    platform::Event* events[] = {&stop};
    for (uint32_t spent = 0; spent < limit; spent = platform::GetTickCount() - start) {
        const int woken = platform::WaitAnyOrReady(events, watch_.Fd(), POLLIN, limit - spent);
        if (woken == 0)
            return true;
        wakes_.fetch_add(1, std::memory_order_relaxed);
        if (woken == platform::kWaitTimeout)
            return false;
        if (watch_.TakeChanges()) {
            // A plug, an unplug or a move from the cable to the receiver changes several nodes one
            // after another: the listing waits one cycle for the rest, so that a move is seen whole.
            if (platform::WaitOne(stop, kCycleMs))
                return true;
            watch_.TakeChanges();
            return false;
        }
    }
    return false;
}

bool CDeviceDiscovery::Scan()
{
    if (slots_.AllSlotsTaken()) {
        return true;
    }
    // Taken before listing, so that a change during the listing brings another one next cycle.
    std::string stamp = ListingStamp();
    if (ListingStillCurrent(stamp)) {
        return true;
    }
    listingTick_ = platform::GetTickCount();
    // A failed listing is retried next cycle; the presence checks go on meanwhile, so removals are
    // still reported.
    const bool listed = probe_.Enumerate();
    bool probed = true;
    if (listed) {
        while (const char* path = probe_.NextPath()) {
            probed = Probe(path) && probed;
        }
    }
    lastStamp_ = std::move(stamp);
    lastSlotChanges_ = slots_.ChangeCount();
    retryDue_ = !listed || !probed;
    // Reported after the first pass even when the listing failed, so the window still comes up.
    if (!firstPassReported_) {
        firstPassReported_ = true;
        listener_.OnFirstScanComplete();
    }
    probe_.ReleasePathList();
    return listed;
}

bool CDeviceDiscovery::ListingStillCurrent(const std::string& stamp) const
{
    return firstPassReported_ && !retryDue_ && platform::GetTickCount() - listingTick_ < kFullListingMs &&
           slots_.ChangeCount() == lastSlotChanges_ && stamp == lastStamp_;
}

bool CDeviceDiscovery::Probe(const char* path)
{
    SupportedDeviceEntry candidate;
    candidate.vendorId = static_cast<uint16_t>(hid::ParseHexAfter(path, "vid_"));
    candidate.productId = static_cast<uint16_t>(hid::ParseHexAfter(path, "pid_"));
    candidate.interfaceNumber = static_cast<uint16_t>(hid::ParseHexAfter(path, "&mi_"));
    candidate.collection = static_cast<uint16_t>(hid::ParseHexAfter(path, "&col"));
    candidate.path = path;
    if (!slots_.IsCandidate(candidate)) {
        return true;
    }
    if (!probe_.Open(path, true, false, true, false)) {
        return false; // not openable now: tried again next cycle while its slot stays free
    }
    candidate.vendorId = probe_.GetVendorId();
    candidate.productId = probe_.GetProductId();
    candidate.usagePage = probe_.GetUsagePage();
    candidate.usage = probe_.GetUsage();
    const uint64_t node = probe_.GetNodeIdentity();
    probe_.Close();
    // Ids that the receivers share with other devices: the device says which it is.
    CDeviceSlotList::RowFilter accepts;
    if (slots_.NeedsIdentity(candidate)) {
        accepts = RowsForAnswer(AnswersAsReceiver(candidate.path));
    }
    // An interface that carries both a device's commands and its events takes both its rows.
    int index = -1;
    while (slots_.ClaimSlot(candidate, index, accepts)) {
        claimedNodes_[static_cast<size_t>(index)] = node;
        listener_.OnDeviceArrived(index);
    }
    return true;
}

void CDeviceDiscovery::CheckPresence()
{
    for (const auto& [index, path] : slots_.ConnectedSlots()) {
        if (presence_.Open(path.c_str(), false, false, false, false)) {
            const uint64_t node = presence_.GetNodeIdentity();
            presence_.Close();
            const uint64_t claimed = claimedNodes_[static_cast<size_t>(index)];
            if (claimed == 0 || node == 0 || node == claimed)
                continue;
        }
        slots_.ReleaseSlot(index);
        listener_.OnDeviceRemoved(index);
    }
}
