#pragma once
// IDeviceKeyMap: what the key assignment panel's handlers need of a device with assignable keys (the
// keyboard and the mouse, through CProfileKeyMap): each key position's current and default assignment, the
// key being edited, changing one key, the whole list (macro deletion renumbers it), and saving the list
// into the current profile. A device answers GetInterface(kInterfaceName) with it.
//
// UI thread; the device guards the list with its profile lock.

#include "profiles/ProfileRecords.h"

#include <cstdint>
#include <string_view>
#include <vector>

class IDeviceKeyMap
{
public:
    static constexpr std::string_view kInterfaceName = "DeviceKeyMap";

    // The key's current and default assignment; false when the list has no such position.
    virtual bool GetKeyEntry(int position, KeyAssignmentEntry& entry) const = 0;
    // A new assignment for the key, in the list only (SaveKeyMap stores it); false when no such key.
    // The page marks keys whose assignment is not their default.
    virtual bool SetKeyAssignment(int position, uint8_t type, uint8_t data1, uint8_t data2) = 0;
    virtual std::vector<KeyAssignmentEntry> GetKeyMap() const = 0;
    virtual void SetKeyMap(const std::vector<KeyAssignmentEntry>& keys) = 0;
    // The key being edited; -1 when none.
    virtual void SetEditedKey(int position) = 0;
    virtual int GetEditedKey() const = 0;
    // Stores the list in the current profile and saves the profile file; false when the file could not
    // be written (the list then still holds the change: the owner loads the profile again).
    virtual bool SaveKeyMap() = 0;

protected:
    ~IDeviceKeyMap() = default;
};
