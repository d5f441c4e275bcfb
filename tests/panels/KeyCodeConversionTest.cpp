// The key function code and the panel's controls, both ways, for every category; the key table's
// capture columns.
#include "panels/KeyCodeConversion.h"
#include "panels/KeyFunctionTables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

constexpr int kMacros = 3;
// The key being edited is A (position 64), whose own function is the A key.
constexpr KeyFunctionCode kDefault{64, 0x20, 0x00, 0x04};

KeyFunctionCode Code(uint8_t type, uint8_t data1, uint8_t data2)
{
    return {64, type, data1, data2};
}

// A code, the controls that show it, and whether building from those controls gives the code back.
struct RoundTrip
{
    std::string what;
    KeyFunctionCode code;
    KeySetControls controls;
    bool buildsBack = true;
};

KeySetControls With(int category, void (*set)(KeySetControls&))
{
    KeySetControls c;
    c.category = category;
    set(c);
    return c;
}

TEST(KeyCodeConversion, EveryCategoryShowsAndBuildsItsCode)
{
    const RoundTrip cases[] = {
        {"default", kDefault, With(kCategoryDefault, [](KeySetControls&) {})},
        {"mouse button: middle", Code(0x10, 0x04, 0),
         With(kCategoryMouseButton, [](KeySetControls& c) { c.mouseButtonItem = 1; })},
        {"mouse movement: 3 steps, delay 5, speed 20, direction 1", Code(0x11, 0x35, 0x94),
         With(kCategoryMouseMove,
              [](KeySetControls& c) {
                  c.moveCount = 3, c.moveDelay = 5, c.moveSpeed = 20, c.moveDirection = 1;
              })},
        {"mouse wheel down: speed shown as 128 - 8", Code(0x12, 0x21, 0x88),
         With(kCategoryMouseWheel,
              [](KeySetControls& c) {
                  c.wheelCount = 2, c.wheelDelay = 1, c.wheelSpeed = 120, c.wheelDirection = 1;
              })},
        {"mouse wheel up", Code(0x12, 0x10, 0x05),
         With(kCategoryMouseWheel, [](KeySetControls& c) { c.wheelCount = 1, c.wheelSpeed = 5; })},
        {"DPI function 3", Code(0x13, 3, 0), With(kCategoryDpi, [](KeySetControls& c) { c.dpiItem = 2; })},
        {"rapid fire", Code(0x14, 40, 6),
         With(kCategoryRapidFire, [](KeySetControls& c) { c.fireInterval = 40, c.fireCount = 6; })},
        {"keyboard key B", Code(0x20, 0x00, 0x05),
         With(kCategoryKeyboardKey, [](KeySetControls& c) { c.modifierBox = 0, c.keyRow = 9; })},
        {"Shift + F1", Code(0x20, 0x02, 0x3A),
         With(kCategoryKeyboardKey, [](KeySetControls& c) { c.modifierBox = 2, c.keyRow = 61; })},
        {"right Win alone shows the Win box and builds left Win", Code(0x20, 0x80, 0x00),
         With(kCategoryKeyboardKey, [](KeySetControls& c) { c.modifierBox = 4; }), false},
        {"media: volume up (consumer 0x00E9)", Code(0x30, 0xE9, 0x00),
         With(kCategoryMedia, [](KeySetControls& c) { c.mediaItem = 6; })},
        {"system: wake", Code(0x40, 4, 0),
         With(kCategorySystem, [](KeySetControls& c) { c.systemItem = 2; })},
        {"macro 2, end condition 1", Code(0x70, 2, 1),
         With(kCategoryMacro, [](KeySetControls& c) { c.macroItem = 2, c.macroEndItem = 1; })},
        {"macro 1 repeated 7 times", Code(0x71, 1, 7),
         With(kCategoryMacro,
              [](KeySetControls& c) {
                  c.macroItem = 1, c.macroEndItem = kMacroEndRepeat, c.macroRepeat = 7, c.repeatShown = true;
              })},
        {"gun key item 2", Code(0x72, 2, 0),
         With(kCategoryGunKey, [](KeySetControls& c) { c.gunKeyItem = 2; })},
        {"key combination: Ctrl+C is built, and shows as Ctrl + C", Code(0x20, 0x01, 0x06),
         With(kCategoryKeyboardKey, [](KeySetControls& c) { c.modifierBox = 1, c.keyRow = 10; })},
        {"combination marker type", Code(0xB0, 0, 0), With(kCategoryCombination, [](KeySetControls&) {}),
         false},
    };
    for (const RoundTrip& t : cases) {
        SCOPED_TRACE(t.what);
        KeyFunctionCode shown;
        const KeySetControls controls = keycode::Show({}, t.code, kDefault, kMacros, shown);
        EXPECT_EQ(controls, t.controls);
        EXPECT_EQ(shown, t.code);
        if (t.buildsBack) {
            EXPECT_EQ(keycode::Build(controls, shown, kDefault, kMacros), t.code);
        }
    }
}

TEST(KeyCodeConversion, CombinationRowsBuildCtrlWithTheirKey)
{
    KeySetControls c;
    c.category = kCategoryCombination;
    c.combinationItem = 4; // Ctrl + C
    EXPECT_EQ(keycode::Build(c, kDefault, kDefault, kMacros), Code(0x20, 0x01, 0x06));
}

TEST(KeyCodeConversion, CodesTheTablesLackShowNoSelection)
{
    struct Case
    {
        std::string what;
        KeyFunctionCode code;
        KeySetControls controls;
        KeyFunctionCode shown;
    };
    const Case cases[] = {
        {"a macro beyond the list", Code(0x70, 3, 1), With(kCategoryMacro, [](KeySetControls&) {}),
         Code(0x70, 3, 1)},
        {"a repeated macro beyond the list", Code(0x71, 5, 2),
         With(kCategoryMacro, [](KeySetControls& c) { c.macroEndItem = kMacroEndRepeat, c.macroRepeat = 2; }),
         Code(0x71, 5, 2)},
        {"a media usage no row has", Code(0x30, 0x01, 0x01), With(kCategoryMedia, [](KeySetControls&) {}),
         Code(0x30, 0x01, 0x01)},
        {"a key usage no row names: data cleared", Code(0x20, 0x00, 0xF0),
         With(kCategoryKeyboardKey, [](KeySetControls&) {}), Code(0x20, 0, 0)},
        {"an unknown type hides the layout", Code(0xA0, 0x1B, 0), With(kCategoryNone, [](KeySetControls&) {}),
         Code(0xA0, 0x1B, 0)},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        KeyFunctionCode shown;
        EXPECT_EQ(keycode::Show({}, t.code, kDefault, kMacros, shown), t.controls);
        EXPECT_EQ(shown, t.shown);
    }
}

TEST(KeyCodeConversion, BuildingWithoutASelectionKeepsTheCurrentCode)
{
    const KeyFunctionCode current = Code(0x10, 0x02, 0);
    for (const int category : {kCategoryMouseButton, kCategoryMedia, kCategoryMacro}) {
        SCOPED_TRACE(category);
        KeySetControls c;
        c.category = category;
        EXPECT_EQ(keycode::Build(c, current, kDefault, kMacros), current);
    }
    KeySetControls c;
    c.category = kCategoryMacro;
    c.macroItem = kMacros; // beyond the list
    EXPECT_EQ(keycode::Build(c, current, kDefault, kMacros), current);
    c.category = kCategoryNone;
    EXPECT_EQ(keycode::Build(c, current, kDefault, kMacros), kDefault) << "an unknown category: the default";
}

TEST(KeyCodeConversion, ModifierBoxesJoinLeftAndRight)
{
    const std::pair<int, int> rowToBox[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 2}, {6, 3}, {7, 4}};
    for (const auto& [row, box] : rowToBox)
        EXPECT_EQ(keycode::ModifierBoxOfRow(row), box) << "row " << row;
    EXPECT_EQ(keycode::ModifierBitOfBox(0), 0);
    EXPECT_EQ(keycode::ModifierBitOfBox(-1), 0);
    EXPECT_EQ(keycode::ModifierBitOfBox(4), 0x08);
}

TEST(KeyFunctionTables, CaptureColumnsFindEveryKeyOnce)
{
    const auto keys = keytables::KeyboardKeys();
    ASSERT_EQ(keys.size(), 142u);
    struct Known
    {
        const char* name;
        uint8_t scan;
        bool extended;
        uint16_t inputCode;
    };
    for (const Known& k :
         {Known{"keyboard_key_A", 0x1E, false, 30}, Known{"keyboard_key_RCtrl", 0x1D, true, 97},
          Known{"keyboard_key_RShift", 0x36, true, 54}, Known{"keyboard_key_LWin", 0x5B, true, 125},
          Known{"keyboard_key_Num Enter", 0x1C, true, 96}, Known{"keyboard_key_Pause", 0x45, false, 119},
          Known{"keyboard_key_Num Lock", 0x45, true, 69}}) {
        SCOPED_TRACE(k.name);
        const int row = keytables::FindCaptureRow(k.scan, k.extended);
        ASSERT_GE(row, 0);
        EXPECT_EQ(keys[row].name, k.name);
        EXPECT_EQ(keytables::FindInputCodeRow(k.inputCode), row);
    }
    // Apart from the ISO "#" key, which shares the backslash's scan code, no two capture rows share a
    // scan code or an input code.
    std::set<std::pair<int, bool>> scans;
    std::set<int> codes;
    for (int row = 0; row < keytables::kCaptureRows; ++row) {
        if (keys[row].name == "keyboard_key_K42")
            continue;
        EXPECT_TRUE(scans.insert({keys[row].scanCode, keys[row].extended}).second) << keys[row].name;
        EXPECT_TRUE(codes.insert(keys[row].inputCode).second) << keys[row].name;
    }
    EXPECT_EQ(keytables::FindCaptureRow(0x1D, false), 0) << "left Ctrl";
    EXPECT_EQ(keytables::FindCaptureRow(0x7F, false), -1);
}

} // namespace
