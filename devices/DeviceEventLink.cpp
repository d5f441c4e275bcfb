// The device base: its event link (one reader per side, handing codes to the kind) and the delayed
// device work the worker schedules (reading the device again after an event, the battery refresh).

#include "devices/NimbrelUSBDevice.h"

#include "devices/DeviceKinds.h"
#include "platform/DebugOutput.h"

#include <array>
#include <utility>

namespace {

constexpr const char* kEventRequestLine = "接收到自动添加设备的同步信息要求";
// The worker's keys of the scheduled work: reading the device again after an event, and the battery
// refresh (its own key, so a one-off battery job waiting never drops a period).
constexpr std::string_view kEventReportJob = "event-report";
constexpr std::string_view kBatteryJob = "battery-period";

} // namespace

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
    battery_.store(record[0] | (record[1] << 8));
    PostToPage([record](IDevicePage& page) { page.ShowBatteryRecord(record.data(), record.size()); });
}

CNimbrelUSBDevice::BatteryReading CNimbrelUSBDevice::GetBatteryReading() const
{
    const int32_t packed = battery_.load();
    if (packed < 0)
        return {};
    return {packed & 0xFF, (packed >> 8) & 0xFF};
}

bool CNimbrelUSBDevice::AskWirelessOnline()
{
    return commandLink_.IsOpen() && commandLink_.IsWireless() && commandLink_.QueryWirelessOnline();
}

CEventReader* CNimbrelUSBDevice::ReaderOfKind(int kind)
{
    return const_cast<CEventReader*>(std::as_const(*this).ReaderOfKind(kind));
}

const CEventReader* CNimbrelUSBDevice::ReaderOfKind(int kind) const
{
    switch (kind) {
    case kKindKeyboard:
    case kKindMouse:
    case kKindMousePad:
    case kKindHeadset:
        return &readerA_;
    case kKindKeyboardReceiver:
    case kKindMouseReceiver:
        return &readerB_;
    default:
        return nullptr;
    }
}

bool CNimbrelUSBDevice::IsEventSideOpen(int kind) const
{
    const CEventReader* reader = ReaderOfKind(kind);
    return reader && reader->IsOpen();
}

bool CNimbrelUSBDevice::OpenEventLink(const std::string& path, int kind)
{
    CEventReader* reader = ReaderOfKind(kind);
    return reader && reader->Open(
                         path, [this](uint16_t code) { HandleEventCode(code); }, eventReaderExitLine_);
}

void CNimbrelUSBDevice::CloseEventLink(int kind)
{
    if (CEventReader* reader = ReaderOfKind(kind))
        reader->Close();
}

void CNimbrelUSBDevice::StopEventReaders()
{
    readerA_.Close();
    readerB_.Close();
}

void CNimbrelUSBDevice::HandleEventCode(uint16_t code)
{
    eventCode_ = code;
}

void CNimbrelUSBDevice::ScheduleEventReport(uint32_t delayMs)
{
    platform::DebugOutput(kEventRequestLine);
    worker_.PostAfter(delayMs, kEventReportJob, [this](platform::Event&) { OnEventReport(); });
}

void CNimbrelUSBDevice::ScheduleBatteryRefresh(uint32_t delayMs)
{
    worker_.PostAfter(delayMs, kBatteryJob, [this](platform::Event&) { RefreshBatteryPeriodically(); });
}

void CNimbrelUSBDevice::RefreshBatteryPeriodically()
{
    RefreshBattery();
    if (IsBatteryPowered())
        worker_.PostAfter(kBatteryMs, kBatteryJob,
                          [this](platform::Event&) { RefreshBatteryPeriodically(); });
}
