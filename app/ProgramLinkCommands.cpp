#include "app/ProgramLinkCommands.h"

#include "panels/DeviceProfileUI.h"
#include "platform/DebugOutput.h"
#include "profiles/ProgramLinks.h"

#include <map>

namespace {

constexpr const char* kBadName = "message_text_link_name";
constexpr const char* kNoLinks = "message_text_no_links";
constexpr const char* kApplications = "applications_menu";
constexpr int kOneButton = 0;
constexpr int kMenuWidth = 240;
// The menus look like the program's other pop-up menus.
constexpr const char* kMenuStyle =
    "bkcolor=\"#FF1C1F26\" bordersize=\"1\" bordercolor=\"#FF2B2F3A\" inset=\"4,4,4,4\"";
constexpr const char* kItemStyle = "height=\"30\" textcolor=\"#FFE6E8EE\" hotbkcolor=\"#FF2A2E38\"";

std::string MenuStart()
{
    return "<Window><Menu width=\"" + std::to_string(kMenuWidth) + "\" " + kMenuStyle + ">\n";
}

std::string Escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One item naming a program; the icon file (a PNG) shows at its left.
std::string Item(std::string_view prefix, const std::string& program, const std::string& text,
                 const std::string& icon)
{
    std::string item = "<MenuElement name=\"" + Escaped(std::string(prefix) + program) + "\" text=\"" +
                       Escaped(text) + "\" resourcetext=\"false\" textpadding=\"34,0,8,0\" " + kItemStyle;
    // The image description quotes its file name with apostrophes and has no escape for one inside.
    if (!icon.empty() && icon.find('\'') == std::string::npos)
        item += " foreimage=\"file=&apos;" + Escaped(icon) + "&apos; dest=&apos;8,4,28,24&apos;\"";
    return item + " />\n";
}

} // namespace

CProgramLinkCommands::CProgramLinkCommands(OpenMenu openMenu, CProfileCommands::ShowMessage showMessage)
    : openMenu_(std::move(openMenu)), showMessage_(std::move(showMessage))
{
}

std::string CProgramLinkCommands::LinkMenuXml(const std::vector<RunningProgram>& running,
                                              const std::vector<DesktopApp>& apps)
{
    std::map<std::string, std::string> icons;
    for (const DesktopApp& app : apps) {
        if (!app.iconFile.empty())
            icons.try_emplace(app.program, app.iconFile);
    }
    std::string xml = MenuStart();
    size_t shown = 0;
    for (const RunningProgram& program : running) {
        if (shown++ == kMaxRunning)
            break;
        const auto icon = icons.find(program.name);
        xml += Item(kLinkItemPrefix, program.name, program.name, icon == icons.end() ? "" : icon->second);
    }
    if (!apps.empty()) {
        xml += "<MenuElement name=\"link_applications\" text=\"" + std::string(kApplications) +
               "\" textpadding=\"34,0,8,0\" " + kItemStyle + ">\n";
        for (size_t i = 0; i < apps.size() && i < kMaxApplications; ++i)
            xml += Item(kLinkItemPrefix, apps[i].program, apps[i].name, apps[i].iconFile);
        xml += "</MenuElement>\n";
    }
    return xml + "</Menu></Window>";
}

std::string CProgramLinkCommands::UnlinkMenuXml(const std::vector<std::string>& links)
{
    std::string xml = MenuStart();
    for (const std::string& link : links)
        xml += Item(kUnlinkItemPrefix, link, link, "");
    return xml + "</Menu></Window>";
}

void CProgramLinkCommands::Run(CNimbrelUSBDevice* device, ProfileAction action)
{
    CDeviceProfileUI* panel = CProfileCommands::PanelOf(device);
    if (!panel || panel->GetSelectedIndex() < 0)
        return;
    if (action == ProfileAction::Unlink) {
        const std::vector<std::string> links = panel->ChosenLinks();
        if (links.empty())
            showMessage_(kNoLinks, true, kOneButton);
        else if (!openMenu_(UnlinkMenuXml(links)))
            platform::DebugOutput("the unlink menu could not be built\n");
        return;
    }
    if (action != ProfileAction::Link)
        return;
    const std::string typed = panel->GetLinkEditText();
    if (!typed.empty()) {
        if (!panel->LinkProgram(typed))
            showMessage_(kBadName, true, kOneButton);
        return;
    }
    const std::vector<RunningProgram> running = RunningPrograms();
    const std::vector<DesktopApp> apps = DesktopApplications(XdgDataFolders());
    if (openMenu_(LinkMenuXml(running, apps)))
        platform::DebugPrintf("link menu: %zu running programs, %zu applications\n", running.size(),
                              apps.size());
    else
        platform::DebugOutput("the link menu could not be built\n");
}

bool CProgramLinkCommands::MenuItem(CNimbrelUSBDevice* device, std::string_view itemName)
{
    const bool link = itemName.starts_with(kLinkItemPrefix);
    if (!link && !itemName.starts_with(kUnlinkItemPrefix))
        return false;
    const std::string_view program = itemName.substr((link ? kLinkItemPrefix : kUnlinkItemPrefix).size());
    CDeviceProfileUI* panel = CProfileCommands::PanelOf(device);
    if (!panel)
        return true;
    const bool done = link ? panel->LinkProgram(program) : panel->UnlinkProgram(program);
    platform::DebugPrintf("profile %s %s: %s\n", link ? "linked to" : "unlinked from",
                          std::string(program).c_str(), done ? "done" : "failed");
    return true;
}
