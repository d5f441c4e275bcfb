#include "app/MouseCommands.h"

#include "devices/NimbrelMouseDevice.h"
#include "dui/FileDialog.h"
#include "pages/DevicePageUI.h"
#include "panels/ShootControlUI.h"

namespace {

constexpr int kOneButton = 0;
constexpr const char* kShootExtension = "shoot";

} // namespace

CMouseCommands::CMouseCommands(dui::HWND owner, ShowMessage showMessage)
    : owner_(owner), showMessage_(std::move(showMessage))
{
}

CNimbrelMouseDevice* CMouseCommands::MouseOf(CNimbrelUSBDevice* device)
{
    return device ? static_cast<CNimbrelMouseDevice*>(device->GetInterface(CNimbrelMouseDevice::kClassName))
                  : nullptr;
}

CShootControlUI* CMouseCommands::RecoilPanelOf(CNimbrelUSBDevice* device)
{
    dui::CControlUI* panel =
        MouseOf(device) ? CDevicePageUI::ControlOf(device, CShootControlUI::kItemName) : nullptr;
    return panel ? static_cast<CShootControlUI*>(panel->GetInterface(CShootControlUI::kClassName)) : nullptr;
}

const char* CMouseCommands::RefusalOf(recoil::TableCheck check)
{
    switch (check) {
    case recoil::TableCheck::Ok:
        return nullptr;
    case recoil::TableCheck::WrongEventCount:
        return "message_text_shoot_count";
    case recoil::TableCheck::NegativeValue:
        return "message_text_shoot_negative";
    case recoil::TableCheck::NotATable:
    case recoil::TableCheck::NotRecoilPattern:
        break;
    }
    return "message_text_shoot_import";
}

void CMouseCommands::RunRecoilFile(CNimbrelUSBDevice* device, bool import)
{
    CShootControlUI* panel = RecoilPanelOf(device);
    if (!panel)
        return;
    const std::vector<dui::TFileFilter> filters{
        {CShootControlUI::kFilterName, CShootControlUI::kFilterPattern}};
    std::string path;
    if (import) {
        if (!dui::ShowOpenFileDialog(owner_, filters, path) || path.empty())
            return;
        if (const char* refusal = RefusalOf(panel->ImportGun(path)))
            showMessage_(refusal, true, kOneButton);
        return;
    }
    if (!dui::ShowSaveFileDialog(owner_, filters, path, kShootExtension) || path.empty())
        return;
    if (!panel->ExportGun(path))
        showMessage_(kExportFailed, true, kOneButton);
}
