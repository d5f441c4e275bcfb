// The battery display reads the device's battery record into its controls and reports clicks.
#include "panels/MpDevicePowerUI.h"

#include "dui/DialogBuilder.h"
#include "dui/PaintManager.h"
#include "dui/Progress.h"
#include "dui/testing/UiTestHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each control the tests look up by name lives in this layout; the wireless logo starts hidden,
// and the progress bar runs from 0 to 100.
constexpr const char* kLayout =
    "<MpDevicePower><VerticalLayout name=\"device_power_Layout\">"
    "<Control name=\"device_wuxian_logo\" visible=\"false\"/><Control name=\"device_phone_type\"/>"
    "<Label name=\"device_power_value\"/><Progress name=\"device_Power_progress\" min=\"0\" max=\"100\"/>"
    "<Control name=\"device_power_status\"/></VerticalLayout></MpDevicePower>";

// Builds the layout and keeps the tree in root, which owns it; display points into that tree and
// stays null when building or the lookup fails.
struct PowerDisplay
{
    PowerDisplay(int kind)
    {
        struct Factory : dui::IDialogBuilderCallback
        {
            dui::CControlUI* CreateControl(std::string_view name) override
            {
                // Only the MpDevicePower tag yields the class under test; every other tag gets
                // nullptr from this factory.
                return name == "MpDevicePower" ? new CMpDevicePowerUI : nullptr;
            }
        } factory;
        dui::CDialogBuilder builder;
        root.reset(builder.Create(std::string_view(kLayout), {}, &factory, nullptr));
        // Tests check display with ASSERT_NE before use, because a failed build leaves it null
        // here.
        display = root ? static_cast<CMpDevicePowerUI*>(root->GetInterface("MpDevicePower")) : nullptr;
        if (display)
            display->SetDeviceKind(kind, 0);
    }
    // Find and Progress assume display is not null and that the named child exists.
    dui::CControlUI* Find(std::string_view name) { return display->FindSubControl(name); }
    int Progress()
    {
        return static_cast<dui::CProgressUI*>(Find("device_Power_progress")->GetInterface("Progress"))
            ->GetValue();
    }
    std::unique_ptr<dui::CControlUI> root;
    CMpDevicePowerUI* display = nullptr;
};

TEST(MpDevicePower, ShowsLevelChargingStateAndWirelessMark)
{
    struct Case
    {
        int kind;
        std::array<uint8_t, 6> record;
        const char* text;
        int progress;
        bool progressVisible;
        const char* statusImage;
        bool wirelessLogo;
    };
    // Byte 0 of the record is the level and byte 1 the charging state: 2 gives power.png, 1
    // powering and 0 powered. The bar shows 100 minus the level, so 57 gives 43 and 5 gives 95.
    // With kind 2, byte 3 set to 1 picks the wireless image, hides the bar and shows the logo;
    // kind 1 with the same byte keeps them as usual.
    const Case cases[] = {
        {2, {57, 2, 0, 0, 0, 0}, "57%", 43, true, "file='power/power.png'", false},
        {2, {80, 1, 0, 1, 0, 0}, "80%", 20, false, "file='power/wuxian_powering.png'", true},
        {1, {100, 1, 0, 0, 0, 0}, "100%", 0, true, "file='power/powering.png'", false},
        {1, {5, 0, 0, 1, 0, 0}, "5%", 95, true, "file='power/powered.png'", false}, // only a mouse shows the
                                                                                    // mark
    };
    for (const Case& c : cases) {
        // A fresh display for each case keeps state from one case from leaking into the next.
        PowerDisplay d(c.kind);
        ASSERT_NE(d.display, nullptr);
        d.display->ShowBatteryRecord(c.record.data(), c.record.size());
        EXPECT_EQ(d.Find("device_power_value")->GetText(), c.text);
        EXPECT_EQ(d.Progress(), c.progress) << c.text;
        EXPECT_EQ(d.Find("device_Power_progress")->IsVisible(), c.progressVisible) << c.text;
        EXPECT_EQ(d.Find("device_power_status")->GetBkImage(), c.statusImage) << c.text;
        EXPECT_EQ(d.Find("device_wuxian_logo")->IsVisible(), c.wirelessLogo) << c.text;
    }
}

TEST(MpDevicePower, MousePadShowsThePhoneAndUnknownStatesChangeNothing)
{
    // Kind 3 reads byte 5 as the phone type: 2 sets the samsung tooltip, and 9, which it does not
    // know, falls back to no_device.
    PowerDisplay d(3);
    const uint8_t samsung[] = {40, 7, 0, 0, 0, 2};
    d.display->ShowBatteryRecord(samsung, sizeof samsung);
    EXPECT_EQ(d.Find("device_phone_type")->GetToolTip(), "Phone_type_samsung");
    EXPECT_EQ(d.Find("device_power_status")->GetBkImage(), ""); // state 7 is not a charging state
    const uint8_t unknownPhone[] = {40, 0, 0, 0, 0, 9};
    d.display->ShowBatteryRecord(unknownPhone, sizeof unknownPhone);
    EXPECT_EQ(d.Find("device_phone_type")->GetToolTip(), "Phone_type_no_device");
    // A short record reads as zeros; a missing one too.
    d.display->ShowBatteryRecord(nullptr, 0);
    // A missing record therefore shows a level of 0 as "0%".
    EXPECT_EQ(d.Find("device_power_value")->GetText(), "0%");
}

TEST(MpDevicePower, BatteryPoweredFlagShowsTheLayout)
{
    // The battery-powered flag alone decides whether the outer layout shows.
    PowerDisplay d(2);
    d.display->SetBatteryPowered(false);
    EXPECT_FALSE(d.Find("device_power_Layout")->IsVisible());
    d.display->SetBatteryPowered(true);
    EXPECT_TRUE(d.Find("device_power_Layout")->IsVisible());
}

} // namespace

// The harness's paint manager delivers the click, and the listener records every notification type
// it sees.
TEST(MpDevicePower, AClickOnTheDisplayTellsTheWindow)
{
    struct Factory : dui::IDialogBuilderCallback
    {
        dui::CControlUI* CreateControl(std::string_view name) override
        {
            return name == "MpDevicePower" ? new CMpDevicePowerUI : nullptr;
        }
    } factory;
    struct Listener : dui::INotifyUI
    {
        void Notify(dui::TNotifyUI& msg) override { types.push_back(msg.sType); }
        std::vector<std::string> types;
    } listener;
    dui::testing::CUiTestHarness h({200, 100});
    ASSERT_NE(h.Load(kLayout, &factory), nullptr);
    h.Manager().AddNotifier(&listener);
    ASSERT_TRUE(h.Click("device_power_value"));
    // Other notifications may come with the click, so the test only checks that selectchanged is
    // among them.
    EXPECT_NE(std::find(listener.types.begin(), listener.types.end(), "selectchanged"), listener.types.end());
    // The listener is detached before the test ends, so the manager keeps no pointer to it.
    h.Manager().RemoveNotifier(&listener);
}
