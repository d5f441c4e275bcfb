// The device base: its page bindings. The page is a horizontal layout built from the device's page
// layout; the base finds its own controls by name, binds the profile and lighting panels, the key and LED
// buttons and the battery display, and turns the function tabs. UI thread only.

#include "devices/NimbrelUSBDevice.h"

#include "devices/DeviceKinds.h"
#include "devices/IndexedControlName.h"
#include "devices/LightingLists.h"
#include "devices/SupportedDevices.h"
#include "dui/PaintManager.h"
#include "dui/TabLayout.h"
#include "platform/DebugOutput.h"
#include "profiles/LightLibrarySeed.h"
#include "profiles/StorageHelpers.h"

#include <algorithm>

namespace {

constexpr std::string_view kKeyPanelClass = "SelectPanel";
constexpr std::string_view kKeyButtonClass = "DeviceKeyButton";
constexpr std::string_view kFunctionSwitch = "device_function_switch";
constexpr std::string_view kKeyFunctionSwitch = "device_key_function_switch";
constexpr std::string_view kKeyPrefix = "key_";
constexpr std::string_view kLedPrefix = "light_";
constexpr std::string_view kProfilePanelName = "DeviceProfileItem";
constexpr std::string_view kLightPanelName = "LightControlItem";
// The highest brightness level and speed the lighting panel's sliders offer.
constexpr int kLightLevelMax = 4;
constexpr int kUnchanged = -1;

// Pages of the two function switches for a function tab.
struct FunctionTabRow
{
    int tab;
    bool wiredKeyboardOrMouseOnly; // the row applies to kinds 1 and 2 only
    int functionPage;
    int keyFunctionPage; // kUnchanged leaves the switch as it is
};
constexpr FunctionTabRow kFunctionTabs[] = {
    {2, false, 0, 1},         {6, false, 0, 1}, {3, false, 1, kUnchanged}, {8, false, 1, kUnchanged},
    {4, true, 3, kUnchanged}, {4, false, 0, 2}, {7, false, 0, 2},          {5, false, 2, kUnchanged},
};
constexpr FunctionTabRow kOtherTab = {0, false, 0, 0};

const FunctionTabRow& FunctionTabPages(int tab, int kind)
{
    const bool wired = kind == kKindKeyboard || kind == kKindMouse;
    for (const FunctionTabRow& row : kFunctionTabs)
        if (row.tab == tab && (!row.wiredKeyboardOrMouseOnly || wired))
            return row;
    return kOtherTab;
}

void SelectSwitchPage(dui::CControlUI* control, int page)
{
    if (page == kUnchanged)
        return;
    if (auto* tab = static_cast<dui::CTabLayoutUI*>(control->GetInterface("TabLayout")))
        tab->SelectItem(page);
}

} // namespace

std::string CNimbrelUSBDevice::GetClass() const
{
    return std::string(kClassName);
}

void* CNimbrelUSBDevice::GetInterface(std::string_view name)
{
    if (name == kClassName)
        return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

void CNimbrelUSBDevice::Notify(dui::TNotifyUI& msg)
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

void CNimbrelUSBDevice::HandleNotify(dui::TNotifyUI&) {}

dui::CControlUI* CNimbrelUSBDevice::FindPageControl(std::string_view name)
{
    if (name.empty())
        return nullptr;
    return FindSubControl(name);
}

void CNimbrelUSBDevice::ShowBatteryRecord(const uint8_t* bytes, size_t length)
{
    if (auto* view = batteryDisplay_ ? static_cast<IBatteryDisplayView*>(
                                           batteryDisplay_->GetInterface(IBatteryDisplayView::kInterfaceName))
                                     : nullptr)
        view->ShowBatteryRecord(bytes, length);
}

void CNimbrelUSBDevice::RegisterNotifier()
{
    if (!notifierRegistered_ && GetManager())
        notifierRegistered_ = GetManager()->AddNotifier(this);
}

void CNimbrelUSBDevice::SetBatteryPowered(bool powered)
{
    batteryPowered_ = powered;
    if (!batteryDisplay_)
        return;
    if (auto* view = static_cast<IBatteryDisplayView*>(
            batteryDisplay_->GetInterface(IBatteryDisplayView::kInterfaceName)))
        view->SetBatteryPowered(powered);
}

void CNimbrelUSBDevice::SetBatteryDisplay(dui::CControlUI* display)
{
    batteryDisplay_ = display;
    SetBatteryPowered(batteryPowered_);
}

dui::CControlUI* CNimbrelUSBDevice::GetKeyButton(int key) const
{
    return key >= 0 && key < static_cast<int>(keyButtons_.size()) ? keyButtons_[key] : nullptr;
}

dui::CControlUI* CNimbrelUSBDevice::GetLedButton(int led) const
{
    return led >= 0 && led < static_cast<int>(ledButtons_.size()) ? ledButtons_[led] : nullptr;
}

void CNimbrelUSBDevice::InitPage()
{
    BindProfilePanel();
    BindLightPanel();
    if (!lightingListName_.empty())
        SeedLightLibrary(DataFolder(), DefaultDataFolder(), lightingListName_);
    if (pageLayoutPath_.empty()) {
        SetKeyCount(0);
        SetLedCount(0);
        keyButtons_.clear();
        ledButtons_.clear();
        return;
    }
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

void CNimbrelUSBDevice::BindProfilePanel()
{
    dui::CControlUI* panel = FindPageControl(kProfilePanelName);
    auto* view = panel
                     ? static_cast<IProfilePanelView*>(panel->GetInterface(IProfilePanelView::kInterfaceName))
                     : nullptr;
    if (!view)
        return;
    const DeviceFamilyEntry* family = FindFamily(kind_);
    const int kind = family ? family->wiredKind : kind_;
    SetProfileId(view->SetUpProfiles(kind, DataFolder(), DefaultDataFile()));
}

void CNimbrelUSBDevice::BindLightPanel()
{
    dui::CControlUI* panel = FindPageControl(kLightPanelName);
    auto* view =
        panel ? static_cast<ILightPanelView*>(panel->GetInterface(ILightPanelView::kInterfaceName)) : nullptr;
    if (!view)
        return;
    lightPanel_ = panel;
    const DeviceFamilyEntry* family = FindFamily(kind_);
    view->SetPanelType(family ? family->wiredKind : kind_);
    const LightingLists lists = ReadLightingLists(readjsonFile(DefaultDataFolder() + kDefaultLightingFile),
                                                  Json::Value(), std::max(typeIndex_, 0));
    view->SetModeList(lists.effectNames, lists.effectVisible, kLightLevelMax, kLightLevelMax);
    ShowLightRecord();
}

void CNimbrelUSBDevice::ShowLightRecord()
{
    auto* view =
        lightPanel_
            ? static_cast<ILightPanelView*>(lightPanel_->GetInterface(ILightPanelView::kInterfaceName))
            : nullptr;
    if (view)
        view->ShowRecord(GetLightEffect());
}

void CNimbrelUSBDevice::BindKeyButtons(dui::CControlUI* panel)
{
    auto* container = static_cast<dui::IContainerUI*>(panel->GetInterface("IContainer"));
    if (!container)
        return;
    // A page bound again forgets its earlier buttons.
    std::fill(keyButtons_.begin(), keyButtons_.end(), nullptr);
    std::fill(ledButtons_.begin(), ledButtons_.end(), nullptr);
    for (int i = 0; i < container->GetCount(); ++i) {
        dui::CControlUI* button = container->GetItemAt(i);
        if (!button || button->GetClass() != kKeyButtonClass)
            continue;
        const auto name = SplitIndexedName(button->GetName());
        if (!name || name->number < 0)
            continue;
        const auto index = static_cast<size_t>(name->number);
        if (SamePrefix(name->prefix, kKeyPrefix) && index < keyButtons_.size()) {
            keyButtons_[index] = button;
        } else if (SamePrefix(name->prefix, kLedPrefix) && index < ledButtons_.size()) {
            ledButtons_[index] = button;
            if (auto* display =
                    static_cast<IKeyButtonDisplay*>(button->GetInterface(IKeyButtonDisplay::kInterfaceName)))
                display->SetLightDisplay(kLedButtonWhite, 255, true);
        }
    }
}

void CNimbrelUSBDevice::SetFunctionTab(int tab)
{
    functionTab_ = tab;
    if (!functionSwitch_)
        functionSwitch_ = FindPageControl(kFunctionSwitch);
    if (!keyFunctionSwitch_)
        keyFunctionSwitch_ = FindPageControl(kKeyFunctionSwitch);
    if (!functionSwitch_ || !keyFunctionSwitch_)
        return;
    const FunctionTabRow& row = FunctionTabPages(tab, kind_);
    SelectSwitchPage(functionSwitch_, row.functionPage);
    SelectSwitchPage(keyFunctionSwitch_, row.keyFunctionPage);
}

int CNimbrelUSBDevice::GetFunctionTab() const
{
    return functionTab_;
}

void CNimbrelUSBDevice::SetLightColour(uint8_t red, uint8_t green, uint8_t blue)
{
    lightColour_ = {red, green, blue};
    if (!lightPanel_)
        return;
    if (auto* view =
            static_cast<ILightColourView*>(lightPanel_->GetInterface(ILightColourView::kInterfaceName)))
        view->SetLightColour(red, green, blue);
}

std::array<uint8_t, 3> CNimbrelUSBDevice::GetLightColour()
{
    if (lightPanel_) {
        if (auto* view =
                static_cast<ILightColourView*>(lightPanel_->GetInterface(ILightColourView::kInterfaceName)))
            view->GetLightColour(lightColour_[0], lightColour_[1], lightColour_[2]);
    }
    return lightColour_;
}
