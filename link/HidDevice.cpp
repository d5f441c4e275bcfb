/*
 * Implements CHidDevice on top of the hid back ends. Enumerate lists hidraw and virtual interfaces
 * and keeps one path per top-level collection for NextPath. Open saves the access flags and path,
 * then Reopen does the real work: it splits the path, opens the interface through the matching
 * back end, checks the vendor and product ids, installs the handle, and builds the capability
 * layout for the collection the path names. ReadReport and Write wrap each back-end call in
 * BeginIo and EndIo, which set reading_ or writing_ under ioLock_. Close signals cancelFd_, waits
 * until both flags clear, then drops the layout and the handle.
 */
#include "link/HidDevice.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "link/HidPath.h"
#include "platform/Event.h"

namespace {

// Time-out for SetOutputReport and SetFeature, which take none from their caller.
constexpr uint32_t kWriteControlTimeoutMs = 1000;

// platform::kInfinite becomes -1, the wait-for-ever value of the back ends; any other value is
// capped at INT_MAX so a large unsigned time-out never turns negative as an int, e.g.
// 3,000,000,000 becomes INT_MAX.
int ToPollTimeout(uint32_t timeoutMs)
{
    return timeoutMs == platform::kInfinite ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, INT_MAX));
}

// Milliseconds left of a time-out that started at start; -1 stays "for ever".
int Remaining(int timeoutMs, std::chrono::steady_clock::time_point start)
{
    if (timeoutMs < 0) {
        return -1;
    }
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    // For timeoutMs 1000, 400 ms spent leaves 600; 1200 ms spent gives 0, so a retried read after
    // the deadline does not wait again.
    return spent >= timeoutMs ? 0 : static_cast<int>(timeoutMs - spent);
}

// error starts as ENOENT, so an unknown bus or a node whose info cannot be read reports not found.
// The hidraw route parses the descriptor only to learn whether reports carry ids. The virtual
// route opens as a query when neither read nor write access is asked.
bool FindInterface(const hid::PathParts& parts, hid::InterfaceInfo& info, bool read, bool write,
                   bool exclusive, std::unique_ptr<hid::Connection>& handle, int& error)
{
    error = ENOENT;
    if (parts.bus == "hid") {
        hid::ReportDescriptor descriptor;
        if (!hid::ReadHidrawInfo(parts.location, info)) {
            return false;
        }
        if (!hid::ParseReportDescriptor(info.descriptor, descriptor)) {
            error = EPROTO;
            return false;
        }
        handle = hid::OpenHidraw(info, read, write, exclusive, descriptor.usesReportIds, &error);
    } else if (parts.bus == "ovhid") {
        handle = hid::OpenVirtual(parts.location, info, &error, !read && !write);
    }
    return handle != nullptr;
}

} // namespace

// A nonblocking eventfd used as the cancel descriptor of every back-end wait; it is -1 if eventfd
// fails, and the destructor closes only a valid one.
CHidDevice::CHidDevice() : cancelFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CHidDevice::~CHidDevice()
{
    Close();
    ReleasePathList();
    if (cancelFd_ >= 0) {
        close(cancelFd_);
    }
}

bool CHidDevice::Enumerate()
{
    // The old list is dropped first, so if hidraw listing fails NextPath returns nullptr until the
    // next successful call.
    ReleasePathList();
    std::vector<hid::InterfaceInfo> found;
    if (!hid::ListHidraw(found)) {
        return false;
    }
    hid::ListVirtual(found);
    for (const hid::InterfaceInfo& info : found) {
        hid::ReportDescriptor descriptor;
        if (!hid::ParseReportDescriptor(info.descriptor, descriptor)) {
            continue; // an interface whose layout cannot be read cannot be opened either
        }
        // One path per collection: an interface with one collection gets number 0, and one with
        // three gets 1, 2 and 3. QueryCapabilities maps these to indices 0, 0, 1 and 2.
        const size_t count = descriptor.collections.size();
        for (size_t i = 0; i < count; ++i) {
            paths_.push_back(hid::FormatPath(info, count == 1 ? 0 : static_cast<int>(i + 1)));
        }
    }
    haveList_ = true;
    return true;
}

const char* CHidDevice::NextPath()
{
    if (!haveList_ || cursor_ >= paths_.size()) {
        return nullptr;
    }
    // The returned pointer stays valid until ReleasePathList or the next Enumerate clears paths_.
    return paths_[cursor_++].c_str();
}

void CHidDevice::ReleasePathList()
{
    paths_.clear();
    haveList_ = false;
    cursor_ = 0;
}

bool CHidDevice::Open(const char* path, bool readAccess, bool writeAccess, bool overlapped, bool exclusive)
{
    // The flags are stored even when the path is refused, and Reopen uses them on every later
    // reopen.
    readAccess_ = readAccess;
    writeAccess_ = writeAccess;
    overlapped_ = overlapped;
    exclusive_ = exclusive;
    if (path == nullptr || std::strlen(path) >= kHidMaxPath) {
        Close();
        path_.clear();
        lastError_ = path == nullptr ? EINVAL : ENAMETOOLONG;
        return false; // longer than the path buffer: refused rather than cut short
    }
    path_ = path;
    return Reopen();
}

bool CHidDevice::Reopen()
{
    // Closing first means a failed reopen leaves the device closed; EINVAL stands when the path
    // cannot be split.
    Close();
    lastError_ = EINVAL;
    hid::PathParts parts;
    if (!hid::SplitPath(path_, parts)) {
        return false;
    }
    hid::InterfaceInfo info;
    std::unique_ptr<hid::Connection> handle;
    if (!FindInterface(parts, info, readAccess_ != 0, writeAccess_ != 0, exclusive_ != 0, handle,
                       lastError_)) {
        return false;
    }
    // A node or socket now serving another device is not the interface the path names.
    if (hid::ParseHexAfter(path_, "vid_") != info.vendorId ||
        hid::ParseHexAfter(path_, "pid_") != info.productId) {
        // For example, a hidraw node reused by another product after an unplug opens fine but is
        // refused here with ENODEV.
        lastError_ = ENODEV;
        return false;
    }
    {
        // Swapped under ioLock_ because IsOpen, GetNodeIdentity and BeginIo read handle_ and
        // opened_ under the same lock.
        std::lock_guard<std::mutex> guard(ioLock_);
        handle_ = std::move(handle);
        opened_ = std::move(info);
    }
    // Without a layout, ReadReport and Write could not check report ids, so the handle is closed
    // and the error is EPROTO.
    if (!QueryCapabilities()) {
        Close();
        lastError_ = EPROTO;
        return false;
    }
    lastError_ = 0;
    return true;
}

uint64_t CHidDevice::GetNodeIdentity() const
{
    std::lock_guard<std::mutex> guard(ioLock_);
    return handle_ != nullptr ? opened_.node : 0;
}

bool CHidDevice::IsOpen() const
{
    std::lock_guard<std::mutex> guard(ioLock_);
    return handle_ != nullptr;
}

bool CHidDevice::IsReading() const
{
    std::lock_guard<std::mutex> guard(ioLock_);
    return reading_ != 0;
}

bool CHidDevice::IsWriting() const
{
    std::lock_guard<std::mutex> guard(ioLock_);
    return writing_ != 0;
}

void CHidDevice::Close()
{
    std::unique_lock<std::mutex> lock(ioLock_);
    // Writing 1 to the eventfd makes any back-end wait polling cancelFd_ return Cancelled. The
    // condition wait releases ioLock_ so that EndIo can clear the flag, and the read then zeroes
    // the eventfd counter.
    if (reading_ != 0 || writing_ != 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(cancelFd_, &one, sizeof one);
        ioIdle_.wait(lock, [this] { return reading_ == 0 && writing_ == 0; });
        uint64_t drained = 0;
        n = read(cancelFd_, &drained, sizeof drained); // no signal is left for a later operation
    }
    ReleaseCapabilities();
    handle_.reset();
}

void CHidDevice::ReleaseCapabilities()
{
    for (ReportData& r : reports_) {
        r = ReportData{};
    }
    preparsed_.reset();
    caps_ = HidCaps{};
}

bool CHidDevice::QueryCapabilities()
{
    {
        // A read or write in flight uses the layout; it is not replaced under it.
        std::lock_guard<std::mutex> guard(ioLock_);
        // Also refuses a closed device, so Reopen turns a lost handle into EPROTO.
        if (handle_ == nullptr || reading_ != 0 || writing_ != 0) {
            return false;
        }
    }
    ReleaseCapabilities();
    hid::ReportDescriptor descriptor;
    if (!hid::ParseReportDescriptor(opened_.descriptor, descriptor)) {
        return false;
    }
    // Paths without "&col" give collection 0, which uses the first collection like "&col01"; an
    // index beyond the descriptor's collections fails.
    interfaceNumber_ = static_cast<int>(hid::ParseHexAfter(path_, "&mi_"));
    collectionNumber_ = static_cast<int>(hid::ParseHexAfter(path_, "&col"));
    const size_t index = collectionNumber_ == 0 ? 0 : static_cast<size_t>(collectionNumber_ - 1);
    if (index >= descriptor.collections.size()) {
        return false;
    }
    preparsed_ = std::make_unique<HidPreparsedData>(std::move(descriptor.collections[index]));
    const HidPreparsedData& layout = *preparsed_;
    attributes_ = {opened_.vendorId, opened_.productId, opened_.version};

    caps_.usage = layout.usage;
    caps_.usagePage = layout.usagePage;
    caps_.inputReportByteLength = layout.reportLength[0];
    caps_.outputReportByteLength = layout.reportLength[1];
    caps_.featureReportByteLength = layout.reportLength[2];
    caps_.numberLinkCollectionNodes = layout.linkCollectionNodes;
    // Rows follow the order of reportLength: input, output, feature; the columns are button caps,
    // value caps and data indices.
    uint16_t* counts[hid::kReportKinds][3] = {
        {&caps_.numberInputButtonCaps, &caps_.numberInputValueCaps, &caps_.numberInputDataIndices},
        {&caps_.numberOutputButtonCaps, &caps_.numberOutputValueCaps, &caps_.numberOutputDataIndices},
        {&caps_.numberFeatureButtonCaps, &caps_.numberFeatureValueCaps, &caps_.numberFeatureDataIndices}};

    for (size_t k = 0; k < hid::kReportKinds; ++k) {
        const auto kind = static_cast<HidReportKind>(k);
        ReportData& r = reports_[k];
        r.buffer.assign(layout.reportLength[k], 0);
        r.buttonCaps = layout.buttonCaps[k];
        r.valueCaps = layout.valueCaps[k];
        *counts[k][0] = static_cast<uint16_t>(r.buttonCaps.size());
        *counts[k][1] = static_cast<uint16_t>(r.valueCaps.size());
        *counts[k][2] = static_cast<uint16_t>(layout.DataIndexCount(kind));

        // One item per button cap plus one per usage in each value range; two button caps and a
        // value cap over usages 0x30 to 0x32 give 2 + 3 = 5 items.
        uint16_t itemCount = static_cast<uint16_t>(r.buttonCaps.size());
        for (const hid::ValueCaps& v : r.valueCaps) {
            itemCount = static_cast<uint16_t>(itemCount + (v.usageMax - v.usageMin + 1));
        }
        r.items.assign(itemCount, HidDataItem{});
        size_t next = 0;
        for (const hid::ButtonCaps& b : r.buttonCaps) {
            if (next >= itemCount) {
                break;
            }
            HidDataItem& item = r.items[next++];
            item.isButtonData = 1;
            item.usagePage = b.usagePage;
            item.usageMin = b.usageMin;
            // A button cap that is not a range covers only usageMin.
            item.usageMax = b.isRange ? b.usageMax : b.usageMin;
            item.maxUsageListLength = layout.MaxUsageListLength(kind, b.usagePage);
            item.usages.assign(item.maxUsageListLength, 0);
            item.reportId = b.reportId;
        }
        for (const hid::ValueCaps& v : r.valueCaps) {
            for (uint32_t u = v.usageMin; u <= v.usageMax && next < itemCount; ++u) {
                HidDataItem& item = r.items[next++];
                item.usagePage = v.usagePage;
                item.usage = u;
                item.reportId = v.reportId;
            }
        }
    }
    return true;
}

// The flag is set under the lock Close checks, so Close either sees the operation and waits for
// it, or the handle is already gone and this returns nullptr.
hid::Connection* CHidDevice::BeginIo(uint32_t& busy)
{
    std::lock_guard<std::mutex> guard(ioLock_);
    if (handle_ == nullptr) {
        return nullptr;
    }
    busy = 1;
    return handle_.get();
}

void CHidDevice::EndIo(uint32_t& busy)
{
    std::lock_guard<std::mutex> guard(ioLock_);
    busy = 0;
    ioIdle_.notify_all();
}

bool CHidDevice::ReadReport(uint8_t* buffer, uint32_t length, uint32_t* bytesRead, uint32_t timeoutMs)
{
    return ReadReport(buffer, length, bytesRead, timeoutMs, nullptr);
}

bool CHidDevice::ReadReport(uint8_t* buffer, uint32_t length, uint32_t* bytesRead, uint32_t timeoutMs,
                            bool* skippedOther)
{
    if (skippedOther != nullptr) {
        *skippedOther = false;
    }
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    // A device opened without read access fails here without touching the handle.
    hid::Connection* handle = readAccess_ != 0 ? BeginIo(reading_) : nullptr;
    if (handle == nullptr) {
        return false;
    }
    // Close waits for this call to end, so the layout and handle stay valid until EndIo.
    const HidPreparsedData& layout = *preparsed_;
    const uint32_t reportLength = caps_.inputReportByteLength;
    const int timeout = ToPollTimeout(timeoutMs);
    const auto start = std::chrono::steady_clock::now();
    std::array<uint8_t, 4097> report;
    bool ok = false;
    uint32_t delivered = 0;
    while (reportLength > 0 && buffer != nullptr) {
        size_t got = 0;
        if (handle->Read(report.data(), report.size(), got, Remaining(timeout, start), cancelFd_) !=
            hid::IoStatus::Done) {
            break;
        }
        // The interface carries every collection's reports; this path takes only its own.
        if (got == 0 || !layout.HasReport(HidReportKind::Input, report[0])) {
            // Reports of other collections are skipped and the read is retried within the same
            // deadline. A caller that asks for skippedOther instead gets false with the flag set
            // at the first foreign report.
            if (skippedOther != nullptr && got > 0) {
                *skippedOther = true;
                break;
            }
            continue;
        }
        // The caller receives at most the declared input length, zero-filled first; with a 65-byte
        // report and 33 bytes read, bytes 33 to 64 are 0.
        delivered = std::min(length, reportLength);
        std::fill(buffer, buffer + delivered, 0);
        std::memcpy(buffer, report.data(), std::min<size_t>(got, delivered));
        ok = true;
        break;
    }
    if (bytesRead != nullptr) {
        *bytesRead = ok ? delivered : 0;
    }
    EndIo(reading_);
    return ok;
}

bool CHidDevice::Write(uint8_t kind, const uint8_t* buffer, uint32_t length, uint32_t* bytesWritten,
                       uint32_t timeoutMs)
{
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    hid::Connection* handle = writeAccess_ != 0 ? BeginIo(writing_) : nullptr;
    if (handle == nullptr) {
        return false;
    }
    // The kind picks which declared length and which report-id check apply; interrupt and control
    // writes both use the output layout.
    const bool feature = kind == static_cast<uint8_t>(hid::WriteKind::Feature);
    const HidReportKind reportKind = feature ? HidReportKind::Feature : HidReportKind::Output;
    const uint32_t reportLength = feature ? caps_.featureReportByteLength : caps_.outputReportByteLength;
    bool ok = false;
    // The device always gets a whole report of its declared length; a longer buffer is refused.
    if (buffer != nullptr && length > 0 && length <= reportLength &&
        preparsed_->HasReport(reportKind, buffer[0])) {
        std::array<uint8_t, 4096> report; // report lengths never exceed 4096 (the parser's limit)
        const uint8_t* whole = buffer;
        // With an output length of 65 and a 64-byte buffer, the copy gets one zero byte and 65
        // bytes go out.
        if (length < reportLength) { // padded with zeros to the report length
            std::memcpy(report.data(), buffer, length);
            std::memset(report.data() + length, 0, reportLength - length);
            whole = report.data();
        }
        ok = handle->Write(static_cast<hid::WriteKind>(kind), whole, reportLength, ToPollTimeout(timeoutMs),
                           cancelFd_) == hid::IoStatus::Done;
    }
    // Reports the caller's length, not the padded length sent.
    if (bytesWritten != nullptr) {
        *bytesWritten = ok ? length : 0;
    }
    EndIo(writing_);
    return ok;
}

bool CHidDevice::WriteReport(const uint8_t* buffer, uint32_t length, uint32_t* bytesWritten,
                             uint32_t timeoutMs)
{
    return Write(static_cast<uint8_t>(hid::WriteKind::Interrupt), buffer, length, bytesWritten, timeoutMs);
}

bool CHidDevice::SetOutputReport(const uint8_t* buffer, uint32_t length)
{
    return Write(static_cast<uint8_t>(hid::WriteKind::Control), buffer, length, nullptr,
                 kWriteControlTimeoutMs);
}

bool CHidDevice::SetFeature(const uint8_t* buffer, uint32_t length)
{
    return Write(static_cast<uint8_t>(hid::WriteKind::Feature), buffer, length, nullptr,
                 kWriteControlTimeoutMs);
}

bool CHidDevice::UnpackReport(const uint8_t* report, uint32_t reportLength, HidReportKind kind,
                              HidDataItem* items, uint32_t itemCount, const HidPreparsedData* preparsed)
{
    // Only items whose reportId equals the report's first byte are updated; all others keep their
    // previous values and isDataSet.
    if (report == nullptr || reportLength == 0 || preparsed == nullptr ||
        (items == nullptr && itemCount > 0)) {
        return false;
    }
    const std::span<const uint8_t> data(report, reportLength);
    const uint32_t reportId = report[0];
    std::vector<uint16_t> on;
    for (uint32_t i = 0; i < itemCount; ++i) {
        HidDataItem& item = items[i];
        if (item.reportId != reportId) {
            continue;
        }
        if (item.isButtonData != 0) {
            // The pressed usages are cut to maxUsageListLength and filtered to the item's range. A
            // 0 after the last one marks the end when the list has room.
            item.status = preparsed->GetUsages(kind, item.usagePage, data, on);
            if (on.size() > item.maxUsageListLength) {
                on.resize(item.maxUsageListLength);
            }
            item.usages.resize(std::max<size_t>(item.usages.size(), item.maxUsageListLength));
            size_t kept = 0;
            for (uint16_t usage : on) {
                if (usage >= item.usageMin && usage <= item.usageMax) {
                    item.usages[kept++] = usage;
                }
            }
            if (kept < item.maxUsageListLength) {
                item.usages[kept] = 0;
            }
        } else {
            uint32_t raw = 0;
            const uint16_t page = item.usagePage;
            const auto usage = static_cast<uint16_t>(item.usage);
            // A failed raw value ends the whole call with false, but items handled before it stay
            // updated.
            if (preparsed->GetUsageValue(kind, page, usage, data, raw) != hid::kStatusSuccess) {
                return false;
            }
            item.rawValue = raw;
            // A failed scaled value only sets the item's status; the raw value is kept.
            item.status = preparsed->GetScaledUsageValue(kind, page, usage, data, item.scaledValue);
        }
        item.isDataSet = 1;
    }
    return true;
}
