#include "platform/Event.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Set wakes its waiters after letting the events' lock go; a waiter that ends meanwhile (timed out, or
// woken by another event) must still be there when its wake is made. Waiters that come and go quickly
// on both kinds of wait, while the events are set over and over, all end with the right answer.
TEST(Event, WaitersEndingWhileTheyAreWokenStaySound)
{
    Event shared, stop;
    Event mine[3];
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> waiters;
    for (int t = 0; t < 3; ++t) {
        waiters.emplace_back([&, t] {
            Event* events[] = {&shared, &mine[t]};
            for (int i = 0; !done; ++i) {
                const int woken = i % 2 == 0 ? platform::WaitAny(events, static_cast<uint32_t>(i % 3))
                                             : platform::WaitAnyOrReady(events, -1, POLLIN, i % 3);
                if (woken != 0 && woken != 1 && woken != platform::kWaitTimeout)
                    ++wrong;
            }
        });
    }
    std::thread setter([&] {
        while (!platform::WaitOne(stop, 0)) {
            shared.Set();
            shared.Reset();
            for (Event& e : mine) {
                e.Set();
                e.Reset();
            }
        }
    });
    platform::SleepMs(300);
    stop.Set();
    setter.join();
    done = true;
    for (std::thread& w : waiters)
        w.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A wait on events and a file: what wakes it, set before the wait or by another thread meanwhile.
struct ReadyCase
{
    const char* name;
    bool eventBefore, fileBefore; // already signalled / readable when the wait starts
    bool eventLater, fileLater;   // signalled / made readable by another thread after 30 ms
    int expected;
};

class Pipe
{
public:
    Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
    ~Pipe()
    {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int ReadEnd() const { return fds_[0]; }
    void Fill() { EXPECT_EQ(::write(fds_[1], "x", 1), 1); }

private:
    int fds_[2] = {-1, -1};
};

TEST(Event, WaitAnyOrReadyAnswersWhatWokeIt)
{
    const ReadyCase cases[] = {
        {"event set before", true, false, false, false, 0},
        {"file readable before", false, true, false, false, platform::kWaitReady},
        {"both before: the event wins", true, true, false, false, 0},
        {"event set while waiting", false, false, true, false, 0},
        {"file readable while waiting", false, false, false, true, platform::kWaitReady},
        {"nothing: times out", false, false, false, false, platform::kWaitTimeout},
    };
    for (const ReadyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Event stop;
        Pipe pipe;
        if (c.eventBefore)
            stop.Set();
        if (c.fileBefore)
            pipe.Fill();
        std::thread later([&] {
            platform::SleepMs(30);
            if (c.eventLater)
                stop.Set();
            if (c.fileLater)
                pipe.Fill();
        });
        Event* events[] = {&stop};
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(platform::WaitAnyOrReady(events, pipe.ReadEnd(), POLLIN, 300), c.expected);
        const auto took = std::chrono::steady_clock::now() - start;
        later.join();
        if (c.expected == platform::kWaitTimeout)
            EXPECT_GE(took, std::chrono::milliseconds(299));
        else
            EXPECT_LT(took, std::chrono::milliseconds(290)) << "woken by the time-out, not by what happened";
    }
}

TEST(Event, WaitAnyOrReadyWithoutAFileWaitsOnTheEventsAlone)
{
    Event done(Event::Kind::AutoReset);
    Event* events[] = {&done};
    EXPECT_EQ(platform::WaitAnyOrReady(events, -1, POLLIN, 20), platform::kWaitTimeout);
    std::thread setter([&] {
        platform::SleepMs(20);
        done.Set();
    });
    EXPECT_EQ(platform::WaitAnyOrReady(events, -1, POLLIN, platform::kInfinite), 0);
    setter.join();
    EXPECT_FALSE(done.IsSet()) << "the auto-reset signal was taken";
}

// The thread sleeps in its wait: events of other threads and the passing time do not wake it.
TEST(Event, WaitAnyOrReadySleepsUntilWoken)
{
    Event stop, started, other;
    Pipe pipe;
    std::atomic<pid_t> waiterTid{0};
    std::thread waiter([&] {
        waiterTid = static_cast<pid_t>(syscall(SYS_gettid));
        started.Set();
        Event* events[] = {&stop};
        EXPECT_EQ(platform::WaitAnyOrReady(events, pipe.ReadEnd(), POLLIN, platform::kInfinite), 0);
    });
    ASSERT_TRUE(platform::WaitOne(started, 10000));
    const long before = SleepsOf(waiterTid);
    ASSERT_GE(before, 0);
    for (int i = 0; i < 50; ++i) {
        other.Set();
        other.Reset();
        platform::SleepMs(2);
    }
    const long after = SleepsOf(waiterTid);
    stop.Set();
    waiter.join();
    EXPECT_LT(after - before, 10) << "the waiter woke while nothing concerned it";
}

} // namespace
