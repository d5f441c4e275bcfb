// The lighting panel of the keyboard page, driven by control names through the notification router as
// the main window routes them, against the simulated keyboard: effects, brightness, speed, direction and
// colours reach the profile and the keyboard's lighting record; per-key colours chosen on the keyboard
// picture reach the preview and the keyboard's custom colour sets; the audio colours are kept.

#include "tests/app/KeyboardPageFixture.h"
#include "tests/app/PageRouteTarget.h"

#include "app/LightCommands.h"
#include "app/NotifyRouter.h"
#include "devices/DeviceKinds.h"
#include "dui/TabLayout.h"
#include "panels/LightControlUI.h"
#include "profiles/StorageHelpers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using keyboard::kRecordBrightness;
using keyboard::kRecordColourSet;
using keyboard::kRecordDirection;
using keyboard::kRecordEffect;
using keyboard::kRecordRed;
using keyboard::kRecordSpeed;

// The main window's part for the lighting panel.
class LightTarget : public orvant_test::PageRouteTarget
{
public:
    LightTarget(CNimbrelKeyboardDevice*& page, CLightCommands& light)
        : PageRouteTarget([&page] { return page; }), light_(light)
    {
    }
    void RunLightAction(LightAction action, int argument) override { light_.Run(page_(), action, argument); }
    void RunKeyPanelAction(KeyPanelAction action, int argument) override
    {
        if (action == KeyPanelAction::ChooseKey)
            light_.OnKeyClicked(page_(), argument);
    }

private:
    CLightCommands& light_;
};

using orvant_test::RouterNotifier;

// Q to P: ten keys side by side in one row.
constexpr int kFirstKey = 43;
constexpr int kKeyCount = 10;
constexpr int kModeCustomColours = 20;
constexpr uint32_t kRedButton = 0x0000FF; // the key buttons' colour: red + blue * 256 + green * 65536

// A colour as the keyboard receives it at full brightness: each component × 255 / 256.
constexpr uint32_t OnKeyboard(uint32_t rgb)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((rgb >> shift & 0xFF) * 255 / 256) << shift;
    return out;
}
constexpr uint32_t kWhite = 0xFFFFFF; // the default profile's custom colours

class LightPanelTest : public orvant_test::KeyboardPageFixture
{
protected:
    void SetUp() override
    {
        KeyboardPageFixture::SetUp();
        harness_.Manager().AddNotifier(&notifier_);
        Attach();
    }

    CLightControlUI& Panel() { return *CLightCommands::PanelOf(page_); }
    Json::Value LightInfo() { return readjsonFile(page_->GetProfilePath())["Device"][0]["LightInfo"]; }
    // Chooses a mode in the panel's effect list, as the user does.
    void ChooseMode(int mode)
    {
        ASSERT_TRUE(harness_.SelectItem("light_combo_modeSelect", mode));
        Settle();
    }
    // A slider set to its end by a press and release on it.
    void SlideToEnd(const std::string& name)
    {
        const dui::RECT rc = Rect(name);
        harness_.ClickAt({rc.right - 1, (rc.top + rc.bottom) / 2});
        Settle();
    }
    // Types into an edit and leaves it.
    void EditAndLeave(const std::string& edit, const std::string& text)
    {
        ASSERT_TRUE(harness_.Click(edit));
        harness_.Find(edit)->SetText(text);
        // A press on the panel's background takes the focus away.
        const dui::RECT page = Rect("lightcontrol_page");
        harness_.ClickAt({page.left + 4, page.top + 4});
        Settle();
    }
    // Drags a rectangle over the keys from..to of one row, starting in the gap above them.
    void DragOverKeys(int from, int to, uint16_t keys = 0)
    {
        const dui::RECT first = Rect("key_" + std::to_string(from));
        const dui::RECT last = Rect("key_" + std::to_string(to));
        harness_.MouseMove({first.left + 2, first.top - 1});
        harness_.MouseDown({first.left + 2, first.top - 1}, keys);
        harness_.MouseMove({(first.left + last.right) / 2, first.top + 4}, keys);
        harness_.MouseMove({last.right - 2, first.top + 6}, keys);
        harness_.MouseUp({last.right - 2, first.top + 6}, keys);
        Settle();
    }
    std::vector<uint8_t> ColourSetOnKeyboard(int set)
    {
        const std::vector<uint8_t> all = sim_->ReadMemory("keyboard", devsim::Region::Colours);
        const auto start = all.begin() + set * keyboard::kColourSetStride;
        return {start, start + keyboard::kColourSetStride};
    }
    uint32_t KeyColourOnKeyboard(int set, int position)
    {
        const std::vector<uint8_t> colours = ColourSetOnKeyboard(set);
        const size_t at = page_->GetPositionMaps().led[static_cast<size_t>(position)] * 3u;
        return colours[at] << 16 | colours[at + 1] << 8 | colours[at + 2];
    }
    CDeviceKeyButtonUI* LedButton(int position)
    {
        return static_cast<CDeviceKeyButtonUI*>(ui_->GetLedButton(position));
    }

    std::vector<std::pair<uint32_t, bool>> pickerCalls_;
    std::optional<uint32_t> pickerAnswer_;
    CLightCommands light_{[this](uint32_t initial, bool seven) {
        pickerCalls_.emplace_back(initial, seven);
        return pickerAnswer_;
    }};
    LightTarget target_{page_, light_};
    RouterNotifier notifier_{target_};
};

TEST_F(LightPanelTest, EachSettingReachesTheProfileAndTheKeyboard)
{
    ChooseMode(5); // breathing
    EXPECT_EQ(LightInfo()["SelectItem"].asInt(), 5);
    EXPECT_EQ(SettingsByte(kRecordEffect), 5) << "the effect code of mode 5";
    SlideToEnd("deng_light_slider");
    EXPECT_EQ(LightInfo()["Light"].asInt(), 4);
    EXPECT_EQ(SettingsByte(kRecordBrightness), 4);
    SlideToEnd("deng_speed_slider");
    EXPECT_EQ(LightInfo()["Speed"].asInt(), 4);
    EXPECT_EQ(SettingsByte(kRecordSpeed), 0) << "the keyboard counts speed down from 4";
    ASSERT_TRUE(harness_.Click("deng_FXR_check"));
    Settle();
    EXPECT_EQ(SettingsByte(kRecordDirection), 0);
    ASSERT_TRUE(harness_.Click("deng_FXL_check"));
    Settle();
    EXPECT_EQ(SettingsByte(kRecordDirection), 1);
    // A preset colour, then one typed component too large for a byte.
    ASSERT_TRUE(harness_.Click("color_option_3"));
    Settle();
    EXPECT_EQ(SettingsByte(kRecordRed), 0x00);
    EXPECT_EQ(SettingsByte(kRecordRed + 1), 0xFF);
    EXPECT_EQ(SettingsByte(kRecordRed + 2), 0x00);
    EditAndLeave("deng_edit_B", "300");
    EXPECT_EQ(harness_.Find("deng_edit_B")->GetText(), "255");
    EXPECT_EQ(SettingsByte(kRecordRed + 2), 0xFF);
    EXPECT_EQ(Panel().GetPaletteColour(), 0xFF00FFFFu);
    EditAndLeave("deng_edit_G", "");
    EXPECT_EQ(harness_.Find("deng_edit_G")->GetText(), "0");
    EXPECT_EQ(SettingsByte(kRecordRed + 1), 0x00);
    EXPECT_EQ(LightInfo()["Green"].asInt(), 0);
    EXPECT_EQ(LightInfo()["Blue"].asInt(), 255);
    // The colour cycle, then a colour chosen in the picker, which ends it.
    ASSERT_TRUE(harness_.Click("deng_7color_check"));
    Settle();
    EXPECT_EQ(LightInfo()["MultiColor"].asInt(), 1);
    pickerAnswer_ = 0xFF112233;
    ASSERT_TRUE(harness_.Click("deng_colordp_btn"));
    Settle();
    ASSERT_EQ(pickerCalls_.size(), 1u);
    EXPECT_EQ(pickerCalls_[0].first, 0xFF0000FFu) << "the picker starts from the panel's colour";
    EXPECT_EQ(SettingsByte(kRecordRed), 0x11);
    EXPECT_EQ(SettingsByte(kRecordRed + 2), 0x33);
    EXPECT_EQ(LightInfo()["MultiColor"].asInt(), 0);
    EXPECT_FALSE(Panel().GetSevenColour());
}

TEST_F(LightPanelTest, EachModeEnablesItsControls)
{
    struct Case
    {
        int mode;
        bool colour, palette, speedShown, extraShown, customShown, direction;
        const char* firstDirectionText;
    };
    const Case cases[] = {
        {1, true, true, true, false, false, true, "Right to left"},
        {12, false, false, true, false, false, true, "Upwards"},
        {17, false, false, false, true, false, false, "Right to left"},
        {20, true, true, false, false, true, false, "Right to left"},
        {21, false, false, true, false, false, false, "Right to left"},
        {1, true, true, true, false, false, true, "Right to left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ChooseMode(c.mode);
        EXPECT_EQ(harness_.Find("deng_color_layout")->IsEnabled(), c.colour);
        EXPECT_EQ(harness_.Find("colorpallet_layout")->IsEnabled(), c.palette);
        EXPECT_EQ(harness_.Find("deng_speed_layout")->IsVisible(), c.speedShown);
        EXPECT_EQ(harness_.Find("light_combo_ZZCCmodeSelectLayout")->IsVisible(), c.extraShown);
        EXPECT_EQ(harness_.Find("lightcustom_layout")->IsVisible(), c.customShown);
        EXPECT_EQ(harness_.Find("deng_fx_layout")->IsEnabled(), c.direction);
        EXPECT_EQ(harness_.Find("deng_FXL_check")->GetText(), c.firstDirectionText);
        // One device: the copy to every device never shows.
        EXPECT_FALSE(harness_.Find("deng_same_mode")->IsVisible());
    }
    // The extra mode of mode 17 reaches the keyboard's record.
    ChooseMode(17);
    ASSERT_TRUE(harness_.SelectItem("light_combo_ZZCCmodeSelect", 2));
    Settle();
    EXPECT_EQ(SettingsByte(keyboard::kRecordEffectByte11), 2);
}

TEST_F(LightPanelTest, TenKeysDraggedOverAndColouredRedTurnRedOnThePreviewAndTheKeyboard)
{
    ChooseMode(kModeCustomColours);
    EXPECT_EQ(SettingsByte(kRecordEffect), kModeCustomColours);
    DragOverKeys(kFirstKey, kFirstKey + kKeyCount - 1);
    ASSERT_EQ(CLightCommands::SelectedPositions(*page_).size(), static_cast<size_t>(kKeyCount));
    ASSERT_TRUE(harness_.Click("color_option_0")); // red
    Settle();
    for (int p = kFirstKey - 2; p < kFirstKey + kKeyCount + 2; ++p) {
        SCOPED_TRACE(p);
        const bool inside = p >= kFirstKey && p < kFirstKey + kKeyCount;
        EXPECT_EQ(LedButton(p)->IsLightDisplayOn() && LedButton(p)->GetLightColour() == kRedButton, inside);
        EXPECT_EQ(KeyColourOnKeyboard(0, p), OnKeyboard(inside ? 0xFF0000 : kWhite));
    }
    // The colours stay with the profile.
    const Json::Value set =
        readjsonFile(page_->GetProfilePath())["Device"][0]["CustomLightMode"]["LightColorInfo"][0];
    EXPECT_EQ(set[kFirstKey]["Red"].asInt(), 255);
    EXPECT_EQ(set[kFirstKey]["Green"].asInt(), 0);
    EXPECT_EQ(set[kFirstKey - 1]["Green"].asInt(), 255);

    // With Ctrl the next drag adds to the selection; "Keys off" darkens what is selected.
    DragOverKeys(kFirstKey + kKeyCount, kFirstKey + kKeyCount, dui::MK_CONTROL);
    EXPECT_EQ(CLightCommands::SelectedPositions(*page_).size(), static_cast<size_t>(kKeyCount + 1));
    ASSERT_TRUE(harness_.Click("custom_off_color_btn"));
    DragOverKeys(kFirstKey, kFirstKey);
    EXPECT_EQ(KeyColourOnKeyboard(0, kFirstKey), 0u);
    EXPECT_EQ(KeyColourOnKeyboard(0, kFirstKey + 1), OnKeyboard(0xFF0000));
}

TEST_F(LightPanelTest, AnotherColourSetIsWrittenAsItsOwnSet)
{
    ChooseMode(kModeCustomColours);
    ASSERT_TRUE(harness_.SelectItem("light_combo_custommodeSelect", 2));
    Settle();
    EXPECT_EQ(SettingsByte(kRecordColourSet), 2);
    ASSERT_TRUE(harness_.Click("key_" + std::to_string(kFirstKey)));
    ASSERT_TRUE(harness_.Click("color_option_5")); // blue
    Settle();
    EXPECT_EQ(KeyColourOnKeyboard(2, kFirstKey), OnKeyboard(0x0050FF));
    EXPECT_EQ(KeyColourOnKeyboard(0, kFirstKey), OnKeyboard(kWhite)) << "set 0 is left as it was";
    EXPECT_EQ(CLightCommands::SelectedPositions(*page_), std::vector<int>{kFirstKey});
    // Outside the custom colours a selection means nothing and is let go.
    ChooseMode(5);
    EXPECT_TRUE(CLightCommands::SelectedPositions(*page_).empty());
    DragOverKeys(kFirstKey, kFirstKey + 2);
    EXPECT_TRUE(CLightCommands::SelectedPositions(*page_).empty());
}

TEST_F(LightPanelTest, AudioColoursAreKeptInTheProfile)
{
    ChooseMode(29);
    EXPECT_EQ(
        static_cast<dui::CTabLayoutUI*>(harness_.Find("light_color_tablayout")->GetInterface("TabLayout"))
            ->GetCurSel(),
        1);
    ASSERT_TRUE(harness_.Click("audiocolor_option_3")); // the bars green
    Settle();
    Json::Value audio = readjsonFile(page_->GetProfilePath())["Device"][0]["AudioLightInfo"];
    EXPECT_EQ(audio["FgColorG"].asInt(), 255);
    EXPECT_EQ(audio["FgColorR"].asInt(), 0);
    // The background edits its own colour; "No background" turns it off.
    ASSERT_TRUE(harness_.Click("audio_BkColor_check"));
    EditAndLeave("deng_audioedit_R", "900");
    EXPECT_EQ(harness_.Find("deng_audioedit_R")->GetText(), "255");
    audio = readjsonFile(page_->GetProfilePath())["Device"][0]["AudioLightInfo"];
    EXPECT_EQ(audio["BkColorR"].asInt(), 255);
    EXPECT_EQ(audio["FgColorG"].asInt(), 255) << "the bars keep their colour";
    ASSERT_TRUE(harness_.Click("Close_bkColor_btn"));
    Settle();
    audio = readjsonFile(page_->GetProfilePath())["Device"][0]["AudioLightInfo"];
    EXPECT_EQ(audio["BkColorR"].asInt(), 0);
    // The rings style keeps its own colours.
    ASSERT_TRUE(harness_.SelectItem("light_combo_audiomodeSelect", CLightControlUI::kAudioModeFixedColours));
    Settle();
    EXPECT_FALSE(harness_.Find("light_audiocolor_layout")->IsEnabled());
    EXPECT_EQ(readjsonFile(page_->GetProfilePath())["Device"][0]["AudioLightInfo"]["AudioMode"].asInt(),
              CLightControlUI::kAudioModeFixedColours);
}

} // namespace
