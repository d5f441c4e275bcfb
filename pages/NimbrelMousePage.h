#pragma once
// CNimbrelMousePageUI: the mouse's page ("NimbrelMouseDevice" in the layouts), owning its mouse
// controller. It holds the five DPI stages (enable, select, slider, DPI edit, colour), the report rate,
// pointer and wheel settings, the sensor correction, the buttons of the mouse picture with their LEDs,
// the key and macro panels and the recoil panel, and what the last apply came to. What the user changes
// goes to the controller's Change operations; the controls then show what the controller holds.
// UI thread only.

#include "devices/NimbrelMouseDevice.h"
#include "pages/DevicePageUI.h"

#include <cstdint>
#include <string>
#include <string_view>

class CShootControlUI;

class CNimbrelMousePageUI : public CDevicePageUI
{
public:
    // The recoil panel of the page.
    static constexpr std::string_view kRecoilPanelName = "ShootControlItem";

    CNimbrelMousePageUI();

    CNimbrelMouseDevice& Mouse() { return static_cast<CNimbrelMouseDevice&>(Device()); }
    const CNimbrelMouseDevice& Mouse() const { return static_cast<const CNimbrelMouseDevice&>(Device()); }

    // Registers for notifications, binds the page and the recoil panel; the controller learns the
    // screen size.
    void InitPage() override;
    void SetFunctionTab(int tab) override;

    void RefreshPage() override;
    void ShowKeyAssignments() override { RefreshKeyMarks(); }
    void ShowApplyOutcome(const ProfileApplyOutcome& outcome) override;
    void ShowFramePreview() override { ShowFrameOnLedButtons(); }

    // The controls; n is a stage or option index 0-4. A missing control makes a getter answer 0 and a
    // setter do nothing.
    void SelectDpiStage(int n);
    void SetDpiStageEnabled(int n, bool on);
    bool IsDpiStageEnabled(int n);
    void SetDpiSlider(int n, int step);
    int GetDpiSlider(int n);
    int GetDpiFromEdit(int n);
    uint32_t GetDpiColour(int n);
    void SetDpiColour(int n, uint32_t argb);
    void SelectPollingRate(int n);
    int GetPointerSpeed();
    bool GetPointerPrecision();
    bool GetScrollByPage();
    int GetScrollSpeed();
    int GetDoubleClickTime();
    int GetDoubleClickMaximum();
    // The wheel controls, and the controller's settings with them.
    void SetScroll(bool byPage, int speed);

protected:
    void HandleNotify(dui::TNotifyUI& msg) override;

private:
    CShootControlUI* RecoilPanel();
    void RefreshStageControls();
    // Marks the buttons whose function is not their own.
    void RefreshKeyMarks();
    void RefreshSystemControls();
    void ShowFrameOnLedButtons();
    void SetPageText(std::string_view control, const std::string& text);
    // The DPI text of a slider step on this mouse's scale.
    std::string DpiText(int step) const;
    // The slider and edit ranges from the information block.
    void ApplyDpiRanges();
    // The pointer and wheel controls into the controller's settings.
    void ChangePointerSettings();

    std::string applyStatus_; // what the last apply came to, shown under the profile
};
