#pragma once
// A keyboard device set up as the main window sets up the keyboard's page (170 keys and LEDs, the
// keyboard's folder and light library, a profile), not attached.

#include "devices/DeviceKinds.h"
#include "devices/NimbrelKeyboardDevice.h"

#include <memory>

namespace devices_test {

inline std::unique_ptr<CNimbrelKeyboardDevice> MakeKeyboardDevice(const char* profileId)
{
    auto device = std::make_unique<CNimbrelKeyboardDevice>();
    device->SetKeyCount(keyboard::kPositionCount);
    device->SetLedCount(keyboard::kPositionCount);
    device->SetTypeIndex(1);
    device->SetTypeName(kTypeNameKeyboard);
    device->SetLightingListName("zentor_light");
    device->SetProfileId(profileId);
    SupportedDeviceEntry record;
    record.kind = kKindKeyboard;
    device->SetDeviceRecord(record);
    return device;
}

} // namespace devices_test
