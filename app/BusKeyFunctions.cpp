/*
 * Turns a bus function name into the key code the key assignment panel would store. The text
 * before the first colon picks "default", "key" or one of the panel's categories, and the text
 * after it picks a row by name. Each category pairs a table of codes from keytables with a list of
 * names matched to it by position, plus a flag saying whether a keyboard is offered it. Names are
 * compared after bus::FoldName on both sides. The key identifier comes from the current entry, and
 * only the type and the two data fields change. A failure becomes a refusal sentence listing what
 * the device takes.
 */
#include "app/BusKeyFunctions.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

namespace {

// A category of the panel: its prefix, its table of codes and a name per row (in the table's order).
struct Category
{
    std::string_view prefix;
    // A function returning the table rather than the table itself, so the rows are fetched each
    // time a name is parsed.
    std::span<const KeyFunctionRow> (*rows)();
    std::span<const std::string_view> names;
    bool keyboard; // offered to a keyboard too
};

constexpr std::string_view kButtonNames[] = {"left", "middle", "right", "forward", "back"};
constexpr std::string_view kDpiNames[] = {"up", "down", "cycle"};
constexpr std::string_view kMediaNames[] = {"player",       "play-pause", "stop",    "previous",   "next",
                                            "volume-down",  "volume-up",  "mute",    "home",       "refresh",
                                            "browser-stop", "back",       "forward", "favourites", "search",
                                            "computer",     "calculator", "mail"};
constexpr std::string_view kSystemNames[] = {"power", "sleep", "wake"};
// The panel shows the first nine of its combinations.
constexpr std::string_view kCombinationNames[] = {"ctrl-o", "ctrl-n", "ctrl-z", "ctrl-s", "ctrl-c",
                                                  "ctrl-x", "ctrl-v", "ctrl-f", "ctrl-a"};

// The order here is the order in which the categories appear in the refusal sentence that lists
// them.
const std::array<Category, 5> kCategories = {{
    {"button", &keytables::MouseButtons, kButtonNames, true},
    {"dpi", &keytables::DpiFunctions, kDpiNames, false},
    {"media", &keytables::MediaKeys, kMediaNames, true},
    {"system", &keytables::SystemKeys, kSystemNames, true},
    {"combination", &keytables::Combinations, kCombinationNames, true},
}};

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::vector<std::string> NamesOf(const Category& category)
{
    std::vector<std::string> names;
    for (std::string_view name : category.names)
        names.push_back(std::string(category.prefix) + ":" + std::string(name));
    return names;
}

bus::Checked<KeyFunctionCode> KeyboardKey(std::string_view name, const KeyFunctionCode& current)
{
    const std::string wanted = bus::FoldName(name);
    const auto keys = keytables::KeyboardKeys();
    // A key matches by its English name or by the name the page displays; an empty wanted name
    // matches no row.
    const auto row = std::find_if(keys.begin(), keys.end(), [&](const KeyboardKeyRow& r) {
        return !wanted.empty() && (bus::FoldName(r.english) == wanted ||
                                   bus::FoldName(keytables::DisplayName(r.name, r.english)) == wanted);
    });
    if (row == keys.end())
        return bus::Refuse(bus::ErrorKind::InvalidArgument, "There is no keyboard key " + Quoted(name) + ".");
    return KeyFunctionCode{current.key, row->type, row->data1, row->data2};
}

} // namespace

namespace busfn {

bus::Checked<KeyFunctionCode> ParseKeyFunction(std::string_view function, bool keyboard,
                                               const KeyFunctionCode& current,
                                               const KeyFunctionCode& ownFunction)
{
    // Only the first colon splits, so "key::" looks up the name ":".
    const size_t colon = function.find(':');
    const std::string prefix = bus::FoldName(function.substr(0, colon));
    const std::string_view name =
        colon == std::string_view::npos ? std::string_view() : function.substr(colon + 1);
    // "default" counts only without a colon; "default:x" matches no category and ends in the
    // general refusal.
    if (colon == std::string_view::npos && prefix == "default")
        return KeyFunctionCode{current.key, ownFunction.type, ownFunction.data1, ownFunction.data2};
    if (colon != std::string_view::npos && prefix == "key")
        return KeyboardKey(name, current);
    for (const Category& category : kCategories) {
        if (colon == std::string_view::npos || prefix != category.prefix)
            continue;
        // Only the DPI category is flagged off for keyboards, so "dpi:up" on a keyboard is refused
        // here before its name is looked up.
        if (!category.keyboard && keyboard)
            return bus::Refuse(bus::ErrorKind::InvalidArgument,
                               "A keyboard's key takes no " + std::string(category.prefix) + " function.");
        const std::span<const KeyFunctionRow> rows = category.rows();
        const std::string wanted = bus::FoldName(name);
        // Names and rows are paired by index, up to the shorter of the two lists; an empty name
        // never matches and falls to the listing refusal.
        for (size_t i = 0; i < category.names.size() && i < rows.size(); ++i)
            if (!wanted.empty() && bus::FoldName(category.names[i]) == wanted)
                return KeyFunctionCode{current.key, rows[i].type, rows[i].data1, rows[i].data2};
        std::string offered;
        for (const std::string& one : NamesOf(category))
            offered += (offered.empty() ? "" : ", ") + one;
        return bus::Refuse(bus::ErrorKind::InvalidArgument, "There is no " + std::string(category.prefix) +
                                                                " function " + Quoted(name) +
                                                                "; there are: " + offered + ".");
    }
    // A bare category name such as "media" also ends here. For a keyboard the list reads "default,
    // key:NAME, button:NAME, media:NAME, system:NAME, combination:NAME"; a mouse also gets
    // dpi:NAME after button.
    std::string categories = "default, key:NAME";
    for (const Category& category : kCategories)
        if (category.keyboard || !keyboard)
            categories += ", " + std::string(category.prefix) + ":NAME";
    return bus::Refuse(bus::ErrorKind::InvalidArgument, "The function " + Quoted(function) +
                                                            " is not one a key takes: use " + categories +
                                                            " (key:B, button:right).");
}

} // namespace busfn
