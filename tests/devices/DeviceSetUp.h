#pragma once
// A device object set up as the main window sets up its page (key and LED counts, type, the light
// library, a profile, its kind), not attached.

#include "devices/SupportedDeviceEntry.h"

#include <memory>
#include <string_view>

namespace devices_test {

template <class Device>
std::unique_ptr<Device> MakeDevice(int kind, std::string_view typeName, int typeIndex, int keys, int leds,
                                   const char* profileId)
{
    auto device = std::make_unique<Device>();
    device->SetKeyCount(keys);
    device->SetLedCount(leds);
    device->SetTypeIndex(typeIndex);
    device->SetTypeName(typeName);
    device->SetLightingListName("zentor_light");
    device->SetProfileId(profileId);
    SupportedDeviceEntry record;
    record.kind = kind;
    device->SetDeviceRecord(record);
    return device;
}

} // namespace devices_test
