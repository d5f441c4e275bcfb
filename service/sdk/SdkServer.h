#pragma once
// CSdkServer: the SDK protocol's TCP server. One thread of its own listens, accepts and serves every
// client with non-blocking sockets under one poll(), so a client that sends slowly, never reads, or
// floods cannot hold up another: reads are bounded per pass and per packet (CSdkSession), answers wait
// in the client's own queue, and a client whose queue passes kMaxQueuedOutput is disconnected, as is
// one that sends a malformed packet. At most kMaxClients are served at once.
//
// Direct lighting: each frame of direct colours is handed to the devices at once; a controller that gets
// no frame for kDirectHoldMs (its client stopped, or left) is handed back (ISdkDevices::EndDirect), so
// the last frame stays for a moment and then the device's own lighting returns.
//
// The address is the loopback address unless the user chose another: there is no authentication in the
// protocol. Binding happens on the server's thread; how it went (listening, or the reason it could
// not, such as a port already taken) is reported to the status callback there and kept for State().
//
// Threads: Start, Stop and destruction on the owner's thread; DevicesChanged and State from any thread;
// the devices and the status callback are called on the server's thread. lock_ (owner: this server)
// guards state_.

#include "platform/WorkerThread.h"
#include "service/sdk/SdkDevices.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

struct ServerAddress
{
    std::string host = "127.0.0.1";
    uint16_t port = 6742;

    bool operator==(const ServerAddress&) const = default;
};

// "ADDRESS:PORT", "ADDRESS" or ":PORT" (IPv4 dotted address), over the defaults; nothing when malformed.
std::optional<ServerAddress> ParseServerAddress(std::string_view text);

struct ServerState
{
    enum Kind
    {
        kStopped,
        kListening,
        kFailed
    };
    Kind kind = kStopped;
    ServerAddress address;
    std::string error; // kFailed: why (the system's text)
    int errorCode = 0; // kFailed: the errno value (EADDRINUSE: the port is taken)
    int clients = 0;
};

class CSdkServer
{
public:
    static constexpr int kMaxClients = 32;
    static constexpr size_t kMaxQueuedOutput = 4u << 20;
    // Bytes read from one client in one pass of the loop.
    static constexpr size_t kReadBudget = 64u << 10;
    static constexpr uint32_t kDirectHoldMs = 2000;
    static constexpr uint32_t kStopLimitMs = 2000;
    // The controller list's shape is looked at least this often (and whenever the owner says it changed).
    static constexpr uint32_t kShapeCheckMs = 500;

    using StatusCallback = std::function<void(const ServerState&)>;

    explicit CSdkServer(ISdkDevices& devices) : devices_(devices) {}
    ~CSdkServer();
    CSdkServer(const CSdkServer&) = delete;
    CSdkServer& operator=(const CSdkServer&) = delete;

    void SetStatusCallback(StatusCallback callback) { status_ = std::move(callback); }
    // Starts serving at the address (a running server is stopped first); false only when the thread
    // could not start. Whether the address could be taken is reported later (status callback, State).
    bool Start(const ServerAddress& address);
    void Stop();
    bool IsRunning() const { return worker_.IsRunning(); }
    ServerState State() const;
    // The devices changed: every client is told (packet 100). The server also tells them, on its own,
    // when the controllers' list changes shape (controllers, LED, zone or mode counts).
    void DevicesChanged();
    // Direct frames received from every client since the start.
    uint64_t DirectFrames() const { return directFrames_.load(); }

private:
    class CDirectTracker;
    struct Client;
    void Run(platform::Event& stop, ServerAddress address);
    void Publish(const ServerState& state);

    ISdkDevices& devices_;
    StatusCallback status_;
    platform::WorkerThread worker_;
    int wakeFd_ = -1;
    std::atomic<bool> listChanged_{false};
    std::atomic<uint64_t> directFrames_{0};
    mutable std::mutex lock_;
    ServerState state_;
};

} // namespace sdk
