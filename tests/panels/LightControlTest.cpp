// The lighting panel built from its shipped layout: which parts each device kind's modes enable, the
// copy-to-every-device button, the mode list, a whole record shown, and the audio colours.

#include "panels/LightControlUI.h"

#include "dui/Combo.h"
#include "dui/testing/UiTestHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Factory : public dui::IDialogBuilderCallback
{
public:
    dui::CControlUI* CreateControl(std::string_view name) override
    {
        return name == "LightControl" ? new CLightControlUI : nullptr;
    }
};

class LightControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dui::testing::EnsureApplication();
        saved_ = dui::CPaintManagerUI::GetResourcePath();
        dui::CPaintManagerUI::SetResourcePath(std::string(ORVANT_SOURCE_DIR) + "/skin/");
        dui::CControlUI* root = harness_.Load("XML\\CustomControlXML\\LightControl.xml", &factory_);
        panel_ =
            root ? static_cast<CLightControlUI*>(root->GetInterface(CLightControlUI::kClassName)) : nullptr;
        ASSERT_NE(panel_, nullptr);
        panel_->SetModeList(std::vector<std::string>(31, "mode"), std::vector<bool>(31, true), 4, 4);
    }
    void TearDown() override { dui::CPaintManagerUI::SetResourcePath(saved_); }

    bool Enabled(std::string_view name) { return harness_.Find(name)->IsEnabled(); }
    bool Shown(std::string_view name) { return harness_.Find(name)->IsVisible(); }

    std::string saved_;
    Factory factory_;
    dui::testing::CUiTestHarness harness_{{794, 177}};
    CLightControlUI* panel_ = nullptr;
};

TEST_F(LightControlTest, TheModesOfEachKindEnableTheirParts)
{
    struct Case
    {
        int kind, mode;
        bool seven, colour, palette, brightness, speed, direction, same;
    };
    const Case cases[] = {
        {2, 0, true, true, true, true, true, true, false},
        {2, 3, false, true, true, true, false, false, true},
        {2, 9, false, false, false, false, false, false, true},
        {3, 4, true, true, true, true, true, false, true},
        {7, 8, false, false, false, false, false, false, true},
        {1, 4, false, false, false, true, true, false, true},
        {1, -1, false, false, false, false, false, false, false},
        {1, 31, false, false, false, false, false, false, false},
    };
    panel_->SetSameModeAllowed(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " mode " + std::to_string(c.mode));
        panel_->SetPanelType(c.kind);
        panel_->SelectMode(c.mode);
        EXPECT_TRUE(Enabled("lighteffect_layout"));
        EXPECT_EQ(Enabled("deng_7color_check"), c.seven);
        EXPECT_EQ(Enabled("deng_color_layout"), c.colour);
        EXPECT_EQ(Enabled("colorpallet_layout"), c.palette);
        EXPECT_EQ(Enabled("deng_light_layout"), c.brightness);
        EXPECT_EQ(Enabled("deng_speed_layout"), c.speed);
        EXPECT_EQ(Enabled("deng_fx_layout"), c.direction);
        EXPECT_EQ(Shown("deng_same_mode"), c.same);
    }
    // Panel type 5 leaves the direction and the copy button as they are.
    panel_->SetPanelType(2);
    panel_->SelectMode(1);
    panel_->SetPanelType(5);
    panel_->SelectMode(0);
    EXPECT_FALSE(Enabled("deng_fx_layout"));
    EXPECT_TRUE(Shown("deng_same_mode"));
    EXPECT_TRUE(Enabled("deng_speed_layout"));
}

TEST_F(LightControlTest, TheCopyButtonShowsOnlyWithMoreThanOneDevice)
{
    panel_->SetPanelType(1);
    panel_->SelectMode(5);
    EXPECT_FALSE(Shown("deng_same_mode"));
    panel_->SetSameModeAllowed(true);
    EXPECT_TRUE(Shown("deng_same_mode"));
    panel_->SelectMode(1);
    EXPECT_FALSE(Shown("deng_same_mode")) << "mode 1 cannot be copied";
    panel_->SetSameModeAllowed(false);
    panel_->SelectMode(5);
    EXPECT_FALSE(Shown("deng_same_mode"));
}

TEST_F(LightControlTest, AWholeRecordIsShown)
{
    panel_->SetPanelType(1);
    std::array<uint8_t, 16> record{};
    record[0] = 17;   // mode
    record[1] = 3;    // brightness
    record[2] = 1;    // speed
    record[3] = 0;    // second direction
    record[4] = 1;    // colour cycle
    record[5] = 0x12; // red, green, blue
    record[6] = 0x34;
    record[7] = 0x56;
    record[11] = 2; // extra mode
    panel_->ShowRecord(record);
    EXPECT_EQ(panel_->GetMode(), 17);
    EXPECT_EQ(panel_->GetBrightness(), 3);
    EXPECT_EQ(panel_->GetSpeed(), 1);
    EXPECT_EQ(panel_->GetDirection(), 0);
    EXPECT_TRUE(panel_->GetSevenColour());
    EXPECT_EQ(panel_->GetColourText("deng_edit_G"), "52");
    EXPECT_EQ(panel_->GetPaletteColour(), 0xFF123456u);
    EXPECT_EQ(harness_.Find("deng_colordp_btn")->GetBkColor(), 0xFF123456u);
    EXPECT_EQ(panel_->GetExtraMode(), 2);
    EXPECT_FALSE(Shown("deng_speed_layout"));
    EXPECT_TRUE(Shown("light_combo_ZZCCmodeSelectLayout"));
    // Back to mode 1: the speed shows and the extra mode hides again.
    panel_->SelectMode(1);
    EXPECT_TRUE(Shown("deng_speed_layout"));
    EXPECT_FALSE(Shown("light_combo_ZZCCmodeSelectLayout"));
}

TEST_F(LightControlTest, TheModeListTakesNamesVisibilityAndLimits)
{
    panel_->SetModeList({"Wave", "Hidden", "Static"}, {true, false, true}, 3, 2);
    auto* combo = static_cast<dui::CComboUI*>(harness_.Find("light_combo_modeSelect")->GetInterface("Combo"));
    ASSERT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), "Wave");
    EXPECT_EQ(combo->GetItemAt(0)->GetFixedHeight(), CLightControlUI::kModeItemHeight);
    EXPECT_FALSE(combo->GetItemAt(1)->IsVisible());
    panel_->SetBrightness(9);
    EXPECT_EQ(panel_->GetBrightness(), 3);
    panel_->SetSpeed(9);
    EXPECT_EQ(panel_->GetSpeed(), 2);
    panel_->SetModeList({}, {}, 4, 4);
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_EQ(panel_->GetMode(), -1);
}

TEST_F(LightControlTest, AudioColoursEditTheForegroundOrTheBackground)
{
    panel_->SetPanelType(1);
    ILightPanelView::AudioRecord record = {2, 10, 20, 30, 40, 50, 60, 1, 1};
    ASSERT_TRUE(panel_->SetAudioLightInfo(record));
    EXPECT_EQ(harness_.Find("deng_audioedit_R")->GetText(), "40");
    EXPECT_TRUE(Enabled("deng_7audiocolor_check"));
    EXPECT_EQ(panel_->GetAudioPaletteColour(), 0xFF28323Cu);
    record[CLightControlUI::kAudioForegroundSelected] = 0;
    record[CLightControlUI::kAudioMode] = CLightControlUI::kAudioModeFixedColours;
    ASSERT_TRUE(panel_->SetAudioLightInfo(record));
    EXPECT_EQ(harness_.Find("deng_audioedit_R")->GetText(), "10");
    EXPECT_FALSE(Enabled("deng_7audiocolor_check"));
    EXPECT_FALSE(Enabled("light_audiocolor_layout"));
    // Reading back with refresh takes the colour display's colour into the colour being edited.
    harness_.Find("deng_audiocolordp_btn")->SetBkColor(0xFF010203);
    ILightPanelView::AudioRecord read{};
    ASSERT_TRUE(panel_->GetAudioLightInfo(true, read));
    EXPECT_EQ(read[CLightControlUI::kAudioBackground], 1);
    EXPECT_EQ(read[CLightControlUI::kAudioBackground + 2], 3);
    EXPECT_EQ(read[CLightControlUI::kAudioForeground], 40);

    // A layout without the audio controls: the audio operations fail.
    CLightControlUI bare;
    EXPECT_FALSE(bare.SetAudioLightInfo(record));
    EXPECT_FALSE(bare.GetAudioLightInfo(false, read));
    EXPECT_EQ(bare.GetMode(), -1);
    EXPECT_EQ(bare.GetPaletteColour(), 0xFF000000u);
}

} // namespace
