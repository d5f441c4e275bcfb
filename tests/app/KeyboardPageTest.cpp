// The keyboard page built from the shipped layout with the program's own controls: the key panel laid
// out as the keyboard is built, the keys the attached keyboard lacks shown disabled, the "System" tab's
// settings reaching the keyboard (on its cable only), the page telling when the keyboard did not
// take a profile, and the LED buttons showing the frame the lighting thread computes.

#include "tests/app/KeyboardPageFixture.h"

#include "dui/Option.h"
#include "profiles/StorageHelpers.h"

namespace {

using keyboard::kPositionCount;
using orvant_test::kPositionIsoHash;

class KeyboardPageTest : public orvant_test::KeyboardPageFixture
{
};

TEST_F(KeyboardPageTest, EveryKeyStandsWhereItIsOnAFullSizeKeyboard)
{
    harness_.Layout();
    for (int p = 0; p < kPositionCount; ++p) {
        SCOPED_TRACE(p);
        const bool key = keyboard::IsPhysicalKey(p);
        ASSERT_EQ(ui_->GetKeyButton(p) != nullptr, key);
        ASSERT_EQ(ui_->GetLedButton(p) != nullptr, key);
        if (!key)
            continue;
        const dui::RECT r = ui_->GetKeyButton(p)->GetPos();
        const dui::RECT led = ui_->GetLedButton(p)->GetPos();
        EXPECT_TRUE(led.left > r.left && led.right < r.right && led.top > r.top && led.bottom < r.bottom)
            << "the LED lies on its key";
        EXPECT_TRUE(p == 108 || !ui_->GetKeyButton(p)->GetText().empty())
            << "every key but space is labelled";
        for (int q = p + 1; q < kPositionCount; ++q) {
            if (!ui_->GetKeyButton(q))
                continue;
            const dui::RECT o = ui_->GetKeyButton(q)->GetPos();
            EXPECT_FALSE(r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom)
                << "keys " << p << " and " << q << " overlap";
        }
    }
    // Blocks in their places: the G keys left, the function row above the digits, then the main
    // block, the navigation block and the numeric pad from left to right.
    struct Order
    {
        const char* before; // left of, or above
        const char* after;
        bool across;
    };
    for (const Order& o :
         {Order{"key_120", "key_21", true}, Order{"key_1", "key_23", false}, Order{"key_34", "key_35", true},
          Order{"key_37", "key_38", true}, Order{"key_22", "key_43", false},
          Order{"key_96", "key_114", false}, Order{"key_75", "key_76", true}, Order{"key_62", "key_75", true},
          Order{"key_102", "key_85", true}, Order{"key_80", "key_108", true}}) {
        SCOPED_TRACE(std::string(o.before) + " / " + o.after);
        EXPECT_LE(o.across ? Rect(o.before).right : Rect(o.before).bottom,
                  o.across ? Rect(o.after).left : Rect(o.after).top);
    }
}

TEST_F(KeyboardPageTest, KeysTheKeyboardLacksAreDisabled)
{
    EXPECT_TRUE(ui_->GetKeyButton(kPositionIsoHash)->IsEnabled()) << "before the keyboard is read";
    Attach();
    EXPECT_FALSE(ui_->GetKeyButton(kPositionIsoHash)->IsEnabled());
    EXPECT_FALSE(ui_->GetLedButton(kPositionIsoHash)->IsEnabled());
    EXPECT_TRUE(ui_->GetKeyButton(0)->IsEnabled());
    EXPECT_TRUE(ui_->GetKeyButton(110)->IsEnabled());
    ui_->SetFunctionTab(2);
    EXPECT_FALSE(ui_->GetKeyButton(110)->IsEnabled()) << "Fn is not reassigned";
    ui_->SetFunctionTab(1);
    EXPECT_TRUE(ui_->GetKeyButton(110)->IsEnabled());
    EXPECT_EQ(harness_.Find("kb_device_profile_label")->GetText(), "Onboard profile 1");
}

TEST_F(KeyboardPageTest, SystemSettingsReachTheKeyboardOnItsCable)
{
    Attach();
    ui_->SetFunctionTab(4);
    ASSERT_TRUE(harness_.Click("winlockflag_option"));
    ASSERT_TRUE(harness_.Click("polling_rate_option_2"));
    ASSERT_TRUE(harness_.Click("repeat_delay_check_3"));
    Settle();
    EXPECT_EQ(SettingsByte(keyboard::kRecordWinLock), 1);
    EXPECT_EQ(SettingsByte(keyboard::kRecordPollingRate), 2);
    const KeyboardSystemRecord settings = page_->GetKeyboardSettings();
    EXPECT_EQ(settings.WinFlag, 1);
    EXPECT_EQ(settings.RepeatDelay, 3);
    EXPECT_EQ(harness_.Find("repeat_delay_time_label1")->GetText(), "Repeat delay: 1000ms");
    // Kept in the profile: a fresh load reads them back.
    page_->LoadCurrentProfile();
    EXPECT_EQ(page_->GetKeyboardSettings().PollingRate, 2);
}

TEST_F(KeyboardPageTest, OnTheReceiverTheKeyboardsSettingsStayAsTheyAre)
{
    ASSERT_TRUE(sim_->SwitchLink("keyboard", devsim::LinkChoice::Receiver));
    Attach(true);
    ui_->SetFunctionTab(4);
    ASSERT_TRUE(harness_.Click("6flag_option"));
    Settle();
    EXPECT_FALSE(Selected("6flag_option"));
    EXPECT_EQ(page_->GetKeyboardSettings().Key6Flag, 0);
    EXPECT_EQ(SettingsByte(keyboard::kRecordSixFlag), 0);
}

TEST_F(KeyboardPageTest, ThePageSaysWhenTheKeyboardDidNotTakeTheProfile)
{
    Attach();
    devsim::Fault refuse;
    refuse.kind = devsim::FaultKind::Status;
    refuse.value = 0xFF;
    refuse.command = 0x06;
    ASSERT_TRUE(sim_->AddFault("keyboard", refuse));
    page_->ApplyCurrentProfile(nullptr);
    Settle();
    EXPECT_FALSE(harness_.Find("kb_apply_status")->GetText().empty());
    ASSERT_TRUE(sim_->ClearFaults("keyboard"));
    page_->ApplyCurrentProfile(nullptr);
    Settle();
    EXPECT_TRUE(harness_.Find("kb_apply_status")->GetText().empty());
}

} // namespace

namespace {

// The colour a LED button shows for red, green, blue: red + blue * 256 + green * 65536.
uint32_t ButtonColour(uint8_t red, uint8_t green, uint8_t blue)
{
    return red | blue << 8 | green << 16;
}

TEST_F(KeyboardPageTest, TheLedButtonsShowTheComputedFrameOnTheLightingTab)
{
    Attach();
    auto* a = static_cast<CDeviceKeyButtonUI*>(ui_->GetLedButton(64));
    const auto shows = [&](uint32_t colour, int brightness) {
        return dui::testing::PumpEventsUntil([&] {
            page_->RunUiCompletions();
            return a->IsLightDisplayOn() && a->GetLightColour() == colour &&
                   a->GetLightBrightness() == brightness;
        });
    };
    LightEffect e = page_->GetLightEffectRecord();
    e.mode = 6;
    e.colourful = 0;
    e.red = 250;
    e.green = 10;
    e.blue = 0;
    e.brightness = 2;
    page_->SetLightEffect(e.ToWords());
    page_->SetLivePreview(true);
    EXPECT_TRUE(shows(ButtonColour(250, 10, 0), 135));

    // Other tabs show no light; the lighting tab shows it again.
    ui_->SetFunctionTab(2);
    EXPECT_FALSE(a->IsLightDisplayOn());
    ui_->SetFunctionTab(1);
    EXPECT_TRUE(shows(ButtonColour(250, 10, 0), 135));

    // Custom colours: each key its own colour from the profile.
    const std::string file = page_->GetProfilePath();
    Json::Value document = readjsonFile(file);
    Json::Value& entry = document["Device"][0];
    entry["LightInfo"]["SelectItem"] = keyboard::kModeCustomColours;
    entry["LightInfo"]["Light"] = 4;
    entry["CustomLightMode"]["CustomLightModeGroupIndex"] = 0;
    Json::Value& key = entry["CustomLightMode"]["LightColorInfo"][0][64];
    key["Red"] = 30;
    key["Green"] = 60;
    key["Blue"] = 90;
    key["Alpha"] = 255;
    writejsonFile(file, document);
    page_->PostDeviceWork("reload", [this](platform::Event&) { page_->LoadCurrentProfile(); });
    EXPECT_TRUE(shows(ButtonColour(30, 60, 90), 255));
}

} // namespace
