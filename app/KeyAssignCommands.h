#pragma once
// CKeyAssignCommands: what the main window does with the key assignment panel of the current device
// page: a key chosen on the device picture is shown in the panel, the panel's code is stored in the
// device's key map as the user changes it ("editing" until it is cancelled or written), a key captured
// from the keyboard fills the keyboard key page, and "Write" saves the key map into the profile and
// applies it to the device (the profile commands tell what did not fit).
//
// UI thread only. A device without a key map (IDeviceKeyMap) or a page without the panel does nothing.

#include "app/RouteTarget.h"
#include "panels/HookRecords.h"

#include <functional>
#include <string_view>

class CNimbrelUSBDevice;
class CKeySetControlUI;
class CProfileCommands;
class IDeviceKeyMap;

class CKeyAssignCommands
{
public:
    using ShowMessage = std::function<int(std::string_view text, bool isKey, int buttons)>;

    // The message when the last left button of a mouse would be reassigned.
    static constexpr const char* kLastLeftButton = "message_text_6";
    // The function tab of the key page.
    static constexpr int kKeysTab = 2;

    CKeyAssignCommands(ShowMessage showMessage, CProfileCommands& profiles);

    static CKeySetControlUI* PanelOf(CNimbrelUSBDevice* device);
    static IDeviceKeyMap* KeyMapOf(CNimbrelUSBDevice* device);
    // Saves the device's key map in its profile. When the file cannot be written the key map is
    // loaded from the disk again (the window shows what is stored, the user is told by the save
    // failure report) and the answer is false: nothing unsaved is to be sent to the device.
    static bool SaveKeys(CNimbrelUSBDevice* device);
    // A mouse keeps one left button: true when the key at position is its only one.
    static bool IsOnlyLeftButton(const IDeviceKeyMap& keyMap, int position);

    void Run(CNimbrelUSBDevice* device, KeyPanelAction action, int argument);
    // A key from the capture hook (WM_HOOK_KEY_SINGLEKEY_MSG); ignored without a key panel.
    void OnCapturedKey(CNimbrelUSBDevice* device, const KeyHookRecord& record);
    // Whether a key's change waits to be written (the editing state).
    bool IsEditing() const { return editing_; }

private:
    void ChooseKey(CNimbrelUSBDevice* device, int position);
    void Update(CNimbrelUSBDevice* device);
    void Write(CNimbrelUSBDevice* device);
    void SetEditing(CKeySetControlUI& panel, bool editing);

    ShowMessage showMessage_;
    CProfileCommands& profiles_;
    bool editing_ = false;
};
