// The device worker: jobs in order off the posting thread, one waiting copy per key, and a stop that
// interrupts a waiting job and refuses later work.

#include "devices/DeviceWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kBoundMs = 5000;

// A job that holds the worker until released, so the tests control what waits behind it.
struct Gate
{
    platform::Event entered{platform::Event::Kind::ManualReset};
    platform::Event open{platform::Event::Kind::ManualReset};
    CDeviceWorker::Job Job()
    {
        return [this](platform::Event& stop) {
            entered.Set();
            platform::WaitAny({&stop, &open}, platform::kInfinite);
        };
    }
};

TEST(DeviceWorker, RunsJobsInOrderOnItsOwnThread)
{
    CDeviceWorker worker;
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(worker.Post([&, i](platform::Event&) {
            std::lock_guard guard(lock);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        }));
    }
    ASSERT_TRUE(worker.WaitIdle(kBoundMs));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    for (const std::thread::id& id : threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST(DeviceWorker, KeepsOneWaitingJobPerKey)
{
    CDeviceWorker worker;
    Gate gate;
    ASSERT_TRUE(worker.Post(gate.Job(), "frame"));
    ASSERT_TRUE(platform::WaitOne(gate.entered, kBoundMs));
    // The running job no longer counts as waiting: one more of its key queues, then none.
    std::atomic<int> frames = 0;
    std::atomic<int> others = 0;
    EXPECT_TRUE(worker.Post([&](platform::Event&) { ++frames; }, "frame"));
    EXPECT_FALSE(worker.Post([&](platform::Event&) { ++frames; }, "frame"));
    EXPECT_TRUE(worker.Post([&](platform::Event&) { ++others; }, "battery"));
    EXPECT_TRUE(worker.Post([&](platform::Event&) { ++others; }));
    EXPECT_TRUE(worker.Post([&](platform::Event&) { ++others; }));
    EXPECT_FALSE(worker.IsIdle());
    gate.open.Set();
    ASSERT_TRUE(worker.WaitIdle(kBoundMs));
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(others, 3);
    // Once run, the key is free again.
    EXPECT_TRUE(worker.Post([&](platform::Event&) { ++frames; }, "frame"));
    ASSERT_TRUE(worker.WaitIdle(kBoundMs));
    EXPECT_EQ(frames, 2);
}

TEST(DeviceWorker, StopInterruptsTheRunningJobDropsTheRestAndRefusesMore)
{
    CDeviceWorker worker;
    Gate gate;
    std::atomic<int> ran = 0;
    ASSERT_TRUE(worker.Post(gate.Job()));
    ASSERT_TRUE(worker.Post([&](platform::Event&) { ++ran; }));
    ASSERT_TRUE(platform::WaitOne(gate.entered, kBoundMs));
    worker.Stop();
    EXPECT_TRUE(worker.IsIdle());
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(worker.Post([&](platform::Event&) { ++ran; }));
    EXPECT_EQ(ran, 0);
}

} // namespace

// The worker's timer table: scheduling a key again restarts its delay, a job may schedule itself again
// (periodic work), and a stop drops what is scheduled.
TEST(DeviceWorker, ScheduledJobsRunOnceWhenDueAndMayRepeat)
{
    CDeviceWorker worker;
    platform::Event done{platform::Event::Kind::ManualReset};
    std::atomic<int> once = 0;
    ASSERT_TRUE(worker.PostAfter(30, "once", [&](platform::Event&) { ++once; }));
    // Restarted before it was due: one run, not two.
    ASSERT_TRUE(worker.PostAfter(20, "once", [&](platform::Event&) { ++once; }));
    EXPECT_TRUE(worker.IsScheduled("once"));
    // A scheduled job does not make the worker busy.
    EXPECT_TRUE(worker.IsIdle());

    std::atomic<int> periods = 0;
    std::function<void(platform::Event&)> period = [&](platform::Event&) {
        if (++periods < 3)
            worker.PostAfter(5, "period", period);
        else
            done.Set();
    };
    ASSERT_TRUE(worker.PostAfter(5, "period", period));
    ASSERT_TRUE(platform::WaitOne(done, kBoundMs));
    EXPECT_EQ(periods.load(), 3);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (worker.IsScheduled("once") && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(worker.WaitIdle(kBoundMs));
    EXPECT_EQ(once.load(), 1);

    // Cancelled before its time, it never runs; after a stop nothing more is scheduled.
    ASSERT_TRUE(worker.PostAfter(10, "cancelled", [&](platform::Event&) { ++once; }));
    EXPECT_TRUE(worker.CancelScheduled("cancelled"));
    EXPECT_FALSE(worker.CancelScheduled("cancelled"));
    ASSERT_TRUE(worker.PostAfter(60000, "later", [&](platform::Event&) { ++once; }));
    worker.Stop();
    EXPECT_FALSE(worker.IsScheduled("later"));
    EXPECT_FALSE(worker.PostAfter(1, "after-stop", [&](platform::Event&) { ++once; }));
    EXPECT_EQ(once.load(), 1);
}

// The timer table alone, with made-up ticks: due order, replacement, the sleep it allows, and ticks
// that wrap past zero.
TEST(DeviceScheduler, TakesDueEntriesInTheirOrderAcrossTheTickWrap)
{
    struct Case
    {
        const char* name;
        uint32_t now;
    };
    for (const Case c : {Case{"plain", 1000u}, Case{"wrapping", 0xFFFFFFF0u}}) {
        SCOPED_TRACE(c.name);
        CDeviceScheduler table;
        const auto job = [](platform::Event&) {};
        EXPECT_EQ(table.WaitMs(c.now), platform::kInfinite);
        ASSERT_TRUE(table.Schedule("b", c.now + 40, job));
        ASSERT_TRUE(table.Schedule("a", c.now + 20, job));
        ASSERT_TRUE(table.Schedule("c", c.now + 100, job));
        ASSERT_TRUE(table.Schedule("c", c.now + 30, job)); // replaces
        EXPECT_FALSE(table.Schedule("", c.now, job));
        EXPECT_FALSE(table.Schedule("d", c.now, nullptr));
        EXPECT_EQ(table.WaitMs(c.now), 20u);
        EXPECT_TRUE(table.TakeDue(c.now + 19).empty());

        std::vector<std::string> keys;
        for (const CDeviceScheduler::Entry& e : table.TakeDue(c.now + 45))
            keys.push_back(e.key);
        EXPECT_EQ(keys, (std::vector<std::string>{"a", "c", "b"}));
        EXPECT_TRUE(table.Empty());
        EXPECT_EQ(table.WaitMs(c.now), platform::kInfinite);

        ASSERT_TRUE(table.Schedule("late", c.now + 5, job));
        EXPECT_EQ(table.WaitMs(c.now + 50), 0u); // overdue
    }
}
