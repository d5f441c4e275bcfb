/*
 * Carries out the key assignment panel's actions for a device page. Run checks that the page has a
 * key panel and the device has a key map, then dispatches. ChooseKey loads one entry into the
 * panel, with its current and default codes, the macro names and a caption, and records it as the
 * key map's edited key. Update builds a code from the panel and stores it under that edited key,
 * which turns editing on. Write saves through SaveKeys, applies the profile on success and turns
 * editing off. editing_ always changes together with the panel's edit buttons, through SetEditing.
 */
#include "app/KeyAssignCommands.h"

#include "app/ProfileCommands.h"
#include "devices/DeviceKeyMap.h"
#include "devices/DeviceKinds.h"
#include "devices/NimbrelUSBDevice.h"
#include "dui/ResourceManager.h"
#include "pages/DevicePageUI.h"
#include "panels/KeySetControlUI.h"
#include "profiles/MacroLibrary.h"

#include <vector>

namespace {

// The caption before the key being assigned ("Key: Esc").
constexpr const char* kKeyCaption = "key_caption_text";

// The left-button test compares Type and Param1 with these values and Param2 with zero; an entry
// that differs in any of the three counts as another function.
constexpr uint8_t kLeftButtonType = 0x10;
constexpr uint8_t kLeftButtonBit = 0x01;

// Packs the current assignment in the order Position, Type, Param1, Param2. DefaultCodeOf packs
// the Default fields the same way, so the panel gets both codes and can switch between them.
KeyFunctionCode CodeOf(const KeyAssignmentEntry& key)
{
    return {key.Position, key.Type, key.Param1, key.Param2};
}

KeyFunctionCode DefaultCodeOf(const KeyAssignmentEntry& key)
{
    return {key.DefaultPosition, key.DefaultType, key.DefaultParam1, key.DefaultParam2};
}

bool IsLeftButton(const KeyAssignmentEntry& key)
{
    return key.Type == kLeftButtonType && key.Param1 == kLeftButtonBit && key.Param2 == 0;
}

} // namespace

// Counts the left buttons at every position other than the given one. The answer is true only when
// the position is in range, its key is a left button and that count is zero. For example, with
// left buttons at 0 and 3, position 0 gives others = 1 and so false; with a left button only at 0,
// it gives true.
bool CKeyAssignCommands::IsOnlyLeftButton(const IDeviceKeyMap& keyMap, int position)
{
    const std::vector<KeyAssignmentEntry> keys = keyMap.GetKeyMap();
    int others = 0;
    for (size_t p = 0; p < keys.size(); ++p)
        if (IsLeftButton(keys[p]) && static_cast<int>(p) != position)
            ++others;
    return position >= 0 && position < static_cast<int>(keys.size()) &&
           IsLeftButton(keys[static_cast<size_t>(position)]) && others == 0;
}

namespace {

// A new library is loaded from the device's data folder on each call, so the names match what is
// on disk when a key is chosen, in the order Entries() returns them.
std::vector<std::string> MacroNamesOf(CNimbrelUSBDevice& device)
{
    CMacroLibrary library;
    library.SetFolder(device.DataFolder());
    library.Load();
    std::vector<std::string> names;
    for (const CMacroLibrary::Entry& entry : library.Entries())
        names.push_back(entry.name);
    return names;
}

} // namespace

CKeyAssignCommands::CKeyAssignCommands(ShowMessage showMessage, CProfileCommands& profiles)
    : showMessage_(std::move(showMessage)), profiles_(profiles)
{
}

CKeySetControlUI* CKeyAssignCommands::PanelOf(CNimbrelUSBDevice* device)
{
    // Null when the page has no control under the panel's item name; otherwise the interface
    // lookup's result is cast as it is.
    dui::CControlUI* panel = CDevicePageUI::ControlOf(device, CKeySetControlUI::kItemName);
    return panel ? static_cast<CKeySetControlUI*>(panel->GetInterface(CKeySetControlUI::kClassName))
                 : nullptr;
}

IDeviceKeyMap* CKeyAssignCommands::KeyMapOf(CNimbrelUSBDevice* device)
{
    return device ? static_cast<IDeviceKeyMap*>(device->GetInterface(IDeviceKeyMap::kInterfaceName))
                  : nullptr;
}

void CKeyAssignCommands::Run(CNimbrelUSBDevice* device, KeyPanelAction action, int argument)
{
    CKeySetControlUI* panel = PanelOf(device);
    // Both lookups are checked once here; ChooseKey and Update then dereference PanelOf and
    // KeyMapOf without checking again.
    if (!panel || !KeyMapOf(device))
        return;
    switch (action) {
    case KeyPanelAction::ChooseKey:
        ChooseKey(device, argument);
        break;
    case KeyPanelAction::Category:
        panel->OnCategoryChosen();
        break;
    case KeyPanelAction::MacroEnd:
        panel->OnMacroEndChosen();
        break;
    // A modifier changes the code at once, so it goes into the key map through Update straight
    // away.
    case KeyPanelAction::Modifier:
        panel->SelectModifier(argument);
        Update(device);
        break;
    case KeyPanelAction::Update:
        Update(device);
        break;
    // Only the panel shows the default code; the key map keeps its entry until an Update stores
    // the panel's code. Editing is on so the edit buttons are enabled.
    case KeyPanelAction::Default:
        panel->ShowDefaultCode();
        SetEditing(*panel, true);
        break;
    // Restores the panel's display and ends editing. Codes that an earlier Update already stored
    // in the key map are not reverted here.
    case KeyPanelAction::Cancel:
        panel->ShowCurrentCode();
        SetEditing(*panel, false);
        break;
    case KeyPanelAction::Write:
        Write(device);
        break;
    }
}

void CKeyAssignCommands::ChooseKey(CNimbrelUSBDevice* device, int position)
{
    // On the other tabs a key of the picture belongs to the lighting.
    if (device->GetFunctionTab() != kKeysTab)
        return;
    IDeviceKeyMap& keyMap = *KeyMapOf(device);
    KeyAssignmentEntry key{};
    // An invalid position leaves the panel and the edited key as they were.
    if (!keyMap.GetKeyEntry(position, key))
        return;
    const int kind = device->GetKind();
    // On both mouse kinds the last left button is not opened for editing; the message goes out
    // with isKey true and 0 buttons.
    if ((kind == kKindMouse || kind == kKindMouseReceiver) && IsOnlyLeftButton(keyMap, position)) {
        showMessage_(kLastLeftButton, true, 0);
        return;
    }
    CKeySetControlUI& panel = *PanelOf(device);
    panel.SetDeviceKind(kind);
    panel.SetMacroNames(MacroNamesOf(*device));
    // Set before the code is shown, so every later Update writes to this position.
    keyMap.SetEditedKey(position);
    const dui::CControlUI* button = CDevicePageUI::KeyButtonOf(*device, position);
    const std::string caption = dui::CResourceManager::GetInstance()->GetText(kKeyCaption, "text");
    // Uses the button's text, or the position number when there is no button or its text is empty;
    // position 5 without text gives the caption followed by " 5".
    panel.SetKeyCaption(
        caption + " " +
        (button && !button->GetText().empty() ? button->GetText() : std::to_string(position)));
    panel.ShowCode(CodeOf(key), DefaultCodeOf(key));
}

void CKeyAssignCommands::Update(CNimbrelUSBDevice* device)
{
    IDeviceKeyMap& keyMap = *KeyMapOf(device);
    CKeySetControlUI& panel = *PanelOf(device);
    // A negative edited key means no key has been chosen, so nothing is stored.
    if (keyMap.GetEditedKey() < 0)
        return;
    const KeyFunctionCode code = panel.BuildCode();
    // Editing turns on only when the key map accepts the type and data bytes.
    if (keyMap.SetKeyAssignment(keyMap.GetEditedKey(), code.type, code.data1, code.data2))
        SetEditing(panel, true);
}

bool CKeyAssignCommands::SaveKeys(CNimbrelUSBDevice* device)
{
    IDeviceKeyMap* keyMap = KeyMapOf(device);
    // No key map returns false and a successful save returns true. Only a failed save goes on to
    // reload the profile and reset the key map from GetKeyMap, then returns false.
    if (!keyMap || keyMap->SaveKeyMap())
        return keyMap != nullptr;
    device->LoadCurrentProfile();
    keyMap->SetKeyMap(keyMap->GetKeyMap()); // the page shows the keys as loaded
    return false;
}

void CKeyAssignCommands::Write(CNimbrelUSBDevice* device)
{
    // The profile is applied only after a successful save. Editing ends either way.
    if (SaveKeys(device))
        profiles_.Apply(device);
    SetEditing(*PanelOf(device), false);
}

void CKeyAssignCommands::SetEditing(CKeySetControlUI& panel, bool editing)
{
    editing_ = editing;
    panel.SetEditButtonsEnabled(editing);
}

void CKeyAssignCommands::OnCapturedKey(CNimbrelUSBDevice* device, const KeyHookRecord& record)
{
    CKeySetControlUI* panel = PanelOf(device);
    // Scan codes above 0xFF do not fit the byte the panel takes and are dropped.
    if (!panel || !KeyMapOf(device) || record.scanCode > 0xFF)
        return;
    // Bit 0 of the flags is passed as the panel's flag argument. The key map changes only when the
    // panel reports that it took the key.
    if (panel->CaptureKey(static_cast<uint8_t>(record.scanCode), (record.flags & 1) != 0))
        Update(device);
}
