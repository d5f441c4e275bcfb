#pragma once
// CMainWnd: the system's one top-level window. It builds itself from the main layout ("XML_MAIN"),
// creates the custom elements the layout names, holds the device tiles and pages (CDevicePages), runs
// device discovery, owns the tray icon (CMainTray), the child windows (CChildWindows) and the bus
// endpoint titled like the window (outside programs and a second instance reach it there) and handles
// every window message of the system on the UI thread, through one table from message to handler
// (MainWndMessages.cpp). Control notifications go through CNotifyRouter.
//
// The discovery thread reaches the window only through IDiscoveryListener: arrivals and removals
// become UM_DEVICE_ARRIVED / UM_DEVICE_REMOVED through a CWindowCallRelay that the discovery's stop
// event ends, so a destroying window that stops discovery never waits for a thread that waits for it.
//
// The audio bridge starts and watches the audio capture program (its watchdog is worker slot 1), takes
// its data copies (record types 1 and 2) and sends it the R/G/B slider values; a capture program that
// cannot be started is told in one message box at a time (UM_RECORDER_LAUNCH_FAILED).
//
// Lifecycle: InitWindow (tray, bus) -> "windowinit" (pages, discovery, audio watchdog, capture program,
// timer 1011: relayout, shown, capture program connected; styles loaded) -> running -> "exit" or close
// -> WM_DESTROY stops discovery and the watchdog (1000 ms each), tells the capture program to stop and
// ends the message loop. Everything but the listener calls and the watchdog runs on the UI thread; no
// locks of its own.

#include "app/AutomationDriver.h"
#include "app/BatteryNotices.h"
#include "app/BusReceiver.h"
#include "app/BusServiceHost.h"
#include "app/ChildWindows.h"
#include "app/DeviceHook.h"
#include "app/DevicePages.h"
#include "app/FocusProfiles.h"
#include "app/GameEffect.h"
#include "app/InterfaceLanguage.h"
#include "app/KeyAssignCommands.h"
#include "app/LightCommands.h"
#include "app/MacroCommands.h"
#include "app/MainTray.h"
#include "app/MouseCommands.h"
#include "app/NotifyRouter.h"
#include "app/ProfileCommands.h"
#include "app/ProgramLinkCommands.h"
#include "app/RouteTarget.h"
#include "app/SaveFailureReport.h"
#include "app/SdkServerHost.h"
#include "app/SyncLighting.h"
#include "app/WindowCallRelay.h"
#include "audio/AudioRecordBridge.h"
#include "audio/MusicWnd.h"
#include "devices/DeviceDiscovery.h"
#include "dui/MenuWnd.h"
#include "dui/SkinObserver.h"
#include "dui/WindowImplBase.h"
#include "platform/SleepWatcher.h"
#include "update/DailyUpdateCheck.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The main window's handle, stored when it initialises; the discovery thread sends to it.
inline dui::HWND g_hMainWnd = nullptr;

// Power broadcast (WM_POWERBROADCAST) and its two events.
inline constexpr dui::UINT kWmPowerBroadcast = 0x0218;
inline constexpr dui::WPARAM kPowerSuspend = 4;
inline constexpr dui::WPARAM kPowerResumeAutomatic = 18;

class CMainWnd : public dui::WindowImplBase,
                 public IRouteTarget,
                 public IDiscoveryListener,
                 public IChildWindowOwner,
                 public dui::ReceiverImpl<dui::SkinChangedParam>
{
public:
    static constexpr std::string_view kTitle = "ORVANT X80 PRO";
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 640;
    // Pop-up, visible, clip siblings, clip children, caption, system menu, minimise box.
    static constexpr dui::DWORD kStyle = 0x96CA0000;
    static constexpr dui::UINT kIconResource = 107;
    // Timers.
    static constexpr dui::UINT kTimerRelayout = 1011;                  // 100 ms after initialisation
    static constexpr dui::UINT kTimerTrayMenu = CMainTray::kTimerMenu; // 10 ms after a tray right-click
    static constexpr dui::UINT kTimerProfile = 1055;                   // 400 ms after a profile choice
    static constexpr dui::UINT kTimerGameEffect = 1066;                // 5000 ms after a game message
    static constexpr dui::UINT kTimerSettingsVersions = CChildWindows::kTimerSettingsVersions;
    static constexpr dui::UINT kTimerDailyCheck = 1091; // hourly: is the daily update check due?
    static constexpr dui::UINT kDailyCheckPeriodMs = 3600 * 1000;
    // The settings button's fore image while an update is waiting.
    static constexpr std::string_view kUpdateBadgeImage =
        "file='common/caption/update_badge.png' dest='30,12,38,20'";
    static constexpr uint32_t kDiscoveryStopMs = 1000;
    static constexpr uint32_t kWatchdogStopMs = 1000;
    static constexpr uint32_t kSyncStopMs = 1000;
    static constexpr std::string_view kRecordOpenFailedText = CChildWindows::kRecordOpenFailedText;
    static constexpr std::string_view kLightControlledText = "控制灯光";
    static constexpr std::string_view kLightReleasedText = "不控制灯光";

    // The size of the monitor nearest the window; without one set, the window's own monitor is used.
    using MonitorQuery = std::function<std::optional<dui::SIZE>()>;

    CMainWnd() = default;
    ~CMainWnd() override;

    // The interface scale for a monitor: 144 above 1500 x 960, else 96.
    static int ScaleForMonitor(int width, int height);

    // Operations other parts call.
    CNimbrelUSBDevice* CurrentDevice() const;
    static std::string DefaultDataFolder();
    static std::string UserDataFolder();
    CDevicePages* Pages() { return m_pages.get(); }
    CAudioRecordBridge& AudioBridge() { return m_audio; }
    int LightControlState() const { return m_lightControl; }
    bool IsPowerOn() const { return m_powerOn; }
    bool IsInitialised() const { return m_initialised; }
    int Scale() const { return m_scale; }
    // How many relayouts ran (the first one follows initialisation by 100 ms).
    int RelayoutCount() const { return m_relayouts; }
    bool HasBusEndpoint() const { return m_bus.IsRunning(); }
    const platform::BusEndpoint& BusEndpoint() const { return m_bus.Endpoint(); }
    bool IsDiscoveryRunning() const { return m_discovery && m_discovery->IsRunning(); }
    // How many times UWM_INSTANCE_MSG restored and raised the window.
    int InstanceWakeCount() const { return m_instanceWakes; }
    dui::CTrayIcon& TrayIcon() { return m_tray.Icon(); }
    CBatteryNotices& BatteryNotices() { return m_battery; }
    // How many tray menus were opened.
    int TrayMenuCount() const { return m_tray.MenuCount(); }
    // The open settings window, or nullptr.
    CSetWnd* SettingsWindow() const { return m_children.Settings(); }
    int LanguageIndex() const { return m_language.CurrentIndex(); }
    CInterfaceLanguage& Language() { return m_language; }
    // Replaces the monitor query (none known: scale 96).
    void SetMonitorQuery(MonitorQuery query) { m_monitorQuery = std::move(query); }

    // Started from the desktop's autostart (--hidden): the window waits in the tray until the user or a
    // second start asks for it. Without a tray it shows as usual, or nothing could bring it back.
    void SetStartHidden(bool hidden) { m_startHidden = hidden; }
    // --headless: hidden with no tray icon (the devices and services run); a second start shows the window
    // and puts the icon in the tray.
    void SetHeadless(bool headless)
    {
        m_headless = headless;
        m_startHidden = m_startHidden || headless;
    }
    // Headless with no display (the offscreen platform): a later start with a display asks this one to
    // end (UWM_INSTANCE_MSG with lParam kInstanceTakeOver) and takes its place.
    void SetWithoutDisplay(bool withoutDisplay) { m_withoutDisplay = withoutDisplay; }
    static constexpr dui::LPARAM kInstanceTakeOver = 2;
    // The command line's --sdk-server: the SDK server runs this time, at that address (empty: the saved).
    void SetSdkServerCommandLine(std::optional<std::string> address)
    {
        m_sdk.SetCommandLine(std::move(address));
    }
    CSdkServerHost& SdkServer() { return m_sdk; }
    bool StaysInTray() const;
    // Restore and raise: shows the window, restored if minimised, in front of the others.
    void RestoreAndRaise();
    // Relayout and scale; show: true shows the window afterwards, false keeps its visibility.
    void Relayout(bool show);
    // The broadcasts over the device lists.
    void SetLightControl(int state);
    int WindowFocusState() const { return m_pointerInside; }
    void SetWindowFocusState(int state);
    void SetWindowHidden(int hidden);

    // The message table: each message the window handles, with its handler (MainWndMessages.cpp).
    struct MessageRoute;
    static std::span<const MessageRoute> MessageRoutes();
    // How many rows of the table take the message (one for every message the window handles).
    static size_t MessageRouteCount(dui::UINT msg);

    // Skin library.
    void InitWindow() override;
    dui::LRESULT HandleCustomMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam,
                                     bool& handled) override;
    void Notify(dui::TNotifyUI& msg) override;
    dui::CControlUI* CreateControl(std::string_view className) override;

    // IRouteTarget.
    int CurrentDeviceKind() const override;
    dui::CControlUI* FindControl(std::string_view name) override;
    void OnWindowInit() override;
    void OnRootResized() override;
    void CloseToTray() override;
    void HideMainWindow() override;
    void ToggleLightControl() override;
    void SystemCommand(dui::WPARAM command) override;
    void DeviceSelectionChanged() override;
    void SelectNeighbourDevice(int direction) override;
    void StartProfileTimer() override;
    void RunProfileAction(ProfileAction action) override;
    void SelectFunctionTab(int tab) override;
    void HookControl(bool start) override;
    void AudioColourChanged(int command, int value) override;
    // Reads the devices' firmware versions on their workers, then shows the settings window modally:
    // centred, or beside the caption buttons. Nothing when it is open or about to open.
    void OpenSettingsWindow(bool centred) override;
    void RunKeyPanelAction(KeyPanelAction action, int argument) override;
    void RunMacroAction(MacroAction action, int argument) override;
    void RunRecoilFile(bool import) override;
    void RunHeadsetAction(HeadsetAction action, int argument) override;
    // The about window, modal and centred; nothing when it is open.
    void OpenAboutWindow() override;
    // "skinbtn": the background frame under the button; a second click closes it.
    void OpenSkinFrame(dui::CControlUI* anchor) override;
    // The open background frame, or nullptr.
    dui::HWND SkinFrame() const;
    // A background from the frame: a plain colour or a picture on the root.
    bool Receive(dui::SkinChangedParam param) override;
    // The open about window, or nullptr.
    CAboutWnd* AboutWindow() const { return m_children.About(); }
    // The music window, modal and centred; a confirmed edit is sent, kept and written. Nothing when it
    // is open already.
    void OpenMusicWindow() override;
    void SynchroniseLighting() override;

    // The open music window, or nullptr.
    MusicWnd* MusicWindow() const { return m_children.Music(); }
    CSyncLighting& SyncLighting() { return m_sync; }
    CFocusProfiles& FocusProfiles() { return m_focus; }
    CGameEffect& GameEffect() { return m_game; }
    // The sleep watcher listens on the system bus.
    bool FollowsSleep() const { return m_sleep.IsListening(); }
    void RunLightAction(LightAction action, int argument) override;
    // The colour picker over the window; nothing when it was closed or one is open already.
    std::optional<uint32_t> PickColour(uint32_t initial, bool sevenColourAvailable)
    {
        return m_children.PickColour(initial, sevenColourAvailable);
    }

    // Key capture and macro recording.
    CDeviceHook& DeviceHook() { return m_hook; }
    CKeyAssignCommands* KeyCommands() { return m_keys.get(); }
    CMacroCommands* MacroCommands() { return m_macros.get(); }

    // IDiscoveryListener (discovery thread).
    void OnDeviceArrived(int slot) override;
    void OnDeviceRemoved(int slot) override;
    void OnFirstScanComplete() override;

protected:
    std::string GetWindowClassName() const override { return "MainWnd"; }
    std::string GetSkinFile() override { return "XML_MAIN"; }

private:
    // IChildWindowOwner.
    dui::HWND OwnerWindow() const override { return GetHWND(); }
    int OwnerScale() const override { return m_scale; }
    dui::RECT OwnerRect() const override { return GetWindowRect(); }
    void SetOwnerTimer(dui::UINT id, dui::UINT elapseMs) override { SetTimer(id, elapseMs); }
    void KillOwnerTimer(dui::UINT id) override { KillTimer(id); }

    // Message handlers (the table's rows); each answers whether the message is the window's alone.
    bool OnActivate(bool active);
    bool OnPointerInside(bool inside);
    bool OnInstanceMessage(dui::WPARAM wParam, dui::LPARAM lParam);
    bool OnPowerBroadcast(dui::WPARAM event);
    bool OnDeviceMessage(dui::UINT msg, dui::WPARAM slot, dui::LPARAM ticket);
    bool OnCopyData(dui::LPARAM record);
    bool OnDisplayChange();
    bool OnDpiChanged(int dpi);
    bool OnLightControlMessage(dui::WPARAM wParam, dui::LPARAM lParam);
    // UM_SDK_SERVER_STATE: the settings window's status line, and a failure told once.
    void OnSdkServerState();
    // An SDK client started or stopped painting some device: the lighting button shows who holds it.
    void OnSdkHoldChanged(bool held);
    // A game message (Game_Start, Game_End, Game_Kill, Game_Death).
    bool OnGameMessage(dui::WPARAM wParam, dui::LPARAM lParam);
    bool OnTimer(dui::UINT id);
    void OnWirelessLink(dui::WPARAM slot, dui::LPARAM present);
    void ShowControl(std::string_view name);
    // The settings button's update badge.
    void ShowUpdateBadge(bool shown);
    void OnDestroy();
    void OnTrayNotify(dui::LPARAM mouseMessage);
    void OnMenuItemClick(const dui::MenuCmd& cmd);
    // The machine goes to sleep (true) or woke up: the power broadcast's two events.
    void OnSleep(bool suspending);
    // Where a menu opens: at the pointer, or at the window's top-left corner where it is unknown.
    dui::POINT MenuPoint() const;
    // The device lists changed: the synchronised lighting learns them, new devices the lighting control.
    void DevicesChanged();
    // A key or mouse button the capture hook saw, for key assignment or macro recording.
    void OnHookEvent(const HookEvent& event);
    void OpenMacroEventMenu();
    void StartAudio();
    void SetLightControlText();
    void BroadcastLightOwner(int state);
    void OpenTrayMenu();
    // Switches the interface language; the open windows and the device pages show its texts.
    void ApplyLanguage(int index);
    // Starts the session bus service, once (after the first scan, or at once without discovery).
    void StartBusService();
    // Draws the main window, and every window without fonts of its own, with the face (or its installed
    // stand-in) in the main layout's font sizes.
    void SetInterfaceFont(std::string_view face);
    // The settings window on the collected targets (UM_SHOW_SETTINGS).
    void ShowSettingsWindow();
    // Starts the background update check when one is due.
    void RunDailyCheck();
    void StopWorkers();
    // "deng_same_mode" shows on the lighting panels only while more than one device is connected.
    void UpdateSameModeAllowed();

    CBusReceiver m_bus;
    CSaveFailureReport m_saveFailures;
    CMainTray m_tray;
    CBatteryNotices m_battery{m_tray.Icon(), std::string(kTitle)}; // the tray's tool tip and battery notices
    bool m_startHidden = false;
    bool m_headless = false;
    bool m_withoutDisplay = false;
    bool m_busServiceStarted = false;
    // The window is in the tray: the devices draw no preview (SetWindowHidden).
    bool m_windowHidden = false;
    CNotifyRouter m_router{*this};
    std::unique_ptr<CDevicePages> m_pages;
    CAutomationDriver m_automation;
    CProfileCommands m_profiles{nullptr, {}}; // given the window and its message box on initialisation
    CDeviceHook m_hook{[this](const HookEvent& event) { OnHookEvent(event); }};
    std::unique_ptr<CKeyAssignCommands> m_keys;    // made on initialisation
    std::unique_ptr<CMacroCommands> m_macros;      // made on initialisation
    std::unique_ptr<CMouseCommands> m_mouse;       // made on initialisation
    std::unique_ptr<CProgramLinkCommands> m_links; // made on initialisation
    CChildWindows m_children{*this};
    CLightCommands m_light{[this](uint32_t initial, bool seven) { return PickColour(initial, seven); }};
    CWindowCallRelay m_relay;
    std::unique_ptr<CDeviceDiscovery> m_discovery; // after m_pages: it holds the pages' slots
    CAudioRecordBridge m_audio;                    // its watchdog stops with the other workers
    CSyncLighting m_sync;                          // worker slot 8; stopped before the pages go
    // The OpenRGB SDK server; stopped with the other workers, before the pages go.
    CSdkServerHost m_sdk{[this](bool held) { OnSdkHoldChanged(held); }};
    bool m_sdkHeldShown = false;
    CGameEffect m_game{nullptr}; // given the panel's mode display on initialisation
    platform::CSleepWatcher m_sleep;
    CFocusProfiles m_focus; // its watcher stops with the other workers
    // The session bus service; stopped with the other workers, before the pages go.
    CBusServiceHost m_busService{CBusServiceHost::WindowHooks(m_profiles, m_focus, m_sync, m_sdk)};
    CUpdateVersionQuery m_dailyVersions{"update-version-daily"};
    CDailyUpdateCheck m_dailyCheck;
    CInterfaceLanguage m_language{DefaultDataFolder(), platform::SettingsStore(),
                                  [this](std::string_view face) { SetInterfaceFont(face); }};
    // The main layout's fonts, which the interface face is set in.
    std::map<int, dui::TFontInfo> m_layoutFonts;
    dui::TFontInfo m_layoutDefaultFont;
    MonitorQuery m_monitorQuery;
    int m_instanceWakes = 0;
    int m_lightControl = 1; // 1: this system drives the device lighting
    int m_active = 0;
    int m_pointerInside = 0;
    bool m_displayChanged = false;
    int m_scale = 96;
    int m_relayouts = 0;
    bool m_initialised = false;
    bool m_powerOn = true; // false while the machine is suspended
};
