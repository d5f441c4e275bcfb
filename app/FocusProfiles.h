#pragma once
// CFocusProfiles: profiles that follow the focused program. It runs the focus watcher (service/) and
// the switcher that decides which profile each device shows, and applies a switch the way a profile
// chosen in the panel is applied (the device's apply, which supersedes one running and folds requests
// that wait into one), without changing the panel's choice: that stays the profile to come back to.
//
// The watcher's reports may come from its thread: the latest one is kept (so a burst of focus changes
// is taken as one) and the window is told with kFocusMessage, whose handler calls OnFocusMessage.
//
// UI thread, but for the report function. Locks: focusLock_ (owner: this object) guards the latest
// report; nothing is called while it is held.

#include "dui/UIDefine.h"
#include "platform/WindowMessages.h"
#include "service/FocusProfileSwitcher.h"
#include "service/FocusWatcher.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CNimbrelUSBDevice;

class CFocusProfiles
{
public:
    static constexpr dui::UINT kFocusMessage = UM_FOCUS_CHANGED;

    // Starts following the focus on the desktop; the window receives kFocusMessage.
    void Start(dui::HWND window, const DesktopFacts& facts);
    void Stop();

    // The devices with a profile panel, their links and choices read again (set-up, attach, a change
    // of links or of the list); a device whose linked program has the focus switches now.
    void DevicesChanged(const std::vector<CNimbrelUSBDevice*>& devices);
    // The user chose the device's profile in its panel.
    void HandChosen(CNimbrelUSBDevice* device);
    // kFocusMessage: the latest focus, switched to.
    void OnFocusMessage();

    const CFocusWatcher& Watcher() const { return watcher_; }
    // What the panel and the settings window say: the back end, or why the focus is not followed.
    std::string StatusText() const;
    // Asks the back end again what keeps it from working (the answer may come later).
    void RefreshStatus();

private:
    void ApplySwitches(const std::vector<CFocusProfileSwitcher::Switch>& switches);
    int IdOf(CNimbrelUSBDevice* device);

    CFocusWatcher watcher_;
    CFocusProfileSwitcher switcher_;
    std::map<CNimbrelUSBDevice*, int> ids_;
    std::map<int, CNimbrelUSBDevice*> devices_;
    std::mutex focusLock_;
    std::optional<FocusedProgram> latest_; // guarded by focusLock_
};
