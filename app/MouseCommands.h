#pragma once
// CMouseCommands: what the main window does for the mouse page that needs the window: the recoil
// panel's import and export through the file dialogs (a file that is not a recoil table is refused
// with a message and changes nothing). A DPI stage's colour goes through the colour picker of the
// lighting commands (CLightCommands).
//
// UI thread only. A current device that is not a mouse, or a page without the recoil panel, does
// nothing.

#include "dui/UIDefine.h"
#include "profiles/RecoilTables.h"

#include <functional>
#include <string_view>

class CNimbrelUSBDevice;
class CNimbrelMouseDevice;
class CShootControlUI;

class CMouseCommands
{
public:
    using ShowMessage = std::function<int(std::string_view text, bool isKey, int buttons)>;

    static constexpr const char* kExportFailed = "message_text_shoot_export";

    CMouseCommands(dui::HWND owner, ShowMessage showMessage);

    static CNimbrelMouseDevice* MouseOf(CNimbrelUSBDevice* device);
    static CShootControlUI* RecoilPanelOf(CNimbrelUSBDevice* device);
    // The message key of a refused import.
    static const char* RefusalOf(recoil::TableCheck check);

    void RunRecoilFile(CNimbrelUSBDevice* device, bool import);

private:
    dui::HWND owner_;
    ShowMessage showMessage_;
};
