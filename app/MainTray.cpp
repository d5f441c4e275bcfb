#include "app/MainTray.h"

#include "dui/MenuWnd.h"
#include "platform/Autostart.h"
#include "platform/DebugOutput.h"

bool CMainTray::Create(dui::HWND receiver, dui::UINT iconResource, std::string_view toolTip)
{
    return m_icon.CreateTrayIcon(receiver, iconResource, toolTip);
}

void CMainTray::Delete()
{
    m_icon.DeleteTrayIcon();
}

bool CMainTray::OpenMenu(dui::POINT at, dui::CPaintManagerUI& owner)
{
    dui::CMenuWnd* menu = dui::CMenuWnd::CreateMenu("XML_MENU", at, &owner);
    if (!menu) {
        platform::DebugOutput("the tray menu could not be built\n");
        return false;
    }
    ++m_menus;
    dui::CPaintManagerUI* items = menu->GetPaintManager();
    if (auto* autostart =
            dynamic_cast<dui::CMenuElementUI*>(items ? items->FindControl(kAutostartItem) : nullptr)) {
        autostart->SetChecked(platform::IsAutostartEnabled());
    }
    return true;
}

bool CMainTray::OnMenuItem(const dui::MenuCmd& cmd)
{
    if (cmd.szName != kAutostartItem) {
        return false;
    }
    const bool done = platform::SetAutostart(cmd.bChecked);
    platform::DebugPrintf("start with the desktop %s%s\n", cmd.bChecked ? "on" : "off",
                          done ? "" : ": the autostart entry could not be changed");
    return true;
}
