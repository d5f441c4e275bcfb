#include "platform/Event.h"

#include <gtest/gtest.h>
#include <atomic>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::Event;

TEST(Event, AutoResetReleasesOneWaitAndResets)
{
    Event e(Event::Kind::AutoReset, true);
    EXPECT_TRUE(platform::WaitOne(e, 0));
    EXPECT_FALSE(platform::WaitOne(e, 0));
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    Event e(Event::Kind::ManualReset, true);
    EXPECT_TRUE(platform::WaitOne(e, 0));
    EXPECT_TRUE(platform::WaitOne(e, 0));
    e.Reset();
    EXPECT_FALSE(platform::WaitOne(e, 10));
}

TEST(Event, WaitAnyPrefersEarlierEventWhenBothSignalled)
{
    Event cancel(Event::Kind::ManualReset, true);
    Event done(Event::Kind::AutoReset, true);
    EXPECT_EQ(platform::WaitAny({&cancel, &done}, 0), 0);
    // The later auto-reset event was not consumed.
    EXPECT_TRUE(done.IsSet());
}

TEST(Event, WaitAnyWakesWhenAnotherThreadSets)
{
    Event a, b;
    std::thread setter([&] {
        platform::SleepMs(20);
        b.Set();
    });
    EXPECT_EQ(platform::WaitAny({&a, &b}, platform::kInfinite), 1);
    setter.join();
}

TEST(Event, WaitAnyTimesOut)
{
    Event a;
    const uint32_t start = platform::GetTickCount();
    EXPECT_EQ(platform::WaitAny({&a}, 30), platform::kWaitTimeout);
    EXPECT_GE(platform::GetTickCount() - start, 29u);
}

// The times a thread has gone to sleep (voluntary context switches), from /proc.
long SleepsOf(pid_t tid)
{
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// Many threads wait on events of their own (device workers, lighting threads); a set event must wake its
// own waiters only, or every thread of the program wakes for every frame of every device.
TEST(Event, SettingAnEventLeavesThreadsWaitingForOthersAsleep)
{
    Event mine, stop, started;
    std::atomic<pid_t> waiterTid{0};
    std::thread waiter([&] {
        waiterTid = static_cast<pid_t>(syscall(SYS_gettid));
        started.Set();
        EXPECT_EQ(platform::WaitAny({&stop, &mine}, platform::kInfinite), 0);
    });
    ASSERT_TRUE(platform::WaitOne(started, 10000));
    // Until the waiter sleeps in its wait (it went to sleep at least once after starting).
    const long before = SleepsOf(waiterTid);
    ASSERT_GE(before, 0);
    Event other;
    for (int i = 0; i < 500; ++i) {
        other.Set();
        other.Reset();
        std::this_thread::yield();
    }
    const long after = SleepsOf(waiterTid);
    stop.Set();
    waiter.join();
    EXPECT_LT(after - before, 50) << "the waiter woke for another thread's event";
}

} // namespace
