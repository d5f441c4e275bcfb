#pragma once
// CDevicePageUI: the page of a device, a horizontal layout built from the device's page layout file,
// bound to the device's controller (devices/). The page owns its controller: the layout's root element
// (e.g. "NimbrelKeyboardDevice") makes the page of that kind, which makes its controller. It finds its
// own controls by name, binds the profile and lighting panels, the key and LED buttons and the battery
// display, turns the function tabs, and shows what the controller tells it through IDevicePage. The
// kinds' pages add their own controls and notifications.
//
// UI thread only. The controller reaches the page only through IDevicePage on the UI thread; the page
// tells it to forget the page before either goes.

#include "devices/DevicePageViews.h"
#include "devices/NimbrelUSBDevice.h"
#include "dui/HorizontalLayout.h"
#include "dui/UIDefine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDevicePageUI : public dui::CHorizontalLayoutUI, public dui::INotifyUI, public IDevicePage
{
public:
    static constexpr std::string_view kClassName = "DevicePageUI";
    // Light display the page gives every LED button when it binds it.
    static constexpr uint32_t kLedButtonWhite = 0xFFFFFF;

    // A page of the plain device controller (a device type without a kind of its own).
    CDevicePageUI();
    explicit CDevicePageUI(std::unique_ptr<CNimbrelUSBDevice> device);
    // Lets go of the tile and the notifications, tells the controller the page is gone, then ends the
    // controller (which stops all its work).
    ~CDevicePageUI() override;

    // The page of a controller, when it has one of this kind.
    static CDevicePageUI* Of(const CNimbrelUSBDevice* device);
    // The control of that name on a controller's page, and the bound button of a key or LED there;
    // nullptr when the controller has no page or the page no such control.
    static dui::CControlUI* ControlOf(const CNimbrelUSBDevice* device, std::string_view name);
    static dui::CControlUI* KeyButtonOf(const CNimbrelUSBDevice& device, int key);
    static dui::CControlUI* LedButtonOf(const CNimbrelUSBDevice& device, int led);

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;

    // Notification entry: routes the notifications of this page's own controls to HandleNotify.
    void Notify(dui::TNotifyUI& msg) override;

    // The controller.
    CNimbrelUSBDevice& Device() { return *device_; }
    const CNimbrelUSBDevice& Device() const { return *device_; }

    // Set-up, before InitPage: the layout the page was built from (empty: the page has no key or LED
    // buttons) and its battery display.
    void SetPageLayoutPath(std::string_view path) { pageLayoutPath_ = path; }
    const std::string& GetPageLayoutPath() const { return pageLayoutPath_; }
    void SetBatteryDisplay(dui::CControlUI* display);
    // Binds the page: the profile panel (the controller takes its current profile), the lighting panel,
    // the shipped light library for a fresh device folder, and the key and LED buttons of the key panel.
    // A kind binds its own panels, and registers for the notifications of its controls.
    virtual void InitPage();

    // Bindings.
    void SetTile(dui::CControlUI* tile) { tile_ = tile; }
    dui::CControlUI* GetTile() const { return tile_; }
    dui::CControlUI* GetBatteryDisplay() const { return batteryDisplay_; }
    dui::CControlUI* GetKeyPanel() const { return keyPanel_; }
    // The bound button of a key or LED, or nullptr.
    dui::CControlUI* GetKeyButton(int key) const;
    dui::CControlUI* GetLedButton(int led) const;
    // The page's control of that name (this page's tree only), or nullptr.
    dui::CControlUI* FindPageControl(std::string_view name);

    // The function tab 1-8: the controller learns it, the two function switches turn to its pages.
    virtual void SetFunctionTab(int tab);
    int GetFunctionTab() const { return device_->GetFunctionTab(); }
    // The lighting panel's single colour (kept here while the page has no panel).
    void SetLightColour(uint8_t red, uint8_t green, uint8_t blue);
    std::array<uint8_t, 3> GetLightColour();

    // A language key of a page, with the English the page shows while no language file has it.
    struct PageText
    {
        std::string_view key;
        std::string_view english;
    };
    static std::string Text(const PageText& text);

    // IDevicePage: the base page shows the lighting record, the battery and the profile list; the rest
    // is the kinds'.
    void RefreshPage() override {}
    void ShowLightRecord() override;
    void ShowKeyAssignments() override {}
    void ReloadProfiles() override { BindProfilePanel(); }
    void ShowApplyOutcome(const ProfileApplyOutcome&) override {}
    void ShowFramePreview() override {}
    void ShowBatteryRecord(const uint8_t* bytes, size_t length) override;
    void ShowBatteryPowered(bool powered) override;

protected:
    // The notification map: what the page does with a notification of one of its own controls.
    virtual void HandleNotify(dui::TNotifyUI& msg);
    // Registers the page as a notification receiver of its paint manager (once).
    void RegisterNotifier();
    // Sets up the page's profile panel ("DeviceProfileItem"); the controller takes its current profile.
    void BindProfilePanel();
    // Binds the page's lighting panel ("LightControlItem"): it learns the page's kind and the modes of
    // the device's model from "default_light.json". Nothing when the page has none.
    void BindLightPanel();
    ILightPanelView* LightPanel() const;
    // Binds the "DeviceKeyButton" children of a key panel by their names "key_N" and "light_N".
    void BindKeyButtons(dui::CControlUI* panel);
    // Binds the picture panel of that name as the key panel (the pad's and headset's pictures).
    void BindPicture(std::string_view panelName);

    dui::CControlUI* keyPanel_ = nullptr;
    dui::CControlUI* lightPanel_ = nullptr;

private:
    std::unique_ptr<CNimbrelUSBDevice> device_;
    dui::CControlUI* tile_ = nullptr;
    dui::CControlUI* batteryDisplay_ = nullptr;
    dui::CControlUI* functionSwitch_ = nullptr;
    dui::CControlUI* keyFunctionSwitch_ = nullptr;
    std::vector<dui::CControlUI*> keyButtons_; // index = key number
    std::vector<dui::CControlUI*> ledButtons_; // index = LED number
    std::array<uint8_t, 3> lightColour_{};
    std::string pageLayoutPath_;
    bool notifierRegistered_ = false;
};
