#pragma once
// CProfileKeyMap: a device's key map as the key assignment panel edits it (IDeviceKeyMap), shared by
// the keyboard and the mouse: the current profile's key list, changed key by key on the page, stored
// into the profile and saved with SaveKeyMap, written with the next apply. The device owns the list and
// its lock; after a change the page shows which keys carry another function than their own.
//
// UI thread; the list is guarded by the device's profile lock.

#include "devices/DeviceKeyMap.h"

#include <functional>
#include <mutex>
#include <vector>

class CProfileKeyMap final : public IDeviceKeyMap
{
public:
    struct Hooks
    {
        // The page shows the list again (the marks of reassigned keys).
        std::function<void()> refresh;
        // Stores the list in the current profile; called under the lock.
        std::function<void(const std::vector<KeyAssignmentEntry>&)> store;
        // Saves the profile file; false when it could not be written.
        std::function<bool()> commit;
    };

    CProfileKeyMap(std::recursive_mutex& lock, std::vector<KeyAssignmentEntry>& keys, Hooks hooks);

    bool GetKeyEntry(int position, KeyAssignmentEntry& entry) const override;
    bool SetKeyAssignment(int position, uint8_t type, uint8_t data1, uint8_t data2) override;
    std::vector<KeyAssignmentEntry> GetKeyMap() const override;
    void SetKeyMap(const std::vector<KeyAssignmentEntry>& keys) override;
    void SetEditedKey(int position) override { editedKey_ = position; }
    int GetEditedKey() const override { return editedKey_; }
    bool SaveKeyMap() override;

private:
    std::recursive_mutex& lock_;
    std::vector<KeyAssignmentEntry>& keys_;
    Hooks hooks_;
    int editedKey_ = -1;
};
