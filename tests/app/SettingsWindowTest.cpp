// The main window and its settings window: "setbtn" opens it beside the caption buttons with the
// targets that are present (without devices, the application alone), updater messages reach it
// through the main window, the settings button's badge comes and goes with its messages, and the SDK
// server's switch and port field start, move and stop the server and keep the choice.

#include "app/MainWnd.h"
#include "dui/Control.h"
#include "dui/ControlAutomation.h"
#include "dui/WindowMessages.h"
#include "platform/DebugOutput.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"

#include "tests/app/MainWndFixture.h"
#include "tests/app/PumpEvents.h"
#include "tests/platform/ScratchFolder.h"

#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using orvant_test::PumpUntil;
using orvant_test::ScopedEnv;

class SettingsWindowTest : public orvant_test::MainWndFixture
{
protected:
    // No update service: the window says so and asks nobody. Downloads would go to the scratch folder.
    ScopedEnv url_{"ORVANT_UPDATE_URL", ""};
    ScopedEnv cache_{"XDG_CACHE_HOME", scratch_.Path() + "/cache"};
};

TEST_F(SettingsWindowTest, TheSettingsButtonOpensItBesideTheCaptionButtons)
{
    struct Seen
    {
        bool open = false;
        dui::RECT rc{};
        size_t rows = 0;
        std::string name;
        int state = -1;
    } seen;
    platform::DebugCapture capture;
    // The window is modal: a timer looks at it from inside its loop, then closes it.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        // The check runs on a worker: the rows are there while the window still says it is checking.
        CSetWnd* set = wnd_->SettingsWindow();
        if (!set || !set->GetHWND() || set->Flow().Rows().empty() ||
            set->Flow().WindowState() == kWndChecking) {
            return;
        }
        if (!seen.open) {
            seen.open = true;
            seen.rc = set->GetWindowRect();
            seen.rows = set->Flow().Rows().size();
            seen.name = set->Flow().Rows()[0].info.name;
            seen.state = set->Flow().WindowState();
            wnd_->PostMessage(UWM_UPDATE_PROGRESS_MSG, 4, 42);
        } else if (capture.Contains("update progress 4 42")) {
            set->PostMessage(dui::WM_CLOSE);
            look.stop();
        }
    });
    look.start();
    ASSERT_TRUE(dui::ClickControl(wnd_->GetHWND(), "setbtn"));
    ASSERT_TRUE(PumpUntil([&] { return capture.Contains("settings window closed"); }, 10000));
    EXPECT_TRUE(seen.open);
    EXPECT_EQ(seen.rows, 1u);
    EXPECT_EQ(seen.name, "AP");
    EXPECT_EQ(seen.state, kWndNoAnswer);
    const dui::RECT main = wnd_->GetWindowRect();
    const int scale = wnd_->Scale();
    EXPECT_EQ(seen.rc.right, main.right - 30 * scale / 96);
    EXPECT_EQ(seen.rc.top, main.top + 60 * scale / 96);
    EXPECT_EQ(wnd_->SettingsWindow(), nullptr);
}

TEST_F(SettingsWindowTest, TheBadgeComesWithAnUpdateAndGoesWithItsMessage)
{
    dui::CControlUI* set = wnd_->GetPaintManagerUI().FindControl("setbtn");
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->GetForeImage().empty());
    wnd_->PostMessage(UM_UPDATE_FOUND, 0);
    wnd_->PostMessage(UM_UPDATE_FOUND, 1);
    ASSERT_TRUE(PumpUntil([&] { return !set->GetForeImage().empty(); }));
    EXPECT_EQ(set->GetForeImage(), CMainWnd::kUpdateBadgeImage);
    wnd_->PostMessage(UM_CLEAR_UPDATE_BADGE);
    EXPECT_TRUE(PumpUntil([&] { return set->GetForeImage().empty(); }));
}

// A port nobody listens on now.
uint16_t FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    close(fd);
    return ntohs(a.sin_port);
}

TEST_F(SettingsWindowTest, TheSdkServerSwitchStartsAndStopsTheServerAndKeepsTheChoice)
{
    const std::string port = std::to_string(FreePort());
    const sdk::CSdkServer& server = wnd_->SdkServer().Server();
    ASSERT_FALSE(server.IsRunning()); // off by default
    struct Seen
    {
        int step = 0;
        std::string listening;
        std::string off;
    } seen;
    platform::DebugCapture capture;
    ASSERT_TRUE(WithSettingsWindow([&](CSetWnd& set) {
        dui::CPaintManagerUI& pm = set.GetPaintManagerUI();
        dui::CControlUI* status = pm.FindControl("sdk_server_status");
        EXPECT_NE(status, nullptr);
        if (!status)
            return true;
        if (seen.step == 0) {
            pm.FindControl("sdk_server_port_edit")->SetText(port);
            EXPECT_TRUE(dui::ClickControl(set.GetHWND(), "sdk_server_switch"));
            seen.step = 1;
        } else if (seen.step == 1 && server.State().kind == sdk::ServerState::kListening &&
                   status->GetText().find("127.0.0.1:" + port) != std::string::npos) {
            seen.listening = status->GetText();
            EXPECT_TRUE(dui::ClickControl(set.GetHWND(), "sdk_server_switch"));
            seen.step = 2;
        } else if (seen.step == 2 && !server.IsRunning()) {
            seen.off = status->GetText();
            return true;
        }
        return false;
    }));
    EXPECT_EQ(seen.step, 2);
    EXPECT_NE(seen.listening, seen.off);
    EXPECT_TRUE(capture.Contains("sdk server on at " + port));
    EXPECT_TRUE(capture.Contains("sdk server off at " + port));
    // The choice is kept: the port, and the server off again.
    platform::SettingsStore store;
    EXPECT_EQ(store.GetString(CSdkServerHost::kSettingsKey, CSdkServerHost::kAddressValue), port);
    EXPECT_EQ(store.GetInt(CSdkServerHost::kSettingsKey, CSdkServerHost::kEnabledValue), 0u);
}

// A language chosen in the open window reaches the texts the program composes into it too: the SDK
// server's state line, not only the layout's texts.
TEST_F(SettingsWindowTest, TheSdkServerStateFollowsALanguageChosenWhileTheWindowIsOpen)
{
    constexpr int kChinese = 0;
    std::string before, after;
    ASSERT_TRUE(WithSettingsWindow([&](CSetWnd& set) {
        dui::CControlUI* status = set.GetPaintManagerUI().FindControl("sdk_server_status");
        EXPECT_NE(status, nullptr);
        if (!status)
            return true;
        if (before.empty()) {
            before = status->GetText();
            wnd_->PostMessage(UM_LANGUAGE_CHANGED, kChinese, 0); // as the window's language list does
            return false;
        }
        if (wnd_->LanguageIndex() != kChinese)
            return false;
        after = status->GetText();
        return true;
    }));
    EXPECT_EQ(before, "Off");
    EXPECT_EQ(after, "关闭");
}

} // namespace
