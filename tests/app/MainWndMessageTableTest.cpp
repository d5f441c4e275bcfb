// The main window's message table: every message the window takes has exactly one row (a second row
// would never run), and the messages it only sends have none.

#include "app/MainWnd.h"
#include "platform/WindowMessages.h"

#include <gtest/gtest.h>

namespace {

TEST(MainWndMessageTable, EveryPrivateMessageHasOneHandler)
{
    for (const PrivateMessageEntry& entry : kPrivateMessages) {
        EXPECT_EQ(CMainWnd::MessageRouteCount(entry.number), 1u) << entry.constant;
    }
    for (const dui::UINT library : {dui::WM_ACTIVATE, dui::WM_DESTROY, dui::WM_TIMER, dui::WM_COPYDATA,
                                    dui::WM_DISPLAYCHANGE, dui::WM_DPICHANGED, kWmPowerBroadcast}) {
        EXPECT_EQ(CMainWnd::MessageRouteCount(library), 1u) << library;
    }
    EXPECT_EQ(CMainWnd::MessageRouteCount(dui::WM_PAINT), 0u);
}

TEST(MainWndMessageTable, RegisteredMessagesTakenOnceAndSentOnesNotAtAll)
{
    ASSERT_TRUE(RegisterAllWindowMessages());
    for (const RegisteredMessageEntry& entry : kRegisteredMessages) {
        // The window broadcasts the lighting owner and sends the capture program its commands.
        const bool sentOnly = entry.number == &UWM_LIGHT_OWNER_MSG || entry.number == &UWM_AUDIO_COMMAND_MSG;
        EXPECT_EQ(CMainWnd::MessageRouteCount(*entry.number), sentOnly ? 0u : 1u) << entry.constant;
    }
}

} // namespace
