#pragma once
// CNimbrelMousePadDevice: the controller of the RGB mouse pad (kind 3). It has lighting only: the
// lighting block of its settings memory and the frames the lighting thread computes (wave with its LEDs
// 7 hue steps apart), sent with command 0x12. On attach it reads its information block (kept, unused).

#include "devices/LightingBlockDevice.h"

class CNimbrelMousePadDevice : public CLightingBlockDevice
{
public:
    static constexpr std::string_view kClassName = "NimbrelMousePadDevice";
    // The pad's row in the shipped effect lists.
    static constexpr int kModelIndex = 2;

    CNimbrelMousePadDevice();
    ~CNimbrelMousePadDevice() override;

    void OnAttached() override;

    // The information block read at the last attach.
    std::array<uint8_t, kDeviceInfoSize> GetDeviceInfo() const;

private:
    CBasicProfiledata profile_;
};
