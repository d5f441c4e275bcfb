#include "platform/Event.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {
namespace {

// One lock (the hub's, owner: this module) for every event of the process, so a wait on several events
// reads them all at once. Each waiting thread sleeps on a condition of its own, listed under the events
// it waits for: setting an event wakes only the threads that wait for it, not every waiting thread.
// A thread that also sleeps on a file (WaitAnyOrReady) sleeps in poll(): its events wake it through an
// eventfd of its own instead of the condition.
//
// Set wakes the waiters after it has let the hub lock go: a waiter woken under it would at once sleep
// again on the lock. Each waiter counts the wakes handed out to it under the lock and not yet made,
// and does not go before they are made.
struct EventWaiter
{
    EventWaiter() = default;
    EventWaiter(const EventWaiter&) = delete;
    EventWaiter& operator=(const EventWaiter&) = delete;
    ~EventWaiter()
    {
        while (pending.load(std::memory_order_acquire) != 0)
            std::this_thread::yield();
    }

    std::condition_variable changed;
    int wakeFd = -1;
    std::atomic<int> pending{0};

    void Notify()
    {
        if (wakeFd < 0) {
            changed.notify_one();
            return;
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
};

// The calling thread's wake descriptor, made on its first WaitAnyOrReady and closed when the thread ends;
// -1 when the process has no descriptors left.
int ThreadWakeFd()
{
    struct Owned
    {
        int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        ~Owned()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };
    thread_local Owned owned;
    return owned.fd;
}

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
    // The waiters woken once the lock is let go (the first few; any more are woken under it).
    constexpr size_t kWokenAfter = 8;
    std::array<EventWaiter*, kWokenAfter> woken{};
    size_t count = 0;
    {
        std::lock_guard<std::mutex> guard(hub.lock);
        signalled_ = true;
        if (auto it = hub.waiters.find(this); it != hub.waiters.end()) {
            for (EventWaiter* waiter : it->second) {
                if (count == woken.size()) {
                    waiter->Notify();
                    continue;
                }
                waiter->pending.fetch_add(1, std::memory_order_relaxed);
                woken[count++] = waiter;
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        woken[i]->Notify();
        woken[i]->pending.fetch_sub(1, std::memory_order_release);
    }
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

namespace {

// The index of the first signalled event, taking its signal; kWaitTimeout when none is. Under the hub lock.
int TakeFirstSignalled(std::span<Event* const> events, bool (*consume)(Event&))
{
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i] != nullptr && consume(*events[i])) {
            return static_cast<int>(i);
        }
    }
    return kWaitTimeout;
}

// Lists a sleeping thread under its events for as long as it lives; made and ended under the hub lock.
class WaiterListing
{
public:
    WaiterListing(Hub& hub, std::span<Event* const> events, EventWaiter& self)
        : hub_(hub), events_(events), self_(self)
    {
        for (Event* e : events_) {
            if (e != nullptr) {
                hub_.waiters[e].push_back(&self_);
            }
        }
    }
    ~WaiterListing()
    {
        for (Event* e : events_) {
            if (e != nullptr) {
                auto it = hub_.waiters.find(e);
                if (it != hub_.waiters.end() && std::erase(it->second, &self_) > 0 && it->second.empty())
                    hub_.waiters.erase(it);
            }
        }
    }
    WaiterListing(const WaiterListing&) = delete;
    WaiterListing& operator=(const WaiterListing&) = delete;

private:
    Hub& hub_;
    std::span<Event* const> events_;
    EventWaiter& self_;
};

} // namespace

int WaitAny(std::span<Event* const> events, uint32_t timeoutMs)
{
    Hub& hub = TheHub();
    std::unique_lock<std::mutex> guard(hub.lock);
    auto firstSignalled = [&]() {
        return TakeFirstSignalled(events, [](Event& e) { return e.TryConsume(); });
    };
    int index = firstSignalled();
    if (index != kWaitTimeout || timeoutMs == 0) {
        return index;
    }
    EventWaiter self;
    const WaiterListing listed(hub, events, self);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (timeoutMs == kInfinite) {
            self.changed.wait(guard);
        } else if (self.changed.wait_until(guard, deadline) == std::cv_status::timeout) {
            return firstSignalled();
        }
        index = firstSignalled();
        if (index != kWaitTimeout) {
            return index;
        }
    }
}

int WaitAnyOrReady(std::span<Event* const> events, int fd, short fdEvents, uint32_t timeoutMs)
{
    Hub& hub = TheHub();
    std::unique_lock<std::mutex> guard(hub.lock);
    auto firstSignalled = [&]() {
        return TakeFirstSignalled(events, [](Event& e) { return e.TryConsume(); });
    };
    int index = firstSignalled();
    if (index != kWaitTimeout) {
        return index;
    }
    EventWaiter self;
    self.wakeFd = ThreadWakeFd();
    const WaiterListing listed(hub, events, self);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Without a wake descriptor of its own the thread looks at its events every few milliseconds.
        constexpr int kNoWakeFdSliceMs = 10;
        int sliceMs = -1;
        if (timeoutMs != kInfinite) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            sliceMs = static_cast<int>(std::max<int64_t>(left.count(), 0));
        }
        if (self.wakeFd < 0 && (sliceMs < 0 || sliceMs > kNoWakeFdSliceMs))
            sliceMs = kNoWakeFdSliceMs;
        pollfd fds[2] = {{fd, fdEvents, 0}, {self.wakeFd, POLLIN, 0}};
        guard.unlock();
        const int n = ::poll(fds, 2, sliceMs);
        const int pollError = n < 0 ? errno : 0;
        if (fds[1].revents != 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t drained = ::read(self.wakeFd, &count, sizeof count);
        }
        guard.lock();
        index = firstSignalled();
        if (index != kWaitTimeout) {
            return index;
        }
        if (fd >= 0 && ((n > 0 && fds[0].revents != 0) || (n < 0 && pollError != EINTR))) {
            return kWaitReady;
        }
        if (timeoutMs != kInfinite && std::chrono::steady_clock::now() >= deadline) {
            return kWaitTimeout;
        }
    }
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
