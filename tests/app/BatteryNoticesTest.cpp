// The window's battery notices: the records of a device page become notices with the device's name and
// level (one per discharge) and a tray tool tip naming the lowest battery; a device that leaves drops
// out of the tool tip; the level is the user's, chosen in the settings window and kept with the other
// settings (a settings file without it reads as the default); the window's tool tip follows a change
// of the interface language at once, names included.

#include "app/BatteryNotices.h"
#include "app/MainWnd.h"
#include "devices/NimbrelUSBDevice.h"
#include "dui/ControlAutomation.h"
#include "dui/TrayIcon.h"
#include "dui/WindowMessages.h"
#include "platform/DebugOutput.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"

#include "tests/app/MainWndFixture.h"
#include "tests/app/PumpEvents.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using orvant_test::PumpUntil;

class RecordingSender : public INoticeSender
{
public:
    explicit RecordingSender(std::vector<DesktopNotice>& sent) : sent_(sent) {}
    void Send(const DesktopNotice& notice) override { sent_.push_back(notice); }

private:
    std::vector<DesktopNotice>& sent_;
};

// The window is there for its language (English) and its settings folder.
class BatteryNoticesTest : public orvant_test::MainWndFixture
{
protected:
    std::unique_ptr<CBatteryNotices> Make()
    {
        return std::make_unique<CBatteryNotices>(tray_, "ORVANT X80 PRO",
                                                 std::make_unique<RecordingSender>(sent_));
    }
    static void Feed(CBatteryNotices& notices, const CNimbrelUSBDevice& device, uint8_t level, uint8_t charge,
                     uint8_t wireless = 1)
    {
        const std::array<uint8_t, 6> record{level, charge, 0, wireless, 0, 0};
        notices.OnRecord(device, record.data(), record.size());
    }

    dui::CTrayIcon tray_;
    std::vector<DesktopNotice> sent_;
};

TEST_F(BatteryNoticesTest, RecordsBecomeOneNoticePerDischargeAndTheLowestBatteryInTheToolTip)
{
    CNimbrelUSBDevice mouse;
    mouse.SetTypeName("mouse");
    CNimbrelUSBDevice keyboard;
    keyboard.SetTypeName("keyboard");
    std::unique_ptr<CBatteryNotices> notices = Make();
    ASSERT_EQ(notices->LowLevel(), battery::kDefaultLowLevel);

    Feed(*notices, keyboard, 70, 2);
    Feed(*notices, mouse, 20, 2);
    EXPECT_EQ(tray_.GetTooltipText(), "ORVANT X80 PRO\nLowest battery: Mouse 20 %");
    for (uint8_t level : {14, 13, 12, 11})
        Feed(*notices, mouse, level, 2);
    ASSERT_EQ(sent_.size(), 1u) << "a notice per reading";
    EXPECT_EQ(sent_[0].summary, "Mouse");
    EXPECT_EQ(sent_[0].body, "Battery low: 14 %");
    EXPECT_EQ(sent_[0].urgency, DesktopNotice::Urgency::Critical);
    EXPECT_EQ(tray_.GetTooltipText(), "ORVANT X80 PRO\nLowest battery: Mouse 11 %");

    Feed(*notices, mouse, 90, 1, 0);
    Feed(*notices, mouse, 100, 0, 0);
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].body, "Fully charged");
    EXPECT_EQ(tray_.GetTooltipText(), "ORVANT X80 PRO\nLowest battery: Keyboard 70 %");

    notices->OnDeviceHidden(keyboard);
    EXPECT_EQ(tray_.GetTooltipText(), "ORVANT X80 PRO\nLowest battery: Mouse 100 %");
    notices->OnDeviceHidden(mouse);
    EXPECT_EQ(tray_.GetTooltipText(), "ORVANT X80 PRO");
}

TEST_F(BatteryNoticesTest, TheWindowsToolTipFollowsTheLanguageWithoutANewReading)
{
    CNimbrelUSBDevice mouse;
    mouse.SetTypeName("mouse");
    CBatteryNotices& notices = wnd_->BatteryNotices();
    Feed(notices, mouse, 40, 2);
    EXPECT_EQ(wnd_->TrayIcon().GetTooltipText(), "ORVANT X80 PRO\nLowest battery: Mouse 40 %");
    wnd_->SendMessage(UM_LANGUAGE_CHANGED, 0, 0); // simplified Chinese
    EXPECT_EQ(wnd_->TrayIcon().GetTooltipText(), "ORVANT X80 PRO\n最低电量： 鼠标 40 %");
    wnd_->SendMessage(UM_LANGUAGE_CHANGED, 1, 0); // English again
    EXPECT_EQ(wnd_->TrayIcon().GetTooltipText(), "ORVANT X80 PRO\nLowest battery: Mouse 40 %");
    notices.OnDeviceHidden(mouse);
}

TEST_F(BatteryNoticesTest, TheLevelIsKeptWithTheSettingsAndOffSendsNothing)
{
    CNimbrelUSBDevice mouse;
    mouse.SetTypeName("mouse");
    {
        std::unique_ptr<CBatteryNotices> notices = Make();
        ASSERT_TRUE(notices->SetLowLevel(battery::kOff));
    }
    platform::SettingsStore store;
    EXPECT_EQ(store.GetInt(CBatteryNotices::kSettingsKey, CBatteryNotices::kLevelValue), 0u);
    std::unique_ptr<CBatteryNotices> off = Make();
    EXPECT_EQ(off->LowLevel(), battery::kOff);
    Feed(*off, mouse, 3, 2);
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(tray_.GetTooltipText(), "ORVANT X80 PRO\nLowest battery: Mouse 3 %") << "the tool tip stays";

    // A level out of range in the file is brought into range.
    ASSERT_TRUE(store.SetInt(CBatteryNotices::kSettingsKey, CBatteryNotices::kLevelValue, 400));
    EXPECT_EQ(Make()->LowLevel(), battery::kMaxLowLevel);
}

TEST_F(BatteryNoticesTest, TheSettingsWindowChoosesTheLevel)
{
    struct Seen
    {
        int step = 0;
        std::string shown;
    } seen;
    ASSERT_TRUE(WithSettingsWindow([&](CSetWnd& set) {
        dui::CControlUI* combo = set.GetPaintManagerUI().FindControl(CBatteryNoticeRow::kCombo);
        EXPECT_NE(combo, nullptr);
        if (!combo)
            return true;
        if (seen.step == 0 && !combo->GetText().empty()) {
            seen.shown = combo->GetText();
            // Off, 5, 10, ...: 30 % is the seventh item.
            EXPECT_TRUE(dui::SelectControlItem(set.GetHWND(), CBatteryNoticeRow::kCombo, 6));
            seen.step = 1;
            return false;
        }
        return seen.step == 1;
    }));
    EXPECT_EQ(seen.shown, "15 %") << "the default level is not the one shown";
    EXPECT_EQ(wnd_->BatteryNotices().LowLevel(), 30);
    EXPECT_EQ(platform::SettingsStore().GetInt(CBatteryNotices::kSettingsKey, CBatteryNotices::kLevelValue),
              30u);
}

} // namespace
