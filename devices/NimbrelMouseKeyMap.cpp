// The mouse's button map as the key assignment panel edits it: the current profile's key list, changed
// key by key on the page, saved into the profile and written with the next apply. UI thread; the list
// is guarded by the profile lock.

#include "devices/NimbrelMouseDevice.h"

#include <mutex>

bool CNimbrelMouseDevice::GetKeyEntry(int position, KeyAssignmentEntry& entry) const
{
    std::lock_guard lock(profileLock_);
    if (position < 0 || position >= static_cast<int>(keyList_.size()))
        return false;
    entry = keyList_[static_cast<size_t>(position)];
    return true;
}

bool CNimbrelMouseDevice::SetKeyAssignment(int position, uint8_t type, uint8_t data1, uint8_t data2)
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
    RefreshKeyMarks();
    return true;
}

std::vector<KeyAssignmentEntry> CNimbrelMouseDevice::GetKeyMap() const
{
    return GetKeyList();
}

void CNimbrelMouseDevice::SetKeyMap(const std::vector<KeyAssignmentEntry>& keys)
{
    {
        std::lock_guard lock(profileLock_);
        keyList_ = keys;
    }
    RefreshKeyMarks();
}

void CNimbrelMouseDevice::SetEditedKey(int position)
{
    editedKey_ = position;
}

int CNimbrelMouseDevice::GetEditedKey() const
{
    return editedKey_;
}

void CNimbrelMouseDevice::SaveKeyMap()
{
    {
        std::lock_guard lock(profileLock_);
        profile_.SetKeyList(keyList_);
    }
    CommitProfile();
}
