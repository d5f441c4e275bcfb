#pragma once
// Desktop notices (a low or a charged battery) and what shows them: INoticeSender is the small interface
// the program sends through; CDesktopNotifier shows them through the desktop's notification service
// (org.freedesktop.Notifications on the session bus).
//
// CDesktopNotifier never makes its caller wait: Send queues the notice and returns; a worker of its own
// connects to the bus and calls the service, one notice after another. A desktop without a notification
// service (or without a session bus) is no error the user meets: the worker writes a debug line and the
// notice is dropped.
//
// Lock order: queueLock_ alone (owner: the notifier; held only to move notices in and out of the queue).

#include "platform/WorkerThread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

class QDBusConnection;

struct DesktopNotice
{
    enum class Urgency : uint8_t
    {
        Low = 0,
        Normal = 1,
        Critical = 2,
    };
    std::string summary;
    std::string body;
    Urgency urgency = Urgency::Normal;
};

class INoticeSender
{
public:
    virtual ~INoticeSender() = default;
    // Queues the notice to be shown; never waits.
    virtual void Send(const DesktopNotice& notice) = 0;
    // Ends the sending still under way (before the owner goes); a sender that works in the caller's
    // thread has none.
    virtual void Stop() {}
};

class CDesktopNotifier final : public INoticeSender
{
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    // What the notices name as their program, and its icon and desktop entry.
    static constexpr const char* kAppName = "ORVANT X80 PRO";
    static constexpr const char* kIconName = "orvant-x80-pro";
    static constexpr const char* kDesktopEntry = "com.orvant.x80pro";
    // Notices waiting beyond this are dropped, the oldest first (a service that does not answer).
    static constexpr size_t kQueueLimit = 16;
    // How long one call may wait for the service's answer.
    static constexpr int kCallTimeoutMs = 5000;

    // On the session bus, or on the bus at the address (a private bus in tests).
    explicit CDesktopNotifier(std::string busAddress = {}) : busAddress_(std::move(busAddress)) {}
    ~CDesktopNotifier() override { Stop(); }
    CDesktopNotifier(const CDesktopNotifier&) = delete;
    CDesktopNotifier& operator=(const CDesktopNotifier&) = delete;

    void Send(const DesktopNotice& notice) override;
    // Ends the worker (a call in flight is abandoned; its notice may still show).
    void Stop() override;
    // Notices the service took, and those it did not (no service, no bus, an error answer).
    int Delivered() const { return delivered_; }
    int Failed() const { return failed_; }

private:
    void Run(platform::Event& stop);
    // Calls the service on the worker's connection; false (with a debug line) when it did not take the
    // notice.
    static bool Deliver(const DesktopNotice& notice, QDBusConnection& bus, platform::Event& stop);

    const std::string busAddress_;
    std::mutex queueLock_;
    std::deque<DesktopNotice> queue_;
    platform::Event queued_{platform::Event::Kind::AutoReset};
    platform::WorkerThread worker_;
    std::atomic<int> delivered_{0};
    std::atomic<int> failed_{0};
};
