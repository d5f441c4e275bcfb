#pragma once
// CFocusProfileSwitcher: which profile each device shows while a program has the focus. A device's
// profile linked to the focused program comes to the front; when the focus moves to a program without
// one, the profile chosen by hand comes back. The answer is a list of switches (device, profile): only
// a device whose profile changes gets one, so focus moving between programs that want the same profile
// (or back and forth faster than an apply settles, which the device's apply folds into one) asks for no
// apply beyond one per change of the wanted profile.
//
// Pure: no UI, no devices, no clock. The owner tells it the devices' profiles and hand choices, and the
// focus; it applies what comes back. UI thread (not thread-safe).

#include "service/FocusedProgram.h"

#include <map>
#include <string>
#include <vector>

class CFocusProfileSwitcher
{
public:
    struct LinkedProfile
    {
        std::string id;
        std::vector<std::string> programs;
    };
    struct Switch
    {
        int device = 0;
        std::string profileId;

        bool operator==(const Switch&) const = default;
    };

    // A device came or its profiles changed (links, or the list): its profiles in list order (the first
    // linked to a program wins) and the profile chosen by hand. Answers the switch the present focus
    // now asks for, if any.
    std::vector<Switch> SetDevice(int device, std::vector<LinkedProfile> profiles, std::string handChosen);
    void RemoveDevice(int device);
    // The user chose a profile: it is the device's profile now, and the one to come back to. No switch:
    // the choice is applied by whoever made it.
    void HandChosen(int device, std::string profileId);
    // The focus moved.
    std::vector<Switch> FocusChanged(const FocusedProgram& focused);

    // The profile the device shows now as far as the switcher knows; empty for an unknown device.
    std::string ActiveProfile(int device) const;
    // The linked profile of the device for the program names, or empty.
    std::string LinkedProfileFor(int device, const std::vector<std::string>& names) const;

private:
    struct Device
    {
        std::vector<LinkedProfile> profiles;
        std::string handChosen;
        std::string active;
    };
    std::vector<Switch> Settle(int onlyDevice);

    std::map<int, Device> devices_;
    FocusedProgram focused_;
};
