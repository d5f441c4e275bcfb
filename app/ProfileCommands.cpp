#include "app/ProfileCommands.h"

#include "app/MsgWnd.h"
#include "devices/NimbrelUSBDevice.h"
#include "dui/FileDialog.h"
#include "pages/DevicePageUI.h"
#include "panels/DeviceProfileUI.h"

namespace {

constexpr const char* kNameTaken = "message_text_5";
constexpr const char* kNameBlank = "message_text_25";
constexpr const char* kConfirmReset = "message_text_22";
constexpr const char* kConfirmDelete = "message_text_profile_delete";
constexpr const char* kOnlyProfile = "message_text_profile_only";
constexpr const char* kMacrosFailed = "message_text_7";
constexpr const char* kMacrosTooLong = "message_text_16";
constexpr const char* kKeyTableTooLong = "message_text_keytable";
constexpr const char* kNotAProfile = "message_text_profile_import";
constexpr const char* kExportFailed = "message_text_profile_export";
constexpr int kOneButton = 0;
constexpr int kTwoButtons = 1;

// The text of a key holding "%d", filled with the number (added in brackets when it has none).
std::string FilledText(const char* key, int number)
{
    std::string text = CMsgWnd::ResolveText(key);
    const size_t at = text.find("%d");
    const std::string digits = std::to_string(number);
    return at == std::string::npos ? text + " (" + digits + ")" : text.replace(at, 2, digits);
}

} // namespace

CProfileCommands::CProfileCommands(dui::HWND owner, ShowMessage showMessage,
                                   std::function<void()> resetAudioStyles)
    : owner_(owner), showMessage_(std::move(showMessage)), resetAudioStyles_(std::move(resetAudioStyles))
{
}

CDeviceProfileUI* CProfileCommands::PanelOf(CNimbrelUSBDevice* device)
{
    dui::CControlUI* panel = CDevicePageUI::ControlOf(device, CDeviceProfileUI::kItemName);
    return panel ? static_cast<CDeviceProfileUI*>(panel->GetInterface(CDeviceProfileUI::kClassName))
                 : nullptr;
}

void CProfileCommands::Run(CNimbrelUSBDevice* device, ProfileAction action)
{
    CDeviceProfileUI* panel = PanelOf(device);
    if (!panel)
        return;
    switch (action) {
    case ProfileAction::Add:
        panel->AddProfile();
        break;
    case ProfileAction::Delete:
        // A device keeps at least one profile: the last one is not offered for deleting (a yes would
        // do nothing), the user is told why. Any other is gone with its settings: asked first, as a
        // reset is.
        if (panel->GetProfileCount() < 2)
            showMessage_(kOnlyProfile, true, kOneButton);
        else if (showMessage_(kConfirmDelete, true, kTwoButtons) == 1)
            panel->DeleteProfile();
        break;
    case ProfileAction::Copy:
        panel->CopyProfile();
        break;
    case ProfileAction::Rename:
        Rename(*panel);
        break;
    case ProfileAction::Import:
        Import(*panel);
        break;
    case ProfileAction::Export:
        Export(*panel);
        break;
    case ProfileAction::Reset:
        Reset(device, *panel);
        break;
    case ProfileAction::ToggleMenu:
        panel->ToggleMenuPage(CDeviceProfileUI::kToolsPage);
        break;
    case ProfileAction::ToggleLinks:
        panel->ToggleMenuPage(CDeviceProfileUI::kLinksPage);
        break;
    case ProfileAction::Link:
    case ProfileAction::Unlink:
        break; // program links: CProgramLinkCommands, which opens menus over the window
    }
}

void CProfileCommands::Rename(CDeviceProfileUI& panel)
{
    const std::string name = panel.GetEditedName();
    if (name.empty())
        return;
    switch (panel.RenameProfile(name)) {
    case CProfileList::RenameResult::Duplicate:
        showMessage_(kNameTaken, true, kOneButton);
        break;
    case CProfileList::RenameResult::Blank:
        showMessage_(kNameBlank, true, kOneButton);
        break;
    case CProfileList::RenameResult::Renamed:
    case CProfileList::RenameResult::NotSaved: // the save failure report tells the user
        break;
    }
}

void CProfileCommands::Import(CDeviceProfileUI& panel)
{
    std::string path;
    if (panel.GetSelectedIndex() < 0 ||
        !dui::ShowOpenFileDialog(owner_, {{kFilterName, kFilterPattern}}, path))
        return;
    if (panel.ImportProfile(path) != CProfileList::ImportResult::Imported)
        showMessage_(kNotAProfile, true, kOneButton);
}

void CProfileCommands::Export(CDeviceProfileUI& panel)
{
    std::string path;
    if (panel.GetSelectedIndex() < 0 ||
        !dui::ShowSaveFileDialog(owner_, {{kFilterName, kFilterPattern}}, path, "json") || path.empty())
        return;
    if (!panel.ExportProfile(path))
        showMessage_(kExportFailed, true, kOneButton);
}

void CProfileCommands::Reset(CNimbrelUSBDevice* device, CDeviceProfileUI& panel)
{
    if (showMessage_(kConfirmReset, true, kTwoButtons) != 1 || !panel.ResetProfile())
        return;
    if (resetAudioStyles_)
        resetAudioStyles_();
    Apply(device);
}

void CProfileCommands::ApplyChosen(CNimbrelUSBDevice* device)
{
    CDeviceProfileUI* panel = PanelOf(device);
    if (!panel)
        return;
    panel->StoreChosen();
    Apply(device);
}

void CProfileCommands::ShowChosen(CNimbrelUSBDevice* device)
{
    if (CDeviceProfileUI* panel = PanelOf(device))
        panel->ShowChosenName();
}

void CProfileCommands::Apply(CNimbrelUSBDevice* device)
{
    CDeviceProfileUI* panel = PanelOf(device);
    if (!panel)
        return;
    device->SetProfileId(panel->GetCurrentProfileId());
    // A device that did not take the profile says so on its page; what does not fit is told here.
    device->ApplyCurrentProfile([show = showMessage_](const ProfileApplyOutcome& outcome) {
        if (outcome.macroResult == -1)
            show(kMacrosFailed, true, kOneButton);
        else if (outcome.macroResult != 0)
            show(FilledText(kMacrosTooLong, outcome.macroResult), false, kOneButton);
        if (outcome.keyTableExcess > 0)
            show(FilledText(kKeyTableTooLong, outcome.keyTableExcess), false, kOneButton);
    });
}
