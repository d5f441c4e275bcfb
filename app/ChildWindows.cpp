/*
 * Opens and tracks the main window's child windows: message boxes, settings, about, music, the
 * skin frame and the colour picker. A modal window is held only while its ShowModal runs and is
 * dropped right after, so a held pointer means the window is open. The reopen guards,
 * AutomationTarget, PostToSettings and LanguageChanged all rely on that test. Settings take two
 * steps: PrepareSettings gathers update targets under a timer and calls back, then ShowSettings
 * hands those targets to the window. CloseAll cancels the gathering before asking each open window
 * to close.
 */
#include "app/ChildWindows.h"

#include "app/MsgWnd.h"
#include "app/SaveFailureReport.h"
#include "app/SkinFrame.h"
#include "audio/AudioRecordBridge.h"
#include "audio/MusicWnd.h"
#include "dui/WindowMessages.h"
#include "panels/ColorSelectWnd.h"
#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "update/UpdateService.h"

CChildWindows::CChildWindows(IChildWindowOwner& owner) : m_owner(owner) {}

CChildWindows::~CChildWindows() = default;

// ---- message boxes ----

int CChildWindows::ShowMessage(std::string_view text, bool isKey, int buttons) const
{
    return CMsgWnd::ShowMessage(m_owner.OwnerWindow(), {}, text, m_owner.OwnerScale(), isKey, buttons);
}

CChildWindows::MessageBox CChildWindows::Messages() const
{
    return
        [this](std::string_view text, bool isKey, int buttons) { return ShowMessage(text, isKey, buttons); };
}

void CChildWindows::ShowRecorderLaunchFailed()
{
    // A failure reported while the box is still up, from within its message loop, returns at once
    // instead of stacking a second box.
    if (m_recordBoxOpen) {
        return;
    }
    m_recordBoxOpen = true;
    ShowMessage(kRecordOpenFailedText, true, CMsgWnd::kConfirmOnly);
    m_recordBoxOpen = false;
}

void CChildWindows::ShowSaveFailures(const std::vector<std::string>& names) const
{
    // An empty list shows nothing.
    if (names.empty()) {
        return;
    }
    ShowMessage(CSaveFailureReport::MessageText(CMsgWnd::ResolveText(kSaveFailedText), names), false,
                CMsgWnd::kConfirmOnly);
}

// ---- settings ----

void CChildWindows::PrepareSettings(bool centred, const std::vector<CDeviceOptionUI*>& tiles,
                                    std::function<void()> ready)
{
    // Nothing starts while settings are open or a gathering runs, so two gatherings never overlap.
    if (m_setWnd || m_settingsVersions.IsRunning()) {
        return;
    }
    m_settingsCentred = centred;
    // The timer bounds how long the gathering may take; the callback kills it once the targets
    // arrive, before ready runs.
    m_owner.SetOwnerTimer(kTimerSettingsVersions, kSettingsVersionLimitMs);
    m_settingsVersions.Start(tiles, [this, ready = std::move(ready)](std::vector<UpdateTarget> targets) {
        m_owner.KillOwnerTimer(kTimerSettingsVersions);
        m_settingsTargets = std::move(targets);
        ready();
    });
}

void CChildWindows::ShowSettings(const SettingsContext& context)
{
    if (m_setWnd) {
        return;
    }
    const int scale = m_owner.OwnerScale();
    CSetWnd::Setup setup;
    setup.parent = m_owner.OwnerWindow();
    setup.dpi = scale;
    setup.languageIndex = context.languageIndex;
    // The gathered targets are moved into the window, so each PrepareSettings supplies one
    // ShowSettings.
    setup.targets = std::move(m_settingsTargets);
    setup.endpoint = ConfiguredUpdateEndpoint();
    setup.dataFolder = platform::ProductDataFolder();
    setup.downloadFolder = UpdateDataFolder();
    setup.defaultDataFolder = platform::DefaultDataFolder();
    setup.focusStatus = context.focusStatus;
    setup.sdkServer = context.sdkServer;
    setup.batteryNotices = context.batteryNotices;
    // The settings window's messages are language keys.
    setup.message = [this](std::string_view text) { ShowMessage(text, true, CMsgWnd::kConfirmOnly); };
    m_setWnd = std::make_unique<CSetWnd>(std::move(setup));
    // Beside the caption buttons: right edge 30 scaled pixels left of the owner's, 60 below its top.
    const dui::RECT rc = m_owner.OwnerRect();
    // The offsets scale with the owner: at 96 they are 30 and 60 pixels, while at 192 they become
    // 60 and 120 and the window's width counts double.
    const int x = rc.right - (CSetWnd::kWidth + 30) * scale / 96;
    const int y = rc.top + 60 * scale / 96;
    if (!m_setWnd->CreateAt(x, y)) {
        platform::DebugOutput("the settings window could not be made\n");
        m_setWnd.reset();
        return;
    }
    // Centring replaces the position worked out above.
    if (m_settingsCentred) {
        m_setWnd->CenterWindow();
    }
    platform::DebugOutput("settings window open\n");
    m_setWnd->ShowModal();
    // Dropped as soon as ShowModal returns, so m_setWnd is set only while the window is on screen.
    m_setWnd.reset();
    platform::DebugOutput("settings window closed\n");
}

// ---- about, music, background, colour ----

void CChildWindows::OpenAbout()
{
    if (m_aboutWnd) {
        return;
    }
    m_aboutWnd = std::make_unique<CAboutWnd>();
    if (!m_aboutWnd->Create(m_owner.OwnerWindow(), "  ", dui::WS_POPUP, 0, 0, 0, CAboutWnd::kWidth,
                            CAboutWnd::kHeight)) {
        platform::DebugOutput("the about window could not be made\n");
        m_aboutWnd.reset();
        return;
    }
    m_aboutWnd->GetPaintManagerUI().SetDPI(m_owner.OwnerScale());
    m_aboutWnd->SetVersion(BuiltInUpdateTargets()[kApplicationTargetRow].fixedVersionText);
    m_aboutWnd->CenterWindow();
    platform::DebugOutput("about window open\n");
    m_aboutWnd->ShowModal();
    m_aboutWnd.reset();
}

void CChildWindows::OpenMusic(CAudioRecordBridge& audio)
{
    if (m_musicWnd) {
        return;
    }
    // The music window lives on this stack frame; m_musicWnd points to it only during ShowModal
    // and is cleared before the frame ends.
    MusicWnd music;
    if (!music.CreateOver(m_owner.OwnerWindow())) {
        platform::DebugOutput("the music window could not be made\n");
        return;
    }
    music.SetWndDPI(m_owner.OwnerScale());
    music.SetAudioLightInfo(audio.LoadAudioLightInfo());
    m_musicWnd = &music;
    music.CenterWindow();
    platform::DebugOutput("music window open\n");
    const dui::UINT result = music.ShowModal();
    m_musicWnd = nullptr;
    platform::DebugPrintf("music window closed with %u\n", static_cast<unsigned>(result));
    // Only a result of 1 keeps the choice: it is sent out first, then saved and written to file;
    // any other result discards it.
    if (result == 1) {
        const AudioLightInfo info = music.GetAudioLightInfo();
        audio.SendAudioStyleColor(info);
        audio.SaveAudioLightInfo(info);
        audio.WriteAudioFile();
    }
}

dui::HWND CChildWindows::SkinFrame() const
{
    // The stored handle counts only while it still names a window, since the frame can close on
    // its own.
    return m_skinFrame && dui::WindowFromHandle(m_skinFrame) ? m_skinFrame : nullptr;
}

void CChildWindows::ToggleSkinFrame(dui::CControlUI* anchor)
{
    if (dui::HWND open = SkinFrame()) {
        // The close is posted rather than waited for, and the handle is forgotten at once.
        dui::PostMessage(open, dui::WM_CLOSE, 0, 0);
        m_skinFrame = nullptr;
        return;
    }
    m_skinFrame =
        CSkinFrame::Open(m_owner.OwnerWindow(), anchor, m_owner.OwnerScale(), platform::ProductDataFolder());
}

std::optional<uint32_t> CChildWindows::PickColour(uint32_t initial, bool sevenColourAvailable)
{
    // While a picker is open, a second request gets no colour.
    if (m_colourPickerOpen) {
        return std::nullopt;
    }
    m_colourPickerOpen = true;
    std::optional<uint32_t> chosen =
        CColorSelectWnd::Choose(m_owner.OwnerWindow(), m_owner.OwnerScale(), initial, sevenColourAvailable,
                                platform::ProductDataFolder(), platform::DefaultDataFolder());
    m_colourPickerOpen = false;
    return chosen;
}

// ---- all of them ----

dui::HWND CChildWindows::AutomationTarget() const
{
    // Windows are tried from the most passing to the main one: message box, colour picker, music,
    // settings, about, then the owner. The box and the picker are found by title because they are
    // not held here.
    if (dui::HWND box = dui::FindWindowByTitle(CMsgWnd::kTitle)) {
        return box;
    }
    if (dui::HWND picker = dui::FindWindowByTitle(CColorSelectWnd::kTitle)) {
        return picker;
    }
    if (m_musicWnd && m_musicWnd->GetHWND()) {
        return m_musicWnd->GetHWND();
    }
    if (m_setWnd && m_setWnd->GetHWND()) {
        return m_setWnd->GetHWND();
    }
    if (m_aboutWnd && m_aboutWnd->GetHWND()) {
        return m_aboutWnd->GetHWND();
    }
    return m_owner.OwnerWindow();
}

void CChildWindows::PostToSettings(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) const
{
    if (m_setWnd && m_setWnd->GetHWND()) {
        m_setWnd->PostMessage(msg, wParam, lParam);
    }
}

void CChildWindows::LanguageChanged() const
{
    if (m_setWnd && m_setWnd->GetHWND()) {
        m_setWnd->SendMessage(UM_LANGUAGE_CHANGED, 0, 0);
    }
    if (m_aboutWnd && m_aboutWnd->GetHWND()) {
        m_aboutWnd->SendMessage(UM_LANGUAGE_CHANGED, 0, 0);
    }
}

void CChildWindows::CloseAll()
{
    // The gathering is stopped and its timer killed first, so no settings window is prepared after
    // the rest close.
    m_settingsVersions.Cancel();
    m_owner.KillOwnerTimer(kTimerSettingsVersions);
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
