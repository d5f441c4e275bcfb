#pragma once
// CNimbrelMousePadDevice: the RGB mouse pad (kind 3), its page and its controller. It has lighting only:
// the lighting block of its settings memory, the frames the lighting thread computes (wave with its LEDs
// 7 hue steps apart), sent with command 0x12, and the profile panel. On attach it reads its
// information block (kept, unused).

#include "devices/LightingBlockDevice.h"

class CNimbrelMousePadDevice : public CLightingBlockDevice
{
public:
    static constexpr std::string_view kClassName = "NimbrelMousePadDevice";
    static constexpr std::string_view kPictureName = "mousepad_device_key_light";
    // The pad's row in the shipped effect lists.
    static constexpr int kModelIndex = 2;

    CNimbrelMousePadDevice();
    ~CNimbrelMousePadDevice() override;

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;

    void InitPage() override;
    void BindPanels() override;
    void OnAttached() override;

    // The information block read at the last attach.
    std::array<uint8_t, kDeviceInfoSize> GetDeviceInfo() const;

protected:
    CBasicProfiledata& Profile() override { return profile_; }
    int ModelIndex() const override { return kModelIndex; }

private:
    static SequencePlayer& Player();

    CBasicProfiledata profile_;
};
