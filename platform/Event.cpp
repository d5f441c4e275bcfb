#include "platform/Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

// One lock (the hub's, owner: this module) for every event of the process, so a wait on several events
// reads them all at once. Each waiting thread sleeps on a condition of its own, listed under the events
// it waits for: setting an event wakes only the threads that wait for it, not every waiting thread.
struct EventWaiter
{
    std::condition_variable changed;
};

struct Hub
{
    std::mutex lock;
    // The threads sleeping in a wait, by the events they wait for.
    std::unordered_map<const Event*, std::vector<EventWaiter*>> waiters;
};

Hub& TheHub()
{
    static Hub hub;
    return hub;
}

} // namespace

Event::Event(Kind kind, bool signalled) : kind_(kind), signalled_(signalled) {}

void Event::Set()
{
    Hub& hub = TheHub();
    std::lock_guard<std::mutex> guard(hub.lock);
    signalled_ = true;
    // Under the lock: a waiter that has timed out leaves the list before its condition goes.
    if (auto it = hub.waiters.find(this); it != hub.waiters.end())
        for (EventWaiter* waiter : it->second)
            waiter->changed.notify_one();
}

void Event::Reset()
{
    std::lock_guard<std::mutex> guard(TheHub().lock);
    signalled_ = false;
}

bool Event::IsSet() const
{
    std::lock_guard<std::mutex> guard(TheHub().lock);
    return signalled_;
}

bool Event::TryConsume()
{
    if (!signalled_) {
        return false;
    }
    if (kind_ == Kind::AutoReset) {
        signalled_ = false;
    }
    return true;
}

int WaitAny(std::span<Event* const> events, uint32_t timeoutMs)
{
    Hub& hub = TheHub();
    std::unique_lock<std::mutex> guard(hub.lock);
    auto firstSignalled = [&]() {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i] != nullptr && events[i]->TryConsume()) {
                return static_cast<int>(i);
            }
        }
        return kWaitTimeout;
    };
    int index = firstSignalled();
    if (index != kWaitTimeout || timeoutMs == 0) {
        return index;
    }
    EventWaiter self;
    for (Event* e : events) {
        if (e != nullptr) {
            hub.waiters[e].push_back(&self);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (timeoutMs == kInfinite) {
            self.changed.wait(guard);
        } else if (self.changed.wait_until(guard, deadline) == std::cv_status::timeout) {
            index = firstSignalled();
            break;
        }
        index = firstSignalled();
        if (index != kWaitTimeout) {
            break;
        }
    }
    for (Event* e : events) {
        if (e != nullptr) {
            auto it = hub.waiters.find(e);
            if (it != hub.waiters.end() && std::erase(it->second, &self) > 0 && it->second.empty())
                hub.waiters.erase(it);
        }
    }
    return index;
}

int WaitAny(std::initializer_list<Event*> events, uint32_t timeoutMs)
{
    return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
}

bool WaitOne(Event& event, uint32_t timeoutMs)
{
    Event* one[] = {&event};
    return WaitAny(std::span<Event* const>(one), timeoutMs) == 0;
}

uint32_t GetTickCount()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace platform
