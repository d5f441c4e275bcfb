#pragma once
// CDeviceWorker: the thread that talks to one device on the window's behalf. The UI thread hands it
// jobs (queries, writes, lighting frames) and goes on at once; the jobs run one after another, in the
// order given, so a device never sees two of the window's sequences interleaved. A job posted under a
// key is dropped while another job of that key still waits: the periodic work (lighting frames, presence
// and battery timers) reads the newest state when it runs, so one waiting copy is enough and a slow
// device never builds a backlog.
//
// Delayed and periodic device work (a battery refresh every few seconds, reading the device again a
// while after an event) is scheduled on the worker itself (PostAfter): when its time comes the job is
// queued like a keyed job, so it never runs beside another job of the device. A scheduled job does not
// keep the worker from counting as idle until it is queued.
//
// Jobs get the worker's stop event: every wait inside a job must be one the stop event (or the link's
// Close) interrupts, so Stop ends within its limit. The thread starts with the first job.
//
// Threads: Post and Stop from any thread but the worker itself. Locks: lock_ (owner: this worker)
// guards the queue and the running flag; no job runs while it is held.

#include "devices/DeviceScheduler.h"
#include "platform/Event.h"
#include "platform/WorkerThread.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class CDeviceWorker
{
public:
    using Job = std::function<void(platform::Event& stop)>;

    CDeviceWorker() = default;
    // Stops the worker (kStopLimitMs).
    ~CDeviceWorker();
    CDeviceWorker(const CDeviceWorker&) = delete;
    CDeviceWorker& operator=(const CDeviceWorker&) = delete;

    static constexpr uint32_t kStopLimitMs = 1000;

    // Queues a job (keyed or not); false when it was dropped: a job of the same key waits already, or
    // the worker has been stopped for good. A background job (one that posts itself again for as long as
    // it has work, such as a stream of frames) does not keep the worker from counting as idle.
    bool Post(Job job, std::string_view key = {}, bool background = false);
    // Queues the job under key after delayMs; scheduling a key again restarts its delay. When it is due
    // it is posted as Post does (dropped while a job of the key still waits). False without a key or
    // once the worker has been stopped. A job may schedule itself again (periodic work).
    bool PostAfter(uint32_t delayMs, std::string_view key, Job job);
    // Drops key's scheduled job (one already queued still runs); false when none was scheduled.
    bool CancelScheduled(std::string_view key);
    bool IsScheduled(std::string_view key) const;
    // Drops the waiting jobs, signals the stop event, waits for the running job at most limitMs and
    // joins. Later posts are refused.
    void Stop(uint32_t limitMs = kStopLimitMs);
    // True when no job but background jobs waits or runs.
    bool IsIdle() const;
    // Waits until the worker is idle; false after timeoutMs.
    bool WaitIdle(uint32_t timeoutMs) const;

private:
    struct Pending
    {
        Job job;
        std::string key;
        bool background = false;
    };
    // Under lock_.
    bool IdleLocked() const;
    bool QueueLocked(Job job, std::string_view key, bool background);
    void StartLocked();
    // Under lock_: queues the scheduled jobs whose time has come.
    void QueueDueLocked();

    void Run(platform::Event& stop);

    mutable std::mutex lock_;
    mutable std::condition_variable idle_;
    std::deque<Pending> queue_;
    CDeviceScheduler scheduler_;
    bool running_ = false;
    bool runningBackground_ = false;
    bool stopped_ = false;
    platform::Event wake_{platform::Event::Kind::AutoReset};
    platform::WorkerThread thread_;
};
