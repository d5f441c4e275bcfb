#pragma once
// CDevicePages: the main window's device tiles and device pages, above the device host (CDeviceHost),
// which keeps the slots and the controllers and opens and closes their links. The pages observe the
// host: for each device type it wants they build the battery display, the page (which owns the
// controller) and the tile; they show, hide and select tiles as links open, close and move, and keep
// "No_device_Link" and the two tab layouts ("device_switch", "device_power_switch") in step with the
// shown tiles.
//
// Everything here runs on the UI thread, which never waits on a device (see CDeviceHost).

#include "devices/DeviceHost.h"
#include "devices/UiDispatcher.h"
#include "dui/DialogBuilder.h"
#include "dui/PaintManager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CNimbrelUSBDevice;
class CDeviceOptionUI;
class CDevicePageUI;
namespace dui {
class CContainerUI;
class CTabLayoutUI;
} // namespace dui

class CDevicePages final : private IDeviceHostObserver
{
public:
    // What the pages ask of the main window.
    struct Hooks
    {
        // Closes the open child windows (settings, about, colour picker, music).
        std::function<void()> closeChildWindows;
        // Stops key capture when it is running.
        std::function<void()> stopKeyCapture;
        // Refreshes the window state after a device change.
        std::function<void()> refreshWindowState;
        // A device's battery record reached its battery display; its tile was hidden (the device left).
        std::function<void(const CNimbrelUSBDevice& device, const uint8_t* bytes, size_t length)>
            batteryRecord;
        std::function<void(const CNimbrelUSBDevice& device)> deviceHidden;
    };

    // The paint manager holds the main layout (with "device_select_layout", "device_switch",
    // "device_power_switch" and "No_device_Link"); the factory builds the custom elements of the
    // device layouts; owner is the main window handle given to every page and used for sends.
    CDevicePages(dui::CPaintManagerUI& paintManager, dui::IDialogBuilderCallback* factory, dui::HWND owner,
                 Hooks hooks = {});
    ~CDevicePages();
    CDevicePages(const CDevicePages&) = delete;
    CDevicePages& operator=(const CDevicePages&) = delete;

    // The host of the devices the pages show; the slots the discovery thread fills.
    CDeviceHost& Host() { return host_; }
    CDeviceSlotList& Slots() { return host_.Slots(); }

    // Layout files the pages are built from (relative to the skin's resource path).
    static constexpr const char* kBatteryDisplayLayout = "XML\\CustomControlXML\\MpDevicePower.xml";
    // Names of the main layout's controls.
    static constexpr const char* kTileRowName = "device_select_layout";
    static constexpr const char* kPageSwitchName = "device_switch";
    static constexpr const char* kPowerSwitchName = "device_power_switch";
    static constexpr const char* kNoDeviceName = "No_device_Link";
    // A link switch to the receiver asks this often whether the device answers there.
    static constexpr int kOnlineQueryTries = CDeviceHost::kOnlineQueryTries;

    // Start-up: the mouse and keyboard pages with hidden tiles, before any device arrives.
    void CreateBuiltInPages();
    // The profile identifier every new page starts with (its profile panel replaces it).
    void SetInitialProfileId(std::string id) { host_.SetInitialProfileId(std::move(id)); }

    // UM_DEVICE_ARRIVED / UM_DEVICE_REMOVED for a slot (out-of-range slots are ignored).
    void OnDeviceArrived(int slot) { host_.OnDeviceArrived(slot); }
    void OnDeviceRemoved(int slot) { host_.OnDeviceRemoved(slot); }
    // UM_WIRELESS_LINK: the device with this index (the index it sends, that of its tile in the
    // row) lost (present false) or regained its wireless link.
    void OnWirelessLink(int tileIndex, bool present);

    // "selectchanged" from "device_select" / "synchro_device_select" (or a click on a tile): records
    // the first selected tile as current and shows its device page and battery page.
    void OnSelectionChanged();
    // "device_select_prev" / "device_select_next": selects the previous / next shown tile.
    void SelectNeighbour(int direction);
    // Shows "No_device_Link" exactly when no tile stands for a connected device.
    void UpdateNoDeviceLink();
    // UM_DEVICE_WORK_DONE: runs what the devices' workers handed to the UI thread; true when anything but
    // lighting previews ran.
    bool RunDeviceCompletions() { return host_.RunDeviceCompletions(); }
    // True when no device has work waiting, running or handed back.
    bool IsDeviceWorkIdle() const { return host_.IsDeviceWorkIdle(); }

    // Builds the battery display, page and hidden tile of the device type of that supported-device
    // row, with the page's controller; nothing when the row has no device type or a layout does not
    // build. Answers the controller.
    CNimbrelUSBDevice* CreateDevicePage(int row, int role) { return host_.AddDevice(row, role); }
    // Shows or hides the tile at index (and selects it and its pages); keeps "No_device_Link", the
    // tab layouts and the synchronised options in step.
    void ShowTile(int index, bool visible, bool select);
    // Hides the tile at index; the selection moves to another shown tile when the hidden one had it.
    void HideTileAndReselect(int index);

    // The device of the first tile that is both shown (connected) and selected; null when none.
    CNimbrelUSBDevice* CurrentDevice() const;
    // The tile the last selection change recorded as current; -1 before any.
    int CurrentTileIndex() const { return currentTile_; }
    // The tiles, in "device_select_layout" order.
    std::vector<CDeviceOptionUI*> Tiles() const;
    // The device lists by family.
    const std::vector<CNimbrelUSBDevice*>& Keyboards() const { return host_.Keyboards(); }
    // Every device, of every family (pads, mice, keyboards, headsets).
    std::vector<CNimbrelUSBDevice*> AllDevices() const { return host_.AllDevices(); }
    const std::vector<CNimbrelUSBDevice*>& Mice() const { return host_.Mice(); }
    const std::vector<CNimbrelUSBDevice*>& MousePads() const { return host_.MousePads(); }
    const std::vector<CNimbrelUSBDevice*>& Headsets() const { return host_.Headsets(); }
    const std::vector<dui::CControlUI*>& BatteryDisplays() const { return batteryDisplays_; }

private:
    // IDeviceHostObserver: the host's devices, shown.
    CNimbrelUSBDevice* MakeController(int typeIndex) override;
    void ControllerAdded(CNimbrelUSBDevice& device, int typeIndex) override;
    void CommandLinkOpened(CNimbrelUSBDevice& device, bool receiver) override;
    void CommandLinkClosed(CNimbrelUSBDevice& device) override;
    void PartnerLinkMoved(CNimbrelUSBDevice& device, bool toReceiver) override;
    void DevicesChanged() override;

    int TileIndexOf(const CDeviceOptionUI* tile) const;
    int FirstShownTile(int except, bool selectedOnly) const;
    // Shows the device page and battery page a tile names.
    void ShowPagesOf(const CDeviceOptionUI& tile);
    dui::CControlUI* Find(const char* name) const;
    dui::CContainerUI* FindContainer(const char* name) const;
    dui::CTabLayoutUI* FindTab(const char* name) const;
    // Selects a page of a tab layout by name (nothing when it is not a tab layout).
    void SelectPage(const char* name, int page) const;
    void RefreshWindowState() const;

    dui::CPaintManagerUI& paintManager_;
    dui::IDialogBuilderCallback* factory_;
    dui::HWND owner_;
    // The devices reach the owner window through it: UM_DEVICE_WORK_DONE posted, UM_WIRELESS_LINK sent.
    struct OwnerDispatcher final : IUiDispatcher
    {
        dui::HWND owner = nullptr;
        void DeviceWorkQueued() override;
        void WirelessLinkChanged(int deviceIndex, bool present) override;
    };
    OwnerDispatcher dispatcher_;
    Hooks hooks_;
    CDeviceHost host_{&dispatcher_, this};
    // What MakeController built for the controller it answered, until ControllerAdded places it.
    struct Built
    {
        CDevicePageUI* page = nullptr;
        CDeviceOptionUI* tile = nullptr;
        dui::CControlUI* battery = nullptr;
    };
    Built built_;
    std::vector<dui::CControlUI*> batteryDisplays_;
    int currentTile_ = -1;
};
