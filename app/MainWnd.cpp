#include "app/MainWnd.h"

#include "app/AutomationDriver.h"
#include "app/HeadsetCommands.h"
#include "app/MsgWnd.h"
#include "app/SkinFrame.h"
#include "devices/DeviceKinds.h"
#include "devices/IndexedControlName.h"
#include "devices/NimbrelUSBDevice.h"
#include "dui/Control.h"
#include "dui/DialogBuilder.h"
#include "dui/ResourceManager.h"
#include "dui/WindowMessages.h"
#include "pages/DeviceOptionUI.h"
#include "pages/LightingBlockPage.h"
#include "pages/NimbrelKeyboardPage.h"
#include "pages/NimbrelMousePage.h"
#include "panels/AudioRecordUI.h"
#include "panels/CircleProgressUI.h"
#include "panels/ComboEditContainerElementUI.h"
#include "panels/DeviceKeyButtonUI.h"
#include "panels/DeviceProfileUI.h"
#include "panels/HandImgButtonUI.h"
#include "panels/HandImgSelectButtonUI.h"
#include "panels/HeadsetEffectsUI.h"
#include "panels/KeySetControlUI.h"
#include "panels/LightControlUI.h"
#include "panels/MacroControlUI.h"
#include "panels/MagicControlUI.h"
#include "panels/RedioMacroButtonUI.h"
#include "panels/SelectPanelUI.h"
#include "panels/ShootControlUI.h"
#include "panels/Voice6533ControlUI.h"
#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "platform/FontFaces.h"
#include "platform/WindowMessages.h"
#include "update/UpdateService.h"
#include "update/UpdateTarget.h"

#include <memory>

namespace {

template <class T>
dui::CControlUI* Make()
{
    return new T;
}

// The elements the main window builds itself: a control class, or a sub-layout built with the window's
// paint manager. Neither: the class does not exist yet and the element is left to the library.
struct ElementEntry
{
    std::string_view name;
    dui::CControlUI* (*create)();
    std::string_view subLayout;
};

// The device pages: each kind has its class.
constexpr ElementEntry kElements[] = {
    {"CircleProgress", &Make<CCircleProgressUI>, {}},
    {"SelectPanel", &Make<CSelectPanelUI>, {}},
    {"DeviceKeyButton", &Make<CDeviceKeyButtonUI>, {}},
    {"HandImgButton", &Make<CHandImgButtonUI>, {}},
    {"AudioRecord", &Make<CAudioRecordUI>, {}},
    {"HandImgSelectButton", &Make<CHandImgSelectButtonUI>, {}},
    {"RedioMacroButton", &Make<CRedioMacroButtonUI>, {}},
    {"ComboEditContainerElement", &Make<CComboEditContainerElementUI>, {}},
    {"NimbrelMousePadDevice", &Make<CNimbrelMousePadPageUI>, {}},
    {"NimbrelHS6533Device", &Make<CNimbrelHS6533PageUI>, {}},
    {"NimbrelMouseDevice", &Make<CNimbrelMousePageUI>, {}},
    {"NimbrelKeyboardDevice", &Make<CNimbrelKeyboardPageUI>, {}},
    {"DeviceProfile", &Make<CDeviceProfileUI>, {}},
    {"LightControl", &Make<CLightControlUI>, {}},
    {"MagicControl", &Make<CMagicControlUI>, {}},
    {"HeadsetEffects", &Make<CHeadsetEffectsUI>, {}},
    {"Voice6533Control", &Make<CVoice6533ControlUI>, {}},
    {"KeySetControl", &Make<CKeySetControlUI>, {}},
    {"MacroControl", &Make<CMacroControlUI>, {}},
    {"ShootControl", &Make<CShootControlUI>, {}},
    {"DeviceProfileUI", nullptr, "XML\\CustomControlXML\\DeviceProfile.xml"},
    {"LightSetControlUI", nullptr, "XML\\CustomControlXML\\LightControl.xml"},
    {"Voice6533SetControlUI", nullptr, "XML\\CustomControlXML\\Voice6533Control.xml"},
    {"MagicSetControlUI", nullptr, "XML\\CustomControlXML\\MagicControl.xml"},
    {"KeySetControlUI", nullptr, "XML\\CustomControlXML\\KeySetControl.xml"},
    {"MacroSetControlUI", nullptr, "XML\\CustomControlXML\\MacroControl.xml"},
    {"ShootKeySetControlUI", nullptr, "XML\\CustomControlXML\\ShootControl.xml"},
    {"VirtualSetControlUI", nullptr, "XML\\CustomControlXML\\VirtualSet.xml"},
};

} // namespace

CMainWnd::~CMainWnd()
{
    // The window goes first, so that a data copy the bus thread is sending is released, then the thread.
    if (GetHWND()) {
        DestroyWindow();
    }
    StopWorkers();
    m_bus.Stop();
}

int CMainWnd::ScaleForMonitor(int width, int height)
{
    return width > 1500 && height > 960 ? 144 : 96;
}

CNimbrelUSBDevice* CMainWnd::CurrentDevice() const
{
    return m_pages ? m_pages->CurrentDevice() : nullptr;
}

std::string CMainWnd::DefaultDataFolder()
{
    return platform::DefaultDataFolder();
}

std::string CMainWnd::UserDataFolder()
{
    return platform::ProductDataFolder();
}

// ---- creation ----

void CMainWnd::InitWindow()
{
    platform::DebugOutput("InitWindow\n");
    // Texts come from the language files; the English ones are the base every language lies over.
    dui::CResourceManager::GetInstance()->SetTextQueryInterface(this);
    m_language.LoadBaseLanguage();
    m_layoutFonts = m_pm.GetFonts();
    m_layoutDefaultFont = m_pm.GetDefaultFontInfo();
    AddToObserver();
    g_hMainWnd = GetHWND();
    SetIcon(kIconResource);
    if (!m_headless && !m_tray.Create(GetHWND(), kIconResource, kTitle))
        platform::DebugOutput("no system tray: closing the main window ends the program\n");
    if (!m_bus.Start(kTitle, GetHWND())) {
        platform::DebugOutput("main window has no bus endpoint: outside programs cannot reach it\n");
    }
    m_saveFailures.Start(GetHWND(), UserDataFolder());
}

dui::CControlUI* CMainWnd::CreateControl(std::string_view className)
{
    for (const ElementEntry& entry : kElements) {
        if (!SamePrefix(className, entry.name)) {
            continue;
        }
        if (entry.create) {
            return entry.create();
        }
        if (!entry.subLayout.empty()) {
            dui::CDialogBuilder builder;
            return builder.Create(entry.subLayout, {}, nullptr, &m_pm, nullptr);
        }
        return nullptr; // the element's class is not built yet
    }
    return nullptr;
}

void CMainWnd::OnWindowInit()
{
    if (m_initialised) {
        return;
    }
    // The bus has no message filter to open: every registered message reaches the endpoint.
    BroadcastLightOwner(1);
    m_language.ApplyLanguage(m_language.ReadLanguageIndex());
    if (const std::string image = CSkinFrame::RememberedImage(UserDataFolder()); !image.empty())
        Receive(dui::SkinChangedParam{0, 0, image});
    CDevicePages::Hooks hooks;
    hooks.closeChildWindows = [this] { m_children.CloseAll(); };
    hooks.stopKeyCapture = [this] { HookControl(false); };
    hooks.refreshWindowState = [this] { UpdateSameModeAllowed(); };
    m_battery.Bind(hooks);
    const CChildWindows::MessageBox show = m_children.Messages();
    m_profiles = CProfileCommands(GetHWND(), show, [this] { m_audio.ResetAudioFile(); });
    m_keys = std::make_unique<CKeyAssignCommands>(show, m_profiles);
    m_macros = std::make_unique<CMacroCommands>(GetHWND(), show, m_hook, m_profiles,
                                                [this] { OpenMacroEventMenu(); });
    m_mouse = std::make_unique<CMouseCommands>(GetHWND(), show);
    // The audio library's messages are keys of the language table.
    CNimbrelHS6533Device::SetMessageHandler(
        [this](std::string_view text) { m_children.ShowMessage(text, true, CMsgWnd::kConfirmOnly); });
    m_pages = std::make_unique<CDevicePages>(m_pm, this, GetHWND(), std::move(hooks));
    m_pages->CreateBuiltInPages();
    m_links = std::make_unique<CProgramLinkCommands>(
        [this](const std::string& xml) {
            return dui::CMenuWnd::CreateMenu(xml, MenuPoint(), &m_pm) != nullptr;
        },
        show);
    m_focus.Start(GetHWND(), DesktopFactsFromEnvironment());
    DevicesChanged();
    m_automation.SetRouter([this](std::string_view type, std::string_view name) {
        const NotifyTypeEntry* entry = CNotifyRouter::FindType(type);
        int index = 0;
        if (!entry || !CNotifyRouter::Match(entry->rules, name, index)) {
            return false;
        }
        m_router.Route(type, m_pm.FindControl(name), name);
        return true;
    });
    ShowWindow(false);
    m_discovery = std::make_unique<CDeviceDiscovery>(m_pages->Slots(), *this);
    if (!m_discovery->Start()) {
        platform::DebugOutput("device discovery did not start\n");
        StartBusService();
    }
    // The lighting panel shows a device's record when its page is refreshed.
    m_sync.SetShowRecord([](CNimbrelUSBDevice& device) {
        if (IDevicePage* page = device.GetPage()) {
            page->RefreshPage();
            page->ShowLightRecord();
        }
    });
    if (!m_sync.Start()) {
        platform::DebugOutput("synchronised lighting did not start\n");
    }
    m_sdk.Start(GetHWND());
    m_sleep.Start([window = GetHWND()](bool suspending) {
        dui::SendMessage(window, kWmPowerBroadcast, suspending ? kPowerSuspend : kPowerResumeAutomatic, 0);
    });
    StartAudio();
    SetTimer(kTimerRelayout, 100);
    m_initialised = true;
    m_audio.LoadAudioFile();
}

void CMainWnd::StartAudio()
{
    CAudioRecordBridge::Host host;
    host.windowTitle = kTitle;
    host.windowHandle = reinterpret_cast<uintptr_t>(GetHWND());
    host.firstKeyboard = [this]() -> CNimbrelUSBDevice* {
        return m_pages && !m_pages->Keyboards().empty() ? m_pages->Keyboards().front() : nullptr;
    };
    host.launchFailed = [window = GetHWND()] { dui::PostMessage(window, UM_RECORDER_LAUNCH_FAILED, 0, 0); };
    m_audio.SetHost(std::move(host));
    if (!m_audio.StartWatchdog()) {
        platform::DebugOutput("audio watchdog did not start\n");
    }
    m_audio.LaunchAudioRecorder();
}

// ---- discovery (discovery thread) ----

void CMainWnd::OnDeviceArrived(int slot)
{
    m_relay.Call(GetHWND(), UM_DEVICE_ARRIVED, static_cast<dui::WPARAM>(slot), m_discovery->StopEvent());
}

void CMainWnd::OnDeviceRemoved(int slot)
{
    m_relay.Call(GetHWND(), UM_DEVICE_REMOVED, static_cast<dui::WPARAM>(slot), m_discovery->StopEvent());
}

void CMainWnd::OnFirstScanComplete()
{
    dui::PostMessage(GetHWND(), UWM_INSTANCE_MSG, 0, 0);
}

// ---- notifications ----

void CMainWnd::Notify(dui::TNotifyUI& msg)
{
    const std::string name = msg.pSender ? msg.pSender->GetName() : std::string();
    if (m_router.Route(msg.sType, msg.pSender, name)) {
        WindowImplBase::Notify(msg);
    }
    m_busService.SettingsMayHaveChanged();
}

// ---- route targets ----

int CMainWnd::CurrentDeviceKind() const
{
    const CNimbrelUSBDevice* device = CurrentDevice();
    return device ? device->GetKind() : kKindNone;
}

dui::CControlUI* CMainWnd::FindControl(std::string_view name)
{
    return m_pm.FindControl(name);
}

void CMainWnd::OnRootResized()
{
    if (m_displayChanged) {
        m_displayChanged = false;
        Relayout(false);
    }
}

void CMainWnd::CloseToTray()
{
    m_children.CloseAll();
    // Without a tray a hidden window could not be reached again: close it instead.
    if (!m_tray.IsShown()) {
        Close(0);
        return;
    }
    ShowWindow(false);
    SetWindowHidden(1);
}

void CMainWnd::HideMainWindow()
{
    ShowWindow(false);
}

void CMainWnd::ToggleLightControl()
{
    // An SDK client paints the lighting: the click takes it back.
    if (m_sdk.IsHeld()) {
        m_sdk.TakeBack();
        return;
    }
    m_lightControl = m_lightControl ? 0 : 1;
    BroadcastLightOwner(m_lightControl);
    SetLightControlText();
    SetLightControl(m_lightControl);
}

void CMainWnd::SystemCommand(dui::WPARAM command)
{
    SendMessage(dui::WM_SYSCOMMAND, command, 0);
}

void CMainWnd::DeviceSelectionChanged()
{
    // A tile's synchronised option ticked or cleared by the user: its device joins or leaves.
    if (m_pages) {
        for (CDeviceOptionUI* tile : m_pages->Tiles()) {
            CNimbrelUSBDevice* device = tile->GetDevice();
            if (!device || !tile->IsShown() || tile->IsSynchronised() == device->IsSynchronised()) {
                continue;
            }
            if (!tile->IsSynchronised()) {
                m_sync.Leave(*device);
            } else if (!m_sync.Join(*device)) {
                tile->SetSynchronised(false);
            }
        }
    }
    // A recording ends with its page: keys would otherwise stay captured for a page not shown.
    if (m_macros) {
        m_macros->StopRecording(CurrentDevice());
    }
    if (m_pages) {
        m_pages->OnSelectionChanged();
    }
}

void CMainWnd::SelectNeighbourDevice(int direction)
{
    if (m_pages) {
        m_pages->SelectNeighbour(direction);
    }
}

void CMainWnd::StartProfileTimer()
{
    m_profiles.ShowChosen(CurrentDevice());
    SetTimer(kTimerProfile, 400);
}

void CMainWnd::RunProfileAction(ProfileAction action)
{
    if ((action == ProfileAction::Link || action == ProfileAction::Unlink) && m_links)
        m_links->Run(CurrentDevice(), action);
    else
        m_profiles.Run(CurrentDevice(), action);
    // Profiles added, removed or reset: the links the focus follows are read again.
    DevicesChanged();
}

void CMainWnd::SelectFunctionTab(int tab)
{
    if (CNimbrelUSBDevice* device = CurrentDevice()) {
        if (m_macros) {
            m_macros->StopRecording(device);
        }
        if (CDevicePageUI* page = CDevicePageUI::Of(device))
            page->SetFunctionTab(tab);
        if (CDeviceProfileUI* panel = CProfileCommands::PanelOf(device)) {
            panel->SelectFunctionTab(tab);
        }
        CMacroCommands::Prepare(device);
    }
}

void CMainWnd::HookControl(bool start)
{
    if (start) {
        // Key capture takes over from a recording.
        if (m_macros) {
            m_macros->StopRecording(CurrentDevice());
        }
        m_hook.Start(0, CDeviceHook::kSingleKey, true, true);
    } else if (m_hook.Mode() == CDeviceHook::kSingleKey) {
        m_hook.Stop();
    }
}

void CMainWnd::RunKeyPanelAction(KeyPanelAction action, int argument)
{
    // On the lighting tab a key of the picture belongs to the per-key colours.
    if (action == KeyPanelAction::ChooseKey && m_light.OnKeyClicked(CurrentDevice(), argument)) {
        return;
    }
    if (m_keys) {
        m_keys->Run(CurrentDevice(), action, argument);
    }
}

void CMainWnd::RunLightAction(LightAction action, int argument)
{
    m_light.Run(CurrentDevice(), action, argument);
}

void CMainWnd::UpdateSameModeAllowed()
{
    if (!m_pages) {
        return;
    }
    int shown = 0;
    for (const CDeviceOptionUI* tile : m_pages->Tiles()) {
        shown += tile->IsShown() ? 1 : 0;
    }
    std::vector<CNimbrelUSBDevice*> devices;
    for (const auto* list :
         {&m_pages->Keyboards(), &m_pages->Mice(), &m_pages->MousePads(), &m_pages->Headsets()}) {
        devices.insert(devices.end(), list->begin(), list->end());
    }
    CLightCommands::SetSameModeAllowed(devices, shown > 1);
}

void CMainWnd::RunMacroAction(MacroAction action, int argument)
{
    if (m_macros) {
        m_macros->Run(CurrentDevice(), action, argument);
    }
}

void CMainWnd::RunRecoilFile(bool import)
{
    if (m_mouse) {
        m_mouse->RunRecoilFile(CurrentDevice(), import);
    }
}

void CMainWnd::RunHeadsetAction(HeadsetAction action, int argument)
{
    ::RunHeadsetAction(CurrentDevice(), action, argument, m_children.Messages());
}

void CMainWnd::AudioColourChanged(int command, int value)
{
    m_audio.SendRecorderCommand(static_cast<recorder::Command>(command), value);
}

void CMainWnd::OpenSettingsWindow(bool centred)
{
    // The window opens from a message of its own, never from inside the device completions.
    m_children.PrepareSettings(centred, m_pages ? m_pages->Tiles() : std::vector<CDeviceOptionUI*>{},
                               [this] { PostMessage(UM_SHOW_SETTINGS); });
}

void CMainWnd::ShowSettingsWindow()
{
    CChildWindows::SettingsContext context;
    context.languageIndex = m_language.CurrentIndex();
    context.focusStatus = m_focus.StatusText();
    context.sdkServer = m_sdk.Option([this](bool enabled, const std::string& address) {
        m_sdk.Change(enabled, address);
        if (CSetWnd* set = m_children.Settings())
            set->ShowSdkStatus(m_sdk.StatusText());
    });
    context.batteryNotices = m_battery.Option();
    m_focus.RefreshStatus(); // the GNOME extension may have been turned on since: asked for next time
    m_children.ShowSettings(context);
}

void CMainWnd::OpenAboutWindow()
{
    m_children.OpenAbout();
}

dui::HWND CMainWnd::SkinFrame() const
{
    return m_children.SkinFrame();
}

void CMainWnd::OpenSkinFrame(dui::CControlUI* anchor)
{
    m_children.ToggleSkinFrame(anchor);
}

bool CMainWnd::Receive(dui::SkinChangedParam param)
{
    if (dui::CControlUI* root = m_pm.FindControl("root")) {
        root->SetBkColor(param.bColor == 1 ? param.bkcolor : 0);
        root->SetBkImage(param.bColor == 1 ? std::string() : param.bgimage);
    }
    return true;
}

void CMainWnd::RunDailyCheck()
{
    const UpdateEndpoint endpoint = ConfiguredUpdateEndpoint();
    if (!m_dailyCheck.IsDue(endpoint, UserDataFolder()) || m_dailyVersions.IsRunning()) {
        return;
    }
    m_dailyVersions.Start(m_pages ? m_pages->Tiles() : std::vector<CDeviceOptionUI*>{},
                          [this, endpoint](std::vector<UpdateTarget> targets) {
                              m_dailyCheck.Start(std::move(targets), endpoint, UserDataFolder(), GetHWND(),
                                                 UM_UPDATE_FOUND);
                          });
}

// ---- window state ----

void CMainWnd::OnSdkHoldChanged(bool held)
{
    if (held == m_sdkHeldShown)
        return;
    m_sdkHeldShown = held;
    platform::DebugPrintf("lighting held by an outside program: %s\n", held ? "yes" : "no");
    SetLightControlText();
}

void CMainWnd::SetLightControlText()
{
    if (dui::CControlUI* button = m_pm.FindControl("control_light_status")) {
        button->SetText(m_lightControl && !m_sdk.IsHeld() ? kLightControlledText : kLightReleasedText);
    }
}

void CMainWnd::SetInterfaceFont(std::string_view face)
{
    const std::string family = platform::ResolveFontFace(face);
    platform::DebugPrintf("interface face %s: %s\n", std::string(face).c_str(), family.c_str());
    m_pm.RemoveAllFonts(false);
    m_pm.RemoveAllFonts(true);
    const dui::TFontInfo& d = m_layoutDefaultFont;
    m_pm.SetDefaultFont(family, d.iSize, d.bBold, d.bUnderline, d.bItalic, true);
    for (const auto& [id, font] : m_layoutFonts) {
        m_pm.AddFont(id, family, font.iSize, font.bBold, font.bUnderline, font.bItalic, true);
    }
}

void CMainWnd::BroadcastLightOwner(int state)
{
    if (std::optional<platform::BusMessage> owner =
            platform::MakeRegisteredMessage(UWM_LIGHT_OWNER_MSG, 1, state)) {
        m_bus.Endpoint().Broadcast(*owner);
    }
}

void CMainWnd::SetLightControl(int state)
{
    platform::DebugPrintf("lighting control %d\n", state);
    if (!m_pages) {
        return;
    }
    for (const auto* list : {&m_pages->Mice(), &m_pages->MousePads(), &m_pages->Keyboards()}) {
        for (CNimbrelUSBDevice* device : *list) {
            device->RequestLightingControl(state != 0);
        }
    }
}

void CMainWnd::SetWindowFocusState(int state)
{
    if (!m_pages) {
        return;
    }
    for (const auto* list : {&m_pages->MousePads(), &m_pages->Mice(), &m_pages->Keyboards()}) {
        for (CNimbrelUSBDevice* device : *list) {
            device->SetWindowFocusState(state);
        }
    }
}

void CMainWnd::SetWindowHidden(int hidden)
{
    m_windowHidden = hidden != 0;
    if (!m_pages) {
        return;
    }
    for (CNimbrelUSBDevice* device : m_pages->AllDevices()) {
        device->SetWindowHidden(hidden);
        if (CDeviceOptionUI* tile = hidden ? nullptr : CDeviceOptionUI::Of(device))
            tile->WindowShown();
    }
}

void CMainWnd::DevicesChanged()
{
    if (!m_pages) {
        return;
    }
    std::vector<CNimbrelUSBDevice*> all;
    for (const auto* list :
         {&m_pages->Keyboards(), &m_pages->Mice(), &m_pages->MousePads(), &m_pages->Headsets()}) {
        all.insert(all.end(), list->begin(), list->end());
    }
    m_focus.DevicesChanged(all);
    m_sdk.DevicesChanged(all);
    m_busService.DevicesChanged(all);
    m_sync.SetDevices(std::move(all));
    // A page made after the lighting was handed to another program (or while asleep) follows that.
    const bool control = m_powerOn && m_lightControl != 0;
    for (const auto* list : {&m_pages->Mice(), &m_pages->MousePads(), &m_pages->Keyboards()}) {
        for (CNimbrelUSBDevice* device : *list) {
            if (device->HasLightingControl() != control) {
                device->RequestLightingControl(control);
            }
        }
    }
}

void CMainWnd::OnSleep(bool suspending)
{
    platform::DebugOutput(suspending ? "machine goes to sleep\n" : "machine woke up\n");
    m_powerOn = !suspending;
    SetLightControl(suspending ? 0 : m_lightControl);
}

void CMainWnd::SynchroniseLighting()
{
    if (CNimbrelUSBDevice* device = CurrentDevice()) {
        m_sync.CopyFrom(*device);
    }
}

void CMainWnd::OpenMusicWindow()
{
    m_children.OpenMusic(m_audio);
}

void CMainWnd::Relayout(bool show)
{
    const bool wasVisible = IsWindowVisible() && !IsMinimized();
    if (IsMinimized()) {
        Restore();
    }
    std::optional<dui::SIZE> monitor;
    if (m_monitorQuery) {
        monitor = m_monitorQuery();
    } else if (dui::RECT rc; GetMonitorRect(rc)) {
        monitor = dui::SIZE{rc.right - rc.left, rc.bottom - rc.top};
    }
    m_scale = monitor ? ScaleForMonitor(monitor->cx, monitor->cy) : 96;
    dui::CPaintManagerUI::SetAllDPI(96);
    ResizeClient(kWidth, kHeight);
    dui::CPaintManagerUI::SetAllDPI(m_scale);
    CenterWindow();
    m_displayChanged = false;
    ++m_relayouts;
    ShowWindow(show || wasVisible);
    if (show || wasVisible) {
        const dui::RECT rc = GetWindowRect();
        platform::DebugPrintf("main window shown %dx%d at scale %d\n", static_cast<int>(rc.right - rc.left),
                              static_cast<int>(rc.bottom - rc.top), m_scale);
    }
}

bool CMainWnd::StaysInTray() const
{
    return m_startHidden && (m_tray.IsShown() || m_headless);
}

void CMainWnd::RestoreAndRaise()
{
    if (m_headless && !m_tray.Create(GetHWND(), kIconResource, kTitle))
        platform::DebugOutput("no system tray: closing the main window ends the program\n");
    m_startHidden = m_headless = false;
    ++m_instanceWakes;
    if (m_pages) {
        m_pages->UpdateNoDeviceLink();
    }
    SetWindowHidden(0);
    if (IsMinimized()) {
        Restore();
    }
    ShowWindow(true);
    BringToFront();
}

// ---- tray and menus ----

void CMainWnd::OnTrayNotify(dui::LPARAM mouseMessage)
{
    if (mouseMessage == WM_LBUTTONUP) {
        if (m_pages) {
            m_pages->UpdateNoDeviceLink();
        }
        m_children.CloseAll();
        if (IsWindowVisible() && !IsMinimized()) {
            ShowWindow(false);
            SetWindowHidden(1);
        } else {
            Relayout(true);
            RestoreAndRaise();
            m_pm.NeedUpdate();
        }
    } else if (mouseMessage == WM_RBUTTONUP) {
        SetTimer(kTimerTrayMenu, CMainTray::kMenuDelayMs);
    }
}

dui::POINT CMainWnd::MenuPoint() const
{
    dui::POINT at{};
    if (!dui::GetCursorPos(at)) {
        const dui::RECT rc = GetWindowRect();
        at = {rc.left, rc.top};
    }
    return at;
}

void CMainWnd::OpenMacroEventMenu()
{
    if (!dui::CMenuWnd::CreateMenu("XML\\Menus\\macro_action_menu.xml", MenuPoint(), &m_pm))
        platform::DebugOutput("the macro event menu could not be built\n");
}

void CMainWnd::OpenTrayMenu()
{
    // The menu's top-left corner at the pointer (the desktop tells no taskbar edge to place it by).
    m_tray.OpenMenu(MenuPoint(), m_pm);
}

void CMainWnd::OnMenuItemClick(const dui::MenuCmd& cmd)
{
    if (SamePrefix(cmd.szName, "exit")) {
        m_children.CloseAll();
        DestroyWindow(); // ends the message loop; start-up then tears down in order
    } else if (SamePrefix(cmd.szName, "show")) {
        RestoreAndRaise();
    } else if (CMainTray::OnMenuItem(cmd)) {
        // the autostart entry, switched
    } else if (m_links && m_links->MenuItem(CurrentDevice(), cmd.szName)) {
        DevicesChanged(); // the links the focus follows changed
    } else {
        m_router.RouteMenuItem(cmd.szName);
    }
}

// ---- teardown ----

void CMainWnd::StopWorkers()
{
    m_hook.Stop();
    m_dailyCheck.Stop();
    if (m_discovery && m_discovery->IsRunning()) {
        m_discovery->Stop(kDiscoveryStopMs);
    }
    if (m_audio.IsWatchdogRunning()) {
        m_audio.StopWatchdog(kWatchdogStopMs);
    }
    if (m_sync.IsRunning()) {
        m_sync.Stop(kSyncStopMs);
    }
    m_sdk.Stop();
    m_busService.Stop();
    m_battery.Stop();
    m_sleep.Stop();
    m_focus.Stop();
}

void CMainWnd::OnDestroy()
{
    m_saveFailures.Stop();
    m_tray.Delete();
    ShowWindow(false);
    StopWorkers();
    m_audio.CloseAudioRecorder();
    if (g_hMainWnd == GetHWND()) {
        g_hMainWnd = nullptr;
    }
    dui::PostQuitMessage(0);
}
