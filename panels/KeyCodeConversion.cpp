/*
 * Converts between a key function code, a type with two data bytes, and the state of the key
 * assignment panel's controls. Show picks the category through CategoryOf and unpacks the data
 * bytes into that category's fields only, leaving the others as passed in; Build packs the
 * selected category's fields into a copy of the current code. Both use the same packings: table
 * rows matched by their data bytes, count and delay as nibbles of data1, bit 7 of data2 as
 * direction over a 7-bit speed, and modifier bits for keyboard keys.
 */
#include "panels/KeyCodeConversion.h"

#include <span>

namespace {

constexpr uint8_t kDirectionBit = 0x80;
constexpr uint8_t kSpeedMask = 0x7F;
constexpr int kWheelSpeedBase = 128;
constexpr int kModifierBoxes = 5;

// The category table of a combo category, or an empty span.
std::span<const KeyFunctionRow> RowsOf(int category)
{
    switch (category) {
    case kCategoryMouseButton:
        return keytables::MouseButtons();
    case kCategoryDpi:
        return keytables::DpiFunctions();
    case kCategoryMedia:
        return keytables::MediaKeys();
    case kCategorySystem:
        return keytables::SystemKeys();
    case kCategoryCombination:
        return keytables::Combinations();
    default:
        return {};
    }
}

// The selected item of a combo category (const or not), or nullptr.
template <class Controls>
auto ItemOf(Controls& c, int category) -> decltype(&c.dpiItem)
{
    switch (category) {
    case kCategoryMouseButton:
        return &c.mouseButtonItem;
    case kCategoryDpi:
        return &c.dpiItem;
    case kCategoryMedia:
        return &c.mediaItem;
    case kCategorySystem:
        return &c.systemItem;
    case kCategoryCombination:
        return &c.combinationItem;
    default:
        return nullptr;
    }
}

uint8_t Byte(int value)
{
    return static_cast<uint8_t>(value);
}

// Count (high 4 bits) and delay (low 4 bits) of a movement or wheel code.
uint8_t CountAndDelay(int count, int delay)
{
    // Example: count 3 and delay 5 give 0x35; values above 15 keep only their low four bits.
    return Byte((count & 0x0F) << 4 | (delay & 0x0F));
}

void ShowKeyboardKey(KeySetControls& c, KeyFunctionCode& shown)
{
    // Without modifier bits the key row alone decides: a key no row matches shows no box and an
    // empty edit, and the shown code loses both data bytes.
    if (shown.data1 == 0) {
        c.keyRow = keytables::FindUsageRow(shown.data2);
        c.modifierBox = c.keyRow < 0 ? -1 : 0;
        if (c.keyRow < 0)
            shown.data1 = shown.data2 = 0;
        return;
    }
    const int modifier = keytables::FindModifierRow(shown.data1);
    c.modifierBox = modifier < 0 ? 0 : keycode::ModifierBoxOfRow(modifier);
    c.keyRow = keytables::FindUsageRow(shown.data2);
}

} // namespace

namespace keycode {

int ModifierBoxOfRow(int row)
{
    // Rows 0-3 give boxes 1-4 and rows 4-7 wrap to boxes 1-4 again: row 5 gives 6 % 5 + 6 / 5 = 2.
    return (row + 1) % kModifierBoxes + (row + 1) / kModifierBoxes;
}

uint8_t ModifierBitOfBox(int box)
{
    return box <= 0 || box >= kModifierBoxes ? 0 : Byte(1 << (box - 1));
}

int CategoryOf(const KeyFunctionCode& code, const KeyFunctionCode& defaultCode)
{
    // The default check runs before the type switch, so a code with the default's function shows
    // as category 0 whatever its type.
    if (code.SameFunction(defaultCode))
        return kCategoryDefault;
    switch (code.type) {
    case keyfn::kMouseButton:
        return kCategoryMouseButton;
    case keyfn::kMouseMove:
        return kCategoryMouseMove;
    case keyfn::kMouseWheel:
        return kCategoryMouseWheel;
    case keyfn::kDpi:
        return kCategoryDpi;
    case keyfn::kRapidFire:
        return kCategoryRapidFire;
    case keyfn::kKeyboardKey:
        // A keyboard key whose first data byte is above 128 belongs to the combination table; the
        // single modifier bits from ModifierBitOfBox stay at 0x08 or below.
        return code.data1 > 128 ? kCategoryCombination : kCategoryKeyboardKey;
    case keyfn::kMedia:
        return kCategoryMedia;
    case keyfn::kSystem:
        return kCategorySystem;
    case keyfn::kMacro:
    case keyfn::kMacroRepeated:
        return kCategoryMacro;
    case keyfn::kGunKey:
        return kCategoryGunKey;
    case keyfn::kCombinationShown:
        return kCategoryCombination;
    default:
        return kCategoryNone;
    }
}

KeySetControls Show(KeySetControls c, const KeyFunctionCode& code, const KeyFunctionCode& defaultCode,
                    int macroCount, KeyFunctionCode& shown)
{
    shown = code;
    c.category = CategoryOf(code, defaultCode);
    if (c.category == kCategoryDefault)
        return c;
    const bool direction = (code.data2 & kDirectionBit) != 0;
    switch (code.type) {
    case keyfn::kMouseButton:
    case keyfn::kDpi:
    case keyfn::kMedia:
    case keyfn::kSystem:
        *ItemOf(c, c.category) = keytables::FindRow(RowsOf(c.category), code.data1, code.data2);
        break;
    case keyfn::kMouseMove:
        // Example: data1 0x35 and data2 0x8A show count 3, delay 5, speed 10 and direction 1.
        c.moveCount = code.data1 >> 4;
        c.moveDelay = code.data1 & 0x0F;
        c.moveSpeed = code.data2 & kSpeedMask;
        c.moveDirection = direction ? 1 : 0;
        break;
    case keyfn::kMouseWheel:
        c.wheelCount = code.data1 >> 4;
        c.wheelDelay = code.data1 & 0x0F;
        // Example: data2 253 has the direction bit and low bits 125, shown as speed 128 - 125 = 3.
        c.wheelSpeed = direction ? kWheelSpeedBase - (code.data2 & kSpeedMask) : code.data2 & kSpeedMask;
        c.wheelDirection = direction ? 1 : 0;
        break;
    case keyfn::kRapidFire:
        c.fireInterval = code.data1;
        c.fireCount = code.data2;
        break;
    case keyfn::kKeyboardKey:
        if (c.category == kCategoryCombination)
            c.combinationItem = keytables::FindRow(keytables::Combinations(), code.data1, code.data2);
        else
            ShowKeyboardKey(c, shown);
        break;
    case keyfn::kMacro:
    case keyfn::kMacroRepeated: {
        // A macro index at or past macroCount clears the macro item; a plain macro also clears its
        // end item, while a repeated one keeps the repeat end item but hides the repeat layout.
        const bool known = code.data1 < macroCount;
        c.macroItem = known ? code.data1 : -1;
        if (code.type == keyfn::kMacro) {
            c.macroEndItem = known ? code.data2 : -1;
            c.repeatShown = false;
        } else {
            c.macroEndItem = kMacroEndRepeat;
            c.macroRepeat = code.data2;
            c.repeatShown = known;
        }
        break;
    }
    case keyfn::kGunKey:
        c.gunKeyItem = code.data1;
        break;
    default:
        break;
    }
    return c;
}

KeyFunctionCode Build(const KeySetControls& c, const KeyFunctionCode& current,
                      const KeyFunctionCode& defaultCode, int macroCount)
{
    // Starting from the current code keeps its other bytes, and lets a category without a valid
    // selection return it unchanged.
    KeyFunctionCode code = current;
    const auto set = [&](uint8_t type, int data1, int data2) {
        code.type = type;
        code.data1 = Byte(data1);
        code.data2 = Byte(data2);
    };
    switch (c.category) {
    case kCategoryMouseButton:
    case kCategoryDpi:
    case kCategoryMedia:
    case kCategorySystem:
    case kCategoryCombination: {
        const std::span<const KeyFunctionRow> rows = RowsOf(c.category);
        const int item = *ItemOf(c, c.category);
        // An item of -1 or past the table's end keeps the current code.
        if (item >= 0 && item < static_cast<int>(rows.size()))
            set(rows[item].type, rows[item].data1, rows[item].data2);
        break;
    }
    case kCategoryMouseMove:
        set(keyfn::kMouseMove, CountAndDelay(c.moveCount, c.moveDelay),
            c.moveDirection == 1 ? (c.moveSpeed | kDirectionBit) : (c.moveSpeed & kSpeedMask));
        break;
    case kCategoryMouseWheel:
        set(keyfn::kMouseWheel, CountAndDelay(c.wheelCount, c.wheelDelay),
            c.wheelDirection == 1 ? ((kWheelSpeedBase - c.wheelSpeed) | kDirectionBit)
                                  : (c.wheelSpeed & kSpeedMask));
        break;
    case kCategoryRapidFire:
        set(keyfn::kRapidFire, c.fireInterval, c.fireCount);
        break;
    case kCategoryKeyboardKey: {
        const auto keys = keytables::KeyboardKeys();
        const bool named = c.keyRow >= 0 && c.keyRow < static_cast<int>(keys.size());
        set(keyfn::kKeyboardKey, ModifierBitOfBox(c.modifierBox), named ? keys[c.keyRow].data2 : 0);
        break;
    }
    case kCategoryMacro:
        if (c.macroItem >= 0 && c.macroItem < macroCount) {
            if (c.macroEndItem == kMacroEndRepeat)
                set(keyfn::kMacroRepeated, c.macroItem, c.macroRepeat);
            else
                set(keyfn::kMacro, c.macroItem, c.macroEndItem < 0 ? 0 : c.macroEndItem);
        }
        break;
    case kCategoryGunKey:
        set(keyfn::kGunKey, c.gunKeyItem < 0 ? 0 : c.gunKeyItem, 0);
        break;
    default:
        set(defaultCode.type, defaultCode.data1, defaultCode.data2);
        break;
    }
    return code;
}

} // namespace keycode
