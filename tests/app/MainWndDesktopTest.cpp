// What the main window does for the desktop and the outside programs: the music window edits the audio
// styles, a game message lights the current device and the previous lighting returns, the login
// manager's sleep signal suspends and resumes the lighting, focus and pointer reach the devices, a
// change of the screen relayouts the window.

#include "app/MainWnd.h"
#include "audio/AudioStyleFile.h"
#include "audio/MusicWnd.h"
#include "devices/NimbrelUSBDevice.h"
#include "dui/Control.h"
#include "dui/Option.h"
#include "dui/Progress.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "profiles/StorageHelpers.h"
#include "tools/devsim/DeviceSimulator.h"

#include "tests/app/MainWndFixture.h"
#include "tests/app/PumpEvents.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using orvant_test::PumpUntil;
using MainWndDesktopTest = orvant_test::MainWndFixture;

// Runs the steps inside the music window's modal loop, then the window closes as the last step says.
struct MusicSteps
{
    std::function<void(MusicWnd&)> steps;
    bool ran = false;
};

dui::CControlUI* In(MusicWnd& wnd, const char* name)
{
    return wnd.GetPaintManagerUI().FindControl(name);
}
int SliderValue(MusicWnd& wnd, const char* name)
{
    return static_cast<dui::CProgressUI*>(In(wnd, name)->GetInterface("Progress"))->GetValue();
}
void MoveSlider(MusicWnd& wnd, const char* name, int value)
{
    static_cast<dui::CProgressUI*>(In(wnd, name)->GetInterface("Progress"))->SetValue(value);
    wnd.GetPaintManagerUI().SendNotify(In(wnd, name), dui::DUI_MSGTYPE_VALUECHANGED);
}
void EditName(MusicWnd& wnd, const char* name, const std::string& text)
{
    In(wnd, name)->SetText(text);
    wnd.GetPaintManagerUI().SendNotify(In(wnd, name), dui::DUI_MSGTYPE_KILLFOCUS);
}

class MusicWindowTest : public MainWndDesktopTest
{
protected:
    // Opens the music window on the record and runs the steps once it shows.
    void Run(const AudioLightInfo& record, std::function<void(MusicWnd&)> steps)
    {
        wnd_->AudioBridge().SaveAudioLightInfo(record);
        bool ran = false;
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            MusicWnd* music = wnd_->MusicWindow();
            // The steps run once the window's controls show the record ("windowinit"; the skin's own
            // slider range may already be the one the window sets).
            if (ran || !music || !music->ShowsRecord())
                return;
            ran = true;
            poll->stop();
            steps(*music);
        });
        poll->start(10);
        wnd_->OpenMusicWindow();
        delete poll;
        EXPECT_TRUE(ran);
    }
    AudioLightInfo FileRecord()
    {
        const Json::Value doc = readjsonFile(CMainWnd::UserDataFolder() + "/AudioFile.json");
        return AudioLightInfo::FromJson(doc["Device"]["AudioLightInfo"]);
    }
};

AudioLightInfo Sample()
{
    AudioLightInfo info;
    info.nAudioStyle = 2;
    info.styleNames = {"a", "b", "c", "d"};
    info.styleLevels = {{{1, 1, 1}, {2, 2, 2}, {3, 4, 5}, {6, 7, 8}}};
    return info;
}

TEST_F(MusicWindowTest, ShowsTheStyleInForceAndEditsAreKeptOnlyWhenConfirmed)
{
    AudioLightInfo expected = Sample();
    Run(Sample(), [&](MusicWnd& music) {
        EXPECT_TRUE(In(music, "audio_select_tab3")->IsSelected());
        EXPECT_TRUE(In(music, "okbtn")->GetTextStyle() & dui::DT_CENTER)
            << "OK centred as in the other windows";
        EXPECT_EQ(SliderValue(music, "audio_r_slider"), 3);
        EXPECT_EQ(SliderValue(music, "audio_g_slider"), 4);
        EXPECT_EQ(SliderValue(music, "audio_b_slider"), 5);
        EXPECT_EQ(In(music, "audio_edit_name2")->GetText(), "b");

        static_cast<dui::COptionUI*>(In(music, "audio_select_tab4")->GetInterface("Option"))->Selected(true);
        EXPECT_EQ(SliderValue(music, "audio_g_slider"), 7) << "tab 4 shows style 3";
        static_cast<dui::COptionUI*>(In(music, "audio_select_tab2")->GetInterface("Option"))->Selected(true);
        MoveSlider(music, "audio_g_slider", 7);
        EditName(music, "audio_edit_name3", "");
        EXPECT_EQ(In(music, "audio_edit_name3")->GetText(), "第三组");
        wnd_->OpenMusicWindow(); // a second open while it is open does nothing
        EXPECT_TRUE(dui::testing::ClickInWindow(music.GetHWND(), "okbtn"));
    });
    expected.nAudioStyle = 1;
    expected.styleLevels[1][1] = 7;
    expected.styleNames[2] = "第三组";
    EXPECT_EQ(wnd_->AudioBridge().CurrentStyle(), expected);
    EXPECT_EQ(FileRecord(), expected);
}

TEST_F(MusicWindowTest, CloseLeavesTheStylesAndTheFileAsTheyWere)
{
    wnd_->AudioBridge().SaveAudioLightInfo(Sample());
    wnd_->AudioBridge().WriteAudioFile();
    Run(Sample(), [&](MusicWnd& music) {
        MoveSlider(music, "audio_r_slider", 9);
        EditName(music, "audio_edit_name1", "changed");
        EXPECT_TRUE(dui::testing::ClickInWindow(music.GetHWND(), "closebtn"));
    });
    EXPECT_EQ(wnd_->AudioBridge().CurrentStyle(), Sample());
    EXPECT_EQ(FileRecord(), Sample());
}

TEST_F(MusicWindowTest, TheTrayClickClosesTheOpenMusicWindow)
{
    Run(Sample(), [&](MusicWnd&) { wnd_->SendMessage(UM_TRAY_NOTIFY, 0, dui::WM_LBUTTONUP); });
    EXPECT_EQ(wnd_->MusicWindow(), nullptr);
    EXPECT_EQ(wnd_->AudioBridge().CurrentStyle(), Sample());
}

TEST_F(MainWndDesktopTest, FocusAndPointerReachTheDevices)
{
    CNimbrelUSBDevice* keyboard = wnd_->Pages()->Keyboards().front();
    struct Step
    {
        dui::UINT msg;
        dui::WPARAM wParam;
        bool focus;
    } steps[] = {
        {dui::WM_ACTIVATE, 1, true},  {dui::WM_MOUSELEAVE, 0, true}, // active: the pointer does not count
        {dui::WM_ACTIVATE, 0, false}, {dui::WM_MOUSEHOVER, 0, true}, {dui::WM_MOUSELEAVE, 0, false},
    };
    for (const Step& s : steps) {
        wnd_->SendMessage(s.msg, s.wParam, 0);
        EXPECT_EQ(keyboard->HasWindowFocus(), s.focus) << "message " << s.msg << " " << s.wParam;
    }
}

TEST_F(MainWndDesktopTest, AChangeOfTheScreenRelayoutsTheWindow)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const int before = wnd_->RelayoutCount();
    screen->geometryChanged(screen->geometry()); // as the desktop would
    EXPECT_TRUE(PumpUntil([&] { return wnd_->RelayoutCount() > before; }, 2000));
}

// The keyboard of an in-process simulator, attached and current.
class GameEffectTest : public MainWndDesktopTest
{
protected:
    void SetUp() override
    {
        MainWndDesktopTest::SetUp();
        std::filesystem::create_directories(VirtualHidFolder());
        sim_ = std::make_unique<devsim::CDeviceSimulator>(VirtualHidFolder());
        ASSERT_TRUE(sim_->AddDevice("keyboard"));
        ASSERT_TRUE(sim_->Start());
        ASSERT_TRUE(PumpUntil(
            [&] { return wnd_->CurrentDevice() != nullptr && wnd_->Pages()->IsDeviceWorkIdle(); }, 10000));
        keyboard_ = wnd_->CurrentDevice();
    }
    void TearDown() override
    {
        wnd_->DestroyWindow();
        sim_.reset();
        MainWndDesktopTest::TearDown();
    }
    void Game(dui::WPARAM wParam, int effect) { wnd_->SendMessage(Game_Start, wParam, effect); }
    int Mode() { return keyboard_->GetLightEffect()[0]; }
    void SetMode(uint8_t mode)
    {
        std::array<uint8_t, 16> bytes = keyboard_->GetLightEffect();
        bytes[0] = mode;
        LightEffect e;
        std::copy(bytes.begin(), bytes.end(), e.Bytes());
        keyboard_->SetLightEffect(e.ToWords());
    }
    void TimerFires() { wnd_->SendMessage(dui::WM_TIMER, CMainWnd::kTimerGameEffect, 0); }

    std::unique_ptr<devsim::CDeviceSimulator> sim_;
    CNimbrelUSBDevice* keyboard_ = nullptr;
};

TEST_F(GameEffectTest, TheModeBeforeTheFirstMessageReturnsAfterTheLast)
{
    struct Case
    {
        const char* what;
        uint8_t before;
        std::vector<std::pair<dui::WPARAM, int>> messages;
        int restored;
    } cases[] = {
        {"one start", 6, {{0, 9}}, 6},
        {"start, then kills: the first mode returns", 5, {{0, 9}, {1, 11}, {2, 12}}, 5},
        {"a second start keeps the game effect itself", 5, {{0, 9}, {0, 11}}, 9},
        {"a mode outside 1-20 comes back as 1", 25, {{0, 9}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetMode(c.before);
        for (const auto& [wParam, effect] : c.messages) {
            Game(wParam, effect);
            EXPECT_EQ(Mode(), effect);
            EXPECT_FALSE(keyboard_->IsSynchronised());
        }
        TimerFires();
        EXPECT_EQ(Mode(), c.restored);
        EXPECT_EQ(wnd_->GameEffect().PendingDevice(), nullptr);
    }
}

TEST_F(GameEffectTest, TheGameEffectTakesTheDeviceOutOfSynchronisedLightingAndNothingWithoutOne)
{
    SetMode(5);
    wnd_->SynchroniseLighting();
    ASSERT_TRUE(keyboard_->IsSynchronised());
    Game(0, 9);
    EXPECT_FALSE(keyboard_->IsSynchronised());
    TimerFires();

    // While the machine sleeps, game messages are dropped.
    wnd_->SendMessage(kWmPowerBroadcast, kPowerSuspend, 0);
    Game(0, 12);
    EXPECT_EQ(Mode(), 5);
    wnd_->SendMessage(kWmPowerBroadcast, kPowerResumeAutomatic, 0);
    EXPECT_TRUE(keyboard_->HasLightingControl());
}

TEST_F(GameEffectTest, HiddenInTheTrayTheDevicesKnowIt)
{
    wnd_->SetWindowHidden(1);
    EXPECT_TRUE(keyboard_->IsWindowHidden());
    wnd_->RestoreAndRaise();
    EXPECT_FALSE(keyboard_->IsWindowHidden());
}

// A private bus standing in for the system bus, with the login manager's name owned by the test.
class PrivateSystemBus
{
public:
    PrivateSystemBus()
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
            _exit(127);
        }
        close(out[1]);
        char line[512] = {};
        FILE* f = fdopen(out[0], "r");
        if (f && std::fgets(line, sizeof line, f))
            address_ = std::string(line, strcspn(line, "\n"));
        if (f)
            fclose(f);
    }
    ~PrivateSystemBus()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

class SleepTest : public MainWndDesktopTest
{
protected:
    void Emit(const QString& connection, bool suspending)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(platform::CSleepWatcher::kPath, platform::CSleepWatcher::kInterface,
                                       platform::CSleepWatcher::kSignal);
        signal << suspending;
        ASSERT_TRUE(QDBusConnection(connection).send(signal));
    }

    PrivateSystemBus bus_;
    orvant_test::ScopedEnv address_{"DBUS_SYSTEM_BUS_ADDRESS", bus_.Address()};
};

TEST_F(SleepTest, TheLoginManagersSleepSignalSuspendsAndResumes)
{
    ASSERT_FALSE(bus_.Address().empty()) << "dbus-daemon did not start";
    ASSERT_TRUE(wnd_->FollowsSleep());
    const QString manager = "test-login-manager";
    const QString other = "test-other";
    ASSERT_TRUE(QDBusConnection::connectToBus(QString::fromStdString(bus_.Address()), manager).isConnected());
    ASSERT_TRUE(QDBusConnection::connectToBus(QString::fromStdString(bus_.Address()), other).isConnected());
    ASSERT_TRUE(QDBusConnection(manager).registerService(platform::CSleepWatcher::kService));
    CNimbrelUSBDevice* keyboard = wnd_->Pages()->Keyboards().front();

    Emit(other, true);
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(wnd_->IsPowerOn()) << "only the login manager's own signal counts";

    Emit(manager, true);
    EXPECT_TRUE(PumpUntil([&] { return !wnd_->IsPowerOn(); }));
    EXPECT_FALSE(keyboard->HasLightingControl());
    Emit(manager, false);
    EXPECT_TRUE(PumpUntil([&] { return wnd_->IsPowerOn(); }));
    EXPECT_TRUE(keyboard->HasLightingControl());
    QDBusConnection::disconnectFromBus(manager);
    QDBusConnection::disconnectFromBus(other);
}

} // namespace
