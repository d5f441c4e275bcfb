// The main window's side of music-reactive lighting: a capture program that cannot start is told in
// one box at a time, the capture program's data copies reach the audio bridge, the sliders' commands
// reach a known capture program, and closing the window tells it to stop.

#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "dui/MenuWnd.h"
#include "platform/MessageBus.h"
#include "platform/WindowMessages.h"

#include "tests/app/MainWndFixture.h"
#include "tests/app/PumpEvents.h"
#include "tests/audio/RecorderDouble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using orvant_test::PumpUntil;
using orvant_test::RecorderDouble;
using Commands = RecorderDouble::Commands;

using MainWndAudioTest = orvant_test::MainWndFixture;

TEST_F(MainWndAudioTest, ACaptureProgramThatCannotStartIsToldInOneBoxAtATime)
{
    CAudioRecordBridge& bridge = wnd_->AudioBridge();
    int shown = 0;
    int shownWhileOpen = 0;
    bool open = false;
    CMsgWnd::SetPresenter([&](std::string_view text, bool isKey, int buttons) {
        EXPECT_EQ(text, CMainWnd::kRecordOpenFailedText);
        EXPECT_TRUE(isKey) << "the text is a language key";
        EXPECT_EQ(buttons, CMsgWnd::kConfirmOnly);
        shownWhileOpen += open ? 1 : 0;
        if (++shown == 1) {
            // The box stays open while the watchdog fails twice more.
            open = true;
            const uint64_t passes = bridge.WatchdogPasses();
            EXPECT_TRUE(PumpUntil([&] { return bridge.WatchdogPasses() >= passes + 2; }, 6000));
            open = false;
        }
        return 0;
    });
    EXPECT_TRUE(PumpUntil([&] { return shown >= 2; }, 8000)) << "the next failure after the box closed";
    EXPECT_EQ(shownWhileOpen, 0);
}

TEST_F(MainWndAudioTest, CaptureProgramDataCopiesReachTheBridge)
{
    std::string frame(2000, '\0');
    frame[0] = 40;
    std::string colour(24, '\0');
    colour[8] = 7;
    platform::BusEndpoint capture;
    ASSERT_TRUE(capture.Open(recorder::Title()));
    for (const std::string* block : {&frame, &frame}) {
        ASSERT_EQ(
            capture.Send(platform::kProductName, platform::MakeCopyData(recorder::kLevelFrameType, *block)),
            platform::BusSendResult::Sent);
    }
    ASSERT_EQ(
        capture.Send(platform::kProductName, platform::MakeCopyData(recorder::kColourBlockType, colour)),
        platform::BusSendResult::Sent);
    const CLevelFrameProcessor& levels = wnd_->AudioBridge().Levels();
    EXPECT_TRUE(PumpUntil([&] { return levels.ColourBlock()[2] == 7; }));
    EXPECT_EQ(levels.FrameCounter(), 2);
    EXPECT_EQ(levels.BandLevels()[0], 2) << "(0 + 40) / 4 = 10, then (10 + 0) / 4";
}

TEST_F(MainWndAudioTest, SlidersReachAKnownCaptureProgramAndClosingTellsItToStop)
{
    RecorderDouble recorder;
    // The watchdog finds the program running but not yet connected, and connects.
    EXPECT_TRUE(PumpUntil([&] { return wnd_->AudioBridge().IsRecorderKnown(); }, 3000));
    EXPECT_EQ(
        recorder.Next(3),
        (Commands{{0, static_cast<int64_t>(reinterpret_cast<uintptr_t>(wnd_->GetHWND()))}, {3, 0}, {1, 0}}));

    wnd_->AudioColourChanged(recorder::kBlue, 100);
    EXPECT_EQ(recorder.Next(1), (Commands{{8, 100}}));

    auto* exit = new dui::MenuCmd;
    exit->szName = "exit";
    wnd_->PostMessage(UM_MENU_ITEM_CLICK, reinterpret_cast<dui::WPARAM>(exit), 0);
    EXPECT_TRUE(PumpUntil([&] { return !wnd_->AudioBridge().IsWatchdogRunning(); }));
    EXPECT_EQ(recorder.Next(3), (Commands{{2, 0}, {4, 0}, {5, 0}}));
}

} // namespace
