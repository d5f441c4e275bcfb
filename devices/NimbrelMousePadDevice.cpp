#include "devices/NimbrelMousePadDevice.h"

#include "devices/DeviceKinds.h"

CNimbrelMousePadDevice::CNimbrelMousePadDevice() : CLightingBlockDevice(lighting::Kind::MousePad)
{
    kind_ = kKindMousePad;
    // The program drives the pad's lighting from the start.
    lightingControl_ = true;
}

CNimbrelMousePadDevice::~CNimbrelMousePadDevice()
{
    StopLightingThread();
    StopAllWork();
}

std::string_view CNimbrelMousePadDevice::GetClass() const
{
    return kClassName;
}

void* CNimbrelMousePadDevice::GetInterface(std::string_view name)
{
    if (name == kClassName)
        return this;
    return CLightingBlockDevice::GetInterface(name);
}

void CNimbrelMousePadDevice::OnAttached()
{
    if (commandLink_.IsOpen()) {
        std::array<uint8_t, kDeviceInfoSize> info{};
        commandLink_.BeginTransfer();
        const bool read = commandLink_.ReadDeviceInfoBlock(info.data()) == kLinkOk;
        commandLink_.EndTransfer();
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
