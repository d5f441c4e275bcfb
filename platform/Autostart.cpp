/*
 * Manages the desktop autostart entry. AutostartEntryPath joins the config home with the package's
 * file name, SetAutostart writes EntryText there or removes the file, and IsAutostartEnabled reads
 * the file back.
 */
#include "platform/Autostart.h"

#include "platform/AtomicFile.h"
#include "platform/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace platform {
namespace {

std::string ConfigHome()
{
    // An empty XDG_CONFIG_HOME counts as unset, and a missing or empty HOME falls back to "/tmp".
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0') {
        return config;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && *home != '\0' ? home : "/tmp") + "/.config";
}

std::string EntryText()
{
    const std::string exe = ExecutableFolder() + std::string(kPackageName);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           std::string(kProductName) +
           "\n"
           "Comment=Waits in the tray for the keyboard, mouse and headset to be configured\n"
           "Exec=" +
           DesktopExecArgument(exe) + " " + kStartHiddenOption +
           "\n"
           "Icon=" +
           std::string(kPackageName) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

} // namespace

std::string AutostartEntryPath()
{
    return ConfigHome() + "/autostart/" + std::string(kPackageName) + ".desktop";
}

bool IsAutostartEnabled()
{
    std::ifstream in(AutostartEntryPath());
    // A missing or unreadable entry reads as off.
    if (!in) {
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        // Lines are compared whole, so "Hidden=true " with a trailing space does not count as off.
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") {
            return false;
        }
    }
    return true;
}

bool SetAutostart(bool enabled)
{
    const std::string path = AutostartEntryPath();
    std::error_code error;
    if (!enabled) {
        // Removing an entry that does not exist sets no error, so turning autostart off answers
        // true then.
        std::filesystem::remove(path, error);
        return !error;
    }
    return MakeFolders(std::filesystem::path(path).parent_path().string()) &&
           WriteFileAtomically(path, EntryText());
}

std::string DesktopExecArgument(const std::string& argument)
{
    // Inside the quotes '"', '`', '$' and '\' take a backslash; the key's value is a string, whose own
    // escaping doubles every backslash again.
    std::string quoted = "\"";
    // Traced: a$b becomes "a\\$b", with two backslashes before the $, and a\b becomes "a\\\\b",
    // with the backslash turned into four.
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
        } else if (c == '\\') {
            quoted += "\\\\\\";
        }
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace platform
