// The main window's messages: one table from each message to its handler, and the handlers that are
// more than a line. A row's message is a fixed number, a registered number (which never matches while
// still unregistered) or every registered message of a group. While the machine sleeps only the rows
// marked kWhileAsleep run; every other message of this system is dropped, and the library's own take
// their usual course.

#include "app/MainWnd.h"

#include "app/MsgWnd.h"
#include "app/WorkToolReply.h"
#include "devices/NimbrelUSBDevice.h"
#include "dui/WindowMessages.h"
#include "panels/MacroControlUI.h"
#include "platform/DebugOutput.h"
#include "platform/WindowMessages.h"

#include <cerrno>
#include <memory>
#include <utility>

using MainMessageHandler = bool (*)(CMainWnd& wnd, dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam);

struct CMainWnd::MessageRoute
{
    enum class Key : uint8_t
    {
        Fixed,      // number
        Registered, // *registered, once registered
        Group       // every registered message of the group
    };
    Key key = Key::Fixed;
    uint32_t number = 0;
    const uint32_t* registered = nullptr;
    WindowMessageGroup group = WindowMessageGroup::Instance;
    MainMessageHandler handler =
        nullptr; // true: the message is ours, without the library's handling after it
    bool whileAsleep = false;
    dui::LRESULT result = 0;

    bool Matches(dui::UINT msg) const
    {
        switch (key) {
        case Key::Fixed:
            return msg == number;
        case Key::Registered:
            return *registered != 0 && msg == *registered;
        case Key::Group:
            for (const RegisteredMessageEntry& entry : kRegisteredMessages) {
                if (entry.group == group && *entry.number != 0 && *entry.number == msg) {
                    return true;
                }
            }
            return false;
        }
        return false;
    }
};

namespace {

constexpr bool kWhileAsleep = true;
constexpr bool kAwakeOnly = false;

using Route = CMainWnd::MessageRoute;
using Key = Route::Key;

constexpr Route Fixed(uint32_t number, MainMessageHandler handler, bool whileAsleep, dui::LRESULT result = 0)
{
    return {Key::Fixed, number, nullptr, {}, handler, whileAsleep, result};
}
constexpr Route Registered(const uint32_t* number, MainMessageHandler handler, bool whileAsleep)
{
    return {Key::Registered, 0, number, {}, handler, whileAsleep, 0};
}
constexpr Route Group(WindowMessageGroup group, MainMessageHandler handler)
{
    return {Key::Group, 0, nullptr, group, handler, kAwakeOnly, 0};
}

} // namespace

std::span<const CMainWnd::MessageRoute> CMainWnd::MessageRoutes()
{
    using W = CMainWnd&;
    using U = dui::UINT;
    using WP = dui::WPARAM;
    using LP = dui::LPARAM;
    static constexpr Route kRoutes[] = {
        // Window state; the library goes on with these.
        Fixed(
            dui::WM_ACTIVATE, [](W w, U, WP wp, LP) { return w.OnActivate(wp != 0); }, kWhileAsleep),
        Fixed(
            dui::WM_MOUSEHOVER, [](W w, U, WP, LP) { return w.OnPointerInside(true); }, kWhileAsleep),
        Fixed(
            dui::WM_MOUSELEAVE, [](W w, U, WP, LP) { return w.OnPointerInside(false); }, kWhileAsleep),
        Fixed(
            dui::WM_DESTROY, [](W w, U, WP, LP) { return w.OnDestroy(), false; }, kWhileAsleep),
        // Other programs and a second start.
        Registered(
            &UWM_INSTANCE_MSG, [](W w, U, WP wp, LP lp) { return w.OnInstanceMessage(wp, lp); },
            kWhileAsleep),
        Registered(
            &UWM_UPDATE_PROGRESS_MSG,
            [](W w, U m, WP wp, LP lp) { return w.m_children.PostToSettings(m, wp, lp), true; },
            kWhileAsleep),
        Registered(
            &UWM_LIGHT_CONTROL_MSG, [](W w, U, WP wp, LP lp) { return w.OnLightControlMessage(wp, lp); },
            kWhileAsleep),
        Registered(
            &UWM_WORKTOOL_QUERY_MSG,
            [](W w, U, WP, LP) {
                return SendWorkToolReply(w.m_bus.Endpoint(), reinterpret_cast<uintptr_t>(w.GetHWND())), true;
            },
            kWhileAsleep),
        // The machine's sleep, and the devices: kept while asleep, so that the discovery's waits and the
        // devices' answers complete.
        Fixed(
            kWmPowerBroadcast, [](W w, U, WP wp, LP) { return w.OnPowerBroadcast(wp); }, kWhileAsleep, 1),
        Fixed(
            UM_SDK_SERVER_STATE, [](W w, U, WP, LP) { return w.OnSdkServerState(), true; }, kWhileAsleep),
        Fixed(
            UM_DEVICE_ARRIVED, [](W w, U m, WP wp, LP lp) { return w.OnDeviceMessage(m, wp, lp); },
            kWhileAsleep),
        Fixed(
            UM_DEVICE_REMOVED, [](W w, U m, WP wp, LP lp) { return w.OnDeviceMessage(m, wp, lp); },
            kWhileAsleep),
        Fixed(
            CFocusProfiles::kFocusMessage, [](W w, U, WP, LP) { return w.m_focus.OnFocusMessage(), true; },
            kWhileAsleep),
        Fixed(
            UM_DEVICE_WORK_DONE,
            [](W w, U, WP, LP) {
                // A lighting preview changes nothing the bus tells: the previews of a running effect
                // would otherwise have the devices described again dozens of times a second.
                if (!w.m_pages || w.m_pages->RunDeviceCompletions())
                    w.m_busService.SettingsMayHaveChanged();
                return true;
            },
            kWhileAsleep),
        // The capture hook hands its events over directly; a hook message's parameters from the bus are
        // another program's numbers, never the address of a record.
        Group(WindowMessageGroup::Hook,
              [](W, U m, WP, LP) {
                  platform::DebugPrintf("hook message %x from outside ignored\n", static_cast<unsigned>(m));
                  return true;
              }),
        Group(WindowMessageGroup::Game, [](W w, U, WP wp, LP lp) { return w.OnGameMessage(wp, lp); }),
        // The library's messages.
        Fixed(
            dui::WM_TIMER, [](W w, U, WP wp, LP) { return w.OnTimer(static_cast<dui::UINT>(wp)); },
            kAwakeOnly),
        Fixed(
            dui::WM_COPYDATA, [](W w, U, WP, LP lp) { return w.OnCopyData(lp); }, kAwakeOnly),
        Fixed(
            dui::WM_DISPLAYCHANGE, [](W w, U, WP, LP) { return w.OnDisplayChange(); }, kAwakeOnly),
        Fixed(
            dui::WM_DPICHANGED,
            [](W w, U, WP wp, LP) { return w.OnDpiChanged(static_cast<int>(wp & 0xFFFF)); }, kAwakeOnly),
        // This system's own.
        Fixed(
            UM_TRAY_NOTIFY, [](W w, U, WP, LP lp) { return w.OnTrayNotify(lp), true; }, kAwakeOnly),
        Fixed(
            UM_HOOK_CONTROL, [](W w, U, WP wp, LP) { return w.HookControl(wp == 1), true; }, kAwakeOnly),
        Fixed(
            UM_MENU_ITEM_CLICK,
            [](W w, U, WP wp, LP) {
                if (std::unique_ptr<dui::MenuCmd> cmd(reinterpret_cast<dui::MenuCmd*>(wp)); cmd) {
                    w.OnMenuItemClick(*cmd);
                }
                return true;
            },
            kAwakeOnly),
        Fixed(
            UM_SHOW_SETTING_PROGRESS, [](W w, U, WP, LP) { return w.ShowControl("setting_progress"), true; },
            kAwakeOnly),
        Fixed(
            UM_LANGUAGE_CHANGED,
            [](W w, U, WP wp, LP) { return w.ApplyLanguage(static_cast<int>(wp)), true; }, kAwakeOnly),
        Fixed(
            UM_OPEN_SETTINGS, [](W w, U, WP, LP) { return w.OpenSettingsWindow(true), true; }, kAwakeOnly),
        Fixed(
            UM_SHOW_SETTINGS, [](W w, U, WP, LP) { return w.ShowSettingsWindow(), true; }, kAwakeOnly),
        // The daily check found an update (wParam 1) or none (0, which leaves the badge as it is).
        Fixed(
            UM_UPDATE_FOUND,
            [](W w, U, WP wp, LP) {
                if (wp == 1) {
                    w.ShowUpdateBadge(true);
                }
                return true;
            },
            kAwakeOnly),
        Fixed(
            UM_CLEAR_UPDATE_BADGE, [](W w, U, WP, LP) { return w.ShowUpdateBadge(false), true; }, kAwakeOnly),
        Fixed(
            UM_AUTOMATION,
            [](W w, U, WP, LP) { return w.m_automation.RunQueued(w.m_children.AutomationTarget()), true; },
            kAwakeOnly),
        Fixed(
            UM_RECORDER_LAUNCH_FAILED,
            [](W w, U, WP, LP) { return w.m_children.ShowRecorderLaunchFailed(), true; }, kAwakeOnly),
        Fixed(
            UM_SAVE_FAILED,
            [](W w, U, WP, LP) { return w.m_children.ShowSaveFailures(w.m_saveFailures.Take()), true; },
            kAwakeOnly),
        Fixed(
            UM_WIRELESS_LINK, [](W w, U, WP wp, LP lp) { return w.OnWirelessLink(wp, lp), true; },
            kAwakeOnly),
    };
    return kRoutes;
}

size_t CMainWnd::MessageRouteCount(dui::UINT msg)
{
    size_t count = 0;
    for (const MessageRoute& route : MessageRoutes()) {
        count += route.Matches(msg) ? 1 : 0;
    }
    return count;
}

dui::LRESULT CMainWnd::HandleCustomMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam,
                                           bool& handled)
{
    for (const MessageRoute& route : MessageRoutes()) {
        if (!route.Matches(msg)) {
            continue;
        }
        if (m_powerOn || route.whileAsleep) {
            handled = route.handler(*this, msg, wParam, lParam);
            return handled ? route.result : 0;
        }
        break;
    }
    if (!m_powerOn) {
        // Asleep: this system's messages, private and registered, are dropped (a menu command's record is
        // still ours to free); the library's own take their usual course.
        if (msg == UM_MENU_ITEM_CLICK) {
            delete reinterpret_cast<dui::MenuCmd*>(wParam);
        }
        handled = msg >= WM_USER;
    }
    return 0;
}

// ---- handlers ----

bool CMainWnd::OnActivate(bool active)
{
    m_active = m_pointerInside = active ? 1 : 0;
    SetWindowFocusState(m_active);
    return false;
}

bool CMainWnd::OnPointerInside(bool inside)
{
    platform::DebugOutput(inside ? "鼠标移入\n" : "鼠标移出\n");
    if (!m_active) {
        m_pointerInside = inside ? 1 : 0;
        SetWindowFocusState(m_pointerInside);
    }
    return false;
}

void CMainWnd::StartBusService()
{
    // The bus name is taken once the devices attached at the start are known: a client the bus started
    // the program for (activation) is answered with them, not with an empty list.
    if (!std::exchange(m_busServiceStarted, true))
        m_busService.Start();
}

bool CMainWnd::OnInstanceMessage(dui::WPARAM wParam, dui::LPARAM lParam)
{
    platform::DebugPrintf("软件标示 %d，%xd%xd\n", static_cast<int>(UWM_INSTANCE_MSG),
                          static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
    // The first scan's own wake (lParam 0) leaves a window started hidden in the tray; a second start
    // (lParam 1) shows it. A start with a display takes over from one without (kInstanceTakeOver): this
    // one ends in order, and the lock, the devices and the bus name pass to it.
    if (lParam == kInstanceTakeOver && m_withoutDisplay) {
        platform::DebugOutput("a start with a display takes over: ending\n");
        m_children.CloseAll();
        DestroyWindow();
        return true;
    }
    if (lParam == 0)
        StartBusService(); // the first scan is done
    if (lParam == 0 && StaysInTray()) {
        platform::DebugOutput("main window waits in the tray\n");
        return true;
    }
    RestoreAndRaise();
    return true;
}

void CMainWnd::ApplyLanguage(int index)
{
    if (m_language.ApplyLanguage(index)) {
        m_pm.NeedUpdate();
        m_children.LanguageChanged();
        m_battery.LanguageChanged();
        // The settings window's texts composed here, not in its layout.
        if (CSetWnd* set = m_children.Settings(); set && set->GetHWND())
            set->ShowSdkStatus(m_sdk.StatusText());
    }
    // Texts the pages compose from language texts and values are composed again.
    if (m_pages) {
        for (const auto* list : {&m_pages->Mice(), &m_pages->Keyboards()}) {
            for (CNimbrelUSBDevice* device : *list) {
                if (IDevicePage* page = device->GetPage())
                    page->RefreshPage();
            }
        }
    }
}

bool CMainWnd::OnPowerBroadcast(dui::WPARAM event)
{
    if (event == kPowerResumeAutomatic || event == kPowerSuspend) {
        OnSleep(event == kPowerSuspend);
    }
    return true;
}

bool CMainWnd::OnDeviceMessage(dui::UINT msg, dui::WPARAM slot, dui::LPARAM ticket)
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
    m_relay.Complete(ticket); // also while asleep: the discovery waits for it
    DevicesChanged();
    return true;
}

bool CMainWnd::OnCopyData(dui::LPARAM lParam)
{
    const auto* record = reinterpret_cast<const CopyDataRecord*>(lParam);
    if (!record || record->size == 0) {
        return false;
    }
    if (record->type == recorder::kLevelFrameType || record->type == recorder::kColourBlockType) {
        m_audio.OnRecorderData(record->type, {static_cast<const uint8_t*>(record->data), record->size});
    } else if (record->type == CAutomationDriver::kRecordType &&
               m_automation.Queue(std::string_view(static_cast<const char*>(record->data), record->size))) {
        PostMessage(UM_AUTOMATION);
    }
    return false;
}

bool CMainWnd::OnDisplayChange()
{
    platform::DebugOutput("显示器分辨率发生变化\n");
    m_displayChanged = true;
    Relayout(false);
    return false;
}

bool CMainWnd::OnDpiChanged(int dpi)
{
    if (m_pm.SetDPI(dpi)) {
        m_scale = dpi;
        m_pm.ResetDPIAssets();
        CenterWindow();
    }
    platform::DebugOutput("界面 DPI 发生变化\n");
    return true;
}

void CMainWnd::OnSdkServerState()
{
    if (CSetWnd* set = m_children.Settings(); set && set->GetHWND())
        set->ShowSdkStatus(m_sdk.StatusText());
    if (m_sdk.TakeFailureToReport()) {
        platform::DebugPrintf("sdk server: told the user: %s\n", m_sdk.StatusText().c_str());
        if (m_sdk.Server().State().errorCode == EADDRINUSE)
            m_children.ShowMessage(CSdkServerHost::kPortTakenMessage, true, CMsgWnd::kConfirmOnly);
    }
}

bool CMainWnd::OnLightControlMessage(dui::WPARAM wParam, dui::LPARAM lParam)
{
    if (wParam != 1) {
        return true;
    }
    if (lParam == 0 || lParam == 1) {
        m_lightControl = static_cast<int>(lParam);
        SetLightControlText();
    }
    SetLightControl(m_lightControl);
    return true;
}

bool CMainWnd::OnGameMessage(dui::WPARAM wParam, dui::LPARAM lParam)
{
    if (m_game.Start(CurrentDevice(), wParam, lParam)) {
        SetTimer(kTimerGameEffect, CGameEffect::kRestoreDelayMs); // a later message restarts the period
    }
    return true;
}

void CMainWnd::OnWirelessLink(dui::WPARAM slot, dui::LPARAM present)
{
    if (!m_pages) {
        return;
    }
    if (present == 0) {
        platform::DebugOutput("2.4gcesvdfherhue 1\n");
    }
    m_pages->OnWirelessLink(static_cast<int>(slot), present != 0);
}

void CMainWnd::ShowControl(std::string_view name)
{
    if (dui::CControlUI* control = m_pm.FindControl(name)) {
        control->SetVisible(true);
    }
}

void CMainWnd::ShowUpdateBadge(bool shown)
{
    if (dui::CControlUI* set = m_pm.FindControl("setbtn")) {
        set->SetForeImage(shown ? kUpdateBadgeImage : std::string_view());
    }
}

bool CMainWnd::OnTimer(dui::UINT id)
{
    switch (id) {
    case kTimerRelayout:
        KillTimer(id);
        Relayout(!StaysInTray());
        if (StaysInTray()) {
            SetWindowHidden(1);
        }
        m_pm.NeedUpdate();
        m_audio.ConnectAudioRecorder();
        RunDailyCheck();
        SetTimer(kTimerDailyCheck, kDailyCheckPeriodMs);
        return true;
    case kTimerDailyCheck:
        KillTimer(id);
        RunDailyCheck();
        SetTimer(kTimerDailyCheck, kDailyCheckPeriodMs);
        return true;
    case kTimerSettingsVersions:
        KillTimer(id);
        m_children.SettingsVersionsTimedOut();
        return true;
    case kTimerTrayMenu:
        KillTimer(id);
        OpenTrayMenu();
        return true;
    case kTimerProfile:
        KillTimer(id);
        m_profiles.ApplyChosen(CurrentDevice());
        m_focus.HandChosen(CurrentDevice());
        return true;
    case kTimerGameEffect:
        KillTimer(id);
        m_game.Restore();
        return true;
    default:
        return false;
    }
}

// ---- the capture hook's events (handed over directly, not as messages) ----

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
