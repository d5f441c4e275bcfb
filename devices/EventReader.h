#pragma once
// CEventReader: one side of a device's event link (link A, the cable, or link B, the receiver) with the
// thread that reads it. Each input report is decoded by the side's report layout; the first data item's
// usage (or value) is the event code, handed to the callback on the reader thread. A report with no
// usage on carries no event.
//
// Threads: Open, Close and the queries from any thread but the reader's own. Locks: the side's own lock
// of the link (its transaction lock for link A, its receiver lock for link B) guards opening, closing
// and decoding; the read itself runs without it, and closing the side cuts it short.

#include "link/DeviceLink.h"
#include "platform/WorkerThread.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class CEventReader
{
public:
    using CodeHandler = std::function<void(uint16_t code)>;

    // The longest event report a reader takes, and how long Close waits for the reader to end.
    static constexpr size_t kMaxEventReport = 4097;
    static constexpr uint32_t kStopLimitMs = 500;

    // The side of link (link B when linkB) this reader serves.
    CEventReader(CDeviceLink& link, bool linkB) : link_(link), linkB_(linkB) {}
    // Closes the side.
    ~CEventReader();
    CEventReader(const CEventReader&) = delete;
    CEventReader& operator=(const CEventReader&) = delete;

    // (Re)opens the side on path and starts the reader, which hands every code to onCode and writes
    // exitLine to the debug output when it ends; false when the open fails.
    bool Open(const std::string& path, CodeHandler onCode, std::string_view exitLine);
    // Stops the reader and closes the side; nothing when neither is open.
    void Close();
    bool IsOpen() const { return linkB_ ? link_.IsWireless() : link_.IsOpen(); }
    bool IsRunning() const { return reader_.IsRunning(); }

private:
    CHidDevice& Hid() { return linkB_ ? link_.LinkB() : link_.LinkA(); }
    std::recursive_mutex& Lock() { return linkB_ ? link_.ReceiverLock() : link_.TransactionLock(); }
    void MarkOpen(bool open);
    // The reader thread's body.
    void Read(platform::Event& stop);

    CDeviceLink& link_;
    const bool linkB_;
    CodeHandler onCode_; // set before the reader starts, read by it only
    std::string exitLine_;
    platform::WorkerThread reader_;
};
