/*
 * Reports to an observer the moment each lighting frame starts reaching a product. LED 0's colour
 * is read either from the first chunk of a 0x12 command or from three headset output reports.
 */
#include "tools/devsim/FrameWatch.h"

#include "tools/devsim/ReportDescriptors.h"

namespace devsim {

namespace {
constexpr uint8_t kLightingFrame = 0x12;
constexpr uint8_t kFirstBank = 0x22;
// The parts of LEDs 0-6 in red, green, blue order: bank 0x22's red part starts a frame.
constexpr uint8_t kLowParts[3] = {0xAA, 0xAB, 0xAC};
} // namespace

void CFrameWatch::OnCommand(const std::string& product, const Frame& request, Clock::time_point now)
{
    // Only the offset-0 chunk counts; its first three payload bytes are LED 0's red, green and
    // blue.
    if (!observer_ || FrameCommand(request) != kLightingFrame || FrameOffset(request) != 0)
        return;
    observer_(
        {product, now, {request[kPayloadOffset], request[kPayloadOffset + 1], request[kPayloadOffset + 2]}});
}

void CFrameWatch::OnOutputReport(const std::string& product, std::span<const uint8_t> report,
                                 Clock::time_point now)
{
    if (!observer_ || report.size() < kHeadsetLightReportSize || report[0] != kHeadsetLightReportId ||
        report[1] != kFirstBank)
        return;
    // Byte 2 names the part and byte 4 holds LED 0's share. The red part stamps the start, and the
    // blue part fires the observer with that start.
    for (int c = 0; c < 3; ++c) {
        if (report[2] != kLowParts[c])
            continue;
        Pending& pending = headset_[product];
        if (c == 0)
            pending.start = now;
        pending.led0[static_cast<size_t>(c)] = report[4];
        if (c == 2)
            observer_({product, pending.start, pending.led0});
    }
}

} // namespace devsim
