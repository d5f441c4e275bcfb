// The device page's bindings: the base finds its own controls by name, binds the profile and lighting
// panels, the key and LED buttons and the battery display, and turns the function tabs. UI thread only.

#include "pages/DevicePageUI.h"

#include "devices/DeviceKinds.h"
#include "devices/IndexedControlName.h"
#include "devices/LightingLists.h"
#include "devices/SupportedDevices.h"
#include "dui/PaintManager.h"
#include "dui/ResourceManager.h"
#include "dui/TabLayout.h"
#include "platform/DebugOutput.h"
#include "profiles/StorageHelpers.h"

#include <algorithm>

namespace {

// InitPage takes the first direct child reporting this class as the key panel, and BindKeyButtons
// binds only children reporting kKeyButtonClass.
constexpr std::string_view kKeyPanelClass = "SelectPanel";
constexpr std::string_view kKeyButtonClass = "DeviceKeyButton";
constexpr std::string_view kFunctionSwitch = "device_function_switch";
constexpr std::string_view kKeyFunctionSwitch = "device_key_function_switch";
// Button names split into a prefix and a number: "key_3" binds key slot 3, "light_3" binds LED
// slot 3, and any other prefix is skipped.
constexpr std::string_view kKeyPrefix = "key_";
constexpr std::string_view kLedPrefix = "light_";
constexpr std::string_view kProfilePanelName = "DeviceProfileItem";
constexpr std::string_view kLightPanelName = "LightControlItem";
// The highest brightness level and speed the lighting panel's sliders offer.
constexpr int kLightLevelMax = 4;
// Marks a switch page that SelectSwitchPage leaves alone, so a tab can turn just one of the two
// switches.
constexpr int kUnchanged = -1;

// Pages of the two function switches for a function tab.
struct FunctionTabRow
{
    int tab;
    bool wiredKeyboardOrMouseOnly; // the row applies to kinds 1 and 2 only
    int functionPage;
    int keyFunctionPage; // kUnchanged leaves the switch as it is
};
// Rows are searched in order and the first match wins. Tab 4 on a keyboard or mouse kind takes {3,
// unchanged}, and on any other kind falls through to {0, 2}. A tab not listed, such as 1, gets
// kOtherTab.
constexpr FunctionTabRow kFunctionTabs[] = {
    {2, false, 0, 1},         {6, false, 0, 1}, {3, false, 1, kUnchanged}, {8, false, 1, kUnchanged},
    {4, true, 3, kUnchanged}, {4, false, 0, 2}, {7, false, 0, 2},          {5, false, 2, kUnchanged},
};
// Unlike the listed rows, this fallback turns both switches to page 0, because its key page is 0
// and not kUnchanged.
constexpr FunctionTabRow kOtherTab = {0, false, 0, 0};

// Returns a reference into static storage, so the row stays valid after the call. For example, tab
// 3 with any kind gives function page 1 and leaves the key switch as it is.
const FunctionTabRow& FunctionTabPages(int tab, int kind)
{
    const bool wired = kind == kKindKeyboard || kind == kKindMouse;
    for (const FunctionTabRow& row : kFunctionTabs)
        if (row.tab == tab && (!row.wiredKeyboardOrMouseOnly || wired))
            return row;
    return kOtherTab;
}

// Only a control that answers the "TabLayout" interface is turned; any other control is left
// alone. The control must not be null, and both callers check this first.
void SelectSwitchPage(dui::CControlUI* control, int page)
{
    if (page == kUnchanged)
        return;
    if (auto* tab = static_cast<dui::CTabLayoutUI*>(control->GetInterface("TabLayout")))
        tab->SelectItem(page);
}

template <class View>
View* ViewOf(dui::CControlUI* control)
{
    // A null control, or one that does not offer View::kInterfaceName, gives nullptr, so callers
    // can pass members that were never bound.
    return control ? static_cast<View*>(control->GetInterface(View::kInterfaceName)) : nullptr;
}

// The kind the panels know a device by: a receiver's kind is its family's wired one.
int PanelKind(int kind)
{
    // A kind with a family entry maps to that family's wiredKind; a kind with no family passes
    // through unchanged.
    const DeviceFamilyEntry* family = FindFamily(kind);
    return family ? family->wiredKind : kind;
}

} // namespace

CDevicePageUI::CDevicePageUI() : CDevicePageUI(std::make_unique<CNimbrelUSBDevice>()) {}

CDevicePageUI::CDevicePageUI(std::unique_ptr<CNimbrelUSBDevice> device) : device_(std::move(device))
{
    // The controller learns its page at once so its IDevicePage calls reach this page; the
    // destructor clears the link again.
    device_->SetPage(this);
}

CDevicePageUI::~CDevicePageUI()
{
    // The skin frees pages and tiles in no fixed order: whichever goes first unlinks the other.
    if (auto* tile = ViewOf<IDeviceTileView>(tile_))
        tile->ForgetDevice(device_.get());
    // Only a registration that succeeded is undone, because RegisterNotifier keeps AddNotifier's
    // result.
    if (notifierRegistered_ && GetManager())
        GetManager()->RemoveNotifier(this);
    // The link is cleared before the controller is reset, so the controller holds no pointer to
    // this page while it ends.
    device_->SetPage(nullptr);
    device_.reset();
}

CDevicePageUI* CDevicePageUI::Of(const CNimbrelUSBDevice* device)
{
    // dynamic_cast gives nullptr when the controller's page is some other IDevicePage type, so
    // callers never get a page of the wrong class.
    return device ? dynamic_cast<CDevicePageUI*>(device->GetPage()) : nullptr;
}

dui::CControlUI* CDevicePageUI::ControlOf(const CNimbrelUSBDevice* device, std::string_view name)
{
    CDevicePageUI* page = Of(device);
    return page ? page->FindSubControl(name) : nullptr;
}

dui::CControlUI* CDevicePageUI::KeyButtonOf(const CNimbrelUSBDevice& device, int key)
{
    const CDevicePageUI* page = Of(&device);
    return page ? page->GetKeyButton(key) : nullptr;
}

dui::CControlUI* CDevicePageUI::LedButtonOf(const CNimbrelUSBDevice& device, int led)
{
    const CDevicePageUI* page = Of(&device);
    return page ? page->GetLedButton(led) : nullptr;
}

std::string CDevicePageUI::GetClass() const
{
    return std::string(kClassName);
}

void* CDevicePageUI::GetInterface(std::string_view name)
{
    // Answering IDevicePage by name lets ViewOf<IDevicePage> find this page through its control.
    if (name == kClassName)
        return this;
    if (name == IDevicePage::kInterfaceName)
        return static_cast<IDevicePage*>(this);
    return CHorizontalLayoutUI::GetInterface(name);
}

void CDevicePageUI::Notify(dui::TNotifyUI& msg)
{
    if (!msg.pSender)
        return;
    // Every page receives every notification of the window; only the sender that is a control of this
    // page (found by its name in this page's own tree) belongs here.
    if (FindPageControl(msg.pSender->GetName()) != msg.pSender)
        return;
    platform::DebugOutput("测试成功   、n");
    HandleNotify(msg);
}

// The base ignores every notification; a kind overrides this to act on its own controls.
void CDevicePageUI::HandleNotify(dui::TNotifyUI&) {}

dui::CControlUI* CDevicePageUI::FindPageControl(std::string_view name)
{
    // An empty name finds nothing, so an unnamed sender is never taken as one of this page's
    // controls in Notify.
    if (name.empty())
        return nullptr;
    return FindSubControl(name);
}

std::string CDevicePageUI::Text(const PageText& text)
{
    const std::string shown = dui::CResourceManager::GetInstance()->GetText(text.key, "text");
    // A lookup that comes back equal to the key is treated as missing, and the English text is
    // shown instead.
    return shown == text.key ? std::string(text.english) : shown;
}

void CDevicePageUI::ShowBatteryRecord(const uint8_t* bytes, size_t length)
{
    if (auto* view = ViewOf<IBatteryDisplayView>(batteryDisplay_))
        view->ShowBatteryRecord(bytes, length);
}

void CDevicePageUI::ShowBatteryPowered(bool powered)
{
    if (auto* view = ViewOf<IBatteryDisplayView>(batteryDisplay_))
        view->SetBatteryPowered(powered);
}

void CDevicePageUI::RegisterNotifier()
{
    // A page with no manager yet, or whose AddNotifier failed, stays unregistered, and a later
    // call tries again.
    if (!notifierRegistered_ && GetManager())
        notifierRegistered_ = GetManager()->AddNotifier(this);
}

void CDevicePageUI::SetBatteryDisplay(dui::CControlUI* display)
{
    batteryDisplay_ = display;
    // The new display is shown the controller's current power state straight away.
    ShowBatteryPowered(device_->IsBatteryPowered());
}

dui::CControlUI* CDevicePageUI::GetKeyButton(int key) const
{
    // A negative or out-of-range number gives nullptr, and so does a slot that was never bound.
    return key >= 0 && key < static_cast<int>(keyButtons_.size()) ? keyButtons_[key] : nullptr;
}

dui::CControlUI* CDevicePageUI::GetLedButton(int led) const
{
    return led >= 0 && led < static_cast<int>(ledButtons_.size()) ? ledButtons_[led] : nullptr;
}

void CDevicePageUI::InitPage()
{
    BindProfilePanel();
    BindLightPanel();
    device_->PrepareLightLibrary();
    // Without a layout path, the key and LED counts become 0 and both tables are emptied, so every
    // button lookup gives nullptr.
    if (pageLayoutPath_.empty()) {
        device_->SetKeyCount(0);
        device_->SetLedCount(0);
        keyButtons_.clear();
        ledButtons_.clear();
        return;
    }
    // Reset first so a panel from an earlier binding is not kept when no child of that class is
    // found now.
    keyPanel_ = nullptr;
    for (int i = 0; i < GetCount(); ++i) {
        dui::CControlUI* child = GetItemAt(i);
        if (child && child->GetClass() == kKeyPanelClass) {
            keyPanel_ = child;
            break;
        }
    }
    if (keyPanel_)
        BindKeyButtons(keyPanel_);
}

void CDevicePageUI::BindProfilePanel()
{
    // SetUpProfiles returns the profile id the controller takes; a page without the panel leaves
    // the controller's profile as it was.
    if (auto* view = ViewOf<IProfilePanelView>(FindPageControl(kProfilePanelName)))
        device_->SetProfileId(view->SetUpProfiles(PanelKind(device_->GetKind()), device_->DataFolder(),
                                                  device_->DefaultDataFile()));
}

void CDevicePageUI::BindLightPanel()
{
    dui::CControlUI* panel = FindPageControl(kLightPanelName);
    auto* view = ViewOf<ILightPanelView>(panel);
    if (!view)
        return;
    lightPanel_ = panel;
    view->SetPanelType(PanelKind(device_->GetKind()));
    const LightingLists lists =
        ReadLightingLists(readjsonFile(device_->DefaultDataFolder() + kDefaultLightingFile), Json::Value(),
                          std::max(device_->GetDeviceIndex(), 0));
    view->SetModeList(lists.effectNames, lists.effectVisible, kLightLevelMax, kLightLevelMax);
    ShowLightRecord();
}

ILightPanelView* CDevicePageUI::LightPanel() const
{
    return ViewOf<ILightPanelView>(lightPanel_);
}

void CDevicePageUI::ShowLightRecord()
{
    if (ILightPanelView* view = LightPanel())
        view->ShowRecord(device_->GetLightEffect());
}

void CDevicePageUI::BindKeyButtons(dui::CControlUI* panel)
{
    auto* container = static_cast<dui::IContainerUI*>(panel->GetInterface("IContainer"));
    // A panel that is not a container binds nothing and keeps the earlier tables.
    if (!container)
        return;
    // A page bound again forgets its earlier buttons.
    keyButtons_.assign(static_cast<size_t>(device_->GetKeyCount()), nullptr);
    ledButtons_.assign(static_cast<size_t>(device_->GetLedCount()), nullptr);
    for (int i = 0; i < container->GetCount(); ++i) {
        dui::CControlUI* button = container->GetItemAt(i);
        if (!button || button->GetClass() != kKeyButtonClass)
            continue;
        const auto name = SplitIndexedName(button->GetName());
        if (!name || name->number < 0)
            continue;
        const auto index = static_cast<size_t>(name->number);
        if (SamePrefix(name->prefix, kKeyPrefix) && index < keyButtons_.size()) {
            // A later button with the same number replaces the earlier one.
            keyButtons_[index] = button;
        } else if (SamePrefix(name->prefix, kLedPrefix) && index < ledButtons_.size()) {
            ledButtons_[index] = button;
            if (auto* display = ViewOf<IKeyButtonDisplay>(button))
                display->SetLightDisplay(kLedButtonWhite, 255, true);
        }
    }
}

void CDevicePageUI::BindPicture(std::string_view panelName)
{
    if (dui::CControlUI* panel = FindPageControl(panelName)) {
        // Replaces any key panel InitPage found, and rebinds the buttons from this panel.
        keyPanel_ = panel;
        BindKeyButtons(panel);
    }
}

void CDevicePageUI::SetFunctionTab(int tab)
{
    // The controller learns the tab even when the switches are missing.
    device_->SetFunctionTab(tab);
    // Each switch is looked up once and cached; the lookup is retried only while it is still
    // missing.
    if (!functionSwitch_)
        functionSwitch_ = FindPageControl(kFunctionSwitch);
    if (!keyFunctionSwitch_)
        keyFunctionSwitch_ = FindPageControl(kKeyFunctionSwitch);
    if (!functionSwitch_ || !keyFunctionSwitch_)
        return;
    const FunctionTabRow& row = FunctionTabPages(tab, device_->GetKind());
    SelectSwitchPage(functionSwitch_, row.functionPage);
    SelectSwitchPage(keyFunctionSwitch_, row.keyFunctionPage);
}

void CDevicePageUI::SetLightColour(uint8_t red, uint8_t green, uint8_t blue)
{
    // The colour is cached first, so it survives while no panel is bound.
    lightColour_ = {red, green, blue};
    if (auto* view = ViewOf<ILightColourView>(lightPanel_))
        view->SetLightColour(red, green, blue);
}

std::array<uint8_t, 3> CDevicePageUI::GetLightColour()
{
    // The panel's current colour is read back into the cache. Without a panel, the last value set
    // is returned, or zeros if none was set.
    if (auto* view = ViewOf<ILightColourView>(lightPanel_))
        view->GetLightColour(lightColour_[0], lightColour_[1], lightColour_[2]);
    return lightColour_;
}
