#pragma once
// A started main window against the shipped skin, offscreen, in a scratch runtime folder: start-up's
// steps up to the window, then the window's initialisation, its first relayout and the first scan's
// wake are waited for. The executable folder is the source tree, which holds no audio capture program:
// the "Record open failed!" boxes that follow are answered at once and counted.

#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/StartUp.h"
#include "dui/ControlAutomation.h"
#include "dui/PaintManager.h"
#include "dui/ResourceManager.h"
#include "dui/ToolkitLanguage.h"
#include "dui/testing/UiTestHarness.h"
#include "platform/DebugOutput.h"

#include "tests/app/PumpEvents.h"
#include "tests/platform/ScratchFolder.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvant_test {

class MainWndFixture : public ScratchRuntimeTest
{
protected:
    void SetUp() override
    {
        ScratchRuntimeTest::SetUp();
        dui::testing::EnsureApplication();
        CMsgWnd::SetPresenter([this](std::string_view text, bool, int) {
            boxes_.emplace_back(text);
            return 0;
        });
        ASSERT_TRUE(startUp_.RegisterInstanceMessage());
        startUp_.SetUpResources();
        ASSERT_TRUE(startUp_.RegisterGuidMessages());
        ASSERT_TRUE(startUp_.CreateMainWindow());
        wnd_ = startUp_.MainWindow();
        // The first relayout shows the window; the end of the first device scan restores and raises it.
        ASSERT_TRUE(PumpUntil([&] { return wnd_->RelayoutCount() >= 1 && wnd_->InstanceWakeCount() >= 1; }));
        wakes0_ = wnd_->InstanceWakeCount();
    }
    void TearDown() override
    {
        dui::CPaintManagerUI::SetAllDPI(96);
        CMsgWnd::SetPresenter({});
        // The window's language (a test may have switched it) goes with the window.
        dui::CResourceManager::GetInstance()->ResetTextMap();
        dui::UseToolkitLanguage("en");
    }

    // Opens the settings window with its button and, from inside its modal loop, runs `step` with it
    // every 20 ms until the step says it is done; the window is closed then. False when the window did
    // not close within 10 s.
    bool WithSettingsWindow(const std::function<bool(CSetWnd&)>& step)
    {
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            CSetWnd* set = wnd_->SettingsWindow();
            if (set && set->GetHWND() && step(*set)) {
                set->PostMessage(dui::WM_CLOSE);
                look.stop();
            }
        });
        look.start();
        platform::DebugCapture capture;
        return dui::ClickControl(wnd_->GetHWND(), "setbtn") &&
               PumpUntil([&] { return capture.Contains("settings window closed"); }, 10000);
    }

    // Where a test may serve virtual devices (made on demand). Discovery reads the variable on its own
    // thread, so it is set before the window starts discovery and restored only after it stopped.
    std::string VirtualHidFolder() const { return scratch_.Path() + "hid"; }

    ScopedEnv exeDir_{"ORVANT_EXE_DIR", std::string(ORVANT_SOURCE_DIR)};
    // With no language stored the window starts in the system's language: English here.
    ScopedEnv locale_{"LC_ALL", "C.UTF-8"};
    ScopedEnv virtualHid_{"ORVANT_VIRTUAL_HID", VirtualHidFolder()};
    CStartUp startUp_;
    CMainWnd* wnd_ = nullptr;
    int wakes0_ = 0;
    // The texts of the message boxes shown.
    std::vector<std::string> boxes_;
};

} // namespace orvant_test
