#include "devices/ProfileKeyMap.h"

CProfileKeyMap::CProfileKeyMap(std::recursive_mutex& lock, std::vector<KeyAssignmentEntry>& keys, Hooks hooks)
    : lock_(lock), keys_(keys), hooks_(std::move(hooks))
{
}

bool CProfileKeyMap::GetKeyEntry(int position, KeyAssignmentEntry& entry) const
{
    std::lock_guard lock(lock_);
    if (position < 0 || position >= static_cast<int>(keys_.size()))
        return false;
    entry = keys_[static_cast<size_t>(position)];
    return true;
}

bool CProfileKeyMap::SetKeyAssignment(int position, uint8_t type, uint8_t data1, uint8_t data2)
{
    {
        std::lock_guard lock(lock_);
        if (position < 0 || position >= static_cast<int>(keys_.size()))
            return false;
        KeyAssignmentEntry& key = keys_[static_cast<size_t>(position)];
        key.Type = type;
        key.Param1 = data1;
        key.Param2 = data2;
    }
    if (hooks_.refresh)
        hooks_.refresh();
    return true;
}

std::vector<KeyAssignmentEntry> CProfileKeyMap::GetKeyMap() const
{
    std::lock_guard lock(lock_);
    return keys_;
}

void CProfileKeyMap::SetKeyMap(const std::vector<KeyAssignmentEntry>& keys)
{
    {
        std::lock_guard lock(lock_);
        keys_ = keys;
    }
    if (hooks_.refresh)
        hooks_.refresh();
}

bool CProfileKeyMap::SaveKeyMap()
{
    {
        std::lock_guard lock(lock_);
        if (hooks_.store)
            hooks_.store(keys_);
    }
    return hooks_.commit && hooks_.commit();
}
