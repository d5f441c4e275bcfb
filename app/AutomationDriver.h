#pragma once
// The program's automation hook for end-to-end tests. When ORVANT_AUTOMATION=1 is in the environment,
// a data copy of record type kRecordType sent to the main window carries one command line:
//   click NAME          clicks the control
//   select NAME INDEX   chooses an item of a list or combo box (or a tab page)
//   text NAME VALUE     types the value (the rest of the line) into the control
//   get NAME            writes the control's text
//   state NAME          writes whether the control takes input and its tool tip
//   input key CODE down|up, input button N down|up
//                       a key (Linux input event code) or mouse button (1 left ... 5 forward) as the
//                       desktop would deliver it to the capture hook; fails while no capture runs
//   menu NAME           chooses the item of the tray menu (or a pop-up menu) as a click on it does
//   notify TYPE NAME    the notification TYPE ("click", "selectchanged", ...) as the control NAME would
//                       send it, routed by the window whether or not its layout has such a control
// Each command writes one debug line: "automation: ok COMMAND", "automation: failed COMMAND" or, for
// get, "automation: NAME=TEXT", for state, "automation: NAME enabled=0|1 tip=TEXT". Commands run after the
// data copy's sender has been released, in the order they came, so one that opens a modal window holds nobody
// up: while it is open (a message box, the colour picker, the music window, the settings window) the commands
// act on its controls.
//
// UI thread only.

#include "dui/UIDefine.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

class CAutomationDriver
{
public:
    static constexpr uint64_t kRecordType = 0x4F41;

    // True when the environment asks for the hook.
    static bool IsEnabled();

    // Keeps a command for RunQueued; false when the hook is off.
    bool Queue(std::string_view command);
    // Runs the kept commands on the window's controls.
    void RunQueued(dui::HWND window);
    // Routes a notification by type and control name (the "notify" command); false when none matched.
    using Router = std::function<bool(std::string_view type, std::string_view name)>;
    void SetRouter(Router router) { router_ = std::move(router); }

private:
    void Run(dui::HWND window, const std::string& command);

    std::deque<std::string> queue_;
    Router router_;
};
