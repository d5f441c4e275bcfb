#pragma once
// CMainTray: the main window's tray icon and its menu. The icon posts UM_TRAY_NOTIFY to the window with
// the mouse message; a right click opens the menu (XML_MENU) a moment later, at the pointer, with the
// "start with the desktop" item ticked as the autostart entry stands. The menu's items come back as
// UM_MENU_ITEM_CLICK; the tray keeps the autostart item's own meaning, the window the rest.
//
// UI thread only; no locks.

#include "dui/TrayIcon.h"
#include "dui/UIDefine.h"

#include <string_view>

namespace dui {
class CPaintManagerUI;
struct MenuCmd;
} // namespace dui

class CMainTray
{
public:
    // The owner's timer between a right click and the menu, and its delay.
    static constexpr dui::UINT kTimerMenu = 1032;
    static constexpr dui::UINT kMenuDelayMs = 10;
    // The menu's checkable "start with the desktop" item.
    static constexpr std::string_view kAutostartItem = "autostart_menu";

    // Shows the icon; false where the desktop has no tray.
    bool Create(dui::HWND receiver, dui::UINT iconResource, std::string_view toolTip);
    void Delete();
    // True while the icon is in the tray: only then may the window hide in it.
    bool IsShown() const { return m_icon.GetState() == dui::CTrayIcon::State::kShown; }
    dui::CTrayIcon& Icon() { return m_icon; }
    // Opens the menu at the point; false when it could not be built.
    bool OpenMenu(dui::POINT at, dui::CPaintManagerUI& owner);
    // How many menus were opened.
    int MenuCount() const { return m_menus; }
    // The autostart item switches the autostart entry; false for every other item.
    static bool OnMenuItem(const dui::MenuCmd& cmd);

private:
    dui::CTrayIcon m_icon;
    int m_menus = 0;
};
