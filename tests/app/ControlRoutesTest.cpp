// Every control of the main window's layouts takes one route: the notification router's tables, or
// the device page that holds the control (a page receives its own controls' notifications and handles
// its settings itself), never both and never neither. The layouts are read from the shipped skin, so
// a control added to a layout without a route, a router row added for a control a page already
// handles, or a row left behind for a control no layout has, fails here.

#include "app/NotifyRouter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A control name in a table: exact, or an indexed name's prefix (ending in '_') followed by digits.
struct ControlName
{
    std::string_view type;
    std::string_view name;
};

// The controls the device pages handle themselves: the keyboard's and the mouse's settings, the mouse's
// DPI stages and the recoil panel (which the mouse page hands its notifications).
constexpr ControlName kPageControls[] = {
    // The keyboard page's "System" tab.
    {"selectchanged", "winlockflag_option"},
    {"selectchanged", "wflag_option"},
    {"selectchanged", "6flag_option"},
    {"selectchanged", "repeat_delay_check_"},
    {"selectchanged", "polling_rate_option_"}, // the keyboard's and the mouse's
    {"valuechanged", "repeat_rate_slider"},
    // The mouse page.
    {"selectchanged", "DPI_enable_check_"},
    {"selectchanged", "DPI_select_check_"},
    {"selectchanged", "correct_option_"},
    {"selectchanged", "pointer_precision_check"},
    {"selectchanged", "scrolls_page_check"},
    {"valuechanged", "DPI_slider_"},
    {"movevaluechanged", "DPI_slider_"},
    {"valuechanged", "pointer_speed_slider"},
    {"valuechanged", "scroll_speed_slider"},
    {"valuechanged", "double_click_slider"},
    {"killfocus", "DPI_edit_"},
    {"click", "shootdate_save_btn"},
    // The recoil panel.
    {"click", "bullet_selected_prev"},
    {"click", "bullet_selected_next"},
    {"click", "shootdate_reset_btn"},
    {"killfocus", "bullet_x_eidt"},
    {"killfocus", "bullet_y_eidt"},
    {"killfocus", "bullet_delay_eidt"},
    {"selectchanged", "bullet_x_check"},
    {"selectchanged", "bullet_y_check"},
    {"selectchanged", "shoot_gun_op_"},
    {"selectchanged", "bullet_op_"},
};

// Controls of the layouts that take no route by design, each for its reason.
constexpr ControlName kNoRoute[] = {
    {"killfocus", "repeat_input_richedit"}, // a box to try the key repeat in
    {"killfocus", "macro_edit_macroname"},  // read by the macro editor when it saves or renames
    {"killfocus", "macro_fixed_time_edit"}, // read by the macro editor when it records
    {"selectchanged", "macro_check_time"},  // read by the macro editor when it records
    {"killfocus", "mouse_x_left_edit"},     // read when a pointer move is inserted
    {"killfocus", "mouse_x_right_edit"},
    {"killfocus", "mouse_y_up_edit"},
    {"killfocus", "mouse_y_down_edit"},
    {"killfocus", "delay_edit"},               // an event's delay, kept by the macro list itself
    {"killfocus", "custom_eq_name_edit"},      // read when the custom equaliser is saved
    {"killfocus", "device_profile_name_edit"}, // read when the profile is renamed
    {"killfocus", "device_link_edit"},         // read when the profile is linked to a program
    {"click", "light_"},                       // the mouse pad's LEDs: a selection ends in click_select_end
    {"click", "gamemodebtn"},                  // caption buttons the layout keeps hidden
    {"click", "cloudbtn"},
    {"click", "smarteyesbtn"},
};

// Router rules whose control no shipped layout names.
constexpr std::string_view kRulesWithoutControl[] = {
    "macro_action",       "macro_delay",      // the macro list's rows and their delay edits, made in code
    "zentor_DPI_slider_", "zentor_DPI_edit_", // controls of layouts not shipped with this product
    "default_btn",                            // the factory-settings button of such layouts
    "R_light_slider",     "G_light_slider",
    "B_light_slider", // the capture program's colour sliders, likewise
};

// The notifications each kind of control reports a use with (an option is clicked, then selected).
const std::map<std::string, std::vector<std::string>, std::less<>> kUseTypes = {
    {"Option", {"selectchanged", "click"}},
    {"CheckBox", {"selectchanged", "click"}},
    {"Slider", {"valuechanged"}},
    {"Edit", {"killfocus"}},
    {"RichEdit", {"killfocus"}},
    {"Combo", {"itemselect"}},
    {"Button", {"click"}},
    {"DeviceKeyButton", {"click"}},
    {"HandImgButton", {"click"}},
    {"HandImgSelectButton", {"click"}},
    {"RedioMacroButton", {"click"}},
};

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// True when the control's name is the table's name, or its prefix with an index.
bool NameMatches(std::string_view control, std::string_view name)
{
    if (Lower(control) == Lower(name)) {
        return true;
    }
    if (name.empty() || name.back() != '_' || control.size() <= name.size() ||
        Lower(control.substr(0, name.size())) != Lower(name)) {
        return false;
    }
    const std::string_view rest = control.substr(name.size());
    return std::all_of(rest.begin(), rest.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool Listed(std::span<const ControlName> table, std::string_view type, std::string_view control)
{
    return std::any_of(table.begin(), table.end(),
                       [&](const ControlName& c) { return c.type == type && NameMatches(control, c.name); });
}

bool Routed(std::string_view type, std::string_view control)
{
    const NotifyTypeEntry* entry = CNotifyRouter::FindType(type);
    int index = 0;
    return entry && (CNotifyRouter::Match(entry->rules, control, index) ||
                     CNotifyRouter::Match(entry->after, control, index));
}

struct LayoutControl
{
    std::string file;
    std::string kind;
    std::string name;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The named controls of the main window's layouts: the window, the device pages and their panels.
std::vector<LayoutControl> MainWindowControls()
{
    const fs::path xml = fs::path(ORVANT_SOURCE_DIR) / "skin" / "XML";
    std::vector<fs::path> files = {xml / "main.xml"};
    for (const char* folder : {"DeviceXml", "CustomControlXML"}) {
        for (const fs::directory_entry& e : fs::directory_iterator(xml / folder)) {
            files.push_back(e.path());
        }
    }
    // The settings window's list item is not the main window's.
    std::erase_if(files, [](const fs::path& p) { return p.filename() == "device_Update_list_item.xml"; });
    const std::regex element(R"re(<([A-Za-z]+)\b[^>]*\bname="([^"]+)")re");
    std::vector<LayoutControl> controls;
    for (const fs::path& file : files) {
        const std::string text = ReadFile(file);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator();
             ++it) {
            if (kUseTypes.contains((*it)[1].str())) {
                controls.push_back({file.filename().string(), (*it)[1].str(), (*it)[2].str()});
            }
        }
    }
    return controls;
}

// Every name="…" of every shipped layout and menu.
std::set<std::string> AllLayoutNames()
{
    std::set<std::string> names;
    const std::regex attribute(R"re(\bname="([^"]+)")re");
    for (const fs::directory_entry& e :
         fs::recursive_directory_iterator(fs::path(ORVANT_SOURCE_DIR) / "skin" / "XML")) {
        if (e.path().extension() != ".xml") {
            continue;
        }
        const std::string text = ReadFile(e.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), attribute);
             it != std::sregex_iterator(); ++it) {
            names.insert((*it)[1].str());
        }
    }
    return names;
}

TEST(ControlRoutes, EveryControlOfTheLayoutsTakesExactlyOneRoute)
{
    const std::vector<LayoutControl> controls = MainWindowControls();
    ASSERT_GT(controls.size(), 100u); // the layouts were found and read
    for (const LayoutControl& control : controls) {
        SCOPED_TRACE(control.file + ": " + control.kind + " " + control.name);
        bool router = false, page = false, none = false;
        for (const std::string& type : kUseTypes.find(control.kind)->second) {
            router = router || Routed(type, control.name);
            page = page || Listed(kPageControls, type, control.name);
            none = none || Listed(kNoRoute, type, control.name);
        }
        EXPECT_FALSE(router && page) << "handled twice: by a router rule and by its page";
        EXPECT_TRUE(router || page || none) << "handled by nobody";
        EXPECT_FALSE(none && (router || page)) << "listed as taking no route, but it has one";
    }
}

TEST(ControlRoutes, PageControlsAreNeverRouted)
{
    // Every notification a page handles itself, also the ones the layout scan above does not derive
    // (the DPI slider's drag), passes the router untouched.
    for (const ControlName& control : kPageControls) {
        const std::string name = std::string(control.name) + (control.name.back() == '_' ? "2" : "");
        EXPECT_FALSE(Routed(control.type, name)) << control.type << " " << name;
    }
}

TEST(ControlRoutes, EveryRuleActsAndNamesAControlOfTheShippedLayouts)
{
    const std::set<std::string> names = AllLayoutNames();
    const auto present = [&](std::string_view rule) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& n) { return NameMatches(n, rule); });
    };
    const auto check = [&](std::string_view where, std::span<const RouteRule> rules) {
        for (const RouteRule& rule : rules) {
            SCOPED_TRACE(std::string(where) + " " + std::string(rule.name));
            EXPECT_NE(rule.handler, nullptr);
            if (rule.match == NameMatch::Any || rule.name == "root") {
                continue; // the window's own notifications
            }
            const bool elsewhere = std::find(std::begin(kRulesWithoutControl), std::end(kRulesWithoutControl),
                                             rule.name) != std::end(kRulesWithoutControl);
            EXPECT_NE(present(rule.name), elsewhere) << (elsewhere ? "now in a layout" : "no layout has it");
        }
    };
    for (const NotifyTypeEntry& entry : CNotifyRouter::Types()) {
        check(entry.type, entry.rules);
        check(entry.type, entry.after);
    }
    check("menu", CNotifyRouter::MenuItems());
}

} // namespace
