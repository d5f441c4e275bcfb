#pragma once
// CDailyUpdateCheck: once a day, in the background, the main window asks the update service about what
// is installed; when something has an update, it shows the badge of the settings button. The check
// runs on a worker of its own and posts its finding to the window (message, wParam 1: an update
// exists, 0: none); the day of the last answered check is the one "updatetime.config" keeps.
//
// Start, Stop and IsDue on the owner's (UI) thread; the worker only posts. No locks.

#include "update/UpdateQuery.h"
#include "update/UpdateTarget.h"

#include "dui/UIDefine.h"
#include "platform/WorkerThread.h"

#include <string>
#include <vector>

class CDailyUpdateCheck
{
public:
    static constexpr uint32_t kStopLimitMs = 500;

    // True when a service is configured, no check runs and none was answered today.
    bool IsDue(const UpdateEndpoint& endpoint, const std::string& dataFolder) const;
    // Asks about the targets; false when a check already runs.
    bool Start(std::vector<UpdateTarget> targets, UpdateEndpoint endpoint, std::string dataFolder,
               dui::HWND window, dui::UINT message);
    void Stop();
    bool IsRunning() const { return worker_.IsRunning() && !worker_.HasEnded(); }

private:
    platform::WorkerThread worker_;
};
