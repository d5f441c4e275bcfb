#include "app/DevicePages.h"

#include "devices/DevicePageViews.h"
#include "devices/NimbrelUSBDevice.h"
#include "devices/SupportedDevices.h"
#include "dui/Container.h"
#include "dui/TabLayout.h"
#include "dui/WindowMessages.h"
#include "pages/DeviceOptionUI.h"
#include "pages/DevicePageUI.h"
#include "panels/MpDevicePowerUI.h"
#include "platform/DebugOutput.h"
#include "platform/Event.h"
#include "platform/WindowMessages.h"

#include <utility>

namespace {

constexpr const char* kWirelessLostLine = "2.4gcesvdfherhue 1";

} // namespace

CDevicePages::CDevicePages(dui::CPaintManagerUI& paintManager, dui::IDialogBuilderCallback* factory,
                           dui::HWND owner, Hooks hooks)
    : paintManager_(paintManager), factory_(factory), owner_(owner), hooks_(std::move(hooks))
{
    dispatcher_.owner = owner;
}

void CDevicePages::OwnerDispatcher::DeviceWorkQueued()
{
    dui::PostMessage(owner, UM_DEVICE_WORK_DONE, 0, 0);
}

void CDevicePages::OwnerDispatcher::WirelessLinkChanged(int deviceIndex, bool present)
{
    dui::SendMessage(owner, UM_WIRELESS_LINK, static_cast<dui::WPARAM>(deviceIndex), present ? 1 : 0);
}

// The pages, tiles and battery displays belong to the window's control tree; they outlive this object
// and the controllers their pages own with them (the host tells those to forget the dispatcher).
CDevicePages::~CDevicePages() = default;

// Start-up and arrival -------------------------------------------------------------------------------

void CDevicePages::CreateBuiltInPages()
{
    host_.AddBuiltInDevices();
}

CNimbrelUSBDevice* CDevicePages::MakeController(int typeIndex)
{
    const DeviceTypeEntry& type = DeviceTypeTable()[static_cast<size_t>(typeIndex)];
    const DeviceXmlEntry& pageEntry = DeviceXmlTable()[static_cast<size_t>(typeIndex)];
    built_ = {};
    dui::CContainerUI* tileRow = FindContainer(kTileRowName);
    dui::CTabLayoutUI* pageSwitch = FindTab(kPageSwitchName);
    dui::CContainerUI* powerSwitch = FindContainer(type.powerSwitch.c_str());
    if (!tileRow || !pageSwitch || !powerSwitch)
        return nullptr;

    // Battery display, page and tile, in this order; nothing stays when one does not build.
    dui::CDialogBuilder batteryBuilder;
    dui::CControlUI* battery = batteryBuilder.Create(kBatteryDisplayLayout, {}, factory_, &paintManager_);
    dui::CDialogBuilder pageBuilder;
    dui::CControlUI* pageRoot =
        battery ? pageBuilder.Create(pageEntry.pageLayout, {}, factory_, &paintManager_) : nullptr;
    auto* page =
        pageRoot ? static_cast<CDevicePageUI*>(pageRoot->GetInterface(CDevicePageUI::kClassName)) : nullptr;
    CDeviceOptionUI* tile =
        page ? CDeviceOptionUI::Create(type.optionLayout, &paintManager_, factory_) : nullptr;
    if (!tile) {
        delete pageRoot;
        delete battery;
        return nullptr;
    }

    powerSwitch->Add(battery);
    if (auto* view =
            static_cast<IBatteryDisplayView*>(battery->GetInterface(IBatteryDisplayView::kInterfaceName)))
        view->SetDeviceKind(type.kind, type.role);
    batteryDisplays_.push_back(battery);

    paintManager_.InitControls(page);
    page->SetPageLayoutPath(pageEntry.pageLayout);
    built_ = {page, tile, battery};
    return &page->Device();
}

void CDevicePages::ControllerAdded(CNimbrelUSBDevice& device, int typeIndex)
{
    const DeviceTypeEntry& type = DeviceTypeTable()[static_cast<size_t>(typeIndex)];
    const Built built = std::exchange(built_, {});
    if (!built.page || &built.page->Device() != &device)
        return;
    dui::CTabLayoutUI* pageSwitch = FindTab(kPageSwitchName);
    dui::CContainerUI* tileRow = FindContainer(kTileRowName);
    dui::CContainerUI* powerSwitch = FindContainer(type.powerSwitch.c_str());
    built.page->SetBatteryDisplay(built.battery);
    if (auto* display =
            static_cast<CMpDevicePowerUI*>(built.battery->GetInterface(CMpDevicePowerUI::kClassName)))
        display->SetRecordListener([this, &device](const uint8_t* bytes, size_t length) {
            if (hooks_.batteryRecord)
                hooks_.batteryRecord(device, bytes, length);
        });
    built.page->InitPage();
    pageSwitch->Add(built.page);
    platform::DebugPrintf("device page created: %s\n", type.typeName.c_str());

    CDeviceOptionUI* tile = built.tile;
    tileRow->Add(tile);
    tile->SetSynchronised(false);
    tile->SetGroup(type.tabGroup);
    tile->BindPage(kPageSwitchName, pageSwitch->GetItemIndex(built.page));
    tile->SetPowerPage(type.powerSwitch, powerSwitch->GetItemIndex(built.battery));
    tile->SetKindRole(type.kind, type.role);
    tile->SetShown(false);
    tile->SetNameText(type.typeName);
    tile->SetDevice(&device);
}

void CDevicePages::DevicesChanged()
{
    UpdateNoDeviceLink();
    RefreshWindowState();
}

// Links ----------------------------------------------------------------------------------------------

void CDevicePages::CommandLinkOpened(CNimbrelUSBDevice& device, bool receiver)
{
    CDeviceOptionUI* tile = CDeviceOptionUI::Of(&device);
    const int index = TileIndexOf(tile);
    if (index < 0)
        return;
    // A receiver's tile appears once the device answers there (the attach timer reports it).
    if (!receiver)
        ShowTile(index, true, FirstShownTile(-1, false) < 0);
    tile->StartAttachTimer();
}

void CDevicePages::CommandLinkClosed(CNimbrelUSBDevice& device)
{
    const int index = TileIndexOf(CDeviceOptionUI::Of(&device));
    if (index >= 0)
        HideTileAndReselect(index);
}

void CDevicePages::PartnerLinkMoved(CNimbrelUSBDevice& device, bool toReceiver)
{
    CDeviceOptionUI* tile = CDeviceOptionUI::Of(&device);
    if (!tile)
        return;
    if (toReceiver)
        tile->StartPresenceTimer(CDeviceOptionUI::kFirstPresenceMs);
    else
        tile->StartAttachTimer();
}

// Tiles ----------------------------------------------------------------------------------------------

void CDevicePages::ShowTile(int index, bool visible, bool select)
{
    const std::vector<CDeviceOptionUI*> tiles = Tiles();
    if (index < 0 || index >= static_cast<int>(tiles.size()))
        return;
    CDeviceOptionUI* tile = tiles[static_cast<size_t>(index)];
    tile->SetShown(visible);
    if (!visible && tile->GetDevice() && hooks_.deviceHidden)
        hooks_.deviceHidden(*tile->GetDevice());
    if (select) {
        ShowPagesOf(*tile);
        tile->Select();
    }

    int shown = 0;
    int synchronised = 0;
    for (const CDeviceOptionUI* t : tiles) {
        if (t->IsShown()) {
            ++shown;
            synchronised += t->IsSynchronised() ? 1 : 0;
        }
    }
    if (dui::CControlUI* noDevice = Find(kNoDeviceName))
        noDevice->SetVisible(shown == 0);
    platform::DebugPrintf("device tiles shown %d, No_device_Link %s\n", shown,
                          shown == 0 ? "shown" : "hidden");
    if (shown == 0) {
        SelectPage(kPowerSwitchName, 0);
        SelectPage(kPageSwitchName, 0);
    }
    // Synchronised lighting needs two shown devices.
    if (shown < 2) {
        for (CNimbrelUSBDevice* device : AllDevices())
            device->SetSynchronised(false);
    }
    if (synchronised < 2) {
        for (CDeviceOptionUI* t : tiles)
            t->SetSynchronised(false);
    }
}

void CDevicePages::HideTileAndReselect(int index)
{
    const std::vector<CDeviceOptionUI*> tiles = Tiles();
    if (index < 0 || index >= static_cast<int>(tiles.size()))
        return;
    CDeviceOptionUI* tile = tiles[static_cast<size_t>(index)];
    const bool hadSelection = tile->IsShown() && tile->IsSelected();
    if (hadSelection) {
        if (hooks_.closeChildWindows)
            hooks_.closeChildWindows();
        if (hooks_.stopKeyCapture)
            hooks_.stopKeyCapture();
    }
    // The selection stays where it is unless it leaves with this tile.
    int other = hadSelection ? -1 : FirstShownTile(index, true);
    if (other < 0)
        other = FirstShownTile(index, false);
    ShowTile(index, false, false);
    tile->Unselect();
    if (other >= 0)
        ShowTile(other, true, true);
}

void CDevicePages::OnWirelessLink(int tileIndex, bool present)
{
    // The index is the one the device sends: its device index, which its tile carries.
    int index = -1;
    const std::vector<CDeviceOptionUI*> tiles = Tiles();
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i]->GetDevice() && tiles[i]->GetDevice()->GetDeviceIndex() == tileIndex) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0)
        return;
    if (!present) {
        HideTileAndReselect(index);
        platform::DebugOutput(kWirelessLostLine);
        return;
    }
    if (!tiles[static_cast<size_t>(index)]->IsShown())
        ShowTile(index, true, FirstShownTile(index, false) < 0);
}

void CDevicePages::OnSelectionChanged()
{
    const std::vector<CDeviceOptionUI*> tiles = Tiles();
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i]->IsSelected()) {
            currentTile_ = static_cast<int>(i);
            ShowPagesOf(*tiles[i]);
            return;
        }
    }
}

void CDevicePages::SelectNeighbour(int direction)
{
    const std::vector<CDeviceOptionUI*> tiles = Tiles();
    std::vector<int> shown;
    int at = -1;
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (!tiles[i]->IsShown())
            continue;
        if (at < 0 && tiles[i]->IsSelected())
            at = static_cast<int>(shown.size());
        shown.push_back(static_cast<int>(i));
    }
    if (shown.empty())
        return;
    const int step = direction < 0 ? -1 : 1;
    const int target = at < 0 ? 0 : at + step;
    if (target < 0 || target >= static_cast<int>(shown.size()))
        return;
    ShowTile(shown[static_cast<size_t>(target)], true, true);
    OnSelectionChanged();
}

void CDevicePages::UpdateNoDeviceLink()
{
    if (dui::CControlUI* noDevice = Find(kNoDeviceName))
        noDevice->SetVisible(FirstShownTile(-1, false) < 0);
}

CNimbrelUSBDevice* CDevicePages::CurrentDevice() const
{
    const std::vector<CDeviceOptionUI*> tiles = Tiles();
    const int index = FirstShownTile(-1, true);
    return index < 0 ? nullptr : tiles[static_cast<size_t>(index)]->GetDevice();
}

std::vector<CDeviceOptionUI*> CDevicePages::Tiles() const
{
    std::vector<CDeviceOptionUI*> tiles;
    dui::CContainerUI* container = FindContainer(kTileRowName);
    if (!container)
        return tiles;
    for (int i = 0; i < container->GetCount(); ++i) {
        dui::CControlUI* child = container->GetItemAt(i);
        if (child && child->GetClass() == CDeviceOptionUI::kClassName)
            tiles.push_back(static_cast<CDeviceOptionUI*>(child->GetInterface(CDeviceOptionUI::kClassName)));
    }
    return tiles;
}

// Helpers --------------------------------------------------------------------------------------------

int CDevicePages::TileIndexOf(const CDeviceOptionUI* tile) const
{
    const std::vector<CDeviceOptionUI*> tiles = Tiles();
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i] == tile)
            return static_cast<int>(i);
    }
    return -1;
}

int CDevicePages::FirstShownTile(int except, bool selectedOnly) const
{
    const std::vector<CDeviceOptionUI*> tiles = Tiles();
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (static_cast<int>(i) != except && tiles[i]->IsShown() && (!selectedOnly || tiles[i]->IsSelected()))
            return static_cast<int>(i);
    }
    return -1;
}

void CDevicePages::ShowPagesOf(const CDeviceOptionUI& tile)
{
    // Only the page on show mirrors its device's lighting.
    for (CNimbrelUSBDevice* device : AllDevices())
        device->SetLivePreview(device == tile.GetDevice() && tile.GetPageIndex() >= 0);
    if (dui::CControlUI* pages = Find(tile.GetTabLayoutName().c_str())) {
        pages->SetVisible(tile.GetPageIndex() >= 0);
        if (tile.GetPageIndex() >= 0)
            SelectPage(tile.GetTabLayoutName().c_str(), tile.GetPageIndex());
    }
    if (dui::CControlUI* power = Find(tile.GetPowerLayoutName().c_str())) {
        power->SetVisible(tile.GetPowerPage() >= 0);
        if (tile.GetPowerPage() >= 0)
            SelectPage(tile.GetPowerLayoutName().c_str(), tile.GetPowerPage());
    }
    if (const CNimbrelUSBDevice* device = tile.GetDevice())
        platform::DebugPrintf("device page shown: %s\n", device->GetTypeName().c_str());
}

dui::CControlUI* CDevicePages::Find(const char* name) const
{
    return name && *name ? paintManager_.FindControl(name) : nullptr;
}

dui::CContainerUI* CDevicePages::FindContainer(const char* name) const
{
    dui::CControlUI* control = Find(name);
    return control ? static_cast<dui::CContainerUI*>(control->GetInterface("Container")) : nullptr;
}

dui::CTabLayoutUI* CDevicePages::FindTab(const char* name) const
{
    dui::CControlUI* control = Find(name);
    return control ? static_cast<dui::CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
}

void CDevicePages::SelectPage(const char* name, int page) const
{
    if (dui::CTabLayoutUI* tab = FindTab(name))
        tab->SelectItem(page);
}

void CDevicePages::RefreshWindowState() const
{
    if (hooks_.refreshWindowState)
        hooks_.refreshWindowState();
}
