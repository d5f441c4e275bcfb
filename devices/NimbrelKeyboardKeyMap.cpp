// The keyboard's key map as the key assignment panel edits it: the current profile's key list, changed
// key by key on the page, saved into the profile and written with the next apply. UI thread; the list
// is guarded by the profile lock.

#include "devices/NimbrelKeyboardDevice.h"

#include <mutex>

bool CNimbrelKeyboardDevice::GetKeyEntry(int position, KeyAssignmentEntry& entry) const
{
    std::lock_guard lock(profileLock_);
    if (position < 0 || position >= static_cast<int>(keyList_.size()))
        return false;
    entry = keyList_[static_cast<size_t>(position)];
    return true;
}

bool CNimbrelKeyboardDevice::SetKeyAssignment(int position, uint8_t type, uint8_t data1, uint8_t data2)
{
    {
        std::lock_guard lock(profileLock_);
        if (position < 0 || position >= static_cast<int>(keyList_.size()))
            return false;
        KeyAssignmentEntry& key = keyList_[static_cast<size_t>(position)];
        key.Type = type;
        key.Param1 = data1;
        key.Param2 = data2;
    }
    RefreshKeyButtons();
    return true;
}

std::vector<KeyAssignmentEntry> CNimbrelKeyboardDevice::GetKeyMap() const
{
    return GetKeyList();
}

void CNimbrelKeyboardDevice::SetKeyMap(const std::vector<KeyAssignmentEntry>& keys)
{
    {
        std::lock_guard lock(profileLock_);
        keyList_ = keys;
    }
    RefreshKeyButtons();
}

void CNimbrelKeyboardDevice::SetEditedKey(int position)
{
    editedKey_ = position;
}

int CNimbrelKeyboardDevice::GetEditedKey() const
{
    return editedKey_;
}

void CNimbrelKeyboardDevice::SaveKeyMap()
{
    {
        std::lock_guard lock(profileLock_);
        profile_.SetKeyList(keyList_);
    }
    CommitProfile();
}
