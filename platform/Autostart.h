#pragma once
// "Start with the desktop": an XDG autostart entry, $XDG_CONFIG_HOME/autostart/orvant-x80-pro.desktop
// (default ~/.config/autostart/), which the desktop runs when the user logs in. The entry starts the
// running program's own executable with --hidden, so that the program waits in the tray. Removing the
// entry is the choice turned off; an entry the desktop's session settings marked hidden counts as off.
// Called on the UI thread only; no locks.

#include <string>

namespace platform {

// The option the autostart entry passes: start with the window hidden in the tray.
inline constexpr const char* kStartHiddenOption = "--hidden";
// Runs with no window and no tray icon until a later start asks for the window (the bus activation and
// the user unit start it so).
inline constexpr const char* kHeadlessOption = "--headless";

std::string AutostartEntryPath();
bool IsAutostartEnabled();
// Writes the entry (atomically, its folder made when missing) or removes it; true when done.
bool SetAutostart(bool enabled);
// An argument as the Exec key of a desktop entry writes it: quoted, with the characters the
// specification reserves escaped.
std::string DesktopExecArgument(const std::string& argument);

} // namespace platform
