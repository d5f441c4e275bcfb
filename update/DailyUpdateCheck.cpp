#include "update/DailyUpdateCheck.h"

#include "update/HttpClient.h"
#include "update/UpdateCheckDate.h"

#include "dui/WindowMessages.h"
#include "platform/DebugOutput.h"

bool CDailyUpdateCheck::IsDue(const UpdateEndpoint& endpoint, const std::string& dataFolder) const
{
    return !endpoint.baseUrl.empty() && !IsRunning() && StoredLastCheckDate(dataFolder) != TodayText();
}

bool CDailyUpdateCheck::Start(std::vector<UpdateTarget> targets, UpdateEndpoint endpoint,
                              std::string dataFolder, dui::HWND window, dui::UINT message)
{
    if (IsRunning()) {
        return false;
    }
    if (worker_.IsRunning()) {
        worker_.Stop(kStopLimitMs); // the last check ended; its thread is collected here
    }
    return worker_.Start([targets = std::move(targets), endpoint = std::move(endpoint),
                          dataFolder = std::move(dataFolder), window, message](platform::Event& stop) {
        bool available = false;
        bool answered = false;
        for (const UpdateTarget& target : targets) {
            const UpdateInfo info =
                CheckUpdate(endpoint, MakeAppKey(target), target.version, target.IsHexVersion(), &stop);
            if (stop.IsSet()) {
                return;
            }
            const bool answer = !info.name.empty() && info.name != CHttpClient::kNoLinkServer;
            answered = answered || answer;
            available = available || (answer && info.status == kUpdateAvailable);
        }
        if (answered) {
            WriteLastCheckDate(dataFolder);
        }
        platform::DebugPrintf("daily update check: %s\n", available ? "update available" : "nothing new");
        dui::PostMessage(window, message, available ? 1 : 0, 0);
    });
}

void CDailyUpdateCheck::Stop()
{
    if (worker_.IsRunning()) {
        worker_.Stop(kStopLimitMs);
    }
}
