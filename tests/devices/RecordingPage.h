#pragma once
// A page as a controller sees it (IDevicePage), with no skin: it counts what it is told and keeps the
// last battery record.

#include "devices/DevicePageViews.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace devices_test {

class RecordingPage : public IDevicePage
{
public:
    void RefreshPage() override { ++refreshes; }
    void ShowLightRecord() override { ++lightRecords; }
    void ShowKeyAssignments() override { ++keyAssignments; }
    void ReloadProfiles() override { ++profileReloads; }
    void ShowApplyOutcome(const ProfileApplyOutcome&) override { ++outcomes; }
    void ShowFramePreview() override { ++previews; }
    void ShowBatteryRecord(const uint8_t* bytes, size_t length) override
    {
        battery.assign(bytes, bytes + length);
    }
    void ShowBatteryPowered(bool powered) override
    {
        batteryPowered = powered;
        ++batteryPoweredCalls;
    }

    int refreshes = 0;
    int lightRecords = 0;
    int keyAssignments = 0;
    int profileReloads = 0;
    int outcomes = 0;
    std::atomic<int> previews{0};
    std::vector<uint8_t> battery;
    bool batteryPowered = false;
    int batteryPoweredCalls = 0;
};

} // namespace devices_test
