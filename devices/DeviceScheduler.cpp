#include "devices/DeviceScheduler.h"

#include <algorithm>

bool CDeviceScheduler::Schedule(std::string_view key, uint32_t dueTick, Job job)
{
    if (key.empty() || !job)
        return false;
    Cancel(key);
    entries_.push_back({std::string(key), dueTick, std::move(job)});
    return true;
}

bool CDeviceScheduler::Cancel(std::string_view key)
{
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    if (it == entries_.end())
        return false;
    entries_.erase(it);
    return true;
}

bool CDeviceScheduler::IsScheduled(std::string_view key) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
}

std::vector<CDeviceScheduler::Entry> CDeviceScheduler::TakeDue(uint32_t now)
{
    std::vector<Entry> due;
    const auto firstLater = std::stable_partition(
        entries_.begin(), entries_.end(), [&](const Entry& e) { return Distance(now, e.dueTick) <= 0; });
    due.assign(std::make_move_iterator(entries_.begin()), std::make_move_iterator(firstLater));
    entries_.erase(entries_.begin(), firstLater);
    std::stable_sort(due.begin(), due.end(), [&](const Entry& a, const Entry& b) {
        return Distance(now, a.dueTick) < Distance(now, b.dueTick);
    });
    return due;
}

uint32_t CDeviceScheduler::WaitMs(uint32_t now) const
{
    if (entries_.empty())
        return platform::kInfinite;
    int32_t nearest = INT32_MAX;
    for (const Entry& e : entries_)
        nearest = std::min(nearest, Distance(now, e.dueTick));
    return nearest <= 0 ? 0u : static_cast<uint32_t>(nearest);
}
