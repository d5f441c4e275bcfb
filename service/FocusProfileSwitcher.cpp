/*
 * Keeps each device's linked profiles, hand choice and believed active profile, and turns a focus
 * change or a device update into the switches needed. Settle does the work for one device or for
 * all. The linked profile of the focused names, or else the hand choice, becomes a switch only
 * when it differs from the active one.
 */
#include "service/FocusProfileSwitcher.h"

#include "profiles/ProgramLinks.h"

#include <algorithm>

std::vector<std::string> ProgramNames(const std::vector<std::string>& candidates)
{
    std::vector<std::string> names;
    for (const std::string& candidate : candidates) {
        if (candidate.empty())
            continue;
        // Keeps the first of names that SameProgram counts as one, in their order, and drops empty
        // ones.
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return profiles::SameProgram(n, candidate); }))
            names.push_back(candidate);
    }
    return names;
}

std::vector<CFocusProfileSwitcher::Switch>
CFocusProfileSwitcher::SetDevice(int device, std::vector<LinkedProfile> profiles, std::string handChosen)
{
    auto [it, added] = devices_.try_emplace(device);
    Device& d = it->second;
    d.profiles = std::move(profiles);
    // A new device is taken to show its hand choice; a known one keeps its active profile, so
    // Settle compares with what it shows.
    if (added)
        d.active = handChosen;
    d.handChosen = std::move(handChosen);
    return Settle(device);
}

void CFocusProfileSwitcher::RemoveDevice(int device)
{
    devices_.erase(device);
}

void CFocusProfileSwitcher::HandChosen(int device, std::string profileId)
{
    auto it = devices_.find(device);
    if (it == devices_.end())
        return;
    it->second.handChosen = profileId;
    it->second.active = std::move(profileId);
}

std::vector<CFocusProfileSwitcher::Switch> CFocusProfileSwitcher::FocusChanged(const FocusedProgram& focused)
{
    focused_ = focused;
    return Settle(-1);
}

std::string CFocusProfileSwitcher::ActiveProfile(int device) const
{
    auto it = devices_.find(device);
    return it == devices_.end() ? std::string() : it->second.active;
}

std::string CFocusProfileSwitcher::LinkedProfileFor(int device, const std::vector<std::string>& names) const
{
    auto it = devices_.find(device);
    if (it == devices_.end())
        return {};
    for (const LinkedProfile& profile : it->second.profiles) {
        for (const std::string& program : profile.programs) {
            if (std::any_of(names.begin(), names.end(),
                            [&](const std::string& n) { return profiles::SameProgram(n, program); }))
                return profile.id;
        }
    }
    return {};
}

std::vector<CFocusProfileSwitcher::Switch> CFocusProfileSwitcher::Settle(int onlyDevice)
{
    std::vector<Switch> switches;
    for (auto& [id, device] : devices_) {
        if (onlyDevice >= 0 && id != onlyDevice)
            continue;
        std::string wanted = LinkedProfileFor(id, focused_.names);
        // Example: with hand choice "A" and profile "B" linked to "editor", focus on editor
        // switches to B, a second editor window asks for nothing, and focus elsewhere switches
        // back to A.
        if (wanted.empty())
            wanted = device.handChosen;
        // An empty wanted profile (no link and no hand choice) leaves the device as it is.
        if (wanted.empty() || wanted == device.active)
            continue;
        device.active = wanted;
        switches.push_back({id, std::move(wanted)});
    }
    return switches;
}
