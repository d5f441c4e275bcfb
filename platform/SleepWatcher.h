#pragma once
// CSleepWatcher: tells when the machine is about to suspend and when it has resumed, from the login
// manager's PrepareForSleep signal (true: going to sleep, false: awake again) on the system bus
// ($DBUS_SYSTEM_BUS_ADDRESS, or the standard socket). Only the login manager's own signal counts.
//
// UI thread: the handler runs from the thread's event loop; Start and Stop on that thread too.

#include <functional>
#include <memory>

namespace platform {

class CSleepWatcher
{
public:
    static constexpr const char* kService = "org.freedesktop.login1";
    static constexpr const char* kPath = "/org/freedesktop/login1";
    static constexpr const char* kInterface = "org.freedesktop.login1.Manager";
    static constexpr const char* kSignal = "PrepareForSleep";

    using Handler = std::function<void(bool suspending)>;

    CSleepWatcher();
    ~CSleepWatcher();
    CSleepWatcher(const CSleepWatcher&) = delete;
    CSleepWatcher& operator=(const CSleepWatcher&) = delete;

    // Connects to the system bus and listens; false when there is no bus to listen on (the program
    // then simply never hears of a suspend).
    bool Start(Handler handler);
    void Stop();
    bool IsListening() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
