// Key assignment and macros on the keyboard page, driven by control names through the notification
// router as the main window routes them, against the simulated keyboard: every category chosen for a
// key reaches the keyboard's key table, macros recorded in each delay mode are saved as event objects
// and packed into the keyboard's macro memory, deleting a macro renumbers the keys of every profile,
// and a file that is not a macro is refused.

#include "tests/app/KeyboardPageFixture.h"
#include "tests/app/PageRouteTarget.h"

#include "app/DeviceHook.h"
#include "app/KeyAssignCommands.h"
#include "app/MacroCommands.h"
#include "app/MsgWnd.h"
#include "app/NotifyRouter.h"
#include "app/ProfileCommands.h"
#include "devices/DeviceKinds.h"
#include "dui/FileDialog.h"
#include "dui/List.h"
#include "panels/DeviceProfileUI.h"
#include "panels/KeySetControlUI.h"
#include "panels/MacroControlUI.h"
#include "profiles/MacroLibrary.h"
#include "profiles/StorageHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Positions of A, S and D and their own assignments.
constexpr int kKeyA = 64;
constexpr int kKeyS = 65;
constexpr int kKeyD = 66;
constexpr uint32_t kOwnS = 0x200016;

// The main window's part for these two panels: the router's calls reach the page's commands.
class PanelTarget : public orvant_test::PageRouteTarget
{
public:
    PanelTarget(CNimbrelKeyboardDevice*& page, CKeyAssignCommands& keys, CMacroCommands& macros)
        : PageRouteTarget([&page] { return page; }), keys_(keys), macros_(macros)
    {
    }
    void SelectFunctionTab(int tab) override
    {
        PageRouteTarget::SelectFunctionTab(tab);
        CMacroCommands::Prepare(page_());
    }
    void RunKeyPanelAction(KeyPanelAction action, int argument) override
    {
        keys_.Run(page_(), action, argument);
    }
    void RunMacroAction(MacroAction action, int argument) override { macros_.Run(page_(), action, argument); }

private:
    CKeyAssignCommands& keys_;
    CMacroCommands& macros_;
};

using orvant_test::RouterNotifier;

// The file dialog answers with a fixed path.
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

KeyHookRecord Key(uint8_t scan, uint32_t time)
{
    KeyHookRecord record;
    record.scanCode = scan;
    record.time = time;
    return record;
}

class KeyRemapTest : public orvant_test::KeyboardPageFixture
{
protected:
    void SetUp() override
    {
        KeyboardPageFixture::SetUp();
        CMsgWnd::SetPresenter([this](std::string_view text, bool, int) {
            boxes_.emplace_back(text);
            return 1; // confirmed
        });
        harness_.Manager().AddNotifier(&notifier_);
        Attach();
        ASSERT_TRUE(harness_.Click("key_Op_tab"));
    }
    void TearDown() override
    {
        dui::SetFileDialogProvider(nullptr);
        CMsgWnd::SetPresenter({});
        KeyboardPageFixture::TearDown();
    }

    CMacroControlUI& Editor() { return *CMacroCommands::PanelOf(page_); }
    // Writes the key map and waits for the apply.
    void WriteKeys()
    {
        ASSERT_TRUE(harness_.Click("key_butt_prosave"));
        Settle();
    }
    // The key table entry of a position, as the keyboard holds it.
    uint32_t DeviceKey(int position)
    {
        const std::vector<uint8_t> table = sim_->ReadMemory("keyboard", devsim::Region::KeyTable);
        const size_t at = page_->GetPositionMaps().keyIndex[static_cast<size_t>(position)] * 3u;
        return at + 2 < table.size() ? table[at] << 16 | table[at + 1] << 8 | table[at + 2] : 0xFFFFFFFF;
    }
    // Chooses a key and a category on the page.
    void Choose(int position, int category)
    {
        ASSERT_TRUE(harness_.Click("key_" + std::to_string(position)));
        ASSERT_TRUE(harness_.SelectItem("keyset_function_combo", category));
    }
    // Records a macro in a delay mode: A down, 120 ms, A up, 50 ms, B down, 30 ms, B up; into a macro
    // added first, or with none chosen.
    void RecordAbMacro(int delayMode, bool addFirst = true)
    {
        ASSERT_TRUE(harness_.Click("macro_Op_tab"));
        if (addFirst) {
            ASSERT_TRUE(harness_.Click("macro_btn_name_add"));
        }
        macros_.Run(page_, MacroAction::Record, delayMode | CMacroControlUI::kAppend << 8);
        ASSERT_TRUE(Editor().IsRecording());
        const struct
        {
            uint8_t scan;
            bool down;
            uint32_t time;
        } events[] = {{0x1E, true, 1000},
                      {0x1E, true, 1060},
                      {0x1E, false, 1120},
                      {0x30, true, 1170},
                      {0x30, false, 1200}};
        for (const auto& e : events) // the second A down is the keyboard repeating the held key
            macros_.OnKeyMessage(page_, CMacroControlUI::kAppend, e.down ? kMsgKeyDown : kMsgKeyUp,
                                 Key(e.scan, e.time));
        ASSERT_TRUE(harness_.Click("macro_btn_stopredio"));
    }
    std::string MacroFolder() { return page_->DataFolder(); }
    // The "Assignment" of a key in a profile file.
    static uint32_t StoredKey(const std::string& profileFile, int position)
    {
        const Json::Value doc = readjsonFile(profileFile);
        return doc["Device"][0]["KeyList"][position]["Assignment"].asUInt();
    }
    static void StoreKey(const std::string& profileFile, int position, uint32_t assignment)
    {
        Json::Value doc = readjsonFile(profileFile);
        doc["Device"][0]["KeyList"][position]["Assignment"] = assignment;
        writejsonFile(profileFile, doc);
    }

    std::vector<std::string> boxes_;
    CProfileCommands profiles_{nullptr, [this](std::string_view text, bool isKey, int buttons) {
                                   return CMsgWnd::ShowMessage(nullptr, {}, text, 96, isKey, buttons);
                               }};
    CMacroCommands::ShowMessage show_ = [](std::string_view text, bool isKey, int buttons) {
        return CMsgWnd::ShowMessage(nullptr, {}, text, 96, isKey, buttons);
    };
    CDeviceHook hook_;
    CKeyAssignCommands keys_{show_, profiles_};
    CMacroCommands macros_{nullptr, show_, hook_, profiles_, {}};
    PanelTarget target_{page_, keys_, macros_};
    RouterNotifier notifier_{target_};
};

TEST_F(KeyRemapTest, EveryCategoryReachesTheKeyTable)
{
    // Two macros for the macro category; the key plays the second, the keyboard's first.
    CMacroLibrary library;
    library.SetFolder(MacroFolder());
    ASSERT_EQ(library.Add(), 0);
    ASSERT_EQ(library.Add(), 1);
    ASSERT_TRUE(library.Save(1, {{true, MacroEvent::kKey, 4, 10}, {false, MacroEvent::kKey, 4, 0}}));
    struct Case
    {
        const char* what;
        int category;
        std::function<void()> controls;
        uint32_t expected; // type, data 1, data 2
    };
    const auto select = [&](const char* name, int item) { ASSERT_TRUE(harness_.SelectItem(name, item)); };
    // Edits take their value; the save button below builds the code from them.
    const auto type = [&](const char* name, const char* text) { harness_.Find(name)->SetText(text); };
    const Case cases[] = {
        {"right mouse button", kCategoryMouseButton, [&] { select("keyset_mousekey_combo", 2); }, 0x100200},
        {"pointer movement", kCategoryMouseMove,
         [&] {
             select("keyset_mouseswing_combo", 1);
             type("keyset_mouseswing_num_edit", "3");
             type("keyset_mouseswing_delay_edit", "5");
             type("keyset_mouseswing_speed_edit", "20");
         },
         0x113594},
        {"wheel up", kCategoryMouseWheel,
         [&] {
             select("keyset_mousewheel_combo", 0);
             type("keyset_mousewheel_num_edit", "1");
             type("keyset_mousewheel_speed_edit", "5");
         },
         0x121005},
        {"rapid fire", kCategoryRapidFire,
         [&] {
             type("keyset_mousefire_interval_edit", "40");
             type("keyset_mousefire_num_edit", "6");
         },
         0x142806},
        {"Shift + B, B captured from the keyboard", kCategoryKeyboardKey,
         [&] {
             ASSERT_TRUE(harness_.Click("key_ComBox_check_2"));
             keys_.OnCapturedKey(page_, Key(0x30, 0));
         },
         0x200205},
        {"volume up", kCategoryMedia, [&] { select("keyset_media_combo", 6); }, 0x30E900},
        {"sleep", kCategorySystem, [&] { select("keyset_system_combo", 1); }, 0x400200},
        {"macro, played once", kCategoryMacro,
         [&] {
             select("keyset_macro_combo", 1);
             select("keyset_macro_over_combo", 0);
         },
         0x700000},
        {"macro, three times", kCategoryMacro,
         [&] {
             select("keyset_macro_combo", 1);
             select("keyset_macro_over_combo", kMacroEndRepeat);
             type("keyset_macro_cycle_edit", "3");
         },
         0x710003},
        {"Ctrl + C", kCategoryCombination, [&] { select("keyset_combokey_combo", 4); }, 0x200106},
        {"its own function again", kCategoryDefault, [] {}, 0x200004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Choose(kKeyA, c.category);
        c.controls();
        ASSERT_TRUE(harness_.Click("key_butt_keysave"));
        EXPECT_TRUE(keys_.IsEditing());
        WriteKeys();
        EXPECT_FALSE(keys_.IsEditing());
        EXPECT_EQ(DeviceKey(kKeyA), c.expected);
        KeyAssignmentEntry stored{};
        ASSERT_TRUE(page_->KeyMap().GetKeyEntry(kKeyA, stored));
        // The profile keeps the library's macro number; the keyboard its own.
        const uint32_t inProfile = stored.Type << 16 | stored.Param1 << 8 | stored.Param2;
        EXPECT_EQ(inProfile, c.category == kCategoryMacro ? c.expected | 0x0100 : c.expected);
        EXPECT_EQ(StoredKey(page_->GetProfilePath(), kKeyA), inProfile);
    }
    EXPECT_TRUE(boxes_.empty());
    // The macro the key played last is in the keyboard's macro memory: one macro of two events.
    const std::vector<uint8_t> block = sim_->ReadMemory("keyboard", devsim::Region::Macro);
    ASSERT_GE(block.size(), 30u);
    EXPECT_EQ(block[4], 1);
    EXPECT_EQ((std::vector<uint8_t>(block.begin() + 22, block.begin() + 30)),
              (std::vector<uint8_t>{0x0A, 0x00, 0x8A, 0x04, 0x00, 0x00, 0x0A, 0x04}));
}

TEST_F(KeyRemapTest, TheKeyboardPanelOffersNeitherDpiNorGunKeysAndMarksReassignedKeys)
{
    auto* combo = harness_.Find("keyset_function_combo");
    ASSERT_TRUE(harness_.Click("key_" + std::to_string(kKeyA)));
    auto* items = static_cast<dui::IContainerUI*>(combo->GetInterface("IContainer"));
    ASSERT_NE(items, nullptr);
    EXPECT_FALSE(items->GetItemAt(kCategoryDpi)->IsVisible());
    EXPECT_FALSE(items->GetItemAt(kCategoryGunKey)->IsVisible());
    EXPECT_TRUE(items->GetItemAt(kCategoryMacro)->IsVisible());
    auto* button = static_cast<CDeviceKeyButtonUI*>(ui_->GetKeyButton(kKeyA));
    EXPECT_TRUE(button->IsKeySetMarkHidden());
    ASSERT_TRUE(harness_.SelectItem("keyset_function_combo", kCategorySystem));
    ASSERT_TRUE(harness_.SelectItem("keyset_system_combo", 0));
    EXPECT_FALSE(button->IsKeySetMarkHidden()) << "the key shows it is reassigned before it is written";
    ASSERT_TRUE(harness_.Click("key_butt_keycancel"));
    EXPECT_FALSE(keys_.IsEditing());
}

TEST_F(KeyRemapTest, MacrosRecordedInEachDelayModeAreSavedAndPacked)
{
    // Delays per event in recorded time, constant time (50 ms) and without delays.
    const std::array<std::array<uint16_t, 4>, 3> delays = {
        {{120, 50, 30, 0}, {50, 50, 50, 50}, {0, 0, 0, 0}}};
    for (int mode = CMacroControlUI::kRecordedTime; mode <= CMacroControlUI::kNoDelay; ++mode) {
        SCOPED_TRACE(mode);
        RecordAbMacro(mode);
        const std::vector<MacroEvent> expected = {
            {true, MacroEvent::kKey, 0x04, delays[mode - 1][0]},
            {false, MacroEvent::kKey, 0x04, delays[mode - 1][1]},
            {true, MacroEvent::kKey, 0x05, delays[mode - 1][2]},
            {false, MacroEvent::kKey, 0x05, delays[mode - 1][3]},
        };
        CMacroLibrary library;
        library.SetFolder(MacroFolder());
        library.Load();
        EXPECT_EQ(library.ReadEvents(mode - 1), expected);
        const Json::Value file = readjsonFile(library.MacroFile(mode - 1));
        EXPECT_EQ(file["Events"][0]["Action"].asString(), "down");
        EXPECT_EQ(file["Events"][0]["Type"].asInt(), 10);
        EXPECT_EQ(file["Events"][0]["Delay"].asString(), std::to_string(delays[mode - 1][0]));
        EXPECT_EQ(file["Version"].asInt(), 64);
    }
    // A, S and D play the three macros.
    ASSERT_TRUE(harness_.Click("macro_Op_tab"));
    ASSERT_TRUE(harness_.Click("key_Op_tab"));
    for (const int position : {kKeyA, kKeyS, kKeyD}) {
        Choose(position, kCategoryMacro);
        ASSERT_TRUE(harness_.SelectItem("keyset_macro_combo", position - kKeyA));
        ASSERT_TRUE(harness_.SelectItem("keyset_macro_over_combo", 0));
    }
    WriteKeys();
    EXPECT_EQ(DeviceKey(kKeyS), 0x700100u);
    const std::vector<uint8_t> block = sim_->ReadMemory("keyboard", devsim::Region::Macro);
    ASSERT_GE(block.size(), 82u);
    EXPECT_EQ(block[0] | block[1] << 8, 0x55AA);
    EXPECT_EQ(block[2] | block[3] << 8, 16 + 6 * 3 + 4 * 12);
    EXPECT_EQ(block[4], 3);
    for (int macro = 0; macro < 3; ++macro) {
        SCOPED_TRACE(macro);
        const size_t entry = static_cast<size_t>(block[16 + 2 * macro] | block[17 + 2 * macro] << 8);
        EXPECT_EQ(block[entry], 4) << "four events";
        for (int e = 0; e < 4; ++e) {
            const uint16_t delay = delays[static_cast<size_t>(macro)][static_cast<size_t>(e)];
            const std::vector<uint8_t> record(block.begin() + static_cast<std::ptrdiff_t>(entry + 4 + 4 * e),
                                              block.begin() + static_cast<std::ptrdiff_t>(entry + 8 + 4 * e));
            const uint8_t type = static_cast<uint8_t>(e % 2 == 0 ? 0x8A : 0x0A);
            EXPECT_EQ(record,
                      (std::vector<uint8_t>{static_cast<uint8_t>(delay), static_cast<uint8_t>(delay >> 8),
                                            type, static_cast<uint8_t>(e < 2 ? 0x04 : 0x05)}));
        }
    }
}

TEST_F(KeyRemapTest, RecordingEditsAroundTheChosenEvent)
{
    RecordAbMacro(CMacroControlUI::kNoDelay);
    CMacroControlUI& editor = Editor();
    // Before event 2 (B down), with the fixed delay: C down and up.
    editor.ChooseRow(2);
    harness_.Find("macro_fixed_time_edit")->SetText("70000");
    macros_.Run(page_, MacroAction::Record,
                CMacroControlUI::kConstantTime | CMacroControlUI::kInsertBefore << 8);
    EXPECT_EQ(harness_.Find("macro_fixed_time_edit")->GetText(), "65535") << "the delay is limited";
    macros_.OnKeyMessage(page_, CMacroControlUI::kInsertBefore, kMsgKeyDown, Key(0x2E, 0));
    macros_.OnKeyMessage(page_, CMacroControlUI::kInsertBefore, kMsgKeyUp, Key(0x2E, 0));
    macros_.Run(page_, MacroAction::StopRecording, 0);
    // Event 0 (A down) becomes the right button, still a press with its delay.
    editor.ChooseRow(0);
    macros_.Run(page_, MacroAction::Record, CMacroControlUI::kNoDelay | CMacroControlUI::kReplace << 8);
    macros_.OnMouseMessage(page_, CMacroControlUI::kReplace, kMsgRightDown, {}, {});
    macros_.Run(page_, MacroAction::StopRecording, 0);
    // The last event moves up one; a left click goes after it by the menu.
    editor.ChooseRow(5);
    ASSERT_TRUE(harness_.Click("macro_btn_up"));
    macros_.Run(page_, MacroAction::InsertButton, 0x01 | 2 << 8);
    // The row before an inserted event takes the fixed delay too.
    const std::vector<MacroEvent> expected = {
        {true, MacroEvent::kMouseButton, 0x02, 0},
        {false, MacroEvent::kKey, 0x04, 65535},
        {true, MacroEvent::kKey, 0x06, 65535},
        {false, MacroEvent::kKey, 0x06, 65535},
        {false, MacroEvent::kKey, 0x05, 0},
        {true, MacroEvent::kMouseButton, 0x01, 65535},
        {false, MacroEvent::kMouseButton, 0x01, 65535},
        {true, MacroEvent::kKey, 0x05, 0},
    };
    EXPECT_EQ(editor.RowEvents(), expected);
    CMacroLibrary library;
    library.SetFolder(MacroFolder());
    library.Load();
    EXPECT_EQ(library.ReadEvents(0), expected) << "each step is saved";
}

// Every edit is saved at once; Undo puts back the events before the last one, in the rows and the file,
// step by step, and is unavailable once nothing is left to undo.
TEST_F(KeyRemapTest, UndoPutsBackTheEventsBeforeEachEdit)
{
    RecordAbMacro(CMacroControlUI::kNoDelay);
    CMacroControlUI& editor = Editor();
    const std::vector<MacroEvent> recorded = editor.RowEvents();
    ASSERT_EQ(recorded.size(), 4u);
    editor.ChooseRow(3);
    ASSERT_TRUE(harness_.Click("macro_btn_up"));
    const std::vector<MacroEvent> moved = editor.RowEvents();
    ASSERT_NE(moved, recorded);
    ASSERT_TRUE(harness_.Click("macro_btn_deleteall"));
    CMacroLibrary library;
    library.SetFolder(MacroFolder());
    library.Load();
    for (const std::vector<MacroEvent>& expected : {moved, recorded, std::vector<MacroEvent>{}}) {
        SCOPED_TRACE(expected.size());
        ASSERT_TRUE(harness_.Find("macro_btn_cancel")->IsEnabled());
        ASSERT_TRUE(harness_.Click("macro_btn_cancel"));
        EXPECT_EQ(editor.RowEvents(), expected);
        EXPECT_EQ(library.ReadEvents(0), expected) << "the file follows";
    }
    EXPECT_FALSE(harness_.Find("macro_btn_cancel")->IsEnabled()) << "nothing left to undo";
}

// Del takes the chosen event with the event that balances it, so no key is left pressed; a chosen row
// scrolled out of sight is shown first, not deleted unseen.
TEST_F(KeyRemapTest, DelTakesThePartnerAndOnlyARowInSight)
{
    RecordAbMacro(CMacroControlUI::kNoDelay); // A down, A up, B down, B up
    CMacroControlUI& editor = Editor();
    const std::vector<MacroEvent> ab = editor.RowEvents();
    struct
    {
        int chosen;
        std::vector<MacroEvent> left;
    } cases[] = {{1, {ab[2], ab[3]}}, {2, {ab[0], ab[1]}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        editor.ChooseRow(c.chosen);
        ASSERT_TRUE(harness_.Click("macro_btn_delete"));
        EXPECT_EQ(editor.RowEvents(), c.left);
        ASSERT_TRUE(harness_.Click("macro_btn_cancel"));
        ASSERT_EQ(editor.RowEvents(), ab);
    }
    // Enough C presses to scroll the list; the first row is chosen and the list scrolled to its end.
    macros_.Run(page_, MacroAction::Record, CMacroControlUI::kNoDelay | CMacroControlUI::kAppend << 8);
    for (int i = 0; i < 40; ++i) {
        macros_.OnKeyMessage(page_, CMacroControlUI::kAppend, kMsgKeyDown, Key(0x2E, 0));
        macros_.OnKeyMessage(page_, CMacroControlUI::kAppend, kMsgKeyUp, Key(0x2E, 0));
    }
    ASSERT_TRUE(harness_.Click("macro_btn_stopredio"));
    auto* list = static_cast<dui::CListUI*>(harness_.Find("macro_action_list")->GetInterface("List"));
    const int rows = editor.RowCount();
    editor.ChooseRow(0);
    list->SetScrollPos({0, rows * CMacroControlUI::kRowHeight});
    ASSERT_FALSE(list->IsItemInView(0));
    ASSERT_TRUE(harness_.Click("macro_btn_delete"));
    EXPECT_EQ(editor.RowCount(), rows) << "nothing deleted unseen";
    EXPECT_TRUE(list->IsItemInView(0)) << "the chosen row is shown";
    ASSERT_TRUE(harness_.Click("macro_btn_delete"));
    EXPECT_EQ(editor.RowCount(), rows - 2);
    const std::vector<MacroEvent> events = editor.RowEvents();
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const MacroEvent& e) { return e.down; }),
              std::count_if(events.begin(), events.end(), [](const MacroEvent& e) { return !e.down; }))
        << "every press keeps its release";
}

// Recording with no macro in the list records into a new one.
TEST_F(KeyRemapTest, RecordingWithNoMacroMakesOne)
{
    ASSERT_TRUE(Editor().MacroNames().empty());
    RecordAbMacro(CMacroControlUI::kNoDelay, false);
    EXPECT_EQ(Editor().MacroNames().size(), 1u);
    EXPECT_EQ(Editor().RowEvents().size(), 4u) << "A and B, down and up";
}

TEST_F(KeyRemapTest, DeletingAMacroRenumbersTheKeysOfEveryProfile)
{
    ASSERT_TRUE(harness_.Click("macro_Op_tab"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(harness_.Click("macro_btn_name_add"));
    CDeviceProfileUI& profiles = *CProfileCommands::PanelOf(page_);
    profiles.AddProfile();
    profiles.SelectProfile(0, false); // the keys are set on the first profile, the one in use
    ASSERT_EQ(profiles.GetProfileCount(), 2);
    const std::string current = page_->GetProfilePath();
    const std::string other = profiles.GetProfileFilePath(1);
    for (const std::string& file : {current, other}) {
        StoreKey(file, kKeyA, 0x700000);
        StoreKey(file, kKeyS, 0x700100);
        StoreKey(file, kKeyD, 0x710203);
    }
    page_->LoadCurrentProfile();
    ASSERT_TRUE(harness_.SelectItem("macro_name_list", 1));
    ASSERT_TRUE(harness_.Click("macro_btn_name_sub"));
    Settle();
    EXPECT_EQ(boxes_, std::vector<std::string>{"message_text_2"}) << "asked once, naming the keys";
    for (const std::string& file : {current, other}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(StoredKey(file, kKeyA), 0x700000u);
        EXPECT_EQ(StoredKey(file, kKeyS), kOwnS);
        EXPECT_EQ(StoredKey(file, kKeyD), 0x710103u);
    }
    EXPECT_EQ(Editor().MacroNames(), (std::vector<std::string>{"macro_1", "macro_3"}));
    EXPECT_EQ(DeviceKey(kKeyS), kOwnS);
    EXPECT_EQ(DeviceKey(kKeyD), 0x710103u) << "the keyboard's second macro";
}

TEST_F(KeyRemapTest, AFileThatIsNotAMacroIsRefused)
{
    ASSERT_TRUE(harness_.Click("macro_Op_tab"));
    ASSERT_TRUE(harness_.Click("macro_btn_name_add"));
    FixedDialog dialog;
    dialog.path = scratch_.Path() + "/huge.mac";
    std::ofstream(dialog.path) << R"({"Events":[{"Action":"down","Type":10,"Button":4,"Delay":"-1"}]})";
    dui::SetFileDialogProvider(&dialog);
    ASSERT_TRUE(harness_.Click("macro_btn_import"));
    EXPECT_EQ(boxes_, (std::vector<std::string>{CMacroCommands::kNotAMacro}));
    EXPECT_EQ(Editor().MacroNames(), (std::vector<std::string>{"macro_1"}));
    CMacroLibrary library;
    library.SetFolder(MacroFolder());
    library.Load();
    EXPECT_EQ(library.Count(), 1);
}

} // namespace
