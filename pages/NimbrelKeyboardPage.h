#pragma once
// CNimbrelKeyboardPageUI: the keyboard's page ("NimbrelKeyboardDevice" in the layouts), owning its
// keyboard controller. It shows every key position of the family where it stands on the keyboard, the
// keys this keyboard lacks disabled and the reassigned ones marked, the lighting frame on the LED
// buttons of the lighting tab, the six keyboard settings of the "System" tab, the keyboard's own
// profile and what the last apply came to. UI thread only.

#include "devices/KeyboardRecords.h"
#include "devices/NimbrelKeyboardDevice.h"
#include "pages/DevicePageUI.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CNimbrelKeyboardPageUI : public CDevicePageUI
{
public:
    CNimbrelKeyboardPageUI();

    CNimbrelKeyboardDevice& Keyboard() { return static_cast<CNimbrelKeyboardDevice&>(Device()); }

    // Registers for notifications, binds the page and starts the keyboard's lighting thread, which lives
    // as long as the page and sleeps until the keyboard is attached and its frames are shown or sent.
    void InitPage() override;
    void SetFunctionTab(int tab) override;

    void RefreshPage() override;
    void ShowKeyAssignments() override { RefreshKeyButtons(); }
    void ShowApplyOutcome(const ProfileApplyOutcome& outcome) override;
    void ShowFramePreview() override { ShowFrameOnLedButtons(); }

protected:
    void HandleNotify(dui::TNotifyUI& msg) override;

private:
    // Enables the keys the keyboard has and marks the reassigned ones.
    void RefreshKeyButtons();
    void RefreshSettingControls(const KeyboardSystemRecord& settings);
    void SetPageText(std::string_view control, const std::string& text);
    // Copies the frame's colours onto the LED buttons; only buttons whose colour changed are repainted.
    void ShowFrameOnLedButtons();
    // A setting changed by the user: the controller takes it, the controls show what it holds.
    void ChangeSetting(uint16_t KeyboardSystemRecord::*field, uint16_t value, bool sent);

    std::string applyStatus_; // what the last apply came to, shown under the profile
    // The entries the LED buttons show.
    std::vector<uint64_t> shownFrame_;
};
