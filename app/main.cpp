// orvant-x80-pro: the configuration utility's entry point.

#include "app/PrivateFont.h"
#include "app/SdkServerHost.h"
#include "app/StartUp.h"
#include "dui/WindowMessages.h"
#include "platform/Autostart.h"
#include "platform/Folders.h"
#include "platform/StandardOptions.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kUsage =
    "usage: orvant-x80-pro [--hidden | --headless] [--sdk-server[=ADDRESS:PORT]]\n"
    "Configures the ORVANT X80 PRO keyboard and its family of mice, mouse pads and headsets.\n"
    "  --hidden   start with the window hidden in the tray (as the desktop's autostart does)\n"
    "  --headless run the devices and the session bus service with no window and no tray icon; the\n"
    "             window shows when the program is started again; with no display (DISPLAY and\n"
    "             WAYLAND_DISPLAY unset) it runs all the same, and a later start on a display takes over\n"
    "  --sdk-server[=ADDRESS:PORT]\n"
    "             run the OpenRGB SDK server this time (default 127.0.0.1:6742, or the port the\n"
    "             settings window keeps); a bare port or ADDRESS:PORT; other hosts reach it only\n"
    "             when an address other than 127.0.0.1 is given\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "Qt's own options (such as -platform NAME) are taken as well.\n";

} // namespace

int main(int argc, char** argv)
{
    // Answered before the toolkit starts, so that they need no display.
    bool startHidden = false;
    bool headless = false;
    std::optional<std::string> sdkServer;
    for (int i = 1; i < argc; ++i) {
        if (const std::optional<int> answered =
                platform::AnswerStandardOption(argv[i], "orvant-x80-pro", kUsage)) {
            return *answered;
        }
        startHidden = startHidden || std::strcmp(argv[i], platform::kStartHiddenOption) == 0;
        headless = headless || std::strcmp(argv[i], platform::kHeadlessOption) == 0;
        CSdkServerHost::TakeCommandLineOption(argv[i], sdkServer);
    }
    // A headless start before the desktop is there (a user unit at log-in) runs on the toolkit's
    // offscreen platform rather than failing to reach a display.
    const bool hasDisplay = CStartUp::SessionHasDisplay();
    if (headless && !hasDisplay)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The host toolkit's application object comes first: windows, fonts and the message loop need it.
    dui::InitApplication(argc, argv);
    dui::SetDesktopEntryId(platform::kDesktopEntryId);
    SetFontRegistrar(SkinFontRegistrar());
    CStartUp startUp;
    startUp.SetStartHidden(startHidden);
    startUp.SetHeadless(headless);
    startUp.SetHasDisplay(hasDisplay);
    startUp.SetSdkServer(sdkServer);
    return startUp.Run();
}
