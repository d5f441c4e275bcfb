// The notification routing: which control name reaches which operation, with which index, under which
// device condition, and whether the default handling follows.

#include "app/NotifyRouter.h"

#include "devices/DeviceKinds.h"
#include "dui/Edit.h"
#include "dui/Slider.h"
#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class CRecordingTarget : public IRouteTarget
{
public:
    int kind = kKindNone;
    std::vector<std::string> calls;
    std::map<std::string, dui::CControlUI*> controls;

    int CurrentDeviceKind() const override { return kind; }
    dui::CControlUI* FindControl(std::string_view name) override
    {
        auto it = controls.find(std::string(name));
        return it == controls.end() ? nullptr : it->second;
    }
    void OnWindowInit() override { calls.push_back("init"); }
    void OnRootResized() override { calls.push_back("resized"); }
    void CloseToTray() override { calls.push_back("tray"); }
    void HideMainWindow() override { calls.push_back("hide"); }
    void ToggleLightControl() override { calls.push_back("light"); }
    void SystemCommand(dui::WPARAM command) override { calls.push_back("sys " + std::to_string(command)); }
    void DeviceSelectionChanged() override { calls.push_back("select"); }
    void SelectNeighbourDevice(int direction) override
    {
        calls.push_back("neighbour " + std::to_string(direction));
    }
    void StartProfileTimer() override { calls.push_back("profile"); }
    void RunProfileAction(ProfileAction action) override
    {
        calls.push_back("profile action " + std::to_string(static_cast<int>(action)));
    }
    void SelectFunctionTab(int tab) override { calls.push_back("tab " + std::to_string(tab)); }
    void HookControl(bool start) override { calls.push_back(start ? "hook 1" : "hook 0"); }
    void AudioColourChanged(int command, int value) override
    {
        calls.push_back("audio " + std::to_string(command) + " " + std::to_string(value));
    }
    void OpenSettingsWindow(bool centred) override
    {
        calls.push_back(centred ? "settings centred" : "settings");
    }
    void RunKeyPanelAction(KeyPanelAction action, int argument) override
    {
        calls.push_back("key " + std::to_string(static_cast<int>(action)) + " " + std::to_string(argument));
    }
    void RunMacroAction(MacroAction action, int argument) override
    {
        calls.push_back("macro " + std::to_string(static_cast<int>(action)) + " " + std::to_string(argument));
    }
    void RunHeadsetAction(HeadsetAction action, int argument) override
    {
        calls.push_back("headset " + std::to_string(static_cast<int>(action)) + " " +
                        std::to_string(argument));
    }
    void OpenMusicWindow() override { calls.push_back("music"); }
    void SynchroniseLighting() override { calls.push_back("same mode"); }
};

TEST(NotifyNameTest, SplitsAtTheLastUnderscore)
{
    struct Case
    {
        std::string_view name;
        bool split;
        std::string_view prefix;
        int index;
    } cases[] = {
        {"DPI_slider_10", true, "DPI_slider_", 10},
        {"DPI_slider_", true, "DPI_slider_", 0},
        {"DPI_slider_x", true, "DPI_slider_", 0},
        {"DPI_slider_3a", true, "DPI_slider_", 3},
        {"DPI_slider_99999999999", true, "DPI_slider_", 0},
        {"zentor_DPI_edit_2", true, "zentor_DPI_edit_", 2},
        {"closebtn", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        auto split = SplitNotifyName(c.name);
        ASSERT_EQ(split.has_value(), c.split);
        if (split) {
            EXPECT_EQ(split->prefix, c.prefix);
            EXPECT_EQ(split->index, c.index);
        }
    }
}

TEST(NotifyRouterTest, NamesReachTheirRulesWithIndexAndCaseRule)
{
    struct Case
    {
        std::string_view type;
        std::string_view name;
        std::string_view rule; // "" when nothing matches
        int index;
    } cases[] = {
        {"valuechanged", "6533_eq_hz_slider_10", "6533_eq_hz_slider_", 10},
        {"valuechanged", "6533_eq_hz_slider_", "6533_eq_hz_slider_", 0},
        {"valuechanged", "6533_EQ_HZ_slider_4", "6533_eq_hz_slider_", 4},
        {"valuechanged", "6533eqslider", "", 0},
        {"movevaluechanged", "zentor_DPI_slider_2", "zentor_DPI_slider_", 2},
        // The mouse page handles its DPI stages itself: no rule takes them.
        {"movevaluechanged", "DPI_slider_2", "", 0},
        {"valuechanged", "DPI_slider_2", "", 0},
        {"click", "CLOSEBTN", "closebtn", 0},
        {"click", "macro_inset_moveleftkey_btn", "macro_inset_moveleftkey_btn", 0},
        {"click", "Macro_Inset_MoveLeftKey_Btn", "", 0},
        {"click", "PROFILE_fun_spread_btn", "", 0},
        {"click", "key_87", "key_", 87},
        {"click", "key_butt_keysave", "key_butt_keysave", 0},
        {"click", "DPI_color_option_3", "DPI_color_option_", 3},
        {"click", "color_option_3", "color_option_", 3},
        {"click", "unknown_btn", "", 0},
        {"selectchanged", "Device_Select", "device_select", 0},
        {"killfocus", "zentor_DPI_edit_1", "zentor_DPI_edit_", 1},
        {"return", "deng_edit_B", "deng_edit_B", 0},
        {"return", "deng_audioedit_G", "deng_audioedit_G", 0},
        {"killfocus", "DPI_edit_2", "", 0},
        {"return", "keyset_keyboard_text_edit", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::string(c.name));
        const NotifyTypeEntry* entry = CNotifyRouter::FindType(c.type);
        ASSERT_NE(entry, nullptr);
        int index = -1;
        const RouteRule* rule = CNotifyRouter::Match(entry->rules, c.name, index);
        if (c.rule.empty()) {
            EXPECT_EQ(rule, nullptr);
        } else {
            ASSERT_NE(rule, nullptr);
            EXPECT_EQ(rule->name, c.rule);
            EXPECT_EQ(index, c.index);
        }
    }
}

TEST(NotifyRouterTest, RoutedOperationsRunUnderTheirDeviceCondition)
{
    struct Case
    {
        std::string_view type;
        std::string_view name;
        int kind;
        std::vector<std::string> calls;
        bool defaultHandling;
    } cases[] = {
        {"windowinit", "", kKindNone, {"init"}, true},
        {"windowsize", "root", kKindNone, {"resized"}, true},
        {"windowsize", "panel", kKindNone, {}, true},
        {"click", "closebtn", kKindNone, {"tray"}, false},
        {"click", "ClOsEbTn", kKindMouse, {"tray"}, false},
        {"click", "nodevice_ok_btn", kKindNone, {"hide"}, true},
        {"click", "control_light_status", kKindNone, {"light"}, true},
        {"click", "minbtn", kKindNone, {"sys " + std::to_string(dui::SC_MINIMIZE)}, false},
        {"click", "maxbtn", kKindNone, {"sys " + std::to_string(dui::SC_MAXIMIZE)}, false},
        {"click", "restorebtn", kKindNone, {"sys " + std::to_string(dui::SC_RESTORE)}, false},
        {"click", "device_select_prev", kKindNone, {"neighbour -1"}, true},
        {"click", "device_select_next", kKindKeyboard, {"neighbour 1"}, true},
        {"click", "SetBtn", kKindNone, {"settings"}, true},
        {"click", "music_setting_btn", kKindNone, {"music"}, true},
        {"click", "deng_same_mode", kKindMouse, {"same mode"}, true},
        {"click", "deng_same_mode", kKindNone, {}, true},
        {"click",
         "default_btn",
         kKindMouse,
         {"profile action " + std::to_string(static_cast<int>(ProfileAction::Reset))},
         true},
        {"selectchanged", "device_select", kKindNone, {"select"}, true},
        {"selectchanged", "synchro_device_select", kKindMouse, {"select"}, true},
        {"itemselect", "device_profile_combo", kKindKeyboard, {"profile"}, true},
        {"itemselect", "device_profile_combo", kKindNone, {}, true},
        {"setfocus", "keyset_keyboard_text_edit", kKindKeyboard, {"hook 1"}, true},
        {"setfocus", "keyset_keyboard_text_edit", kKindNone, {}, true},
        {"killfocus", "keyset_keyboard_text_edit", kKindNone, {"hook 0"}, true},
        {"click_wpremove", "anything", kKindKeyboard, {}, false},
        {"click_wpedit", "anything", kKindKeyboard, {}, false},
        {"click_wpadd", "anything", kKindKeyboard, {}, true},
        {"unknowntype", "closebtn", kKindKeyboard, {}, true},
        // The headset panels act only on a headset's page.
        {"selectchanged", "6533_eq_option_3", kKindHeadset, {"headset 0 3"}, true},
        {"selectchanged", "6533_eq_option_3", kKindKeyboard, {}, true},
        {"valuechanged", "6533_eq_hz_slider_9", kKindHeadset, {"headset 1 9"}, true},
        {"itemselect", "custom_eq_name_combo", kKindHeadset, {"headset 2 0"}, true},
        {"click", "hs_EQ_btn_save", kKindHeadset, {"headset 3 0"}, true},
        {"click", "hs_EQ_btn_delete", kKindMousePad, {}, true},
        {"selectchanged", "6533_MicIn_option", kKindHeadset, {"headset 5 0"}, true},
        {"valuechanged", "6533_MicMoniter_slider", kKindHeadset, {"headset 8 0"}, true},
        {"selectchanged", "magic_option_2", kKindHeadset, {"headset 10 2"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::string(c.name) + " kind " + std::to_string(c.kind));
        CRecordingTarget target;
        target.kind = c.kind;
        CNotifyRouter router(target);
        EXPECT_EQ(router.Route(c.type, nullptr, c.name), c.defaultHandling);
        EXPECT_EQ(target.calls, c.calls);
    }
}

TEST(NotifyRouterTest, KindConditionsFollowTheCurrentDevice)
{
    struct Case
    {
        DeviceCondition condition;
        int kind;
        bool holds;
    } cases[] = {
        {DeviceCondition::Keyboard, kKindMouse, false},
        {DeviceCondition::Keyboard, kKindKeyboard, true},
        {DeviceCondition::Keyboard, kKindKeyboardReceiver, true},
        {DeviceCondition::Mouse, kKindMouseReceiver, true},
        {DeviceCondition::Mouse, kKindKeyboard, false},
        {DeviceCondition::Device, kKindNone, false},
        {DeviceCondition::Device, kKindHeadset, true},
        {DeviceCondition::Headset, kKindHeadset, true},
        {DeviceCondition::Headset, kKindMousePad, false},
        {DeviceCondition::Always, kKindNone, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CNotifyRouter::ConditionHolds(c.condition, c.kind), c.holds)
            << static_cast<int>(c.condition) << " kind " << c.kind;
    }
    // The headset's sliders are headset-conditioned, the lighting sliders want any device.
    int index = 0;
    const NotifyTypeEntry* sliders = CNotifyRouter::FindType("valuechanged");
    EXPECT_EQ(CNotifyRouter::Match(sliders->rules, "6533_MicIn_slider", index)->condition,
              DeviceCondition::Headset);
    EXPECT_EQ(CNotifyRouter::Match(sliders->rules, "deng_light_slider", index)->condition,
              DeviceCondition::Device);
}

TEST(NotifyRouterTest, ComboRefreshListFollowsTheComboTable)
{
    const NotifyTypeEntry* combos = CNotifyRouter::FindType("itemselect");
    int index = 0;
    EXPECT_NE(CNotifyRouter::Match(combos->after, "keyset_media_combo", index), nullptr);
    EXPECT_NE(CNotifyRouter::Match(combos->rules, "keyset_function_combo", index), nullptr);
    EXPECT_NE(CNotifyRouter::Match(combos->after, "keyset_function_combo", index), nullptr);
    EXPECT_EQ(CNotifyRouter::Match(combos->after, "device_profile_combo", index), nullptr);
}

TEST(NotifyRouterTest, EveryNonTimerNotificationWritesItsDebugLine)
{
    CRecordingTarget target;
    CNotifyRouter router(target);
    platform::DebugCapture capture;
    router.Route("msenter", nullptr, "some_button");
    router.Route("timer", nullptr, "ticker");
    EXPECT_TRUE(capture.Contains("msenter some_button"));
    EXPECT_FALSE(capture.Contains("ticker"));
}

// Zentor DPI: a drag writes the slider value into the edit of the same index; leaving the edit clamps
// its value to 200-6500 and moves the slider.
TEST(NotifyRouterTest, ZentorDpiSliderAndEditStayInStep)
{
    auto slider = std::make_unique<dui::CSliderUI>();
    auto edit = std::make_unique<dui::CEditUI>();
    slider->SetName("zentor_DPI_slider_10");
    edit->SetName("zentor_DPI_edit_10");
    slider->SetMinValue(0);
    slider->SetMaxValue(10000);
    CRecordingTarget target;
    target.kind = kKindMouse;
    target.controls = {{"zentor_DPI_slider_10", slider.get()}, {"zentor_DPI_edit_10", edit.get()}};
    CNotifyRouter router(target);

    slider->SetValue(1600);
    router.Route("movevaluechanged", slider.get(), slider->GetName());
    EXPECT_EQ(edit->GetText(), "1600");

    struct Case
    {
        std::string_view text;
        std::string_view shown;
        int value;
    } cases[] = {{"800", "800", 800}, {"99999", "6500", 6500}, {"50", "200", 200},
                 {"abc", "200", 200}, {"-300", "200", 200},    {"99999999999999", "6500", 6500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        edit->SetText(c.text);
        router.Route("killfocus", edit.get(), edit->GetName());
        EXPECT_EQ(edit->GetText(), c.shown);
        EXPECT_EQ(slider->GetValue(), c.value);
    }

    // Without a current device nothing moves.
    target.kind = kKindNone;
    edit->SetText("900");
    router.Route("killfocus", edit.get(), edit->GetName());
    EXPECT_EQ(slider->GetValue(), 6500);
    EXPECT_EQ(edit->GetText(), "900");
}

// The audio colour sliders: recorder command 6, 7 or 8 with the value, and the value in the label.
TEST(NotifyRouterTest, AudioColourSlidersSendTheirValueAndShowItInTheirLabel)
{
    struct Case
    {
        const char* slider;
        const char* label;
        int value;
        const char* call;
        const char* shown;
    } cases[] = {
        {"R_light_slider", "R_light_label", 120, "audio 6 120", "R 120"},
        {"G_light_slider", "G_light_label", 0, "audio 7 0", "G 0"},
        {"b_LIGHT_slider", "B_light_label", 255, "audio 8 255", "B 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        auto slider = std::make_unique<dui::CSliderUI>();
        auto label = std::make_unique<dui::CControlUI>();
        slider->SetName(c.slider);
        slider->SetMaxValue(255);
        slider->SetValue(c.value);
        CRecordingTarget target;
        target.kind = kKindKeyboard;
        target.controls = {{c.label, label.get()}};
        CNotifyRouter router(target);
        router.Route("valuechanged", slider.get(), slider->GetName());
        EXPECT_EQ(target.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(label->GetText(), c.shown);

        // Without a current device nothing is sent or shown.
        target.kind = kKindNone;
        target.calls.clear();
        label->SetText("");
        router.Route("valuechanged", slider.get(), slider->GetName());
        EXPECT_TRUE(target.calls.empty());
        EXPECT_EQ(label->GetText(), "");
    }
}

TEST(NotifyRouterTest, MenuItemsAreMatchedWithoutCase)
{
    CRecordingTarget target;
    CNotifyRouter router(target);
    EXPECT_TRUE(router.RouteMenuItem("ABOUT_menu"));
    EXPECT_TRUE(router.RouteMenuItem("back_click"));
    EXPECT_FALSE(router.RouteMenuItem("exit"));
    EXPECT_TRUE(router.RouteMenuItem("SetWnd_Menu"));
    EXPECT_EQ(target.calls, std::vector<std::string>{"settings centred"});
}

} // namespace
