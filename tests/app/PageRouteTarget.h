#pragma once
// The main window's part for a device page's panels in tests: a route target whose window operations do
// nothing and whose device is the page, and a notification receiver that hands every notification to
// the router, as the main window does.

#include "app/NotifyRouter.h"
#include "app/RouteTarget.h"
#include "devices/DeviceKinds.h"
#include "devices/NimbrelUSBDevice.h"
#include "dui/UIDefine.h"
#include "pages/DevicePageUI.h"

#include <functional>
#include <string>
#include <string_view>

namespace orvant_test {

// Tests override the panel steps they drive.
class PageRouteTarget : public IRouteTarget
{
public:
    // page answers the page (which the fixture makes after the target).
    explicit PageRouteTarget(std::function<CNimbrelUSBDevice*()> page) : page_(std::move(page)) {}
    int CurrentDeviceKind() const override { return kKindKeyboard; }
    dui::CControlUI* FindControl(std::string_view name) override
    {
        return CDevicePageUI::ControlOf(page_(), name);
    }
    void SelectFunctionTab(int tab) override { CDevicePageUI::Of(page_())->SetFunctionTab(tab); }
    void RunKeyPanelAction(KeyPanelAction, int) override {}
    void RunMacroAction(MacroAction, int) override {}
    void OnWindowInit() override {}
    void OnRootResized() override {}
    void CloseToTray() override {}
    void HideMainWindow() override {}
    void ToggleLightControl() override {}
    void SystemCommand(dui::WPARAM) override {}
    void DeviceSelectionChanged() override {}
    void SelectNeighbourDevice(int) override {}
    void StartProfileTimer() override {}
    void RunProfileAction(ProfileAction) override {}
    void HookControl(bool) override {}
    void AudioColourChanged(int, int) override {}
    void OpenSettingsWindow(bool) override {}

protected:
    std::function<CNimbrelUSBDevice*()> page_;
};

class RouterNotifier : public dui::INotifyUI
{
public:
    explicit RouterNotifier(IRouteTarget& target) : router_(target) {}
    void Notify(dui::TNotifyUI& msg) override
    {
        router_.Route(msg.sType, msg.pSender, msg.pSender ? msg.pSender->GetName() : std::string());
    }

private:
    CNotifyRouter router_;
};

} // namespace orvant_test
