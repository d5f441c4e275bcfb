// The colour picker window, offscreen: its colours come from the shipped file the first time, a preset
// or typed components make the colour, the chosen collected slot follows the colour, and the modal run
// answers the colour on OK and nothing on close.

#include "panels/ColorSelectWnd.h"

#include "dui/ColorPalette.h"
#include "dui/ResourceManager.h"
#include "dui/WindowMessages.h"
#include "dui/testing/UiTestHarness.h"
#include "profiles/StorageHelpers.h"

#include "tests/platform/ScratchFolder.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace {

class ColorSelectWndTest : public ::testing::Test
{
protected:
    // Points the resource path at the skin and loads its resource list before any window is made.
    // TearDown restores the saved path.
    void SetUp() override
    {
        dui::testing::EnsureApplication();
        saved_ = dui::CPaintManagerUI::GetResourcePath();
        dui::CPaintManagerUI::SetResourcePath(std::string(ORVANT_SOURCE_DIR) + "/skin/");
        ASSERT_TRUE(dui::CResourceManager::GetInstance()->LoadResource("res.xml"));
    }
    void TearDown() override
    {
        // A window is destroyed only if Open got far enough to create one.
        if (picker_ && picker_->GetHWND())
            picker_->DestroyWindow();
        dui::CPaintManagerUI::SetResourcePath(saved_);
    }
    void Open(uint32_t colour)
    {
        // The picker reads its colours from the scratch user folder and the shipped defaults
        // folder. The colour is set before the window exists.
        picker_ = std::make_unique<CColorSelectWnd>(user_.Path(), defaults_);
        picker_->SetColour(colour);
        ASSERT_TRUE(picker_->CreateOver(nullptr));
        picker_->ShowWindow(true, false);
    }
    dui::CControlUI* Find(std::string_view name) { return picker_->GetPaintManagerUI().FindControl(name); }
    bool Click(std::string_view name) { return dui::testing::ClickInWindow(picker_->GetHWND(), name); }
    // Reads back the colour file the picker writes in the user folder.
    Json::Value File() { return readjsonFile(user_.Path() + ColorOptionInfo::kFileName); }

    std::string saved_;
    orvant_test::ScratchFolder user_;
    std::string defaults_ = std::string(ORVANT_SOURCE_DIR) + "/DefaultData/";
    std::unique_ptr<CColorSelectWnd> picker_;
};

TEST_F(ColorSelectWndTest, TheFirstOpeningTakesTheShippedColoursAndPresetsMakeTheColour)
{
    // No user file exists yet, so the presets must come from the shipped defaults.
    ASSERT_FALSE(std::filesystem::exists(user_.Path() + ColorOptionInfo::kFileName));
    Open(0xFF102030);
    EXPECT_EQ(picker_->ChosenColour(), 0xFF102030u);
    // The green byte of 0xFF102030 is 0x20, which is 32.
    EXPECT_EQ(Find("color_edit_g")->GetText(), "32");
    EXPECT_EQ(Find("color_option_0")->GetBkColor(), 0xFFFF0000u) << "the shipped presets";
    ASSERT_TRUE(Click("color_option_6"));
    EXPECT_EQ(picker_->ChosenColour(), 0xFF00FF00u);
    EXPECT_EQ(Find("color_edit_r")->GetText(), "0");
    const Json::Value file = File();
    // The choice is written at once: the preset index 6, and each colour as eight hex digits.
    EXPECT_EQ(file["coloroptioninfo"]["palletDialogcoloroption_selectitem"].asInt(), 6);
    EXPECT_EQ(file["coloroptioninfo"]["palletDialogcoloroption"][0]["color"].asString(), "FFFF0000");
}

TEST_F(ColorSelectWndTest, TypedComponentsAreCutToAByte)
{
    Open(0xFF000000);
    ASSERT_TRUE(Click("color_edit_g"));
    // 300 is typed, and focus moves to the title. The field is cut to 255 and the colour becomes
    // full green.
    Find("color_edit_g")->SetText("300");
    ASSERT_TRUE(Click("pallet_title"));
    EXPECT_EQ(Find("color_edit_g")->GetText(), "255");
    EXPECT_EQ(picker_->ChosenColour(), 0xFF00FF00u);
    ASSERT_TRUE(Click("color_edit_r"));
    // Empty text reads as 0 once focus leaves the field.
    Find("color_edit_r")->SetText("");
    ASSERT_TRUE(Click("pallet_title"));
    EXPECT_EQ(Find("color_edit_r")->GetText(), "0");
}

TEST_F(ColorSelectWndTest, AnEmptySlotChangesNothingUntilTheNextColourFillsIt)
{
    Open(0xFF445566);
    ASSERT_TRUE(Click("collect_color_option_4"));
    EXPECT_EQ(picker_->ChosenColour(), 0xFF445566u) << "an empty slot gives no colour";
    // An empty slot is not marked "1" in its user data.
    EXPECT_NE(Find("collect_color_option_4")->GetUserData(), "1");
    // The palette moves: the chosen slot takes the colour and keeps it.
    auto* palette = static_cast<dui::CColorPaletteUI*>(Find("Pallet")->GetInterface("ColorPalette"));
    palette->SetSelectColor(0xFF0000FF);
    // The palette's colour change fills the chosen slot 4, marks it "1" and saves it.
    picker_->GetPaintManagerUI().SendNotify(palette, "colorchanged");
    EXPECT_EQ(picker_->ChosenColour(), 0xFF0000FFu);
    EXPECT_EQ(Find("collect_color_option_4")->GetBkColor(), 0xFF0000FFu);
    const Json::Value slot = File()["coloroptioninfo"]["palletDialogcollectcoloroption"][4];
    EXPECT_EQ(slot["color"].asString(), "FF0000FF");
    EXPECT_EQ(slot["UserData"].asString(), "1");
    // Chosen again later, the filled slot gives its colour back.
    ASSERT_TRUE(Click("color_option_0"));
    ASSERT_TRUE(Click("collect_color_option_3"));
    ASSERT_TRUE(Click("collect_color_option_4"));
    EXPECT_EQ(picker_->ChosenColour(), 0xFF0000FFu);
}

TEST_F(ColorSelectWndTest, TheModalRunAnswersTheColourOnlyOnOk)
{
    struct Run
    {
        const char* button;
        std::optional<uint32_t> expected;
    };
    // OK after preset 4 gives 0xFFFFE000. Close and the later button give no colour.
    for (const Run& run :
         {Run{"okbtn", 0xFFFFE000u}, Run{"closebtn", std::nullopt}, Run{"laterbtn", std::nullopt}}) {
        SCOPED_TRACE(run.button);
        // The picker is modal: a timer clicks in it from inside its loop.
        QTimer click;
        click.setInterval(20);
        // Every 20 ms, while the modal loop runs, this finds the picker by title, clicks preset 4
        // and then the button under test.
        QObject::connect(&click, &QTimer::timeout, [&] {
            const dui::HWND window = dui::FindWindowByTitle(CColorSelectWnd::kTitle);
            if (window && dui::testing::ClickInWindow(window, "color_option_4"))
                dui::testing::ClickInWindow(window, run.button);
        });
        click.start();
        const std::optional<uint32_t> chosen =
            CColorSelectWnd::Choose(nullptr, 96, 0xFF000000, false, user_.Path(), defaults_);
        // Stopped here so it does not fire into the next run's window.
        click.stop();
        EXPECT_EQ(chosen, run.expected);
    }
}

} // namespace
