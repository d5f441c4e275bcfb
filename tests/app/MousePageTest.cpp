// The mouse page built from the shipped layout against an in-process simulated mouse: the DPI stage
// controls' rules, the recoil panel's bullets and edits, and a ".Shoot" file written by hand imported
// and exported through the file dialogs (files that are not tables refused with a message), and,
// through the notification router as the main window routes them, the lighting panel's modes and a
// stage colour chosen in the colour picker.

#include "tests/app/DevicePageFixture.h"
#include "tests/app/PageRouteTarget.h"

#include "app/ControlRegistry.h"
#include "app/LightCommands.h"
#include "app/MouseCommands.h"
#include "app/MsgWnd.h"
#include "devices/DeviceKinds.h"
#include "devices/NimbrelMouseDevice.h"
#include "devices/SupportedDevices.h"
#include "dui/Combo.h"
#include "dui/FileDialog.h"
#include "dui/Progress.h"
#include "dui/testing/UiTestHarness.h"
#include "link/HidDevice.h"
#include "pages/NimbrelMousePage.h"
#include "panels/DeviceKeyButtonUI.h"
#include "panels/LightControlUI.h"
#include "panels/SelectPanelUI.h"
#include "panels/ShootControlUI.h"
#include "profiles/StorageHelpers.h"
#include "tools/devsim/DeviceSimulator.h"

#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using orvant_test::ScopedEnv;

// The function tab that shows the recoil panel.
constexpr int kRecoilTab = 7;

class FixedDialog : public dui::IFileDialogProvider
{
public:
    std::string path;
    bool RunFileDialog(const dui::TFileDialogRequest&, std::string& chosen) override
    {
        chosen = path;
        return true;
    }
};

// The main window's part for the mouse page's lighting panel.
class MouseLightTarget : public orvant_test::PageRouteTarget
{
public:
    MouseLightTarget(CNimbrelMouseDevice*& page, CLightCommands& light)
        : PageRouteTarget([&page] { return page; }), light_(light)
    {
    }
    int CurrentDeviceKind() const override { return kKindMouse; }
    void RunLightAction(LightAction action, int argument) override { light_.Run(page_(), action, argument); }

private:
    CLightCommands& light_;
};

std::string Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class MousePage : public orvant_test::DevicePageFixture<CNimbrelMouseDevice, CNimbrelMousePageUI>
{
protected:
    MousePage()
        : DevicePageFixture({"mouse",
                             "XML\\DeviceXml\\mousedevice.xml",
                             "vid_320f&pid_221c&mi_01&col04",
                             15,
                             11,
                             0,
                             "mouse",
                             4,
                             {{"DeviceProfileUI", "XML\\CustomControlXML\\DeviceProfile.xml"},
                              {"LightSetControlUI", "XML\\CustomControlXML\\LightControl.xml"},
                              {"KeySetControlUI", "XML\\CustomControlXML\\KeySetControl.xml"},
                              {"MacroSetControlUI", "XML\\CustomControlXML\\MacroControl.xml"},
                              {"ShootKeySetControlUI", "XML\\CustomControlXML\\ShootControl.xml"}}})
    {
    }
    void SetUp() override
    {
        DevicePageFixture::SetUp();
        if (HasFatalFailure())
            return;
        harness_.Manager().AddNotifier(&notifier_);
        CMsgWnd::SetPresenter([this](std::string_view text, bool, int) {
            boxes_.emplace_back(text);
            return 1;
        });
        Attach();
    }
    void TearDown() override
    {
        dui::SetFileDialogProvider(nullptr);
        CMsgWnd::SetPresenter({});
        DevicePageFixture::TearDown();
    }
    // Types into an edit and leaves it.
    void Leave(const char* name, const char* text)
    {
        dui::CControlUI* edit = harness_.Find(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->SetText(text);
        harness_.Manager().SendNotify(edit, "killfocus");
    }
    bool Enabled(const std::string& name) { return harness_.Find(name)->IsEnabled(); }
    std::vector<uint8_t> Block()
    {
        const auto settings = Settings();
        return {settings.begin(), settings.begin() + 66};
    }
    CShootControlUI& Recoil() { return *CMouseCommands::RecoilPanelOf(page_); }
    CLightControlUI& Panel() { return *CLightCommands::PanelOf(page_); }
    std::string GunFile(int gun) { return page_->DataFolder() + recoil::GunFileName(gun); }

    std::vector<std::string> boxes_;
    CMouseCommands commands_{nullptr, [this](std::string_view text, bool, int) {
                                 boxes_.emplace_back(text);
                                 return 1;
                             }};
    std::vector<uint32_t> pickerCalls_;
    std::optional<uint32_t> pickerAnswer_;
    CLightCommands light_{[this](uint32_t initial, bool) {
        pickerCalls_.push_back(initial);
        return pickerAnswer_;
    }};
    MouseLightTarget target_{page_, light_};
    orvant_test::RouterNotifier notifier_{target_};
};

TEST_F(MousePage, DpiStageControlsFollowTheirRules)
{
    // The sensor's range reached the sliders; a typed DPI becomes its step and is shown back.
    EXPECT_EQ(static_cast<dui::CProgressUI*>(harness_.Find("DPI_slider_0")->GetInterface("Progress"))
                  ->GetMaxValue(),
              519);
    Leave("DPI_edit_1", "2125");
    Settle();
    EXPECT_EQ(ui_->GetDpiSlider(1), 40);
    EXPECT_EQ(harness_.Find("DPI_edit_1")->GetText(), "2100");
    EXPECT_EQ(Block()[14 + 9 + 2], 40);
    // The active stage (2 of the default profile) cannot be switched off; switching off all others
    // leaves it with its switch disabled.
    EXPECT_TRUE(Selected("DPI_select_check_1"));
    EXPECT_FALSE(Enabled("DPI_enable_check_1"));
    for (int s : {0, 2, 3, 4})
        ASSERT_TRUE(harness_.Click("DPI_enable_check_" + std::to_string(s)));
    Settle();
    for (int s : {0, 2, 3, 4}) {
        EXPECT_FALSE(Selected("DPI_enable_check_" + std::to_string(s))) << s;
        EXPECT_FALSE(Enabled("DPI_layout_" + std::to_string(s))) << s;
    }
    EXPECT_EQ((std::vector<int>{Block()[14], Block()[23], Block()[32]}), (std::vector<int>{0, 1, 0}));
    // A report rate option out of range selects the first.
    ui_->SelectPollingRate(7);
    EXPECT_TRUE(Selected("polling_rate_option_0"));
    EXPECT_FALSE(Selected("polling_rate_option_3"));
}

TEST_F(MousePage, AStageColourFromTheColourPickerReachesTheMouse)
{
    // Closed without a choice: nothing changes.
    const uint32_t before = ui_->GetDpiColour(4);
    ASSERT_TRUE(harness_.Click("DPI_color_option_4"));
    Settle();
    ASSERT_EQ(pickerCalls_.size(), 1u);
    EXPECT_EQ(pickerCalls_[0], before) << "the picker starts from the stage's colour";
    EXPECT_EQ(ui_->GetDpiColour(4), before);

    pickerAnswer_ = 0xFF3366CC;
    ASSERT_TRUE(harness_.Click("DPI_color_option_4"));
    Settle();
    EXPECT_EQ(ui_->GetDpiColour(4), 0xFF3366CCu);
    const auto block = Block();
    EXPECT_EQ((std::vector<int>{block[14 + 36 + 6], block[14 + 36 + 7], block[14 + 36 + 8]}),
              (std::vector<int>{0x33, 0x66, 0xCC}));
    IDpiStageColours::Rgb kept{};
    page_->LoadCurrentProfile();
    ASSERT_TRUE(page_->GetDpiStageColour(4, kept));
    EXPECT_EQ(kept, (IDpiStageColours::Rgb{0x33, 0x66, 0xCC})) << "the profile keeps it";
}

TEST_F(MousePage, EachLightingModeOfTheMouseEnablesItsControlsAndReachesTheMouse)
{
    // The panel shows the mouse's ten effects and the live record.
    auto* combo = static_cast<dui::CComboUI*>(harness_.Find("light_combo_modeSelect")->GetInterface("Combo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCount(), 10);
    EXPECT_EQ(Panel().GetMode(), page_->GetLightEffect()[0]);
    struct Case
    {
        int mode;
        bool seven, colour, palette, brightness, speed, direction;
    };
    const Case cases[] = {
        {0, true, true, true, true, true, true},     {1, false, false, false, true, true, false},
        {2, true, true, true, true, true, false},    {3, false, true, true, true, false, false},
        {4, true, true, true, true, true, false},    {5, true, true, true, true, true, true},
        {6, true, true, true, true, true, false},    {7, false, false, false, true, true, false},
        {8, false, false, false, true, true, false}, {9, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(harness_.SelectItem("light_combo_modeSelect", c.mode));
        Settle();
        EXPECT_TRUE(Enabled("lighteffect_layout"));
        EXPECT_EQ(Enabled("deng_7color_check"), c.seven);
        EXPECT_EQ(Enabled("deng_color_layout"), c.colour);
        EXPECT_EQ(Enabled("colorpallet_layout"), c.palette);
        EXPECT_EQ(Enabled("deng_light_layout"), c.brightness);
        EXPECT_EQ(Enabled("deng_speed_layout"), c.speed);
        EXPECT_EQ(Enabled("deng_fx_layout"), c.direction);
        // One device: the copy to every device never shows.
        EXPECT_FALSE(harness_.Find("deng_same_mode")->IsVisible());
        EXPECT_EQ(page_->GetLightEffect()[0], c.mode);
        EXPECT_EQ(Block()[1], c.mode) << "the mouse's effect code of the mode";
    }
    // A preset colour reaches the mouse's block.
    ASSERT_TRUE(harness_.SelectItem("light_combo_modeSelect", 3));
    ASSERT_TRUE(harness_.Click("color_option_3"));
    Settle();
    EXPECT_EQ((std::vector<int>{Block()[5], Block()[6], Block()[7], Block()[8]}),
              (std::vector<int>{0, 0x00, 0xFF, 0x00}));
}

TEST_F(MousePage, RecoilBulletsAndTheirEdits)
{
    ui_->SetFunctionTab(kRecoilTab);
    CShootControlUI& panel = Recoil();
    EXPECT_TRUE(panel.ControlsValid());
    // The missing tables came from the defaults; gun 1, bullet 1 shows.
    for (int gun = 0; gun < 4; ++gun)
        EXPECT_EQ(Text(GunFile(gun)),
                  Text(std::string(ORVANT_SOURCE_DIR) + "/DefaultData/" + recoil::GunFileName(gun)));
    EXPECT_EQ(harness_.Find("bullet_select_index")->GetText(), "1");
    panel.SelectBullet(30);
    EXPECT_EQ(panel.CurrentBullet(), 29);
    EXPECT_EQ(harness_.Find("bullet_select_index")->GetText(), "30");
    EXPECT_TRUE(Selected("bullet_op_29"));
    ASSERT_TRUE(harness_.Click("bullet_selected_next"));
    EXPECT_EQ(panel.CurrentBullet(), 29);
    panel.SelectBullet(0);
    ASSERT_TRUE(harness_.Click("bullet_selected_prev"));
    EXPECT_EQ(panel.CurrentBullet(), 0);

    // The direction check alone changes its label; the file changes with the next edit left.
    ASSERT_TRUE(harness_.Click("shoot_gun_op_2"));
    ASSERT_TRUE(harness_.Click("bullet_op_3"));
    const std::string before = Text(GunFile(2));
    const bool left = Selected("bullet_x_check");
    ASSERT_TRUE(harness_.Click("bullet_x_check"));
    EXPECT_EQ(harness_.Find("bullet_x_check")->GetText(), left ? "Right" : "Left");
    EXPECT_EQ(Text(GunFile(2)), before);
    Leave("bullet_delay_eidt", "35");
    Leave("bullet_x_eidt", "abc");
    const Json::Value events = readjsonFile(GunFile(2))["Events"];
    EXPECT_EQ(events[6 * 3 + 3]["Delay"].asInt(), 35);
    EXPECT_EQ(events[6 * 3 + 2]["Delay"].asInt(), 5);
    EXPECT_EQ(events[6 * 3 + 2]["Button"].asInt(), 0) << "text that is no number is stored as 0";
    EXPECT_EQ(events[6 * 3 + 2]["Action"].asString(), left ? "up" : "down");
    EXPECT_EQ(harness_.Find("bullet_x_eidt")->GetText(), "0");
}

TEST_F(MousePage, AHandWrittenShootFileImportsAndRoundTrips)
{
    // 30 bullets of the documented six events, written by hand (delays as numbers and as text).
    std::string text = "{\"Events\": [";
    for (int b = 0; b < 30; ++b) {
        text += std::string(b ? "," : "") + "{\"Action\":\"down\",\"Type\":1,\"Button\":1,\"Delay\":10}," +
                "{\"Action\":\"up\",\"Type\":1,\"Button\":1,\"Delay\":0}," +
                "{\"Action\":\"up\",\"Type\":4,\"Button\":" + std::to_string(b % 4) + ",\"Delay\":5}," +
                "{\"Action\":\"down\",\"Type\":5,\"Button\":" + std::to_string(b + 1) + ",\"Delay\":\"" +
                std::to_string(90 + b) + "\"}," + "{\"Action\":\"up\",\"Type\":4,\"Button\":0,\"Delay\":0}," +
                "{\"Action\":\"down\",\"Type\":5,\"Button\":0,\"Delay\":0}";
    }
    text += "]}";
    const std::string file = scratch_.Write("mine.shoot", text);
    FixedDialog dialog;
    dui::SetFileDialogProvider(&dialog);
    ui_->SetFunctionTab(kRecoilTab);
    ASSERT_TRUE(harness_.Click("shoot_gun_op_3"));
    dialog.path = file;
    commands_.RunRecoilFile(page_, true);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Text(GunFile(3)), text);
    Recoil().SelectBullet(9);
    EXPECT_EQ(harness_.Find("bullet_y_eidt")->GetText(), "10");
    EXPECT_EQ(harness_.Find("bullet_delay_eidt")->GetText(), "99");
    dialog.path = scratch_.Path() + "out.shoot";
    commands_.RunRecoilFile(page_, false);
    EXPECT_EQ(Text(dialog.path), text);

    // Not a table: a message, and the gun's table stays.
    struct Refused
    {
        const char* content;
        const char* message;
    };
    for (const Refused& r : {Refused{"{\"Events\": []}", "message_text_shoot_count"},
                             Refused{"not json at all", "message_text_shoot_import"}}) {
        boxes_.clear();
        dialog.path = scratch_.Write("bad.shoot", r.content);
        commands_.RunRecoilFile(page_, true);
        EXPECT_EQ(boxes_, std::vector<std::string>{r.message}) << r.content;
        EXPECT_EQ(Text(GunFile(3)), text);
    }
    std::string negative = text;
    negative.replace(negative.find("\"Button\":3,"), 11, "\"Button\":-3,");
    boxes_.clear();
    dialog.path = scratch_.Write("negative.shoot", negative);
    commands_.RunRecoilFile(page_, true);
    EXPECT_EQ(boxes_, std::vector<std::string>{"message_text_shoot_negative"});
    EXPECT_EQ(Text(GunFile(3)), text);
}

} // namespace
