#include "devices/DeviceWorker.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>

CDeviceWorker::~CDeviceWorker()
{
    Stop();
}

bool CDeviceWorker::Post(Job job, std::string_view key, bool background)
{
    {
        std::lock_guard guard(lock_);
        if (stopped_ || !QueueLocked(std::move(job), key, background))
            return false;
        StartLocked();
    }
    wake_.Set();
    return true;
}

bool CDeviceWorker::QueueLocked(Job job, std::string_view key, bool background)
{
    if (!job)
        return false;
    if (!key.empty() &&
        std::any_of(queue_.begin(), queue_.end(), [&](const Pending& p) { return p.key == key; }))
        return false;
    queue_.push_back({std::move(job), std::string(key), background});
    return true;
}

void CDeviceWorker::StartLocked()
{
    if (!thread_.IsRunning())
        thread_.Start([this](platform::Event& stop) { Run(stop); });
}

bool CDeviceWorker::PostAfter(uint32_t delayMs, std::string_view key, Job job)
{
    {
        std::lock_guard guard(lock_);
        if (stopped_ || !scheduler_.Schedule(key, platform::GetTickCount() + delayMs, std::move(job)))
            return false;
        StartLocked();
    }
    // The worker computes its sleep again with the new entry.
    wake_.Set();
    return true;
}

bool CDeviceWorker::CancelScheduled(std::string_view key)
{
    std::lock_guard guard(lock_);
    return scheduler_.Cancel(key);
}

bool CDeviceWorker::IsScheduled(std::string_view key) const
{
    std::lock_guard guard(lock_);
    return scheduler_.IsScheduled(key);
}

void CDeviceWorker::QueueDueLocked()
{
    for (CDeviceScheduler::Entry& due : scheduler_.TakeDue(platform::GetTickCount()))
        QueueLocked(std::move(due.job), due.key, false);
}

void CDeviceWorker::Stop(uint32_t limitMs)
{
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        queue_.clear();
        scheduler_.Clear();
    }
    if (thread_.IsRunning())
        thread_.Stop(limitMs);
    {
        std::lock_guard guard(lock_);
        running_ = false;
    }
    idle_.notify_all();
}

bool CDeviceWorker::IdleLocked() const
{
    return (!running_ || runningBackground_) &&
           std::all_of(queue_.begin(), queue_.end(), [](const Pending& p) { return p.background; });
}

bool CDeviceWorker::IsIdle() const
{
    std::lock_guard guard(lock_);
    return IdleLocked();
}

bool CDeviceWorker::WaitIdle(uint32_t timeoutMs) const
{
    std::unique_lock guard(lock_);
    return idle_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return IdleLocked(); });
}

void CDeviceWorker::Run(platform::Event& stop)
{
    pthread_setname_np(pthread_self(), "dev-worker");
    platform::Event* events[] = {&stop, &wake_};
    for (;;) {
        Pending next;
        uint32_t sleepMs = platform::kInfinite;
        {
            std::lock_guard guard(lock_);
            QueueDueLocked();
            if (!queue_.empty()) {
                next = std::move(queue_.front());
                queue_.pop_front();
                running_ = true;
                runningBackground_ = next.background;
            } else {
                sleepMs = scheduler_.WaitMs(platform::GetTickCount());
            }
        }
        if (!next.job) {
            idle_.notify_all();
            if (platform::WaitAny(events, sleepMs) == 0)
                return;
            continue;
        }
        if (stop.IsSet())
            return;
        next.job(stop);
        {
            std::lock_guard guard(lock_);
            running_ = false;
        }
        idle_.notify_all();
    }
}
