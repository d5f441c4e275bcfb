// Which focus back end each desktop gets, from its environment.

#include "service/FocusBackendChoice.h"

#include <gtest/gtest.h>

namespace {

TEST(FocusBackendChoiceTest, EachDesktopGetsItsBackEnd)
{
    struct Case
    {
        DesktopFacts facts;
        FocusBackendKind kind;
    };
    const Case cases[] = {
        {{"", ":0", "openbox", "x11", ""}, FocusBackendKind::X11},
        {{"", ":0", "KDE", "x11", ""}, FocusBackendKind::X11},
        {{"wayland-1", "", "sway", "wayland", ""}, FocusBackendKind::Wlroots},
        {{"wayland-1", ":1", "Hyprland", "", ""}, FocusBackendKind::Wlroots}, // XWayland is not the desktop
        {{"wayland-0", ":0", "KDE", "wayland", ""}, FocusBackendKind::KWin},
        {{"wayland-0", ":0", "ubuntu:GNOME", "wayland", ""}, FocusBackendKind::Gnome},
        {{"", "", "GNOME", "wayland", ""}, FocusBackendKind::Gnome},
        {{"", "", "", "tty", ""}, FocusBackendKind::None},
        {{"wayland-1", "", "sway", "", "x11"}, FocusBackendKind::X11}, // chosen by hand
        {{"", ":0", "", "", "none"}, FocusBackendKind::None},
        {{"", ":0", "", "", "bogus"}, FocusBackendKind::X11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facts.currentDesktop + "/" + c.facts.chosen);
        EXPECT_EQ(ChooseFocusBackend(c.facts), c.kind);
    }
    EXPECT_EQ(FocusBackendName(FocusBackendKind::Wlroots), "wlroots");
}

} // namespace
