#pragma once
// The keyboard page built from the shipped layout with the program's own controls, against an
// in-process simulated keyboard (see DevicePageFixture).

#include "devices/KeyPositions.h"
#include "devices/NimbrelKeyboardDevice.h"
#include "pages/NimbrelKeyboardPage.h"

#include "tests/app/DevicePageFixture.h"

namespace orvant_test {

using keyboard::kPositionCount;

constexpr int kPositionIsoHash = 62; // not on the simulated (ANSI) keyboard

class KeyboardPageFixture : public DevicePageFixture<CNimbrelKeyboardDevice, CNimbrelKeyboardPageUI>
{
protected:
    KeyboardPageFixture()
        : DevicePageFixture({"keyboard",
                             "XML\\DeviceXml\\keyboarddevice.xml",
                             "vid_320f&pid_5055&mi_01&col04",
                             kPositionCount,
                             kPositionCount,
                             1,
                             "keyboard",
                             0,
                             {{"DeviceProfileUI", "XML\\CustomControlXML\\DeviceProfile.xml"},
                              {"LightSetControlUI", "XML\\CustomControlXML\\LightControl.xml"},
                              {"KeySetControlUI", "XML\\CustomControlXML\\KeySetControl.xml"},
                              {"MacroSetControlUI", "XML\\CustomControlXML\\MacroControl.xml"}}})
    {
    }

    dui::RECT Rect(const std::string& name) { return harness_.Find(name)->GetPos(); }
    uint8_t SettingsByte(int at) { return Settings()[static_cast<size_t>(at)]; }
};

} // namespace orvant_test
