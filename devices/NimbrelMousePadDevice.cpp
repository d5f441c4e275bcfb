/*
 * Builds the mouse-pad device on the lighting-block base and registers itself as a named part, so
 * GetInterface finds it by class name. On attach it keeps a copy of the device information block,
 * guarded by profileLock_, which GetDeviceInfo hands out by value.
 */
#include "devices/NimbrelMousePadDevice.h"

#include "devices/DeviceKinds.h"

CNimbrelMousePadDevice::CNimbrelMousePadDevice()
    : CLightingBlockDevice(lighting::Kind::MousePad, kClassName, profile_, kModelIndex)
{
    kind_ = kKindMousePad;
    AddPart(kClassName, this);
    // The program drives the pad's lighting from the start.
    lightingControl_ = true;
}

CNimbrelMousePadDevice::~CNimbrelMousePadDevice()
{
    StopLightingThread();
    StopAllWork();
}

void CNimbrelMousePadDevice::OnAttached()
{
    if (commandLink_.IsOpen()) {
        std::array<uint8_t, kDeviceInfoSize> info{};
        commandLink_.BeginTransfer();
        const bool read = commandLink_.ReadDeviceInfoBlock(info.data()) == kLinkOk;
        commandLink_.EndTransfer();
        // The stored block is replaced only when the read returned kLinkOk, so a failed read keeps
        // the earlier copy.
        if (read) {
            std::lock_guard lock(profileLock_);
            deviceInfo_ = info;
        }
    }
    CLightingBlockDevice::OnAttached();
}

std::array<uint8_t, CNimbrelUSBDevice::kDeviceInfoSize> CNimbrelMousePadDevice::GetDeviceInfo() const
{
    std::lock_guard lock(profileLock_);
    return deviceInfo_;
}
