#pragma once
// A keyboard device set up as the main window sets up the keyboard's page (170 keys and LEDs, the
// keyboard's folder and light library, a profile), not attached.

#include "DeviceSetUp.h"

#include "devices/DeviceKinds.h"
#include "devices/NimbrelKeyboardDevice.h"

#include <memory>

namespace devices_test {

inline std::unique_ptr<CNimbrelKeyboardDevice> MakeKeyboardDevice(const char* profileId)
{
    return MakeDevice<CNimbrelKeyboardDevice>(kKindKeyboard, kTypeNameKeyboard, 1, keyboard::kPositionCount,
                                              keyboard::kPositionCount, profileId);
}

} // namespace devices_test
