#pragma once
// The key assignment panel's two conversions, apart from its controls: the controls' state that shows
// a key function code, and the code that a state of the controls describes. The panel copies this state
// into its controls and back; keeping the rules here lets them be checked without a window.
//
// Pure functions; any thread.

#include "panels/KeyFunctionTables.h"

#include <cstdint>

// Function categories: the user data of the items of "keyset_function_combo" and the page index of
// "function_switch_tablayout".
enum KeyCategory : int
{
    kCategoryNone = -1, // no item: the panel's layout is hidden
    kCategoryDefault = 0,
    kCategoryMouseButton = 1,
    kCategoryMouseMove = 2,
    kCategoryMouseWheel = 3,
    kCategoryDpi = 4,
    kCategoryRapidFire = 5,
    kCategoryKeyboardKey = 6,
    kCategoryMedia = 7,
    kCategorySystem = 8,
    kCategoryMacro = 9,
    kCategoryGunKey = 10,
    kCategoryCombination = 11,
};

// The end condition item that repeats a macro a number of times.
inline constexpr int kMacroEndRepeat = 4;

// What the panel's controls hold. Items are combo positions (-1: none selected).
struct KeySetControls
{
    int category = kCategoryDefault;
    int mouseButtonItem = -1;
    int dpiItem = -1;
    int mediaItem = -1;
    int systemItem = -1;
    int combinationItem = -1;
    int gunKeyItem = -1;
    // Movement and wheel: direction item (0/1), count, delay, speed.
    int moveDirection = 0, moveCount = 0, moveDelay = 0, moveSpeed = 0;
    int wheelDirection = 0, wheelCount = 0, wheelDelay = 0, wheelSpeed = 0;
    int fireInterval = 0, fireCount = 0;
    // Keyboard key: the modifier box (0 none, 1 Ctrl, 2 Shift, 3 Alt, 4 Win; -1 no box) and the key
    // table row whose name the key edit shows (-1: empty).
    int modifierBox = -1;
    int keyRow = -1;
    // Macro: the macro, the end condition, the repeat count and whether the repeat layout shows.
    int macroItem = -1;
    int macroEndItem = -1;
    int macroRepeat = 0;
    bool repeatShown = false;

    bool operator==(const KeySetControls&) const = default;
};

namespace keycode {

// The category that shows a code (kCategoryDefault when it is the default's function).
int CategoryOf(const KeyFunctionCode& code, const KeyFunctionCode& defaultCode);

// The controls showing `code`; fields the code does not concern keep their values from `controls`.
// `shown` becomes the code as shown (a keyboard key without a name loses its data bytes).
KeySetControls Show(KeySetControls controls, const KeyFunctionCode& code, const KeyFunctionCode& defaultCode,
                    int macroCount, KeyFunctionCode& shown);

// The code the controls describe. Bytes 0-1 come from the current code; a category without a
// selection (or a macro out of range) keeps the current code; category 0 and unknown ones give the
// default code.
KeyFunctionCode Build(const KeySetControls& controls, const KeyFunctionCode& current,
                      const KeyFunctionCode& defaultCode, int macroCount);

// The modifier box of a modifier row (0-7): left and right of a kind give the same box.
int ModifierBoxOfRow(int row);
// The modifier bit of a box (0 for box 0 or none).
uint8_t ModifierBitOfBox(int box);

} // namespace keycode
