#pragma once
// CEventReader: one side of a device's event link (link A, the cable, or link B, the receiver) with the
// thread that reads it. Each input report is decoded by the side's report layout; the first data item's
// usage (or value) is the event code, handed to the callback on the reader thread. A report with no
// usage on carries no event.
//
// The interface of an event side carries the command link's replies too, and every handle open on it
// gets every report: the reader's handle gets each reply the command side reads. Once a reply comes,
// the reader lets the next ones gather for up to kReplyGatherMs and takes them together. It counts the
// replies it takes against the requests the command side writes: it wakes as soon as kGatherRequests
// replies are owed, and while as many are owed it takes each as it comes, so what waits on its handle
// stays well inside the handle's queue (the newest 32 reports are kept, older ones dropped, events
// among them). A stream of lighting frames so costs the reader a wake every kReplyGatherMs instead of
// one per reply; an event among the replies waits as long at most, and one that comes while no
// command runs is taken at once.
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
    // How long replies gather at most, and after how many more requests the reader takes them anyway.
    static constexpr uint32_t kReplyGatherMs = 100;
    static constexpr uint32_t kGatherRequests = 16;

    // The side of link (link B when linkB) this reader serves; commands is the device's command link,
    // whose replies come on the same interface.
    CEventReader(CDeviceLink& link, CDeviceLink& commands, bool linkB)
        : link_(link), commands_(commands), linkB_(linkB)
    {
    }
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
    // Replies the command side's requests have brought that the reader has not taken, when it has
    // taken taken of them (negative when it took more: replies to requests it did not count).
    int32_t RepliesOwed(uint32_t taken) const;
    // Sleeps while the command side's replies gather (see above); true when told to stop.
    bool LetRepliesGather(platform::Event& stop, uint32_t taken);

    CDeviceLink& link_;
    CDeviceLink& commands_;
    const bool linkB_;
    CodeHandler onCode_; // set before the reader starts, read by it only
    std::string exitLine_;
    platform::WorkerThread reader_;
};
