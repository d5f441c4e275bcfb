// The settings window as a real window of the shipped skin, offscreen, against a real local HTTPS
// update service: what its rows and state line show for each kind of answer, a firmware update from
// the tick to the updater's report, an application package handed to the desktop, broken downloads,
// closing while the service is silent, and the language list.

#include "update/SetWnd.h"
#include "update/DailyUpdateCheck.h"
#include "update/UpdateCheckDate.h"
#include "update/UpdateInfoListItemUI.h"

#include "dui/Combo.h"
#include "dui/Container.h"
#include "dui/ControlAutomation.h"
#include "dui/Progress.h"
#include "dui/ResourceManager.h"
#include "dui/WindowMessages.h"
#include "dui/WindowWnd.h"
#include "dui/testing/UiTestHarness.h"
#include "platform/DebugOutput.h"
#include "platform/WindowMessages.h"

#include "tests/platform/ScratchFolder.h"
#include "tests/update/UpdateServer.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <sys/stat.h>

namespace orvant_test {
namespace {

// The settings window's parent: keeps the messages it gets.
class CParentWindow : public dui::CWindowWnd
{
public:
    std::vector<std::pair<dui::UINT, dui::WPARAM>> received;
    dui::LRESULT HandleMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam) override
    {
        if (msg == UM_CLEAR_UPDATE_BADGE || msg == UM_LANGUAGE_CHANGED || msg == UM_UPDATE_FOUND) {
            received.emplace_back(msg, wParam);
        }
        return CWindowWnd::HandleMessage(msg, wParam, lParam);
    }
    int Count(dui::UINT msg) const
    {
        return static_cast<int>(
            std::count_if(received.begin(), received.end(), [msg](const auto& r) { return r.first == msg; }));
    }
};

// A firmware target at 0x0105 (row 0) and the application at 1000 (row 1).
std::vector<UpdateTarget> Targets()
{
    UpdateTarget firmware = BuiltInUpdateTargets()[0];
    firmware.version = 0x0105;
    UpdateTarget app = BuiltInUpdateTargets()[kApplicationTargetRow];
    app.version = 1000;
    return {firmware, app};
}

constexpr const char* kFirmwareKey = "ZENTOR_1_TB40R17A_MS_1";
constexpr const char* kAppKey = "ZENTOR_0_ALL_ORVANT_X80_PRO_1";

// A text as a JSON string.
std::string Quoted(const std::string& text)
{
    return Json::valueToQuotedString(text.c_str());
}

class SetWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestCertificates::Get().ok) << "openssl could not make the test certificates";
        dui::testing::EnsureApplication();
        savedPath_ = dui::CPaintManagerUI::GetResourcePath();
        dui::CPaintManagerUI::SetResourcePath(std::string(ORVANT_SOURCE_DIR) + "/skin/");
        ASSERT_TRUE(dui::CResourceManager::GetInstance()->LoadResource("res.xml"));
        ASSERT_TRUE(RegisterWindowMessages(WindowMessageGroup::Guid));
        ASSERT_NE(parent_.Create(nullptr, "parent", 0, 0, 0, 0, 100, 100), nullptr);
    }
    void TearDown() override
    {
        wnd_.reset();
        parent_.DestroyWindow();
        dui::CResourceManager::GetInstance()->ResetResourceMap();
        dui::CPaintManagerUI::SetResourcePath(savedPath_);
    }

    static UpdateEndpoint EndpointOf(const UpdateServer& server)
    {
        return {server.BaseUrl(), TestCertificates::Get().caFile};
    }
    // Opens the window on the service (an empty base URL: none configured) and waits for its rows.
    void Open(UpdateEndpoint endpoint, std::vector<UpdateTarget> targets = Targets(), int dpi = 96)
    {
        CSetWnd::Setup setup;
        setup.dpi = dpi;
        setup.parent = parent_.GetHWND();
        setup.targets = std::move(targets);
        setup.endpoint = std::move(endpoint);
        setup.dataFolder = data_.Path();
        setup.downloadFolder = downloads_.Path();
        setup.defaultDataFolder = data_.Path();
        setup.message = [this](std::string_view text) { messages_.emplace_back(text); };
        wnd_ = std::make_unique<CSetWnd>(std::move(setup));
        ASSERT_NE(wnd_->CreateAt(0, 0), nullptr);
        wnd_->ShowWindow(true);
        ASSERT_TRUE(Until([&] { return Row(0) != nullptr; }));
    }
    static bool Until(const std::function<bool()>& done, int ms = 10000)
    {
        return dui::testing::PumpEventsUntil(done, ms);
    }
    bool UntilWindowState(int state)
    {
        return Until([&] { return wnd_->Flow().WindowState() == state; });
    }
    bool UntilRowState(int row, int state)
    {
        return Until([&] {
            return wnd_->Flow().Rows().size() > size_t(row) && wnd_->Flow().Rows()[row].State() == state;
        });
    }
    dui::CControlUI* Find(std::string_view name) { return wnd_->GetPaintManagerUI().FindControl(name); }
    dui::CControlUI* Row(int index)
    {
        auto* list = Find("device_update_list_info");
        auto* items = list ? static_cast<dui::IContainerUI*>(list->GetInterface("IContainer")) : nullptr;
        return items && index < items->GetCount() ? items->GetItemAt(index) : nullptr;
    }
    std::string RowText(int index, std::string_view name)
    {
        dui::CControlUI* c = Row(index) ? Row(index)->FindSubControl(name) : nullptr;
        return c ? c->GetText() : "<missing>";
    }
    bool RowShows(int index, std::string_view name)
    {
        dui::CControlUI* c = Row(index) ? Row(index)->FindSubControl(name) : nullptr;
        return c && c->IsVisible();
    }
    std::string StatusLine() { return Find("Update_Status_text")->GetText(); }
    bool Click(std::string_view name) { return dui::testing::ClickInWindow(wnd_->GetHWND(), name); }

    ScratchFolder data_;
    ScratchFolder downloads_;
    CParentWindow parent_;
    std::unique_ptr<CSetWnd> wnd_;
    std::vector<std::string> messages_;
    std::string savedPath_;
};

TEST_F(SetWndTest, UpToDateShowsTheStoredDateAndClearsTheBadge)
{
    data_.Write("updatetime.config", R"({"updatelasttime": {"value": "2024-1-2"}})");
    UpdateServer server(
        std::string(R"({"updates": {")") + kFirmwareKey +
        R"(": {"body": "{\"name\":\"MS\",\"version\":\"0100\"}"}, "*": {"body": "{\"name\":\"AP\",\"version\":\"900\",\"version_name\":\"0.9\"}"}}})");
    ASSERT_TRUE(server.IsRunning());
    Open(EndpointOf(server));
    ASSERT_TRUE(UntilWindowState(kWndUpToDate));
    EXPECT_EQ(StatusLine(), "Everything is up to date. Last checked: 2024-1-2");
    EXPECT_FALSE(Find("update_status_ring")->IsVisible());
    EXPECT_TRUE(Find("update_status_image")->IsVisible());
    EXPECT_FALSE(Find("update_fw_and_ap")->IsVisible());
    EXPECT_TRUE(Until([&] { return parent_.Count(UM_CLEAR_UPDATE_BADGE) == 1; }));
    for (int row : {0, 1}) {
        EXPECT_EQ(RowText(row, "update_status_text"), "Up to date");
        EXPECT_FALSE(RowShows(row, "updateRev"));
    }
    EXPECT_EQ(RowText(0, "check_name_select"), "MS");
    EXPECT_EQ(RowText(0, "OldRev"), "V0105");
    EXPECT_EQ(RowText(1, "check_name_select"), "AP");
    EXPECT_EQ(StoredLastCheckDate(data_.Path()), TodayText()) << "an answered check is today's";
    EXPECT_EQ(server.Requests().size(), 2u);
}

// With a language loaded the rows name their targets in its words, not by their codes.
TEST_F(SetWndTest, RowsNameTheirTargetsInTheLanguagesWords)
{
    dui::CResourceManager* rm = dui::CResourceManager::GetInstance();
    const struct
    {
        const char* file;
        const char* mouse;
        const char* program;
    } kCases[] = {{"Language/lan_en.xml", "Mouse", "This program"},
                  {"Language/lan_cn.xml", "鼠标", "本程序"}};
    for (const auto& c : kCases) {
        ASSERT_TRUE(rm->LoadLanguage(c.file));
        Open({});
        EXPECT_EQ(RowText(0, "check_name_select"), c.mouse) << c.file;
        EXPECT_EQ(RowText(1, "check_name_select"), c.program) << c.file;
        wnd_.reset();
    }
    rm->ResetTextMap();
}

TEST_F(SetWndTest, ChecksWithoutAnAnswerSaySo)
{
    struct Case
    {
        const char* what;
        const char* scenario; // nullptr: no server
        bool rogue;
        bool configured;
        const char* status;
        size_t requests;
    } cases[] = {
        {"broken JSON", R"({"updates": {"*": {"body": "{\"name\": "}}})", false, true,
         "The update service could not be reached", 2},
        {"empty body", R"({"updates": {"*": {"body": ""}}})", false, true,
         "The update service could not be reached", 2},
        {"untrusted certificate", R"({"updates": {"*": {"body": "{\"name\":\"MS\",\"version\":\"9999\"}"}}})",
         true, true, "The update service could not be reached", 0},
        {"no server", nullptr, false, true, "The update service could not be reached", 0},
        {"no service configured", nullptr, false, false, "No update service is configured", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data_.Write("updatetime.config", R"({"updatelasttime": {"value": "2024-1-2"}})");
        std::optional<UpdateServer> server;
        if (c.scenario) {
            server.emplace(c.scenario, c.rogue);
            ASSERT_TRUE(server->IsRunning());
        }
        UpdateEndpoint endpoint;
        if (server) {
            endpoint = EndpointOf(*server);
        } else if (c.configured) {
            endpoint = {"https://127.0.0.1:" + std::to_string(UnusedPort()) + "/api/",
                        TestCertificates::Get().caFile};
        }
        Open(endpoint);
        ASSERT_TRUE(UntilWindowState(kWndNoAnswer));
        EXPECT_EQ(StatusLine(), c.status);
        EXPECT_EQ(Find("update_status_image")->GetBkImage(), "common/update/warning.png") << "not a tick";
        EXPECT_EQ(RowText(0, "update_status_text"), "Could not check");
        EXPECT_EQ(RowText(0, "OldRev"), "V0105");
        EXPECT_FALSE(Find("update_fw_and_ap")->IsVisible());
        if (server) {
            EXPECT_EQ(server->Requests().size(), c.requests);
        }
        EXPECT_EQ(StoredLastCheckDate(data_.Path()), "2024-1-2") << "no answer is no check";
        wnd_.reset();
    }
}

// A firmware update from the tick to the updater's report: the download's progress bar moves, the
// window refuses to close meanwhile, the file lands whole in the private folder and runs, and the
// updater's messages move the row to done.
TEST_F(SetWndTest, AFirmwareUpdateRunsToTheUpdatersReport)
{
    const std::string marker = data_.Path() + "updater-ran";
    std::string script = "#!/bin/sh\necho \"$0\" > '" + marker + "'\n";
    script += "# " + std::string(40000, 'p') + "\n";
    // One service holds the file, the other names it in its answer.
    UpdateServer server(R"({"files": {"/f/MS": {"content": )" + Quoted(script) + R"(, "rate": 20000}}})");
    ASSERT_TRUE(server.IsRunning());
    UpdateServer withPath(
        std::string(R"({"updates": {")") + kFirmwareKey + R"(": {"body": )" +
        Quoted(R"({"name":"MS","version":"0106","path":")" + server.FileUrl("/f/MS") + R"("})") +
        R"(}, "*": {"body": "{\"name\":\"AP\",\"version\":\"900\"}"}}})");
    ASSERT_TRUE(withPath.IsRunning());
    Open(EndpointOf(withPath));
    ASSERT_TRUE(UntilWindowState(kWndUpdatesFound));
    EXPECT_EQ(StatusLine(), "Updates are available");
    EXPECT_EQ(RowText(0, "update_status_text"), "Update available");
    EXPECT_EQ(RowText(0, "updateRev"), "V0106");
    EXPECT_EQ(RowText(0, "OldRev"), "V0105");
    EXPECT_TRUE(wnd_->Flow().Rows()[0].ticked);
    EXPECT_EQ(RowText(1, "update_status_text"), "Up to date");

    ASSERT_TRUE(Click("update_fw_and_ap"));
    ASSERT_TRUE(Until([&] { return Click("update_OK_btn"); }));
    // The bar moves while the file arrives.
    ASSERT_TRUE(Until([&] {
        auto* bar = static_cast<dui::CProgressUI*>(
            Row(0)->FindSubControl("update_status_ing")->GetInterface("Progress"));
        return wnd_->Flow().Rows()[0].State() == kUpdateDownloading && bar->IsVisible() &&
               bar->GetValue() > 0 && bar->GetValue() < 100;
    }));
    EXPECT_EQ(RowText(0, "update_status_text"), "Downloading");
    EXPECT_EQ(StatusLine(), "Updating - keep your devices connected");
    platform::DebugCapture capture;
    wnd_->PostMessage(dui::WM_CLOSE);
    ASSERT_TRUE(Until([&] { return capture.Contains("settings window stays open"); }));
    EXPECT_TRUE(dui::IsWindow(wnd_->GetHWND()));

    ASSERT_TRUE(UntilRowState(0, kUpdateInstalling));
    ASSERT_TRUE(Until([&] { return !ScratchFolder::Slurp(marker).empty(); }));
    const std::string file = downloads_.Path() + "MS.run";
    EXPECT_EQ(ScratchFolder::Slurp(marker), file + "\n");
    EXPECT_EQ(ScratchFolder::Slurp(file), script);
    EXPECT_EQ(downloads_.Entries(), std::vector<std::string>{"MS.run"});
    EXPECT_EQ(server.Requests().size(), 2u) << "HEAD, then GET";

    wnd_->PostMessage(UWM_UPDATE_PROGRESS_MSG, CUpdateFlow::kReportProgress, 42);
    ASSERT_TRUE(Until([&] { return RowText(0, "update_progress_value") == "42%"; }));
    wnd_->PostMessage(UWM_UPDATE_PROGRESS_MSG, CUpdateFlow::kReportSuccess, 0);
    ASSERT_TRUE(UntilRowState(0, kUpdateNothingToDo));
    EXPECT_EQ(RowText(0, "OldRev"), "V0106");
    EXPECT_FALSE(RowShows(0, "updateRev"));
    EXPECT_EQ(RowText(0, "update_status_text"), "Up to date");
    EXPECT_TRUE(UntilWindowState(kWndUpToDate));
    wnd_->PostMessage(dui::WM_CLOSE);
    EXPECT_TRUE(Until([&] { return !dui::IsWindow(wnd_->GetHWND()); }));
    EXPECT_TRUE(messages_.empty());
}

// The application's package goes to the desktop (here a stand-in xdg-open that notes what it got);
// the window may close while the desktop's installer has it.
TEST_F(SetWndTest, AnApplicationPackageGoesToTheDesktop)
{
    ScratchFolder bin;
    const std::string opened = bin.Path() + "opened";
    bin.Write("xdg-open", "#!/bin/sh\necho \"$1\" > '" + opened + "'\n");
    ASSERT_EQ(::chmod((bin.Path() + "xdg-open").c_str(), 0755), 0);
    ScopedEnv path("PATH", bin.Path() + ":" + std::string(std::getenv("PATH")));
    UpdateServer files(R"({"files": {"/f/AP": {"content": "package"}}})");
    ASSERT_TRUE(files.IsRunning());
    UpdateServer service(
        std::string(R"({"updates": {")") + kAppKey + R"(": {"body": )" +
        Quoted(R"({"name":"AP","version":"1001","version_name":"1.0.0.1","device_id":1,"path":")" +
               files.FileUrl("/f/AP") + R"("})") +
        R"(}, "*": {"body": "{\"name\":\"MS\",\"version\":\"0100\"}"}}})");
    ASSERT_TRUE(service.IsRunning());
    Open(EndpointOf(service));
    ASSERT_TRUE(UntilWindowState(kWndUpdatesFound));
    EXPECT_EQ(RowText(1, "updateRev"), "1.0.0.1");
    EXPECT_EQ(RowText(1, "OldRev"), "V1000");
    ASSERT_TRUE(Click("update_fw_and_ap"));
    ASSERT_TRUE(Until([&] { return Click("update_OK_btn"); }));
    ASSERT_TRUE(Until([&] { return !ScratchFolder::Slurp(opened).empty(); }));
    EXPECT_EQ(ScratchFolder::Slurp(opened), downloads_.Path() + "AP.deb\n");
    EXPECT_EQ(ScratchFolder::Slurp(downloads_.Path() + "AP.deb"), "package");
    ASSERT_TRUE(Until([&] { return wnd_->Flow().Rows()[1].handedOff; }));
    EXPECT_EQ(RowText(1, "update_status_text"), "Updating");
    EXPECT_TRUE(wnd_->CanClose());
}

// A download cut half-way or longer than announced fails its row, leaves nothing on disk and is never
// run; the row can be ticked for another try.
TEST_F(SetWndTest, BrokenDownloadsFailTheRowAndLeaveNothing)
{
    const std::string marker = data_.Path() + "updater-ran";
    const std::string script = "#!/bin/sh\ntouch '" + marker + "'\n# " + std::string(2000, 'p') + "\n";
    for (const char* file : {R"("cut": 1000)", R"("announce": 1000)"}) {
        SCOPED_TRACE(file);
        UpdateServer files(R"({"files": {"/f/MS": {"content": )" + Quoted(script) + ", " + file + "}}}");
        ASSERT_TRUE(files.IsRunning());
        UpdateServer service(
            std::string(R"({"updates": {"*": {"body": )") +
            Quoted(R"({"name":"MS","version":"0106","path":")" + files.FileUrl("/f/MS") + R"("})") + "}}}");
        ASSERT_TRUE(service.IsRunning());
        Open(EndpointOf(service), {Targets()[0]});
        ASSERT_TRUE(UntilWindowState(kWndUpdatesFound));
        ASSERT_TRUE(Click("update_fw_and_ap"));
        ASSERT_TRUE(Until([&] { return Click("update_OK_btn"); }));
        ASSERT_TRUE(UntilRowState(0, kUpdateFailed));
        EXPECT_EQ(RowText(0, "update_status_text"), "Update failed");
        EXPECT_TRUE(Row(0)->FindSubControl("check_name_select")->IsEnabled());
        EXPECT_TRUE(downloads_.Entries().empty());
        EXPECT_FALSE(std::filesystem::exists(marker));
        EXPECT_TRUE(wnd_->CanClose());
        wnd_.reset();
    }
}

// Closing cuts short a service that never answers.
// "Got it" hides the notice; the window keeps its size (at scale 1.5 too), so the list keeps its columns.
TEST_F(SetWndTest, GotItHidesTheNoticeAndTheWindowKeepsItsSize)
{
    Open({}, Targets(), 144);
    const dui::SIZE before = wnd_->GetClientSize();
    EXPECT_EQ(before, (dui::SIZE{CSetWnd::kWidth * 3 / 2, CSetWnd::kHeight * 3 / 2}));
    ASSERT_TRUE(Click("set_in_update_wnd_btn"));
    EXPECT_FALSE(Find("update_tishi_layout")->IsVisible());
    EXPECT_EQ(wnd_->GetClientSize(), before);
}

TEST_F(SetWndTest, TheCloseButtonCutsShortASilentService)
{
    UpdateServer service(R"({"updates": {"*": {"stall": true}}})");
    ASSERT_TRUE(service.IsRunning());
    Open(EndpointOf(service));
    ASSERT_TRUE(Until([&] { return service.Requests().size() == 1; }));
    EXPECT_EQ(StatusLine(), "Checking for updates…");
    EXPECT_TRUE(Find("update_status_ring")->IsVisible());
    const uint32_t start = platform::GetTickCount();
    ASSERT_TRUE(Click("closebtn"));
    ASSERT_TRUE(Until([&] { return !dui::IsWindow(wnd_->GetHWND()); }, 3000));
    EXPECT_LT(platform::GetTickCount() - start, 2000u);
}

// The language list: English alone without "Language.config"; with it, its texts, the current one
// selected, and a choice goes to the parent window.
TEST_F(SetWndTest, TheLanguageListComesFromTheLanguageFile)
{
    const auto items = [&] {
        auto* combo = static_cast<dui::CComboUI*>(Find("Language_combox_info")->GetInterface("Combo"));
        std::vector<std::string> texts;
        for (int i = 0; i < combo->GetCount(); ++i) {
            texts.push_back(combo->GetItemAt(i)->GetText());
        }
        return std::make_pair(texts, combo->GetCurSel());
    };
    Open({});
    EXPECT_EQ(items(), std::make_pair(std::vector<std::string>{"English"}, 0));
    wnd_.reset();

    data_.Write("Language.config", R"({"Language": [{"Language_ID": 2052, "Language_text": "中文"},
                                                   {"Language_ID": 1033, "Language_text": "English"}]})");
    Open({});
    EXPECT_EQ(items(), std::make_pair(std::vector<std::string>{"中文", "English"}, -1));
    ASSERT_TRUE(dui::SelectControlItem(wnd_->GetHWND(), "Language_combox_info", 1));
    ASSERT_TRUE(Until([&] { return parent_.Count(UM_LANGUAGE_CHANGED) == 1; }));
    EXPECT_EQ(parent_.received.back().second, 1u);
}

// The main window's daily check: it tells whether something has an update, once a day.
TEST_F(SetWndTest, TheDailyCheckTellsOfUpdatesOnceADay)
{
    struct Case
    {
        const char* firmwareAnswer;
        dui::WPARAM found;
    } cases[] = {{R"({\"name\":\"MS\",\"version\":\"0106\"})", 1},
                 {R"({\"name\":\"MS\",\"version\":\"0105\"})", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmwareAnswer);
        ScratchFolder data;
        UpdateServer service(std::string(R"({"updates": {")") + kFirmwareKey + R"(": {"body": ")" +
                             c.firmwareAnswer +
                             R"("}, "*": {"body": "{\"name\":\"AP\",\"version\":\"900\"}"}}})");
        ASSERT_TRUE(service.IsRunning());
        CDailyUpdateCheck check;
        EXPECT_FALSE(check.IsDue({}, data.Path())) << "no service, no check";
        ASSERT_TRUE(check.IsDue(EndpointOf(service), data.Path()));
        parent_.received.clear();
        ASSERT_TRUE(
            check.Start(Targets(), EndpointOf(service), data.Path(), parent_.GetHWND(), UM_UPDATE_FOUND));
        ASSERT_TRUE(Until([&] { return parent_.Count(UM_UPDATE_FOUND) == 1; }));
        EXPECT_EQ(parent_.received.back().second, c.found);
        EXPECT_FALSE(check.IsDue(EndpointOf(service), data.Path())) << "checked today";
        check.Stop();
    }
}

} // namespace
} // namespace orvant_test
