#include "devices/EventReader.h"

#include "platform/DebugOutput.h"
#include "platform/Event.h"

#include <array>
#include <pthread.h>
#include <span>

namespace {
constexpr std::string_view kReportLine = "接收到自动添加设备的同步信息要求  TEST";
// While the side is closed, or after a failed read, the reader tries again this often (the read itself
// waits for a report).
constexpr uint32_t kClosedPauseMs = 10;
} // namespace

CEventReader::~CEventReader()
{
    Close();
}

void CEventReader::MarkOpen(bool open)
{
    if (linkB_)
        link_.SetLinkMode(open ? kLinkModeWireless : kLinkModeWired);
    else
        link_.SetOpen(open);
}

bool CEventReader::Open(const std::string& path, CodeHandler onCode, std::string_view exitLine)
{
    if (IsOpen() || reader_.IsRunning())
        Close();
    bool opened = false;
    {
        std::lock_guard lock(Lock());
        CHidDevice& hid = Hid();
        hid.Close();
        opened = hid.Open(path.c_str(), true, true, true, false);
        if (opened)
            MarkOpen(true);
    }
    if (!opened)
        return false;
    onCode_ = std::move(onCode);
    exitLine_ = exitLine;
    reader_.Start([this](platform::Event& stop) { Read(stop); });
    return true;
}

void CEventReader::Close()
{
    if (!IsOpen() && !reader_.IsRunning())
        return;
    // The reader may be blocked in a read without time-out: signal its stop event, then close the side,
    // which cuts the read short, so the reader sees the stop within its limit.
    reader_.StopEvent().Set();
    {
        std::lock_guard lock(Lock());
        MarkOpen(false);
        Hid().Close();
    }
    if (reader_.IsRunning())
        reader_.Stop(kStopLimitMs);
}

int32_t CEventReader::RepliesOwed(uint32_t taken) const
{
    return static_cast<int32_t>(commands_.RequestsWritten(linkB_) - taken);
}

bool CEventReader::LetRepliesGather(platform::Event& stop, uint32_t taken)
{
    platform::Event& requests = commands_.RequestEvent(linkB_);
    requests.Reset();
    commands_.WakeAtRequest(linkB_, taken + kGatherRequests);
    // The mark may have passed while it was set: then there is nothing to wait for.
    if (RepliesOwed(taken) >= static_cast<int32_t>(kGatherRequests))
        return stop.IsSet();
    platform::Event* events[] = {&stop, &requests};
    return platform::WaitAny(events, kReplyGatherMs) == 0;
}

void CEventReader::Read(platform::Event& stop)
{
    pthread_setname_np(pthread_self(), "dev-events");
    CHidDevice& hid = Hid();
    // The report is read into the reader's own buffer, without the side's lock (closing the side cuts
    // the read short); decoding uses the side's layout, so it runs under the lock that closing takes.
    std::array<uint8_t, kMaxEventReport> report{};
    // Decodes one report and hands its code on; false when it is no event report of this side (a
    // command reply on an interface that carries both) or the side closed meanwhile.
    const auto handle = [&](std::span<const uint8_t> data) {
        uint32_t code = 0;
        {
            std::lock_guard lock(Lock());
            HidDataItem* items = hid.GetInputDataItems();
            const uint32_t count = hid.GetInputDataItemCount();
            if (!IsOpen() || count == 0 || data.empty() ||
                !CHidDevice::UnpackReport(data.data(), static_cast<uint32_t>(data.size()),
                                          HidReportKind::Input, items, count, hid.GetPreparsedData()))
                return false;
            // A report of another id (a command reply on an interface that carries both) leaves the
            // first item as the last event set it: it carries no event.
            const HidDataItem& first = items[0];
            if (first.reportId != data[0])
                return false;
            code = first.isButtonData ? (first.usages.empty() ? 0u : first.usages[0]) : first.rawValue;
        }
        platform::DebugOutput(kReportLine);
        if (code != 0 && onCode_)
            onCode_(static_cast<uint16_t>(code));
        return true;
    };
    const auto size = static_cast<uint32_t>(report.size());
    // Reads one report within timeoutMs: an event of this side is handed on; true when it was a command
    // reply (of another collection of the interface, or of this one when both share it). failed: no
    // report came (time-out, or the side failed or closed).
    uint32_t bytesRead = 0;
    bool failed = false;
    const auto takeReply = [&](uint32_t timeoutMs) {
        bool other = false;
        failed = !hid.ReadReport(report.data(), size, &bytesRead, timeoutMs, &other);
        if (failed)
            return other;
        return !handle(std::span<const uint8_t>(report.data(), bytesRead));
    };
    // The replies taken, counted against the command side's requests: while fewer are owed than the
    // reader lets gather, it sleeps; once as many are owed, it takes the next as it comes.
    uint32_t taken = commands_.RequestsWritten(linkB_);
    while (!stop.IsSet()) {
        if (!IsOpen()) {
            platform::WaitOne(stop, kClosedPauseMs);
            continue;
        }
        if (!takeReply(platform::kInfinite)) {
            // A side that fails its reads (gone, not yet known to be) is not read in a busy loop.
            if (failed)
                platform::WaitOne(stop, kClosedPauseMs);
            continue;
        }
        // A reply: more follow while the command side talks. They gather, then all that came are taken.
        // Once a gathering brought no reply, the reader waits on its handle again, the replies it did not
        // see (a command that got none) given up.
        ++taken;
        bool replies = true;
        while (replies && IsOpen()) {
            replies = false;
            if (RepliesOwed(taken) >= static_cast<int32_t>(kGatherRequests)) {
                const bool reply = takeReply(kReplyGatherMs);
                taken += reply ? 1 : 0;
                replies = reply || !failed;
            } else if (LetRepliesGather(stop, taken)) {
                break;
            }
            while (IsOpen()) {
                const bool reply = takeReply(0);
                if (failed && !reply)
                    break; // nothing more waiting
                if (reply) {
                    ++taken;
                    replies = true;
                }
            }
        }
        taken = commands_.RequestsWritten(linkB_);
    }
    platform::DebugOutput(exitLine_);
}
