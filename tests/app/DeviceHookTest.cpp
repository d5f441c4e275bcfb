// The capture hook: what the window receives for a key or a mouse button in each kind of mode, and
// which keys it swallows.
#include "app/DeviceHook.h"
#include "dui/testing/UiTestHarness.h"
#include "panels/HookRecords.h"
#include "platform/WindowMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Sent
{
    uint32_t message;
    dui::WPARAM wParam;
    KeyHookRecord key;
    MouseHookRecord mouse;
};

class DeviceHookTest : public ::testing::Test
{
protected:
    void SetUp() override { dui::testing::EnsureApplication(); }
    void TearDown() override { hook_.Stop(); }

    static dui::TRawInput KeyInput(uint16_t code, bool down)
    {
        dui::TRawInput input;
        input.kind = down ? dui::TRawInput::Kind::KeyDown : dui::TRawInput::Kind::KeyUp;
        input.inputCode = code;
        return input;
    }
    static dui::TRawInput ButtonInput(int button, bool down)
    {
        dui::TRawInput input;
        input.kind = down ? dui::TRawInput::Kind::ButtonDown : dui::TRawInput::Kind::ButtonUp;
        input.button = button;
        input.screen = {300, 200};
        return input;
    }

    std::vector<Sent> sent_;
    CDeviceHook hook_{[this](const HookEvent& event) {
        sent_.push_back({event.message, event.input, event.key, event.mouse});
    }};
};

TEST_F(DeviceHookTest, KeysBecomeTheModesMessageWithTheirScanCodeAndAreSwallowed)
{
    struct Case
    {
        int mode;
        uint16_t inputCode;
        uint32_t message;
        uint32_t virtualKey;
        uint32_t scan;
        uint32_t flags;
        bool swallowed;
    };
    const Case cases[] = {
        {CDeviceHook::kSingleKey, 30, WM_HOOK_KEY_SINGLEKEY_MSG, 'A', 0x1E, 0, true},
        {CDeviceHook::kKeyMacro, 97, WM_HOOK_KEY_KBMACRO_MSG, 0xA3, 0x1D, 1, true}, // right Ctrl
        {CDeviceHook::kKeyMacroBefore, 96, WM_HOOK_KEY_KBMACROPREVIOUS_MSG, 0x0101, 0x1C, 1,
         true},                                                                                   // pad Enter
        {CDeviceHook::kKeyMacroAfter, 58, WM_HOOK_KEY_KBMACROLATER_MSG, 0x14, 0x3A, 0, false},    // Caps Lock
        {CDeviceHook::kKeyMacroReplace, 69, WM_HOOK_KEY_KBMACROSINGLE_MSG, 0x90, 0x45, 1, false}, // Num Lock
        {CDeviceHook::kSingleKey, 240, WM_HOOK_KEY_SINGLEKEY_MSG, 0, 0, 0, true}, // a key the table lacks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputCode);
        sent_.clear();
        hook_.Start(0, c.mode, true, true);
        ASSERT_TRUE(dui::HasInputTap());
        EXPECT_EQ(dui::FeedRawInput(KeyInput(c.inputCode, true)), c.swallowed);
        dui::FeedRawInput(KeyInput(c.inputCode, false));
        ASSERT_EQ(sent_.size(), 2u);
        EXPECT_EQ(sent_[0].message, c.message);
        EXPECT_EQ(sent_[0].wParam, kMsgKeyDown);
        EXPECT_EQ(sent_[1].wParam, kMsgKeyUp);
        EXPECT_EQ(sent_[0].key.virtualKey, c.virtualKey);
        EXPECT_EQ(sent_[0].key.scanCode, c.scan);
        EXPECT_EQ(sent_[0].key.flags, c.flags);
    }
    hook_.Stop();
    EXPECT_FALSE(dui::HasInputTap());
    EXPECT_FALSE(dui::FeedRawInput(KeyInput(30, true))) << "nothing is swallowed once stopped";
}

TEST_F(DeviceHookTest, MouseButtonsReachMacroModesOnlyAndGoOn)
{
    hook_.Start(0, CDeviceHook::kKeyMacro, true, true);
    EXPECT_FALSE(dui::FeedRawInput(ButtonInput(dui::TRawInput::kBack, true)));
    EXPECT_FALSE(dui::FeedRawInput(ButtonInput(dui::TRawInput::kLeft, false)));
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[0].message, WM_HOOK_KEY_MSMACRO_MSG);
    EXPECT_EQ(sent_[0].wParam, kMsgExtraDown);
    EXPECT_EQ(sent_[0].mouse.mouseData >> 16, kExtraBack);
    EXPECT_EQ(sent_[0].mouse.x, 300);
    EXPECT_EQ(sent_[1].wParam, kMsgLeftUp);

    sent_.clear();
    hook_.Start(0, CDeviceHook::kSingleKey, true, true);
    dui::FeedRawInput(ButtonInput(dui::TRawInput::kRight, true));
    EXPECT_TRUE(sent_.empty()) << "key capture takes no buttons";
}

} // namespace
