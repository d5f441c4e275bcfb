#pragma once
// Which focus back end serves the desktop the program runs on, from its environment: a Wayland session
// of KDE Plasma or GNOME has its own (a KWin script, a Shell extension), any other Wayland compositor is
// asked for the wlroots toplevel protocol, an X11 session is read through the window manager's
// properties. ORVANT_FOCUS_BACKEND (one of the names below) chooses by hand.

#include <string>
#include <string_view>

enum class FocusBackendKind
{
    None,
    X11,
    Wlroots,
    KWin,
    Gnome
};

struct DesktopFacts
{
    std::string waylandDisplay; // WAYLAND_DISPLAY
    std::string x11Display;     // DISPLAY
    std::string currentDesktop; // XDG_CURRENT_DESKTOP (colon-separated names)
    std::string sessionType;    // XDG_SESSION_TYPE
    std::string chosen;         // ORVANT_FOCUS_BACKEND
};

DesktopFacts DesktopFactsFromEnvironment();
FocusBackendKind ChooseFocusBackend(const DesktopFacts& facts);
// "none", "X11", "wlroots", "KWin", "GNOME".
std::string_view FocusBackendName(FocusBackendKind kind);
