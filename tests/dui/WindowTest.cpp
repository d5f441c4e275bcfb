// The Qt host: window creation with a layout, "windowinit" after the first show, the message queue
// (posted, sent from another thread, stale handles), registered message numbers and window timers.

#include "dui/Button.h"
#include "dui/Container.h"
#include "dui/HostWidget.h"
#include "dui/PaintManager.h"
#include "dui/WindowMessages.h"
#include "dui/WindowWnd.h"
#include "dui/testing/UiTestHarness.h"
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace dui;

namespace {

constexpr UINT kTestMessage = WM_USER + 7;

// A window that builds a fixed layout while it is created, records each notification as
// "type:sender name", records test messages and timer ticks along with the thread that handled
// them, and flags its final message, so the tests below can check each of these from outside.
class CTestWindow : public CWindowWnd, public INotifyUI
{
public:
    CPaintManagerUI pm;
    std::vector<std::string> notes;
    std::vector<std::pair<UINT, WPARAM>> messages;
    std::thread::id handledOn;
    bool finalSeen = false;

    void Notify(TNotifyUI& msg) override
    {
        // A click on the button gives "click:b"; a notification without a sender gives the type
        // followed by a bare colon.
        notes.push_back(msg.sType + ":" + (msg.pSender ? msg.pSender->GetName() : ""));
    }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_CREATE) {
            // The layout is built and attached during WM_CREATE, so the 120 by 80 size from its
            // Window element is already in place when Create returns, which the first test checks.
            pm.Init(GetHWND());
            CDialogBuilder builder;
            CControlUI* root =
                builder.Create("<Window size='120,80'><VerticalLayout name='root' bkcolor='#FF102030'>"
                               "<Button name='b' height='30'/></VerticalLayout></Window>",
                               {}, nullptr, &pm);
            pm.AttachDialog(root);
            // Without this registration no "windowinit" or "click" notes would reach the notes
            // list.
            pm.AddNotifier(this);
            return 0;
        }
        // Test messages and timer ticks are answered here before the paint manager sees them; the
        // answer is twice wParam, so 2 sent gives 4 and 21 gives 42.
        if (msg == kTestMessage || msg == WM_TIMER) {
            messages.emplace_back(msg, wParam);
            handledOn = std::this_thread::get_id();
            return static_cast<LRESULT>(wParam * 2);
        }
        LRESULT r = 0;
        // Every other message goes to the paint manager first and falls to the base window only if
        // the manager leaves it unhandled.
        if (pm.MessageHandler(msg, wParam, lParam, r))
            return r;
        return CWindowWnd::HandleMessage(msg, wParam, lParam);
    }
    void OnFinalMessage(HWND) override { finalSeen = true; }
};

// Runs the event loop until the condition holds or the time runs out.
template <class Pred>
bool PumpUntil(Pred pred, int ms = 3000)
{
    // The elapsed time is an unsigned difference, so it stays right across a wrap of the tick
    // counter.
    uint32_t start = platform::GetTickCount();
    while (!pred()) {
        if (platform::GetTickCount() - start > static_cast<uint32_t>(ms))
            return false;
        // Each pass handles events for at most 10 ms, so the condition is checked often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override { dui::testing::EnsureApplication(); }
};

TEST_F(WindowTest, LayoutSizeAndWindowInitAfterShow)
{
    CTestWindow w;
    ASSERT_NE(w.Create(nullptr, "test", UI_WNDSTYLE_FRAME, 0), nullptr);
    EXPECT_EQ(w.GetClientSize().cx, 120);
    EXPECT_EQ(w.GetClientSize().cy, 80);
    EXPECT_EQ(w.GetTitle(), "test");
    auto count = [&](const std::string& note) { return std::count(w.notes.begin(), w.notes.end(), note); };
    // After "windowinit" arrives, a further 50 ms of events gives a second one the chance to show
    // up, so the count of 1 means it came once.
    EXPECT_TRUE(PumpUntil([&] { return count("windowinit:root") > 0; }));
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(count("windowinit:root"), 1) << "once";
    // Input through the window's message path reaches the controls.
    w.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    w.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(w.notes.back(), "click:b");
    w.DestroyWindow();
    EXPECT_TRUE(w.finalSeen);
}

// Records the parts each paint event of a widget asks for.
class CPaintRecorder : public QObject
{
public:
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

// Controls that change together reach the window as one paint of exactly the parts that changed: the
// changes are gathered and handed to Qt as one region, and none is lost on the way.
TEST_F(WindowTest, ControlsChangedTogetherRepaintOnlyTheirParts)
{
    CTestWindow w;
    ASSERT_NE(w.Create(nullptr, "test", UI_WNDSTYLE_FRAME, 0), nullptr);
    w.ShowWindow(true, false);
    auto* root = static_cast<CContainerUI*>(w.pm.FindControl("root")->GetInterface("Container"));
    ASSERT_NE(root, nullptr);
    std::vector<CControlUI*> lights;
    // Four floating 10 by 5 controls at x 5, 50, 100 and 30, all with y from 40 to 45; floating
    // keeps the vertical layout from placing them.
    for (const int x : {5, 50, 100, 30}) {
        auto* light = new CControlUI;
        light->SetFloat(true);
        light->SetAttribute("pos", std::to_string(x) + ",40," + std::to_string(x + 10) + ",45");
        root->Add(light);
        lights.push_back(light);
    }
    ASSERT_TRUE(PumpUntil([&] { return std::count(w.notes.begin(), w.notes.end(), "windowinit:root") > 0; }));
    QWidget* host = NativeHostWidget(&w.pm);
    ASSERT_NE(host, nullptr);
    CPaintRecorder recorder;
    host->installEventFilter(&recorder);
    // Letting the layout's own repaint pass first means the recorder is left with only the colour
    // changes.
    PumpUntil([] { return false; }, 100); // the layout's own repaint

    recorder.regions.clear();
    QRegion changed;
    // Lights 3, 0 and 2 change in that order, and their rectangles at x 30, 5 and 100 make up the
    // expected region; light 1 at x 50 is untouched and must not appear in it.
    for (size_t i : {3u, 0u, 2u}) { // out of order
        lights[i]->SetBkColor(0xFF00FF00u);
        const RECT rc = lights[i]->GetPos();
        changed += QRect(rc.left, rc.top, rc.Width(), rc.Height());
    }
    ASSERT_TRUE(PumpUntil([&] { return !recorder.regions.empty(); }));
    PumpUntil([] { return false; }, 50);
    ASSERT_EQ(recorder.regions.size(), 1u) << "one paint for the changes together";
    EXPECT_EQ(recorder.regions[0], changed);
    host->removeEventFilter(&recorder);
    w.DestroyWindow();
}

TEST_F(WindowTest, PostedAndSentMessages)
{
    CTestWindow w;
    HWND h = w.Create(nullptr, "queue", 0, 0, 0, 0, 50, 50);
    ASSERT_TRUE(IsWindow(h));
    // Posting only queues, so the list stays empty until events are pumped.
    EXPECT_TRUE(PostMessage(h, kTestMessage, 1, 0));
    EXPECT_TRUE(w.messages.empty()) << "posting only queues";
    EXPECT_TRUE(PumpUntil([&] { return w.messages.size() == 1; }));
    EXPECT_EQ(SendMessage(h, kTestMessage, 2, 0), 4) << "sent on the UI thread: handled at once";

    std::atomic<LRESULT> fromThread{-1};
    // A send from another thread waits until the UI thread handles it, so this thread pumps events
    // until the answer arrives and only then joins.
    std::thread sender([&] { fromThread = SendMessage(h, kTestMessage, 21, 0); });
    EXPECT_TRUE(PumpUntil([&] { return fromThread.load() != -1; }));
    sender.join();
    EXPECT_EQ(fromThread.load(), 42);
    EXPECT_EQ(w.handledOn, std::this_thread::get_id()) << "handled on the UI thread";

    // A sender waiting on a window that goes away is released with 0.
    std::atomic<LRESULT> released{-1};
    std::thread waiter([&] { released = SendMessage(h, kTestMessage, 5, 0); });
    // The pause gives the waiter time to block in its send before the window is destroyed.
    platform::SleepMs(50);
    w.DestroyWindow();
    waiter.join();
    EXPECT_EQ(released.load(), 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, kTestMessage, 1, 0));
    EXPECT_EQ(SendMessage(h, kTestMessage, 1, 0), 0);
}

TEST_F(WindowTest, WindowTimerDeliversWmTimer)
{
    CTestWindow w;
    w.Create(nullptr, "timer", 0, 0, 0, 0, 50, 50);
    ASSERT_TRUE(w.SetTimer(1011, 10));
    EXPECT_TRUE(PumpUntil([&] { return w.messages.size() >= 2; }));
    EXPECT_EQ(w.messages[0], (std::pair<UINT, WPARAM>{WM_TIMER, 1011}));
    EXPECT_TRUE(w.KillTimer(1011));
    // The second kill fails because the timer is already gone.
    EXPECT_FALSE(w.KillTimer(1011));
}

TEST(RegisteredMessageTest, StableNumbersInTheRange)
{
    // Distinct strings give distinct numbers from 0xC000 to 0xFFFF, the same string gives the same
    // number again, and an empty string gives 0.
    UINT a = RegisterWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF15}");
    UINT b = RegisterWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBE19}");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(b, 0xFFFFu);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF15}"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

} // namespace
