// The about window and the background frame of the running main window: the version line in the
// current language and again after a switch, the caption buttons, and what each choice of the frame
// does to the main window's root and to "main.ini".

#include "app/AboutWnd.h"
#include "app/SkinFrame.h"
#include "dui/Control.h"
#include "dui/FileDialog.h"
#include "dui/WindowMessages.h"
#include "dui/WindowWnd.h"
#include "platform/DebugOutput.h"
#include "platform/WindowMessages.h"
#include "profiles/StorageHelpers.h"

#include "tests/app/MainWndFixture.h"

#include <QTimer>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

namespace {

class AboutAndSkinFrameTest : public orvant_test::MainWndFixture
{
protected:
    dui::CControlUI* Root() { return wnd_->FindControl("root"); }
    Json::Value Record() { return readjsonFile(CMainWnd::UserDataFolder() + "main.ini"); }
    dui::HWND OpenFrame()
    {
        wnd_->OpenSkinFrame(wnd_->FindControl("skinbtn"));
        return wnd_->SkinFrame();
    }
};

TEST_F(AboutAndSkinFrameTest, TheAboutWindowShowsTheVersionInTheCurrentLanguage)
{
    std::vector<std::string> shown;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(wnd_->AboutWindow(), nullptr);
        dui::CPaintManagerUI& pm = wnd_->AboutWindow()->GetPaintManagerUI();
        shown.push_back(pm.FindControl("software_ver_label")->GetText());
        wnd_->SendMessage(UM_LANGUAGE_CHANGED, 0, 0); // Chinese, while the window is open
        shown.push_back(pm.FindControl("software_ver_label")->GetText());
        shown.push_back(pm.FindControl("about_title")->GetText());
        wnd_->OpenAboutWindow(); // a second one is not opened
        EXPECT_TRUE(dui::testing::ClickInWindow(wnd_->AboutWindow()->GetHWND(), "closebtn"));
    });
    wnd_->OpenAboutWindow();
    EXPECT_EQ(wnd_->AboutWindow(), nullptr) << "closed by its close button";
    EXPECT_EQ(shown, (std::vector<std::string>{"Software version: V1000", "软件版本：V1000", "关于"}));
}

TEST_F(AboutAndSkinFrameTest, TheFrameOpensUnderItsButtonAndASecondClickClosesIt)
{
    const dui::HWND frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(dui::FindWindowByTitle(CSkinFrame::kTitle), frame);
    const dui::RECT main = wnd_->GetWindowRect();
    const dui::RECT button = wnd_->FindControl("skinbtn")->GetPos();
    const dui::RECT placed = dui::WindowFromHandle(frame)->GetWindowRect();
    EXPECT_EQ(placed.right, main.left + button.right);
    EXPECT_EQ(placed.top, main.top + button.bottom);
    OpenFrame();
    EXPECT_TRUE(
        orvant_test::PumpUntil([&] { return dui::FindWindowByTitle(CSkinFrame::kTitle) == nullptr; }));
}

TEST_F(AboutAndSkinFrameTest, PicturesAreRememberedColoursAreNot)
{
    const dui::HWND frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(dui::testing::ClickInWindow(frame, "skin_image_btn"));
    EXPECT_EQ(Root()->GetBkImage(), "bg/bg_1.png");
    EXPECT_EQ(Root()->GetBkColor(), 0u);
    EXPECT_EQ(Record()["SKINIMAGE"]["FLAGS"].asString(), "1");
    EXPECT_EQ(Record()["SKINIMAGE"]["IMAGE"].asString(), "bg/bg_1.png");

    ASSERT_TRUE(dui::testing::ClickInWindow(frame, "skin_color"));
    ASSERT_TRUE(dui::testing::ClickInWindow(frame, "skin_color_btn"));
    EXPECT_EQ(Root()->GetBkColor(), 0xFF111318u);
    EXPECT_EQ(Root()->GetBkImage(), "");
    EXPECT_EQ(Record()["SKINIMAGE"]["IMAGE"].asString(), "bg/bg_1.png") << "a colour is not remembered";

    ASSERT_TRUE(dui::testing::ClickInWindow(frame, "skin_reset"));
    EXPECT_EQ(Root()->GetBkImage(), CSkinFrame::kStandardImage);
    EXPECT_EQ(Record()["SKINIMAGE"]["FLAGS"].asString(), "0");
    EXPECT_EQ(Record()["SKINIMAGE"]["IMAGE"].asString(), CSkinFrame::kStandardImage);
}

// "main.ini" is the user's file: a section of the wrong type is replaced (with a debug line), the
// other sections stay, and nothing aborts.
TEST_F(AboutAndSkinFrameTest, ASectionOfTheWrongTypeIsReplacedNotFatal)
{
    for (const char* section : {R"("SKINIMAGE":"bg/x.png")", R"("SKINIMAGE":[1,2])", R"("SKINIMAGE":7)"}) {
        SCOPED_TRACE(section);
        Json::Value before;
        ASSERT_TRUE(Json::Reader().parse(std::string("{") + section + R"(,"OTHER":{"A":1}})", before));
        ASSERT_TRUE(WriteJsonFile(CMainWnd::UserDataFolder() + "main.ini", before));
        platform::DebugCapture debug;
        const dui::HWND frame = OpenFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(dui::testing::ClickInWindow(frame, "skin_image_btn"));
        EXPECT_EQ(Record()["SKINIMAGE"]["IMAGE"].asString(), "bg/bg_1.png");
        EXPECT_EQ(Record()["OTHER"]["A"].asInt(), 1);
        EXPECT_TRUE(debug.Contains("SKINIMAGE is not an object and is replaced"));
        OpenFrame(); // closes it
        ASSERT_TRUE(
            orvant_test::PumpUntil([&] { return dui::FindWindowByTitle(CSkinFrame::kTitle) == nullptr; }));
    }
}

// Answers the open-file dialog with a path, or cancels it (empty).
class FileChoice : public dui::IFileDialogProvider
{
public:
    std::string answer;
    dui::TFileDialogRequest asked;
    // What happens on the desktop while the dialog is open.
    std::function<void()> whileOpen;
    bool RunFileDialog(const dui::TFileDialogRequest& request, std::string& path) override
    {
        asked = request;
        if (whileOpen)
            whileOpen();
        if (answer.empty())
            return false;
        path = answer;
        return true;
    }
};

TEST_F(AboutAndSkinFrameTest, AnOwnPictureComesThroughTheFileDialogAndCancellingChangesNothing)
{
    FileChoice choice;
    dui::SetFileDialogProvider(&choice);
    const dui::HWND frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    const std::string before = Root()->GetBkImage();
    ASSERT_TRUE(dui::testing::ClickInWindow(frame, "skin_Custom"));
    EXPECT_EQ(Root()->GetBkImage(), before);
    EXPECT_FALSE(choice.asked.bSave);
    ASSERT_EQ(choice.asked.filters.size(), 2u);
    EXPECT_EQ(choice.asked.filters[0].sPattern, "*.png");
    EXPECT_EQ(choice.asked.sDefaultExt, "png");

    choice.answer = "/home/someone/Pictures/mine.png";
    ASSERT_TRUE(dui::testing::ClickInWindow(frame, "skin_Custom"));
    EXPECT_EQ(Root()->GetBkImage(), choice.answer);
    EXPECT_EQ(Record()["SKINIMAGE"]["FLAGS"].asString(), "1") << "an own picture is remembered too";
    EXPECT_EQ(Record()["SKINIMAGE"]["IMAGE"].asString(), choice.answer);
    dui::SetFileDialogProvider(nullptr);
}

// The dialog takes the focus from the frame, which closes as pop-ups do; the picture chosen is still
// set, and the end of the click that opened the dialog does not touch the closed frame.
TEST_F(AboutAndSkinFrameTest, APictureChosenAfterTheFrameClosedUnderTheDialogIsSet)
{
    FileChoice choice;
    choice.answer = "/home/someone/Pictures/mine.png";
    dui::SetFileDialogProvider(&choice);
    const dui::HWND frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    choice.whileOpen = [&] {
        dui::SendMessage(frame, dui::WM_ACTIVATE, 1, 0);
        dui::SendMessage(frame, dui::WM_ACTIVATE, 0, 0);
        EXPECT_TRUE(orvant_test::PumpUntil([&] { return !dui::IsWindow(frame); })) << "the frame closed";
    };
    ASSERT_TRUE(dui::testing::ClickInWindow(frame, "skin_Custom"));
    EXPECT_FALSE(dui::IsWindow(frame));
    EXPECT_EQ(Root()->GetBkImage(), choice.answer);
    dui::SetFileDialogProvider(nullptr);
}

// A start with a picture remembered shows it again; one of the user's own that is gone since leaves the
// background of the layout.
class RememberedPictureTest : public AboutAndSkinFrameTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        const std::string folder = CMainWnd::UserDataFolder();
        std::filesystem::create_directories(folder);
        picture_ = GetParam() ? "bg/bg_1.png" : folder + "gone.png";
        Json::Value record;
        record["SKINIMAGE"]["FLAGS"] = "1";
        record["SKINIMAGE"]["IMAGE"] = picture_;
        writejsonFile(folder + "main.ini", record);
        AboutAndSkinFrameTest::SetUp();
    }
    std::string picture_;
};

TEST_P(RememberedPictureTest, TheRememberedPictureIsShownAfterARestart)
{
    EXPECT_EQ(Root()->GetBkImage(), GetParam() ? picture_ : std::string());
}

INSTANTIATE_TEST_SUITE_P(PictureThereOrGone, RememberedPictureTest, ::testing::Bool());

} // namespace
