#pragma once
// CChildWindows: the windows the main window opens over itself and owns while they are open — the
// settings window (after the devices' firmware versions are read), the about window, the music window,
// the background frame, the colour picker and the message boxes. Each opens at most once at a time,
// modal and at the main window's scale; CloseAll closes them when the main window goes to the tray or
// away. The owner supplies its handle, scale, rectangle and a timer through IChildWindowOwner.
//
// UI thread only; no locks.

#include "app/AboutWnd.h"
#include "app/UpdateVersionQuery.h"
#include "dui/UIDefine.h"
#include "update/SetWnd.h"
#include "update/UpdateTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CAudioRecordBridge;
class CDeviceOptionUI;
class MusicWnd;
namespace dui {
class CControlUI;
}

// What the child windows need of the window they open over.
class IChildWindowOwner
{
public:
    virtual dui::HWND OwnerWindow() const = 0;
    virtual int OwnerScale() const = 0;
    virtual dui::RECT OwnerRect() const = 0;
    virtual void SetOwnerTimer(dui::UINT id, dui::UINT elapseMs) = 0;
    virtual void KillOwnerTimer(dui::UINT id) = 0;

protected:
    ~IChildWindowOwner() = default;
};

class CChildWindows
{
public:
    // The owner's timer that limits the firmware reads before the settings window, and the limit.
    static constexpr dui::UINT kTimerSettingsVersions = 1090;
    static constexpr dui::UINT kSettingsVersionLimitMs = 3000;
    static constexpr std::string_view kRecordOpenFailedText = "Record open failed!";
    // A save failed; "%s" stands for what was not saved.
    static constexpr const char* kSaveFailedText = "message_text_save_failed";

    // A message box over the owner: the text (a language key when isKey), the buttons
    // (CMsgWnd::kConfirmOnly or kConfirmCancel); answers the button chosen.
    using MessageBox = std::function<int(std::string_view text, bool isKey, int buttons)>;

    // What the settings window shows besides the update targets.
    struct SettingsContext
    {
        int languageIndex = 0;
        std::string focusStatus;
        SdkServerOption sdkServer;
        BatteryNoticeOption batteryNotices;
    };

    // The windows read and write the product's folders (platform/Folders.h) as they stand when they open.
    explicit CChildWindows(IChildWindowOwner& owner);
    ~CChildWindows();
    CChildWindows(const CChildWindows&) = delete;
    CChildWindows& operator=(const CChildWindows&) = delete;

    // Message boxes.
    int ShowMessage(std::string_view text, bool isKey, int buttons) const;
    MessageBox Messages() const;
    // "Record open failed!", unless its box is open already (the watchdog tries every second).
    void ShowRecorderLaunchFailed();
    // The names of what was not saved, in one box.
    void ShowSaveFailures(const std::vector<std::string>& names) const;

    // The settings window: the firmware versions of the tiles' devices are read first (at most
    // kSettingsVersionLimitMs), then ready() is called; the owner posts itself a message whose handler
    // calls ShowSettings, so the window never opens from inside the device completions. Nothing when
    // it is open or about to open.
    void PrepareSettings(bool centred, const std::vector<CDeviceOptionUI*>& tiles,
                         std::function<void()> ready);
    // The firmware reads took too long: the settings window opens with what is known.
    void SettingsVersionsTimedOut() { m_settingsVersions.Finish(); }
    // Shows the settings window modally on the collected targets; returns when it closed.
    void ShowSettings(const SettingsContext& context);
    CSetWnd* Settings() const { return m_setWnd.get(); }

    // The about window, modal and centred; nothing when it is open.
    void OpenAbout();
    CAboutWnd* About() const { return m_aboutWnd.get(); }

    // The music window, modal and centred; a confirmed edit is sent, kept and written. Nothing when it
    // is open already.
    void OpenMusic(CAudioRecordBridge& audio);
    MusicWnd* Music() const { return m_musicWnd; }

    // The background frame under the anchor; a second call closes it.
    void ToggleSkinFrame(dui::CControlUI* anchor);
    // The open background frame, or nullptr.
    dui::HWND SkinFrame() const;

    // The colour picker; nothing when it was closed or one is open already.
    std::optional<uint32_t> PickColour(uint32_t initial, bool sevenColourAvailable);

    // The window that takes automation commands: an open message box first (it may stand over the
    // settings window), then the colour picker, the music, settings or about window; else the owner.
    dui::HWND AutomationTarget() const;
    // Passes a message on to the open settings window (its update progress).
    void PostToSettings(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) const;
    // The open windows show the new language's texts.
    void LanguageChanged() const;
    // Closes every child window (the settings window refuses while an update runs).
    void CloseAll();

private:
    IChildWindowOwner& m_owner;
    CUpdateVersionQuery m_settingsVersions{"update-version"};
    std::vector<UpdateTarget> m_settingsTargets; // collected for the settings window about to open
    bool m_settingsCentred = false;
    std::unique_ptr<CSetWnd> m_setWnd;
    std::unique_ptr<CAboutWnd> m_aboutWnd;
    MusicWnd* m_musicWnd = nullptr;  // while the music window is open
    dui::HWND m_skinFrame = nullptr; // the frame deletes itself; its handle tells whether it still lives
    bool m_colourPickerOpen = false;
    bool m_recordBoxOpen = false;
};
