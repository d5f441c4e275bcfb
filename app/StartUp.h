#pragma once
// The system's start-up and teardown, as steps that run in order on the main thread:
//
//   fonts -> instance message -> single-instance decision -> resources and control registry
//   -> GUID-named messages -> main window -> message loop -> teardown in reverse order.
//
// Run() performs them all and answers the process's exit code (always 0). The steps are public so that
// tests can run a part of the sequence.

#include "app/MainWnd.h"
#include "app/PrivateFont.h"
#include "app/TerminationSignals.h"
#include "platform/Folders.h"
#include "platform/SingleInstance.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CStartUp
{
public:
    // The private fonts, relative to the executable's folder, in loading order.
    static constexpr std::array<std::string_view, 4> kFontFiles = {
        "Font\\Simplified_Chinese.ttf", "Font\\Dodavivi-Regular.otf", "Font\\NotoSansThai-Regular.ttf",
        "Font\\NotoSansCJKtc-Regular.otf"};
    // The main window's size at creation; its layout and then its first relayout size it afterwards.
    static constexpr int kMainWindowWidth = 800;
    static constexpr int kMainWindowHeight = 572;

    CStartUp() = default;
    ~CStartUp() { TearDown(); }
    CStartUp(const CStartUp&) = delete;
    CStartUp& operator=(const CStartUp&) = delete;

    // The whole sequence; needs the host application (dui::InitApplication) first.
    int Run();
    // Start with the main window hidden in the tray (the autostart entry's --hidden).
    void SetStartHidden(bool hidden) { m_startHidden = hidden; }
    // --headless: no window and no tray icon until a later start asks for the window.
    void SetHeadless(bool headless) { m_headless = headless; }
    // The session names a display (DISPLAY or WAYLAND_DISPLAY). A headless start without one runs on
    // Qt's offscreen platform (a user unit started before the desktop) and notes so in the lock file; a
    // later start with a display then takes over from it (see AcquireInstance).
    static bool SessionHasDisplay();
    void SetHasDisplay(bool hasDisplay) { m_hasDisplay = hasDisplay; }
    // The lock file's note of a program that runs without a display.
    static constexpr std::string_view kNoDisplayNote = "no display";
    // How long a start waits for a program without a display to hand over.
    static constexpr int kTakeOverMs = 20000;
    // --sdk-server[=ADDRESS:PORT]: the OpenRGB SDK server runs this time (see CSdkServerHost).
    void SetSdkServer(std::optional<std::string> address) { m_sdkServer = std::move(address); }

    // Loads the fonts in order, skipping any that fail; answers how many loaded.
    int LoadFonts();
    // Registers UWM_INSTANCE_MSG from the product name; false when its number is out of range.
    bool RegisterInstanceMessage();
    // Takes the single-instance lock. False when another instance holds it: that one has then been
    // woken with UWM_INSTANCE_MSG (wParam 0, lParam 1) over the bus, and this process should end.
    // A start with a display (not headless) that finds a program without one asks it to end instead
    // (lParam CMainWnd::kInstanceTakeOver) and waits for the lock up to kTakeOverMs, then goes on as the
    // first instance; when the lock does not come, it says so on standard error and exit code 1 ends it.
    // A lock that cannot be made at all (say, a runtime folder this user may not write) leaves this
    // process the first instance, with a debug line.
    bool AcquireInstance();
    // Removes the temporary files of writes that a kill cut short, from the data and settings folders;
    // only while this process holds the single-instance lock (no other instance may be writing).
    void RemoveUnfinishedWrites();
    // Skin folder beside the executable, its resource map and the control class registry.
    void SetUpResources();
    bool RegisterGuidMessages();
    // Creates the main window (CMainWnd's title and style, the size above) and centres it; false on
    // failure.
    bool CreateMainWindow();
    CMainWnd* MainWindow() const { return m_mainWnd.get(); }
    // Runs the message loop until the main window ends it.
    int MessageLoop();
    // Releases, in reverse order, whatever the steps set up; safe to call more than once.
    void TearDown();

private:
    // Writes the lock file's note: kNoDisplayNote for a headless start without a display, else none.
    void NoteHowThisRuns();
    // Waits for a program without a display to end and takes the lock (see AcquireInstance).
    bool TakeOver();

    std::array<PrivateFont, kFontFiles.size()> m_fonts;
    platform::SingleInstance m_instance{platform::kProductName};
    std::unique_ptr<CMainWnd> m_mainWnd;
    bool m_startHidden = false;
    bool m_headless = false;
    bool m_hasDisplay = true;
    int m_exitCode = 0;
    std::optional<std::string> m_sdkServer;
    CTerminationSignals m_signals; // closes the main window on SIGTERM or SIGINT
};
