#include "app/FocusProfiles.h"

#include "app/ProfileCommands.h"
#include "devices/NimbrelUSBDevice.h"
#include "dui/ResourceManager.h"
#include "dui/WindowMessages.h"
#include "panels/DeviceProfileUI.h"
#include "platform/DebugOutput.h"

namespace {
constexpr const char* kNotFollowed = "focus_not_followed";
} // namespace

void CFocusProfiles::Start(dui::HWND window, const DesktopFacts& facts)
{
    watcher_.Start(facts, [this, window](const FocusedProgram& focused) {
        bool first = false;
        {
            std::lock_guard lock(focusLock_);
            first = !latest_.has_value();
            latest_ = focused;
        }
        if (first)
            dui::PostMessage(window, kFocusMessage, 0, 0);
    });
}

void CFocusProfiles::Stop()
{
    watcher_.Stop();
}

int CFocusProfiles::IdOf(CNimbrelUSBDevice* device)
{
    auto [it, added] = ids_.try_emplace(device, static_cast<int>(ids_.size()));
    devices_[it->second] = device;
    return it->second;
}

void CFocusProfiles::DevicesChanged(const std::vector<CNimbrelUSBDevice*>& devices)
{
    for (CNimbrelUSBDevice* device : devices) {
        CDeviceProfileUI* panel = CProfileCommands::PanelOf(device);
        if (!panel)
            continue;
        panel->SetFocusNote(watcher_.IsFollowing()
                                ? std::string()
                                : dui::CResourceManager::GetInstance()->GetText(kNotFollowed, "text"));
        std::vector<CFocusProfileSwitcher::LinkedProfile> profiles;
        for (const CProfileList::Entry& entry : panel->List().Entries())
            profiles.push_back({entry.id, entry.links});
        ApplySwitches(switcher_.SetDevice(IdOf(device), std::move(profiles), panel->GetCurrentProfileId()));
    }
}

void CFocusProfiles::HandChosen(CNimbrelUSBDevice* device)
{
    CDeviceProfileUI* panel = CProfileCommands::PanelOf(device);
    if (panel)
        switcher_.HandChosen(IdOf(device), panel->GetCurrentProfileId());
}

void CFocusProfiles::OnFocusMessage()
{
    std::optional<FocusedProgram> focused;
    {
        std::lock_guard lock(focusLock_);
        focused.swap(latest_);
    }
    if (!focused)
        return;
    platform::DebugPrintf("focus: %s\n", focused->names.empty() ? "(none)" : focused->names.front().c_str());
    ApplySwitches(switcher_.FocusChanged(*focused));
}

void CFocusProfiles::ApplySwitches(const std::vector<CFocusProfileSwitcher::Switch>& switches)
{
    for (const CFocusProfileSwitcher::Switch& change : switches) {
        auto it = devices_.find(change.device);
        if (it == devices_.end())
            continue;
        CNimbrelUSBDevice* device = it->second;
        platform::DebugPrintf("focus switch: %s profile %s\n", device->GetTypeName().c_str(),
                              change.profileId.c_str());
        device->SetProfileId(change.profileId);
        device->ApplyCurrentProfile({});
    }
}

std::string CFocusProfiles::StatusText() const
{
    const std::string problem = watcher_.Problem();
    if (!watcher_.IsFollowing())
        return "none (" + problem + ")";
    return problem.empty() ? watcher_.Name() : watcher_.Name() + " (" + problem + ")";
}

void CFocusProfiles::RefreshStatus()
{
    if (IFocusBackend* backend = watcher_.Backend())
        backend->Refresh();
}
