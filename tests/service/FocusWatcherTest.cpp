// The watcher where its back end cannot work: it follows nothing, is named "none" and says why, so the
// panel and the settings window can tell the user instead of silently doing nothing.

#include "service/FocusWatcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(FocusWatcherTest, ABackEndThatCannotStartLeavesNoneWithTheReason)
{
    const char* display = std::getenv("DISPLAY");
    const std::string keptDisplay = display ? display : "";
    setenv("DISPLAY", ":9876", 1); // no X server there
    setenv("WAYLAND_DISPLAY", "/nonexistent/wayland-socket", 1);
    struct Case
    {
        DesktopFacts facts;
        std::string problem;
    };
    const Case cases[] = {
        {{"", ":9876", "openbox", "x11", ""}, "X11: no X11 display to follow"},
        {{"/nonexistent/wayland-socket", "", "sway", "wayland", ""},
         "wlroots: no Wayland compositor to follow"},
        {{"", "", "", "tty", ""}, "this desktop does not tell which program has the focus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        CFocusWatcher watcher;
        int reports = 0;
        EXPECT_FALSE(watcher.Start(c.facts, [&](const FocusedProgram&) { ++reports; }));
        EXPECT_FALSE(watcher.IsFollowing());
        EXPECT_EQ(watcher.Name(), "none");
        EXPECT_EQ(watcher.Problem(), c.problem);
        EXPECT_EQ(reports, 0);
    }
    unsetenv("WAYLAND_DISPLAY");
    if (keptDisplay.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", keptDisplay.c_str(), 1);
}

} // namespace
