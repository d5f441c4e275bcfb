/*
 * Implements a device tile in the device row, a horizontal layout that holds a "select" option, a
 * "synchro" option and a name label. The select option's pictures come from the tile's kind and
 * role, and the synchro option mirrors whether the device is synchronised. Create builds the tile
 * from a layout, DoInit registers it as a notifier with its window's manager, and SetDevice links
 * it both ways with the device's page. Three one-shot timers drive it: the attach timer asks the
 * device on its worker whether it is online, and the answer starts the tile-state and presence
 * timers. Answers from the worker come back on the UI thread to whichever tile the device's page
 * names at that moment (Of), so a tile unlinked meanwhile gets none.
 */
#include "pages/DeviceOptionUI.h"

#include "devices/NimbrelUSBDevice.h"
#include "devices/SupportedDevices.h"
#include "dui/DialogBuilder.h"
#include "dui/Geometry.h"
#include "dui/Option.h"
#include "dui/PaintManager.h"
#include "pages/DevicePageUI.h"
#include "platform/DebugOutput.h"

namespace {

// Presence timer traces.
constexpr const char* kPresenceRegainedLine = "2.4gcesvdfherhue 2";
constexpr const char* kPresenceLostLine = "2.4gcesvdfherhue 3";

} // namespace

CDeviceOptionUI::CDeviceOptionUI()
{
    // The image names are set before any sub-control is found; FindSubControls shows them later.
    SetPictures(TileImagePrefix(kKindNone, 0));
}

CDeviceOptionUI::~CDeviceOptionUI()
{
    // The skin frees pages and tiles in no fixed order: whichever goes first unlinks the other.
    SetDevice(nullptr);
    // Without this, the manager would keep notifying a freed tile.
    if (notifierManager_)
        notifierManager_->RemoveNotifier(this);
}

CDeviceOptionUI* CDeviceOptionUI::Create(std::string_view layout, dui::CPaintManagerUI* manager,
                                         dui::IDialogBuilderCallback* factory)
{
    // The layout's root element "DeviceOption" is the tile itself, so the root's attributes (its size)
    // apply to it; a layout with another root is built as the tile's child.
    struct RootAsTile : dui::IDialogBuilderCallback
    {
        CDeviceOptionUI* tile;
        dui::IDialogBuilderCallback* next;
        // Only the first DeviceOption element becomes the tile; any later one goes to the next
        // factory.
        bool taken = false;
        dui::CControlUI* CreateControl(std::string_view name) override
        {
            if (!taken && dui::EqualsNoCase(name, kClassName)) {
                taken = true;
                return tile;
            }
            return next ? next->CreateControl(name) : nullptr;
        }
    };
    auto* tile = new CDeviceOptionUI;
    RootAsTile callback;
    callback.tile = tile;
    callback.next = factory;
    dui::CDialogBuilder builder;
    dui::CControlUI* root = builder.Create(layout, {}, &callback, manager);
    // On failure the tile is deleted here only if the builder never handed it out.
    if (!root) {
        if (!callback.taken)
            delete tile;
        return nullptr;
    }
    // A root that is not the tile becomes its child; if Add refuses it, both are deleted and
    // nothing is returned.
    if (root != tile && !tile->Add(root)) {
        delete root;
        delete tile;
        return nullptr;
    }
    // Sub-controls are found here as well as in DoInit, so a tile from Create has its options
    // before it joins a window.
    tile->FindSubControls();
    return tile;
}

std::string CDeviceOptionUI::GetClass() const
{
    return std::string(kClassName);
}

void* CDeviceOptionUI::GetInterface(std::string_view name)
{
    // Of finds the tile through this name, so the name must keep matching kClassName.
    if (name == kClassName)
        return this;
    if (name == IDeviceTileView::kInterfaceName)
        return static_cast<IDeviceTileView*>(this);
    return CHorizontalLayoutUI::GetInterface(name);
}

void CDeviceOptionUI::DoInit()
{
    CHorizontalLayoutUI::DoInit();
    FindSubControls();
    // Joining a window (again) moves the listening to that window's manager.
    if (m_pManager != notifierManager_) {
        if (notifierManager_)
            notifierManager_->RemoveNotifier(this);
        notifierManager_ = m_pManager;
        if (notifierManager_)
            notifierManager_->AddNotifier(this);
    }
}

void CDeviceOptionUI::FindSubControls()
{
    auto find = [this](std::string_view name) { return FindSubControl(name); };
    auto option = [](dui::CControlUI* c) {
        // A missing control leaves a null pointer; every user of select_, synchro_ and nameLabel_
        // checks for it.
        return c ? static_cast<dui::COptionUI*>(c->GetInterface("Option")) : nullptr;
    };
    select_ = option(find(kSelectName));
    synchro_ = option(find(kSynchroName));
    nameLabel_ = find(kNameLabelName);
    ShowPictures();
}

void CDeviceOptionUI::DoEvent(dui::TEventUI& event)
{
    if (event.Type == dui::UIEVENT_TIMER && event.pSender == this) {
        // Only timers set on this tile arrive here; OnTimer dispatches them by id.
        OnTimer(static_cast<dui::UINT>(event.wParam));
        return;
    }
    if (event.Type == dui::UIEVENT_BUTTONUP && IsEnabled() && m_pManager) {
        // A release inside the tile reports a selection change from the tile itself; a release
        // outside is swallowed. When the tile is disabled or has no manager, the event falls
        // through to the base layout.
        if (dui::PtInRect(m_rcItem, event.ptMouse))
            m_pManager->SendNotify(this, dui::DUI_MSGTYPE_SELECTCHANGED);
        return;
    }
    CHorizontalLayoutUI::DoEvent(event);
}

void CDeviceOptionUI::Notify(dui::TNotifyUI& msg)
{
    // Of all notifications from the manager, only the synchro option's selection change matters;
    // it repaints the select option.
    if (synchro_ && msg.pSender == synchro_ && msg.sType == dui::DUI_MSGTYPE_SELECTCHANGED)
        ShowPictures();
}

// Set-up ---------------------------------------------------------------------------------------------

void CDeviceOptionUI::SetDevice(CNimbrelUSBDevice* device)
{
    // The device's page knows its tile.
    if (CDevicePageUI* page = CDevicePageUI::Of(device_);
        page && device_ != device && page->GetTile() == this)
        page->SetTile(nullptr);
    // The old page is unlinked before device_ changes, because CDevicePageUI::Of is asked of
    // device_. A page now naming another tile keeps that link.
    device_ = device;
    if (CDevicePageUI* page = CDevicePageUI::Of(device_))
        page->SetTile(this);
}

void CDeviceOptionUI::ForgetDevice(const CNimbrelUSBDevice* device)
{
    // Unlike SetDevice, this leaves the page untouched and clears the link only if it names this
    // device.
    if (device_ == device)
        device_ = nullptr;
}

void CDeviceOptionUI::SetKindRole(int kind, int role)
{
    kind_ = kind;
    role_ = role;
    // Kind and role are stored even when there is no prefix; the pictures then stay as they were.
    if (const char* prefix = TileImagePrefix(kind, role))
        SetPictures(prefix);
}

void CDeviceOptionUI::SetPictures(const char* prefix)
{
    const std::string base = std::string(kTileImageFolder) + prefix;
    normalImage_ = base + kTileImageNormal;
    selectedImage_ = base + kTileImageSelected;
    synchroNormalImage_ = base + kTileImageSynchroNormal;
    synchroSelectedImage_ = base + kTileImageSynchroSelected;
    // The tooltip key is the prefix followed by "name_text".
    if (select_)
        select_->SetToolTip(std::string(prefix) + "name_text");
    ShowPictures();
}

void CDeviceOptionUI::ShowPictures()
{
    if (!select_)
        return;
    const bool synchronised = IsSynchronised();
    // The disabled picture equals the normal one, so a disabled tile looks like an unselected one.
    const std::string& normal = synchronised ? synchroNormalImage_ : normalImage_;
    select_->SetNormalImage(normal);
    select_->SetDisabledImage(normal);
    select_->SetAttribute("selectedimage", synchronised ? synchroSelectedImage_ : selectedImage_);
}

void CDeviceOptionUI::BindPage(std::string_view tabLayout, int page)
{
    tabLayout_ = tabLayout;
    page_ = page;
}

void CDeviceOptionUI::SetPowerPage(std::string_view layout, int page)
{
    powerLayout_ = layout;
    powerPage_ = page;
}

void CDeviceOptionUI::SetGroup(std::string_view group)
{
    if (select_)
        select_->SetGroup(group);
}

void CDeviceOptionUI::SetNameText(std::string_view text)
{
    if (nameLabel_)
        nameLabel_->SetText(text);
}

// State ----------------------------------------------------------------------------------------------

void CDeviceOptionUI::SetShown(bool shown)
{
    // shown_ is what Attached and PresenceAnswered test to send a link change only when it alters
    // what the row shows.
    shown_ = shown;
    SetVisible(shown);
}

void CDeviceOptionUI::Select()
{
    if (select_)
        select_->Selected(true);
}

void CDeviceOptionUI::Unselect()
{
    if (select_)
        select_->Selected(false, false);
}

bool CDeviceOptionUI::IsSelected() const
{
    return select_ && select_->IsSelected();
}

void CDeviceOptionUI::SetSynchronised(bool on)
{
    if (!synchro_)
        return;
    synchro_->Selected(on, false);
    ShowPictures();
}

bool CDeviceOptionUI::IsSynchronised() const
{
    return synchro_ && synchro_->IsSelected();
}

// Timers ---------------------------------------------------------------------------------------------

void CDeviceOptionUI::StartAttachTimer()
{
    SetTimer(kAttachTimer, kAttachDelayMs);
}

void CDeviceOptionUI::StartPresenceTimer(dui::UINT elapseMs)
{
    // No presence polling happens without an open command link.
    if (device_ && device_->CommandLink().IsOpen())
        SetTimer(kPresenceTimer, elapseMs);
}

void CDeviceOptionUI::OnTimer(dui::UINT id)
{
    // Killing first makes every timer one-shot; each handler re-arms its own. With no device, all
    // of them stop.
    KillTimer(id);
    if (!device_)
        return;
    switch (id) {
    case kTileStateTimer:
        OnTileState();
        break;
    case kAttachTimer:
        OnAttach();
        break;
    case kPresenceTimer:
        OnPresence();
        break;
    default:
        break;
    }
}

CDeviceOptionUI* CDeviceOptionUI::Of(CNimbrelUSBDevice* device)
{
    const CDevicePageUI* page = CDevicePageUI::Of(device);
    dui::CControlUI* tile = page ? page->GetTile() : nullptr;
    // Null when the device has no page, or its page has no tile.
    return tile ? static_cast<CDeviceOptionUI*>(tile->GetInterface(kClassName)) : nullptr;
}

void CDeviceOptionUI::RunOnDevice(std::string_view key, void (CNimbrelUSBDevice::*operation)())
{
    CNimbrelUSBDevice* device = device_;
    // The work captures the device, not the tile, so it runs even if the tile goes away; device_
    // must be non-null here.
    device->PostDeviceWork(key, [device, operation](platform::Event&) { (device->*operation)(); });
}

// Each timer asks the device on its worker; the answer comes back here on the UI thread, to the tile
// the device has then.
void CDeviceOptionUI::OnAttach()
{
    CNimbrelUSBDevice* device = device_;
    device->AskDevice(
        "attach",
        [device](platform::Event&) {
            // Only a wireless device with an open command link counts as wireless here. A wired
            // device answers {false, true}, so it is always online.
            const bool wireless = device->IsWireless() && device->CommandLink().IsOpen();
            return AttachAnswer{wireless, !wireless || device->IsWirelessOnline()};
        },
        [device](AttachAnswer answer) {
            if (CDeviceOptionUI* tile = Of(device))
                tile->Attached(answer);
        });
}

void CDeviceOptionUI::Attached(AttachAnswer answer)
{
    if (!answer.online) {
        // The owner takes a lost device off the row (closing what belongs to it) before the tile
        // hides; without an owner the tile still hides.
        if (shown_) {
            SendWirelessLink(false);
            SetShown(false);
        }
        // An offline device is asked again after kAttachRetryMs; the row hears of the loss only
        // once, while the tile is still shown.
        SetTimer(kAttachTimer, kAttachRetryMs);
        return;
    }
    if (answer.wireless)
        SendWirelessLink(true);
    RunOnDevice("attached", &CNimbrelUSBDevice::OnAttached);
    SetTimer(kTileStateTimer, kTileStateMs);
    // A battery refresh needs the command link, since the device is asked over it.
    if (device_->IsBatteryPowered() && device_->CommandLink().IsOpen())
        device_->StartBatteryRefresh();
    if (device_->IsWireless())
        StartPresenceTimer(kFirstPresenceMs);
}

void CDeviceOptionUI::OnTileState()
{
    // Frames and the page's preview are not the tile's: the painting thread hands each finished frame on
    // (CNimbrelUSBDevice::FrameReady). The synchronised option shows whether the device takes part,
    // whatever set or cleared it.
    if (device_->IsSynchronised() != IsSynchronised())
        SetSynchronised(device_->IsSynchronised());
    // Nobody sees the tile while the window is in the tray: WindowShown starts the watch again.
    if (device_->CommandLink().IsOpen() && !device_->IsWindowHidden())
        SetTimer(kTileStateTimer, kTileStateMs);
}

void CDeviceOptionUI::WindowShown()
{
    // Restarts the tile-state watch, which OnTileState stopped while the window was hidden.
    if (device_ && device_->CommandLink().IsOpen())
        OnTileState();
}

void CDeviceOptionUI::OnPresence()
{
    if (!device_->IsWireless())
        return;
    CNimbrelUSBDevice* device = device_;
    device->AskDevice(
        "presence", [device](platform::Event&) { return device->IsWirelessOnline(); },
        [device](bool online) {
            if (CDeviceOptionUI* tile = Of(device))
                tile->PresenceAnswered(online);
        });
}

void CDeviceOptionUI::PresenceAnswered(bool online)
{
    // The device may have changed or been forgotten between the question and this answer.
    if (!device_ || !device_->IsWireless())
        return;
    // Only a change is reported: online while hidden means the device was regained, offline while
    // shown means it was lost. shown_ itself is not changed here.
    if (online) {
        if (!shown_) {
            platform::DebugOutput(kPresenceRegainedLine);
            SendWirelessLink(true);
            if (device_->IsBatteryPowered())
                RunOnDevice("battery", &CNimbrelUSBDevice::RefreshBattery);
        }
    } else if (shown_) {
        platform::DebugOutput(kPresenceLostLine);
        SendWirelessLink(false);
    }
    // Polling goes on at kPresenceMs whatever the answer, for as long as the command link stays
    // open.
    if (device_ && device_->IsWireless() && device_->CommandLink().IsOpen())
        SetTimer(kPresenceTimer, kPresenceMs);
}

void CDeviceOptionUI::SendWirelessLink(bool present)
{
    // Without a dispatcher, the change is not sent anywhere.
    if (IUiDispatcher* dispatcher = device_->GetUiDispatcher())
        dispatcher->WirelessLinkChanged(device_->GetDeviceIndex(), present);
}
