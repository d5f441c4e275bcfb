#pragma once
// CMacroCommands: what the main window does with the macro editor of the current device page: its
// buttons, its event menu and its file dialogs, recording through the capture hook (the hook's key and
// mouse messages reach the editor here), saving after each editing step, keeping the key panel's macro
// names and the device's lists in step with the library, and deleting a macro from the library and
// from the key assignments of every profile of the device.
//
// UI thread only. A page without the editor does nothing.

#include "app/RouteTarget.h"
#include "dui/UIDefine.h"
#include "panels/HookRecords.h"

#include <functional>
#include <string_view>

class CNimbrelUSBDevice;
class CMacroControlUI;
class CDeviceHook;
class CProfileCommands;

class CMacroCommands
{
public:
    using ShowMessage = std::function<int(std::string_view text, bool isKey, int buttons)>;

    static constexpr const char* kFilterName = "Macro Files(*.mac)";
    static constexpr const char* kFilterPattern = "*.mac;";
    static constexpr const char* kNameTaken = "message_text_5";
    static constexpr const char* kNameBlank = "message_text_25";
    static constexpr const char* kConfirmDelete = "message_text_4";
    static constexpr const char* kConfirmKeysLoseMacro = "message_text_2";
    static constexpr const char* kNotAMacro = "message_text_macro_import";
    static constexpr const char* kExportFailed = "message_text_macro_export";

    // openEventMenu opens the event row's pop-up menu at the pointer.
    CMacroCommands(dui::HWND owner, ShowMessage showMessage, CDeviceHook& hook, CProfileCommands& profiles,
                   std::function<void()> openEventMenu);

    static CMacroControlUI* PanelOf(CNimbrelUSBDevice* device);
    // Points the device page's editor at the device's macro folder and reads the library, once.
    static void Prepare(CNimbrelUSBDevice* device);

    void Run(CNimbrelUSBDevice* device, MacroAction action, int argument);
    // The capture hook's messages while recording.
    void OnKeyMessage(CNimbrelUSBDevice* device, int captureMode, uint32_t message,
                      const KeyHookRecord& record);
    void OnMouseMessage(CNimbrelUSBDevice* device, int captureMode, uint32_t message,
                        const MouseHookRecord& record, dui::POINT clientOrigin);
    // Stops a recording (the device page went away, or capture was taken over).
    void StopRecording(CNimbrelUSBDevice* device);

private:
    void Record(CNimbrelUSBDevice* device, CMacroControlUI& panel, int argument);
    void InsertButton(CMacroControlUI& panel, int argument);
    void Rename(CNimbrelUSBDevice* device, CMacroControlUI& panel);
    void Import(CNimbrelUSBDevice* device, CMacroControlUI& panel);
    void Export(CMacroControlUI& panel);
    // The macro goes from the library and from every profile's keys (after confirmation).
    void DeleteEverywhere(CNimbrelUSBDevice* device, CMacroControlUI& panel);
    // The key panel's macro names and the device's lists follow the library.
    static void LibraryChanged(CNimbrelUSBDevice* device, CMacroControlUI& panel);

    dui::HWND owner_;
    ShowMessage showMessage_;
    CDeviceHook& hook_;
    CProfileCommands& profiles_;
    std::function<void()> openEventMenu_;
};
