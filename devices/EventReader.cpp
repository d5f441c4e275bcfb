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
// How long the replies of a command stream gather before the reader takes them (see Read).
constexpr uint32_t kReplyGatherMs = 8;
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
    // When the last report that was no event came.
    uint32_t lastReplyTick = 0;
    while (!stop.IsSet()) {
        if (!IsOpen()) {
            platform::WaitOne(stop, kClosedPauseMs);
            continue;
        }
        uint32_t bytesRead = 0;
        if (!hid.ReadReport(report.data(), static_cast<uint32_t>(report.size()), &bytesRead,
                            platform::kInfinite)) {
            // A side that fails its reads (gone, not yet known to be) is not read in a busy loop.
            platform::WaitOne(stop, kClosedPauseMs);
            continue;
        }
        if (handle(std::span<const uint8_t>(report.data(), bytesRead)))
            continue;
        // The replies of a stream of commands (lighting frames sent in chunks) reach this reader too,
        // one a report interval apart: once two come close together they are let gather for a moment
        // and taken together, so a stream costs the reader a wake for several replies instead of one
        // each. Events among them wait as long at most; a lone reply costs nothing more.
        const uint32_t now = platform::GetTickCount();
        const bool stream = now - lastReplyTick < kReplyGatherMs;
        lastReplyTick = now;
        if (!stream)
            continue;
        if (platform::WaitOne(stop, kReplyGatherMs))
            break;
        while (IsOpen() && hid.ReadReport(report.data(), static_cast<uint32_t>(report.size()), &bytesRead, 0))
            handle(std::span<const uint8_t>(report.data(), bytesRead));
        lastReplyTick = platform::GetTickCount();
    }
    platform::DebugOutput(exitLine_);
}
