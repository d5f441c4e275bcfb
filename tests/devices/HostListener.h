#pragma once
// The discovery's reports handed to a device host on the calling thread, as a program without a window
// hands them from its own thread (Scan and CheckPresence run there in the tests).

#include "devices/DeviceDiscovery.h"
#include "devices/DeviceHost.h"

namespace devices_test {

class HostListener final : public IDiscoveryListener
{
public:
    explicit HostListener(CDeviceHost& host) : host_(host) {}
    void OnDeviceArrived(int slot) override { host_.OnDeviceArrived(slot); }
    void OnDeviceRemoved(int slot) override { host_.OnDeviceRemoved(slot); }
    void OnFirstScanComplete() override {}

private:
    CDeviceHost& host_;
};

} // namespace devices_test
