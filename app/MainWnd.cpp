#include "app/MainWnd.h"

#include "app/AutomationDriver.h"
#include "app/HeadsetCommands.h"
#include "app/MsgWnd.h"
#include "app/SkinFrame.h"
#include "app/WindowMessages.h"
#include "app/WorkToolReply.h"
#include "devices/DeviceKinds.h"
#include "devices/IndexedControlName.h"
#include "devices/NimbrelHS6533Device.h"
#include "devices/NimbrelKeyboardDevice.h"
#include "devices/NimbrelMouseDevice.h"
#include "devices/NimbrelMousePadDevice.h"
#include "devices/NimbrelUSBDevice.h"
#include "dui/Control.h"
#include "dui/DialogBuilder.h"
#include "dui/ResourceManager.h"
#include "dui/WindowMessages.h"
#include "pages/DeviceOptionUI.h"
#include "panels/AudioRecordUI.h"
#include "panels/CircleProgressUI.h"
#include "panels/ColorSelectWnd.h"
#include "panels/ComboEditContainerElementUI.h"
#include "panels/DeviceKeyButtonUI.h"
#include "panels/DeviceProfileUI.h"
#include "panels/HandImgButtonUI.h"
#include "panels/HandImgSelectButtonUI.h"
#include "panels/KeySetControlUI.h"
#include "panels/LightControlUI.h"
#include "panels/MacroControlUI.h"
#include "panels/MagicControlUI.h"
#include "panels/RedioMacroButtonUI.h"
#include "panels/SelectPanelUI.h"
#include "panels/ShootControlUI.h"
#include "panels/Voice6533ControlUI.h"
#include "platform/Autostart.h"
#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "platform/FontFaces.h"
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
    {"NimbrelMousePadDevice", &Make<CNimbrelMousePadDevice>, {}},
    {"NimbrelHS6533Device", &Make<CNimbrelHS6533Device>, {}},
    {"NimbrelMouseDevice", &Make<CNimbrelMouseDevice>, {}},
    {"NimbrelKeyboardDevice", &Make<CNimbrelKeyboardDevice>, {}},
    {"DeviceProfile", &Make<CDeviceProfileUI>, {}},
    {"LightControl", &Make<CLightControlUI>, {}},
    {"MagicControl", &Make<CMagicControlUI>, {}},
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
    m_setWnd.reset();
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
    if (!m_tray.CreateTrayIcon(GetHWND(), kIconResource, kTitle)) {
        platform::DebugOutput("no system tray: closing the main window ends the program\n");
    }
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
    hooks.closeChildWindows = [this] { CloseChildWindows(); };
    hooks.stopKeyCapture = [this] { HookControl(false); };
    hooks.refreshWindowState = [this] { UpdateSameModeAllowed(); };
    m_profiles = CProfileCommands(
        GetHWND(),
        [this](std::string_view text, bool isKey, int buttons) {
            return CMsgWnd::ShowMessage(GetHWND(), {}, text, m_scale, isKey, buttons);
        },
        [this] { m_audio.ResetAudioFile(); });
    const auto show = [this](std::string_view text, bool isKey, int buttons) {
        return CMsgWnd::ShowMessage(GetHWND(), {}, text, m_scale, isKey, buttons);
    };
    m_keys = std::make_unique<CKeyAssignCommands>(show, m_profiles);
    m_macros = std::make_unique<CMacroCommands>(GetHWND(), show, m_hook, m_profiles,
                                                [this] { OpenMacroEventMenu(); });
    m_mouse = std::make_unique<CMouseCommands>(GetHWND(), show);
    CNimbrelHS6533Device::SetMessageHandler([this](std::string_view text) {
        CMsgWnd::ShowMessage(GetHWND(), {}, text, m_scale, false, CMsgWnd::kConfirmOnly);
    });
    m_pages = std::make_unique<CDevicePages>(m_pm, this, GetHWND(), std::move(hooks));
    m_pages->CreateBuiltInPages();
    m_links = std::make_unique<CProgramLinkCommands>(
        [this](const std::string& xml) {
            dui::POINT at{};
            if (!dui::GetCursorPos(at)) {
                const dui::RECT rc = GetWindowRect();
                at = {rc.left, rc.top};
            }
            return dui::CMenuWnd::CreateMenu(xml, at, &m_pm) != nullptr;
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
    }
    // The lighting panel shows a device's record when its page is refreshed.
    m_sync.SetShowRecord([](CNimbrelUSBDevice& device) {
        device.RefreshPage();
        device.ShowLightRecord();
    });
    if (!m_sync.Start()) {
        platform::DebugOutput("synchronised lighting did not start\n");
    }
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

// ---- messages ----

dui::LRESULT CMainWnd::HandleCustomMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam,
                                           bool& handled)
{
    const bool registered = msg >= kFirstRegisteredMessage;
    if (msg == dui::WM_ACTIVATE) {
        m_active = m_pointerInside = wParam != 0 ? 1 : 0;
        SetWindowFocusState(m_active);
        return 0;
    }
    if (msg == dui::WM_MOUSELEAVE || msg == dui::WM_MOUSEHOVER) {
        const int inside = msg == dui::WM_MOUSEHOVER ? 1 : 0;
        platform::DebugOutput(inside ? "鼠标移入\n" : "鼠标移出\n");
        if (!m_active) {
            m_pointerInside = inside;
            SetWindowFocusState(inside);
        }
        return 0;
    }
    if (registered && msg == UWM_INSTANCE_MSG) {
        platform::DebugPrintf("软件标示 %d，%xd%xd\n", static_cast<int>(msg), static_cast<unsigned>(wParam),
                              static_cast<unsigned>(lParam));
        // The first scan's own wake (lParam 0) leaves a window started hidden in the tray; a second
        // start (lParam 1) shows it.
        if (lParam == 0 && StaysInTray()) {
            platform::DebugOutput("main window waits in the tray\n");
            handled = true;
            return 0;
        }
        RestoreAndRaise();
        handled = true;
        return 0;
    }
    if (registered && msg == UWM_UPDATE_PROGRESS_MSG) {
        if (m_setWnd && m_setWnd->GetHWND()) {
            m_setWnd->PostMessage(msg, wParam, lParam);
        }
        handled = true;
        return 0;
    }
    if (registered && msg == UWM_LIGHT_CONTROL_MSG) {
        OnLightControlMessage(wParam, lParam);
        handled = true;
        return 0;
    }
    if (registered && msg == UWM_WORKTOOL_QUERY_MSG) {
        SendWorkToolReply(m_bus.Endpoint(), reinterpret_cast<uintptr_t>(GetHWND()));
        handled = true;
        return 0;
    }
    if (msg == dui::WM_DESTROY) {
        platform::DebugOutput("退出测试\n");
        OnDestroy(); // and on to the library
        return 0;
    }
    if (msg == kWmPowerBroadcast) {
        if (wParam == kPowerResumeAutomatic || wParam == kPowerSuspend) {
            OnSleep(wParam == kPowerSuspend);
        }
        handled = true;
        return 1;
    }
    if (msg == UM_DEVICE_ARRIVED || msg == UM_DEVICE_REMOVED) {
        OnDeviceMessage(msg, wParam, lParam); // completes the discovery's wait also while suspended
        DevicesChanged();
        handled = true;
        return 0;
    }
    if (msg == CFocusProfiles::kFocusMessage) {
        m_focus.OnFocusMessage();
        handled = true;
        return 0;
    }
    if (msg == UM_DEVICE_WORK_DONE) {
        // Kept while suspended too: a device posts it once per batch of answers, so a dropped one
        // would leave the answers waiting for ever.
        if (m_pages) {
            m_pages->RunDeviceCompletions();
        }
        handled = true;
        return 0;
    }
    if (!m_powerOn) {
        if (msg == UM_MENU_ITEM_CLICK) {
            delete reinterpret_cast<dui::MenuCmd*>(wParam); // dropped, but the record is ours to free
        }
        handled = registered || msg >= WM_USER;
        return 0;
    }
    if (registered && IsHookMessage(msg)) {
        // The capture hook hands its events over directly; a hook message's parameters from the bus
        // are another program's numbers, never the address of a record.
        platform::DebugPrintf("hook message %x from outside ignored\n", static_cast<unsigned>(msg));
        handled = true;
        return 0;
    }
    if (registered && OnGameMessage(msg, wParam, lParam)) {
        handled = true;
        return 0;
    }
    switch (msg) {
    case dui::WM_TIMER:
        if (wParam == kTimerRelayout || wParam == kTimerTrayMenu || wParam == kTimerProfile ||
            wParam == kTimerGameEffect || wParam == kTimerSettingsVersions || wParam == kTimerDailyCheck) {
            OnTimer(static_cast<dui::UINT>(wParam));
            handled = true;
        }
        return 0;
    case dui::WM_COPYDATA:
        if (const auto* record = reinterpret_cast<const CopyDataRecord*>(lParam)) {
            OnCopyData(*record);
        }
        return 0;
    case dui::WM_DISPLAYCHANGE:
        platform::DebugOutput("显示器分辨率发生变化\n");
        m_displayChanged = true;
        Relayout(false);
        return 0;
    case dui::WM_DPICHANGED: {
        const int dpi = static_cast<int>(wParam & 0xFFFF);
        if (m_pm.SetDPI(dpi)) {
            m_scale = dpi;
            m_pm.ResetDPIAssets();
            CenterWindow();
        }
        platform::DebugOutput("界面 DPI 发生变化\n");
        handled = true;
        return 0;
    }
    default:
        break;
    }
    if (msg == UM_TRAY_NOTIFY) {
        OnTrayNotify(lParam);
    } else if (msg == UM_HOOK_CONTROL) {
        HookControl(wParam == 1);
    } else if (msg == UM_MENU_ITEM_CLICK) {
        std::unique_ptr<dui::MenuCmd> cmd(reinterpret_cast<dui::MenuCmd*>(wParam));
        if (cmd) {
            OnMenuItemClick(*cmd);
        }
    } else if (msg == UM_SHOW_SETTING_PROGRESS) {
        if (dui::CControlUI* progress = m_pm.FindControl("setting_progress")) {
            progress->SetVisible(true);
        }
    } else if (msg == UM_LANGUAGE_CHANGED) {
        ApplyLanguage(static_cast<int>(wParam));
    } else if (msg == UM_OPEN_SETTINGS) {
        OpenSettingsWindow(true);
    } else if (msg == UM_SHOW_SETTINGS) {
        ShowSettingsWindow();
    } else if (msg == UM_UPDATE_FOUND) {
        if (dui::CControlUI* set = m_pm.FindControl("setbtn"); set && wParam == 1) {
            set->SetForeImage(kUpdateBadgeImage);
        }
    } else if (msg == UM_CLEAR_UPDATE_BADGE) {
        if (dui::CControlUI* set = m_pm.FindControl("setbtn")) {
            set->SetForeImage("");
        }
    } else if (msg == UM_AUTOMATION) {
        // Modal windows take the commands while they are open: a message box first (it may stand over
        // the settings window), then the colour picker, the music, settings or about window.
        dui::HWND target = GetHWND();
        if (dui::HWND box = dui::FindWindowByTitle(CMsgWnd::kTitle)) {
            target = box;
        } else if (dui::HWND picker = dui::FindWindowByTitle(CColorSelectWnd::kTitle)) {
            target = picker;
        } else if (m_musicWnd && m_musicWnd->GetHWND()) {
            target = m_musicWnd->GetHWND();
        } else if (m_setWnd && m_setWnd->GetHWND()) {
            target = m_setWnd->GetHWND();
        } else if (m_aboutWnd && m_aboutWnd->GetHWND()) {
            target = m_aboutWnd->GetHWND();
        }
        m_automation.RunQueued(target);
    } else if (msg == UM_RECORDER_LAUNCH_FAILED) {
        OnRecorderLaunchFailed();
    } else if (msg == UM_SAVE_FAILED) {
        if (const std::vector<std::string> names = m_saveFailures.Take(); !names.empty()) {
            const std::string text =
                CSaveFailureReport::MessageText(CMsgWnd::ResolveText(kSaveFailedText), names);
            CMsgWnd::ShowMessage(GetHWND(), {}, text, m_scale, false, CMsgWnd::kConfirmOnly);
        }
    } else if (msg == UM_WIRELESS_LINK) {
        if (m_pages) {
            if (lParam == 0) {
                platform::DebugOutput("2.4gcesvdfherhue 1\n");
            }
            m_pages->OnWirelessLink(static_cast<int>(wParam), lParam != 0);
        }
    } else {
        return 0;
    }
    handled = true;
    return 0;
}

void CMainWnd::OnDeviceMessage(dui::UINT msg, dui::WPARAM slot, dui::LPARAM ticket)
{
    if (m_powerOn && m_pages) {
        if (msg == UM_DEVICE_ARRIVED) {
            m_pages->OnDeviceArrived(static_cast<int>(slot));
            // A device that arrives while the window is in the tray shows no preview.
            SetWindowHidden(m_windowHidden || StaysInTray() ? 1 : 0);
        } else {
            m_pages->OnDeviceRemoved(static_cast<int>(slot));
        }
    }
    m_relay.Complete(ticket);
}

void CMainWnd::OnCopyData(const CopyDataRecord& record)
{
    if (record.size == 0) {
        return;
    }
    if (record.type == recorder::kLevelFrameType || record.type == recorder::kColourBlockType) {
        m_audio.OnRecorderData(record.type, {static_cast<const uint8_t*>(record.data), record.size});
    } else if (record.type == CAutomationDriver::kRecordType &&
               m_automation.Queue(std::string_view(static_cast<const char*>(record.data), record.size))) {
        PostMessage(UM_AUTOMATION);
    }
}

bool CMainWnd::IsHookMessage(dui::UINT msg)
{
    for (const RegisteredMessageEntry& entry : kRegisteredMessages) {
        if (entry.group == WindowMessageGroup::Hook && *entry.number == msg) {
            return true;
        }
    }
    return false;
}

void CMainWnd::OnHookEvent(const HookEvent& event)
{
    if (!m_powerOn) {
        return;
    }
    if (event.message == WM_HOOK_KEY_SINGLEKEY_MSG) {
        if (m_keys)
            m_keys->OnCapturedKey(CurrentDevice(), event.key);
        return;
    }
    // The key and mouse messages of macro recording, by capture mode.
    const struct
    {
        uint32_t keyMessage;
        uint32_t mouseMessage;
        int captureMode;
    } kMacroMessages[] = {
        {WM_HOOK_KEY_KBMACRO_MSG, WM_HOOK_KEY_MSMACRO_MSG, CMacroControlUI::kAppend},
        {WM_HOOK_KEY_KBMACROPREVIOUS_MSG, WM_HOOK_KEY_MSMACROPREVIOUS_MSG, CMacroControlUI::kInsertBefore},
        {WM_HOOK_KEY_KBMACROLATER_MSG, WM_HOOK_KEY_MSMACROLATER_MSG, CMacroControlUI::kInsertAfter},
        {WM_HOOK_KEY_KBMACROSINGLE_MSG, WM_HOOK_KEY_MSMACROSINGLE_MSG, CMacroControlUI::kReplace},
    };
    for (const auto& row : kMacroMessages) {
        if (event.message == row.keyMessage && m_macros) {
            m_macros->OnKeyMessage(CurrentDevice(), row.captureMode, event.input, event.key);
            return;
        }
        if (event.message == row.mouseMessage && m_macros) {
            if (event.message == WM_HOOK_KEY_MSMACRO_MSG)
                platform::DebugOutput("WM_HOOK_KEY_MSMACRO");
            const dui::RECT rc = GetWindowRect();
            m_macros->OnMouseMessage(CurrentDevice(), row.captureMode, event.input, event.mouse,
                                     {rc.left, rc.top});
            return;
        }
    }
}

void CMainWnd::OpenMacroEventMenu()
{
    dui::POINT at{};
    if (!dui::GetCursorPos(at)) {
        const dui::RECT rc = GetWindowRect();
        at = {rc.left, rc.top};
    }
    if (!dui::CMenuWnd::CreateMenu("XML\\Menus\\macro_action_menu.xml", at, &m_pm))
        platform::DebugOutput("the macro event menu could not be built\n");
}

void CMainWnd::OnRecorderLaunchFailed()
{
    // The watchdog tries again every second while the program cannot start: one box at a time.
    if (m_recordBoxOpen) {
        return;
    }
    m_recordBoxOpen = true;
    CMsgWnd::ShowMessage(GetHWND(), {}, kRecordOpenFailedText, m_scale, true, CMsgWnd::kConfirmOnly);
    m_recordBoxOpen = false;
}

void CMainWnd::OnLightControlMessage(dui::WPARAM wParam, dui::LPARAM lParam)
{
    if (wParam != 1) {
        return;
    }
    if (lParam == 0 || lParam == 1) {
        m_lightControl = static_cast<int>(lParam);
        SetLightControlText();
    }
    SetLightControl(m_lightControl);
}

void CMainWnd::OnTimer(dui::UINT id)
{
    KillTimer(id);
    switch (id) {
    case kTimerRelayout:
        Relayout(!StaysInTray());
        if (StaysInTray()) {
            SetWindowHidden(1);
        }
        m_pm.NeedUpdate();
        m_audio.ConnectAudioRecorder();
        RunDailyCheck();
        SetTimer(kTimerDailyCheck, kDailyCheckPeriodMs);
        break;
    case kTimerDailyCheck:
        RunDailyCheck();
        SetTimer(kTimerDailyCheck, kDailyCheckPeriodMs);
        break;
    case kTimerSettingsVersions:
        m_settingsVersions.Finish();
        break;
    case kTimerTrayMenu:
        OpenTrayMenu();
        break;
    case kTimerProfile:
        m_profiles.ApplyChosen(CurrentDevice());
        m_focus.HandChosen(CurrentDevice());
        break;
    case kTimerGameEffect:
        m_game.Restore();
        break;
    default:
        break;
    }
}

void CMainWnd::Notify(dui::TNotifyUI& msg)
{
    const std::string name = msg.pSender ? msg.pSender->GetName() : std::string();
    if (m_router.Route(msg.sType, msg.pSender, name)) {
        WindowImplBase::Notify(msg);
    }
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
    CloseChildWindows();
    // Without a tray a hidden window could not be reached again: close it instead.
    if (m_tray.GetState() != dui::CTrayIcon::State::kShown) {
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
        device->SetFunctionTab(tab);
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

std::optional<uint32_t> CMainWnd::PickColour(uint32_t initial, bool sevenColourAvailable)
{
    // One picker at a time.
    if (m_colourPickerOpen) {
        return std::nullopt;
    }
    m_colourPickerOpen = true;
    std::optional<uint32_t> chosen = CColorSelectWnd::Choose(
        GetHWND(), m_scale, initial, sevenColourAvailable, UserDataFolder(), DefaultDataFolder());
    m_colourPickerOpen = false;
    return chosen;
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
    ::RunHeadsetAction(CurrentDevice(), action, argument,
                       [this](std::string_view text, bool isKey, int buttons) {
                           return CMsgWnd::ShowMessage(GetHWND(), {}, text, m_scale, isKey, buttons);
                       });
}

void CMainWnd::AudioColourChanged(int command, int value)
{
    m_audio.SendRecorderCommand(static_cast<recorder::Command>(command), value);
}

void CMainWnd::OpenSettingsWindow(bool centred)
{
    if (m_setWnd || m_settingsVersions.IsRunning()) {
        return;
    }
    m_settingsCentred = centred;
    SetTimer(kTimerSettingsVersions, kSettingsVersionLimitMs);
    // The window opens from a message of its own, never from inside the device completions.
    m_settingsVersions.Start(m_pages ? m_pages->Tiles() : std::vector<CDeviceOptionUI*>{},
                             [this](std::vector<UpdateTarget> targets) {
                                 KillTimer(kTimerSettingsVersions);
                                 m_settingsTargets = std::move(targets);
                                 PostMessage(UM_SHOW_SETTINGS);
                             });
}

void CMainWnd::ShowSettingsWindow()
{
    if (m_setWnd) {
        return;
    }
    CSetWnd::Setup setup;
    setup.parent = GetHWND();
    setup.dpi = m_scale;
    setup.languageIndex = m_language.CurrentIndex();
    setup.targets = std::move(m_settingsTargets);
    setup.endpoint = ConfiguredUpdateEndpoint();
    setup.dataFolder = UserDataFolder();
    setup.downloadFolder = UpdateDataFolder();
    setup.defaultDataFolder = DefaultDataFolder();
    setup.focusStatus = m_focus.StatusText();
    m_focus.RefreshStatus(); // the GNOME extension may have been turned on since: asked for next time
    setup.message = [this](std::string_view text) {
        // The settings window's messages are language keys.
        CMsgWnd::ShowMessage(GetHWND(), {}, text, m_scale, true, CMsgWnd::kConfirmOnly);
    };
    m_setWnd = std::make_unique<CSetWnd>(std::move(setup));
    // Beside the caption buttons: right edge 30 scaled pixels left of the window's, 60 below its top.
    const dui::RECT rc = GetWindowRect();
    const int x = rc.right - (CSetWnd::kWidth + 30) * m_scale / 96;
    const int y = rc.top + 60 * m_scale / 96;
    if (!m_setWnd->CreateAt(x, y)) {
        platform::DebugOutput("the settings window could not be made\n");
        m_setWnd.reset();
        return;
    }
    if (m_settingsCentred) {
        m_setWnd->CenterWindow();
    }
    platform::DebugOutput("settings window open\n");
    m_setWnd->ShowModal();
    m_setWnd.reset();
    platform::DebugOutput("settings window closed\n");
}

void CMainWnd::OpenAboutWindow()
{
    if (m_aboutWnd) {
        return;
    }
    m_aboutWnd = std::make_unique<CAboutWnd>();
    if (!m_aboutWnd->Create(GetHWND(), "  ", dui::WS_POPUP, 0, 0, 0, CAboutWnd::kWidth, CAboutWnd::kHeight)) {
        platform::DebugOutput("the about window could not be made\n");
        m_aboutWnd.reset();
        return;
    }
    m_aboutWnd->GetPaintManagerUI().SetDPI(m_scale);
    m_aboutWnd->SetVersion(BuiltInUpdateTargets()[kApplicationTargetRow].fixedVersionText);
    m_aboutWnd->CenterWindow();
    platform::DebugOutput("about window open\n");
    m_aboutWnd->ShowModal();
    m_aboutWnd.reset();
}

dui::HWND CMainWnd::SkinFrame() const
{
    return m_skinFrame && dui::WindowFromHandle(m_skinFrame) ? m_skinFrame : nullptr;
}

void CMainWnd::OpenSkinFrame(dui::CControlUI* anchor)
{
    if (dui::HWND open = SkinFrame()) {
        dui::PostMessage(open, dui::WM_CLOSE, 0, 0);
        m_skinFrame = nullptr;
        return;
    }
    m_skinFrame = CSkinFrame::Open(GetHWND(), anchor, m_scale, UserDataFolder());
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

void CMainWnd::SetLightControlText()
{
    if (dui::CControlUI* button = m_pm.FindControl("control_light_status")) {
        button->SetText(m_lightControl ? kLightControlledText : kLightReleasedText);
    }
}

void CMainWnd::ApplyLanguage(int index)
{
    if (m_language.ApplyLanguage(index)) {
        m_pm.NeedUpdate();
        if (m_setWnd && m_setWnd->GetHWND()) {
            m_setWnd->SendMessage(UM_LANGUAGE_CHANGED, 0, 0);
        }
        if (m_aboutWnd && m_aboutWnd->GetHWND()) {
            m_aboutWnd->SendMessage(UM_LANGUAGE_CHANGED, 0, 0);
        }
    }
    // Texts the pages compose from language texts and values are composed again.
    if (m_pages) {
        for (const auto* list : {&m_pages->Mice(), &m_pages->Keyboards()}) {
            for (CNimbrelUSBDevice* device : *list) {
                device->RefreshPage();
            }
        }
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
    for (const auto* list :
         {&m_pages->Mice(), &m_pages->Keyboards(), &m_pages->MousePads(), &m_pages->Headsets()}) {
        for (CNimbrelUSBDevice* device : *list) {
            device->SetWindowHidden(hidden);
        }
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

bool CMainWnd::OnGameMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam)
{
    if (msg != Game_Start && msg != Game_End && msg != Game_Kill && msg != Game_Death) {
        return false;
    }
    if (m_game.Start(CurrentDevice(), wParam, lParam)) {
        SetTimer(kTimerGameEffect, CGameEffect::kRestoreDelayMs); // a later message restarts the period
    }
    return true;
}

void CMainWnd::SynchroniseLighting()
{
    if (CNimbrelUSBDevice* device = CurrentDevice()) {
        m_sync.CopyFrom(*device);
    }
}

void CMainWnd::OpenMusicWindow()
{
    if (m_musicWnd) {
        return;
    }
    MusicWnd music;
    if (!music.CreateOver(GetHWND())) {
        platform::DebugOutput("the music window could not be made\n");
        return;
    }
    music.SetWndDPI(m_scale);
    music.SetAudioLightInfo(m_audio.LoadAudioLightInfo());
    m_musicWnd = &music;
    music.CenterWindow();
    platform::DebugOutput("music window open\n");
    const dui::UINT result = music.ShowModal();
    m_musicWnd = nullptr;
    platform::DebugPrintf("music window closed with %u\n", static_cast<unsigned>(result));
    if (result == 1) {
        const AudioLightInfo info = music.GetAudioLightInfo();
        m_audio.SendAudioStyleColor(info);
        m_audio.SaveAudioLightInfo(info);
        m_audio.WriteAudioFile();
    }
}

void CMainWnd::CloseChildWindows()
{
    m_settingsVersions.Cancel();
    KillTimer(kTimerSettingsVersions);
    if (m_setWnd && m_setWnd->GetHWND()) {
        m_setWnd->Close(0); // refused while an update runs
    }
    if (m_aboutWnd && m_aboutWnd->GetHWND()) {
        m_aboutWnd->Close(0);
    }
    if (dui::HWND frame = SkinFrame()) {
        dui::PostMessage(frame, dui::WM_CLOSE, 0, 0);
    }
    if (m_musicWnd && m_musicWnd->GetHWND()) {
        m_musicWnd->Close(0);
    }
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
    return m_startHidden && m_tray.GetState() == dui::CTrayIcon::State::kShown;
}

void CMainWnd::RestoreAndRaise()
{
    m_startHidden = false;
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

// ---- tray ----

void CMainWnd::OnTrayNotify(dui::LPARAM mouseMessage)
{
    if (mouseMessage == WM_LBUTTONUP) {
        if (m_pages) {
            m_pages->UpdateNoDeviceLink();
        }
        CloseChildWindows();
        if (IsWindowVisible() && !IsMinimized()) {
            ShowWindow(false);
            SetWindowHidden(1);
        } else {
            Relayout(true);
            RestoreAndRaise();
            m_pm.NeedUpdate();
        }
    } else if (mouseMessage == WM_RBUTTONUP) {
        SetTimer(kTimerTrayMenu, 10);
    }
}

void CMainWnd::OpenTrayMenu()
{
    // The menu's top-left corner at the pointer (the desktop tells no taskbar edge to place it by);
    // the window's top-left corner where the pointer position is unknown.
    dui::POINT at{};
    if (!dui::GetCursorPos(at)) {
        const dui::RECT rc = GetWindowRect();
        at = {rc.left, rc.top};
    }
    if (dui::CMenuWnd* menu = dui::CMenuWnd::CreateMenu("XML_MENU", at, &m_pm)) {
        ++m_trayMenus;
        dui::CPaintManagerUI* items = menu->GetPaintManager();
        if (auto* autostart =
                dynamic_cast<dui::CMenuElementUI*>(items ? items->FindControl(kAutostartItem) : nullptr)) {
            autostart->SetChecked(platform::IsAutostartEnabled());
        }
    } else {
        platform::DebugOutput("the tray menu could not be built\n");
    }
}

void CMainWnd::OnMenuItemClick(const dui::MenuCmd& cmd)
{
    if (SamePrefix(cmd.szName, "exit")) {
        CloseChildWindows();
        DestroyWindow(); // ends the message loop; start-up then tears down in order
    } else if (SamePrefix(cmd.szName, "show")) {
        RestoreAndRaise();
    } else if (cmd.szName == kAutostartItem) {
        const bool done = platform::SetAutostart(cmd.bChecked);
        platform::DebugPrintf("start with the desktop %s%s\n", cmd.bChecked ? "on" : "off",
                              done ? "" : ": the autostart entry could not be changed");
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
    m_sleep.Stop();
    m_focus.Stop();
}

void CMainWnd::OnDestroy()
{
    m_saveFailures.Stop();
    m_tray.DeleteTrayIcon();
    ShowWindow(false);
    StopWorkers();
    m_audio.CloseAudioRecorder();
    if (g_hMainWnd == GetHWND()) {
        g_hMainWnd = nullptr;
    }
    dui::PostQuitMessage(0);
}
