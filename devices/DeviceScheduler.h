#pragma once
// CDeviceScheduler: the timer table of a device worker. Each entry is a job under a key with the tick at
// which it is due; scheduling a key again replaces its entry, as restarting a timer does. The worker
// asks how long it may sleep (WaitMs) and takes the entries whose time has come (TakeDue); the table
// itself runs nothing and owns no thread, so it is tested with made-up ticks.
//
// Ticks are platform::GetTickCount() values (milliseconds that wrap): an entry is due when the signed
// distance from now to its tick is not positive, so wrapping does not matter for delays under 24 days.
//
// Threads: none of its own; the worker calls it under its own lock.

#include "platform/Event.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CDeviceScheduler
{
public:
    using Job = std::function<void(platform::Event& stop)>;

    struct Entry
    {
        std::string key;
        uint32_t dueTick = 0;
        Job job;
    };

    // Sets key's job to run at dueTick, replacing what the key had; false for an empty key or job.
    bool Schedule(std::string_view key, uint32_t dueTick, Job job);
    // Drops key's entry; false when it had none.
    bool Cancel(std::string_view key);
    bool IsScheduled(std::string_view key) const;
    bool Empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }

    // Removes and answers the entries due at now, earliest first.
    std::vector<Entry> TakeDue(uint32_t now);
    // Milliseconds from now until the earliest entry is due (0 when one is due already), or
    // platform::kInfinite when nothing is scheduled.
    uint32_t WaitMs(uint32_t now) const;

private:
    static int32_t Distance(uint32_t now, uint32_t due) { return static_cast<int32_t>(due - now); }

    std::vector<Entry> entries_;
};
