#pragma once
// CProgramLinkCommands: linking the chosen profile of the current device page to programs. "Link" takes
// the name typed in the panel's link edit; with the edit empty it opens a menu of the programs running
// now (with their applications' icons) and, in a sub-menu, the desktop's applications. "Unlink" opens
// a menu of the profile's programs. A menu item names its program after a prefix
// ("link_program:steam"), so a click, or the automation hook's "menu" command, needs nothing else.
//
// UI thread only.

#include "app/ProfileCommands.h"
#include "app/RouteTarget.h"
#include "service/DesktopEntries.h"
#include "service/ProcessNames.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dui {
class CPaintManagerUI;
}

class CProgramLinkCommands
{
public:
    static constexpr std::string_view kLinkItemPrefix = "link_program:";
    static constexpr std::string_view kUnlinkItemPrefix = "unlink_program:";
    // Menu lengths: the running programs shown, and the applications of the sub-menu.
    static constexpr size_t kMaxRunning = 40;
    static constexpr size_t kMaxApplications = 80;

    // Opens a menu from its layout text over the window; false when it could not be shown.
    using OpenMenu = std::function<bool(const std::string& xml)>;

    CProgramLinkCommands(OpenMenu openMenu, CProfileCommands::ShowMessage showMessage);

    // ProfileAction::Link or ::Unlink on the device's panel.
    void Run(CNimbrelUSBDevice* device, ProfileAction action);
    // A menu item of the two menus; false when the item is not one of theirs.
    bool MenuItem(CNimbrelUSBDevice* device, std::string_view itemName);

    // The menus' layouts. Names and texts are escaped for XML and shown as they are (not as keys).
    static std::string LinkMenuXml(const std::vector<RunningProgram>& running,
                                   const std::vector<DesktopApp>& apps);
    static std::string UnlinkMenuXml(const std::vector<std::string>& links);

private:
    OpenMenu openMenu_;
    CProfileCommands::ShowMessage showMessage_;
};
