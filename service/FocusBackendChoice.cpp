/*
 * Picks a focus back end from environment variables: a name chosen by hand wins, then a Wayland
 * session of KDE or GNOME, then any Wayland display, then an X11 display outside Wayland.
 */
#include "service/FocusBackendChoice.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace {

constexpr std::array<std::pair<FocusBackendKind, std::string_view>, 5> kNames = {{
    {FocusBackendKind::None, "none"},
    {FocusBackendKind::X11, "X11"},
    {FocusBackendKind::Wlroots, "wlroots"},
    {FocusBackendKind::KWin, "KWin"},
    {FocusBackendKind::Gnome, "GNOME"},
}};

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded; other bytes must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// True when one of the colon-separated desktop names is the name.
bool DesktopIs(std::string_view desktops, std::string_view name)
{
    while (!desktops.empty()) {
        const size_t colon = desktops.find(':');
        if (SameNoCase(desktops.substr(0, colon), name))
            return true;
        // substr(0, npos) above took the whole rest, so the last name ends the loop; "KDE:" leaves
        // an empty view and stops.
        desktops = colon == std::string_view::npos ? std::string_view() : desktops.substr(colon + 1);
    }
    return false;
}

} // namespace

DesktopFacts DesktopFactsFromEnvironment()
{
    return {Env("WAYLAND_DISPLAY"), Env("DISPLAY"), Env("XDG_CURRENT_DESKTOP"), Env("XDG_SESSION_TYPE"),
            Env("ORVANT_FOCUS_BACKEND")};
}

FocusBackendKind ChooseFocusBackend(const DesktopFacts& facts)
{
    for (const auto& [kind, name] : kNames) {
        // The name is matched without case, so "kwin" picks KWin and "none" turns following off;
        // an unknown value falls through to the automatic choice.
        if (!facts.chosen.empty() && SameNoCase(facts.chosen, name))
            return kind;
    }
    // XDG_SESSION_TYPE alone also marks Wayland, so such a session without WAYLAND_DISPLAY and of
    // another desktop ends with None, not X11.
    const bool wayland = !facts.waylandDisplay.empty() || facts.sessionType == "wayland";
    if (wayland) {
        // "Custom:GNOME" is split into "Custom" and "GNOME", so it chooses Gnome.
        if (DesktopIs(facts.currentDesktop, "KDE"))
            return FocusBackendKind::KWin;
        if (DesktopIs(facts.currentDesktop, "GNOME"))
            return FocusBackendKind::Gnome;
        if (!facts.waylandDisplay.empty())
            return FocusBackendKind::Wlroots;
    }
    // X11 windows of a Wayland session (XWayland) are not all windows: only a real X11 session counts.
    return !facts.x11Display.empty() && !wayland ? FocusBackendKind::X11 : FocusBackendKind::None;
}

std::string_view FocusBackendName(FocusBackendKind kind)
{
    for (const auto& [k, name] : kNames) {
        if (k == kind)
            return name;
    }
    // This is not reached for the five kinds listed in kNames.
    return "none";
}
