/*
 * Carries out the macro panel's actions. Run first lets Prepare load the panel's macro list from
 * the device's data folder, once. An action then either finishes on its own and returns, or edits
 * the events and falls through to a final SaveMacro. Recording goes through CDeviceHook: Record
 * stops any earlier recording, starts the panel and then the hook, and the hook's key and mouse
 * messages reach the panel only while it records. Adding, renaming, importing and deleting end in
 * LibraryChanged, which refreshes the key panel's macro names and the device's lists. Deleting
 * also removes the macro from the other profiles and from the current key map.
 */
#include "app/MacroCommands.h"

#include "app/DeviceHook.h"
#include "app/KeyAssignCommands.h"
#include "app/ProfileCommands.h"
#include "devices/DeviceKeyMap.h"
#include "devices/NimbrelUSBDevice.h"
#include "dui/FileDialog.h"
#include "pages/DevicePageUI.h"
#include "panels/DeviceProfileUI.h"
#include "panels/KeySetControlUI.h"
#include "panels/MacroControlUI.h"
#include "profiles/BasicProfiledata.h"
#include "profiles/MacroLibrary.h"

#include <algorithm>
#include <vector>

namespace {

// Button counts passed to showMessage_, and the event kinds that InsertButton reads from its
// argument.
constexpr int kOneButton = 0;
constexpr int kTwoButtons = 1;
constexpr int kPress = 0, kRelease = 1, kClick = 2;

} // namespace

CMacroCommands::CMacroCommands(dui::HWND owner, ShowMessage showMessage, CDeviceHook& hook,
                               CProfileCommands& profiles, std::function<void()> openEventMenu)
    : owner_(owner), showMessage_(std::move(showMessage)), hook_(hook), profiles_(profiles),
      openEventMenu_(std::move(openEventMenu))
{
}

CMacroControlUI* CMacroCommands::PanelOf(CNimbrelUSBDevice* device)
{
    dui::CControlUI* panel = CDevicePageUI::ControlOf(device, CMacroControlUI::kItemName);
    return panel ? static_cast<CMacroControlUI*>(panel->GetInterface(CMacroControlUI::kClassName)) : nullptr;
}

// The folder is set only while it is empty, so the list loads once per panel and later calls do
// nothing.
void CMacroCommands::Prepare(CNimbrelUSBDevice* device)
{
    CMacroControlUI* panel = PanelOf(device);
    if (!panel || !panel->MacroFolder().empty())
        return;
    panel->SetMacroFolder(device->DataFolder());
    panel->LoadMacroList();
}

void CMacroCommands::Run(CNimbrelUSBDevice* device, MacroAction action, int argument)
{
    Prepare(device);
    CMacroControlUI* panel = PanelOf(device);
    if (!panel)
        return;
    switch (action) {
    case MacroAction::Record:
        Record(device, *panel, argument);
        return;
    case MacroAction::StopRecording:
        StopRecording(device);
        return;
    case MacroAction::Add:
        if (!panel->AddMacro().empty())
            LibraryChanged(device, *panel);
        return;
    case MacroAction::Delete:
        DeleteEverywhere(device, *panel);
        return;
    case MacroAction::Rename:
        Rename(device, *panel);
        return;
    case MacroAction::Cancel:
        panel->UndoEdit();
        return;
    case MacroAction::Import:
        Import(device, *panel);
        return;
    case MacroAction::Export:
        Export(*panel);
        return;
    case MacroAction::Choose:
        panel->ShowMacroEvents();
        return;
    case MacroAction::EventMenu:
        if (openEventMenu_)
            openEventMenu_();
        return;
    // These actions change nothing here and only reach the SaveMacro below.
    case MacroAction::Save:
    case MacroAction::DelayEdited:
        break;
    case MacroAction::Up:
        panel->MoveEventUp();
        break;
    case MacroAction::Down:
        panel->MoveEventDown();
        break;
    case MacroAction::Top:
        panel->MoveEventToTop();
        break;
    case MacroAction::Bottom:
        panel->MoveEventToBottom();
        break;
    case MacroAction::DeleteEvent:
        panel->DeleteEvent();
        break;
    case MacroAction::DeleteAll:
        panel->DeleteAllEvents();
        break;
    case MacroAction::InsertMove:
        // Out-of-range arguments are clamped to the nearest movement: 7 gives 3 and -1 gives 0.
        panel->InsertMovement(static_cast<CMacroControlUI::Movement>(std::clamp(argument, 0, 3)));
        break;
    case MacroAction::InsertButton:
        InsertButton(*panel, argument);
        break;
    }
    // Each event edit is saved at once.
    panel->SaveMacro();
}

void CMacroCommands::Record(CNimbrelUSBDevice* device, CMacroControlUI& panel, int argument)
{
    StopRecording(device);
    // With no macro chosen (an empty list) the recording goes into a new one, not into nothing.
    if (panel.GetSelectedMacroIndex() < 0) {
        if (panel.AddMacro().empty())
            return;
        LibraryChanged(device, panel);
    }
    // The low byte is the delay mode, with 0 meaning the panel's chosen mode; the higher bits are
    // the capture mode. For example, 0x0203 gives delay mode 3 and capture mode 2.
    const int delayMode = argument & 0xFF;
    const int captureMode = argument >> 8;
    panel.StartRecording(delayMode == 0 ? panel.ChosenDelayMode() : delayMode);
    // The hook starts after the panel is recording, because OnKeyMessage and OnMouseMessage drop
    // events while it is not.
    hook_.Start(0, captureMode, true, true);
}

void CMacroCommands::StopRecording(CNimbrelUSBDevice* device)
{
    CMacroControlUI* panel = PanelOf(device);
    // Only the macro capture modes are stopped; other uses of the hook keep running. This happens
    // before the panel check, so the hook stops even without a panel.
    if (hook_.Mode() >= CDeviceHook::kKeyMacro && hook_.Mode() <= CDeviceHook::kKeyMacroReplace)
        hook_.Stop();
    if (!panel || !panel->IsRecording())
        return;
    panel->StopRecording();
    panel->SaveMacro();
}

void CMacroCommands::OnKeyMessage(CNimbrelUSBDevice* device, int captureMode, uint32_t message,
                                  const KeyHookRecord& record)
{
    if (CMacroControlUI* panel = PanelOf(device); panel && panel->IsRecording())
        panel->OnKeyEvent(captureMode, message, record);
}

void CMacroCommands::OnMouseMessage(CNimbrelUSBDevice* device, int captureMode, uint32_t message,
                                    const MouseHookRecord& record, dui::POINT clientOrigin)
{
    if (CMacroControlUI* panel = PanelOf(device); panel && panel->IsRecording())
        panel->OnMouseEvent(captureMode, message, record, clientOrigin);
}

void CMacroCommands::InsertButton(CMacroControlUI& panel, int argument)
{
    // The same packing as Record: the low byte is the button and the rest is the kind. 0x0201 is a
    // click on button 1, inserted as a press and then a release. Any other kind inserts nothing.
    const auto button = static_cast<uint8_t>(argument & 0xFF);
    const int kind = argument >> 8;
    if (kind == kPress || kind == kClick)
        panel.InsertMouseButton(button, true);
    if (kind == kRelease || kind == kClick)
        panel.InsertMouseButton(button, false);
}

void CMacroCommands::Rename(CNimbrelUSBDevice* device, CMacroControlUI& panel)
{
    // A blank name reports kNameBlank. A position with no name reports kNameTaken. A returned name
    // means the library changed. Any other outcome does nothing.
    const CMacroControlUI::RenameOutcome outcome = panel.RenameMacro();
    if (outcome.result == CMacroLibrary::RenameResult::Blank)
        showMessage_(kNameBlank, true, kOneButton);
    else if (outcome.position >= 0 && outcome.name.empty())
        showMessage_(kNameTaken, true, kOneButton);
    else if (!outcome.name.empty())
        LibraryChanged(device, panel);
}

void CMacroCommands::Import(CNimbrelUSBDevice* device, CMacroControlUI& panel)
{
    std::string path;
    // A cancelled dialog changes nothing.
    if (!dui::ShowOpenFileDialog(owner_, {{kFilterName, kFilterPattern}}, path))
        return;
    // An empty result means the file was not taken as a macro.
    if (panel.ImportMacro(path).empty())
        showMessage_(kNotAMacro, true, kOneButton);
    else
        LibraryChanged(device, panel);
}

void CMacroCommands::Export(CMacroControlUI& panel)
{
    std::string path;
    // Needs a selected macro and a non-empty path; "mac" is passed as the save dialog's extension.
    if (panel.GetSelectedMacroIndex() < 0 ||
        !dui::ShowSaveFileDialog(owner_, {{kFilterName, kFilterPattern}}, path, "mac") || path.empty())
        return;
    // What the rows hold is what goes out.
    panel.SaveMacro();
    if (!panel.ExportMacro(path))
        showMessage_(kExportFailed, true, kOneButton);
}

void CMacroCommands::DeleteEverywhere(CNimbrelUSBDevice* device, CMacroControlUI& panel)
{
    // Key entries refer to a macro by this index in Param1.
    const int deleted = panel.GetSelectedMacroIndex();
    if (deleted < 0)
        return;
    IDeviceKeyMap* keyMap = CKeyAssignCommands::KeyMapOf(device);
    std::vector<KeyAssignmentEntry> keys = keyMap ? keyMap->GetKeyMap() : std::vector<KeyAssignmentEntry>{};
    const bool played = std::any_of(keys.begin(), keys.end(), [&](const KeyAssignmentEntry& key) {
        return PlaysMacro(key) && key.Param1 == deleted;
    });
    // One question, asked before any profile changes so that "no" leaves every profile as it was: the
    // one that names the keys of this profile when some play the macro.
    if (showMessage_(played ? kConfirmKeysLoseMacro : kConfirmDelete, true, kTwoButtons) != 1)
        return;
    // The current profile is left out here because its keys are handled through the key map below.
    if (CDeviceProfileUI* profiles = CProfileCommands::PanelOf(device)) {
        std::vector<std::string> others;
        const int current = profiles->GetSelectedIndex();
        for (int i = 0; i < profiles->GetProfileCount(); ++i)
            if (i != current)
                others.push_back(profiles->GetProfileFilePath(i));
        // One profile object serves as the working object for all the other profiles.
        CBasicProfiledata other;
        RemoveMacroFromProfiles(other, others, deleted);
    }
    // The key map is rewritten and saved only when some key lost the macro, and the profile is
    // applied only after a successful save.
    if (keyMap && RemoveMacroFromKeys(keys, deleted)) {
        keyMap->SetKeyMap(keys);
        if (CKeyAssignCommands::SaveKeys(device))
            profiles_.Apply(device);
    }
    // The macro leaves the library only after the profiles and the keys no longer use it; the
    // names are then refreshed.
    panel.DeleteMacro();
    LibraryChanged(device, panel);
}

void CMacroCommands::LibraryChanged(CNimbrelUSBDevice* device, CMacroControlUI& panel)
{
    // The key panel gets the library's names so that its macro choices match the list.
    if (CKeySetControlUI* keys = CKeyAssignCommands::PanelOf(device))
        keys->SetMacroNames(panel.MacroNames());
    device->LoadLists();
}
