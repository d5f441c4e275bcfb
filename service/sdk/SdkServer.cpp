#include "service/sdk/SdkServer.h"

#include "platform/DebugOutput.h"
#include "platform/Event.h"
#include "service/sdk/SdkSession.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace sdk {

std::optional<ServerAddress> ParseServerAddress(std::string_view text)
{
    ServerAddress address;
    const size_t colon = text.rfind(':');
    const std::string_view host = colon == std::string_view::npos ? text : text.substr(0, colon);
    if (colon != std::string_view::npos) {
        const std::string_view port = text.substr(colon + 1);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            return std::nullopt;
        address.port = static_cast<uint16_t>(value);
    }
    if (!host.empty()) {
        in_addr parsed{};
        const std::string h(host);
        if (inet_pton(AF_INET, h.c_str(), &parsed) != 1)
            return std::nullopt;
        address.host = h;
    }
    return address;
}

// Forwards to the devices and keeps, for every controller that gets direct colours, when the last frame
// came; Expire hands back those whose frames stopped.
class CSdkServer::CDirectTracker final : public ISdkDevices
{
public:
    CDirectTracker(ISdkDevices& devices, std::atomic<uint64_t>& frames) : devices_(devices), frames_(frames)
    {
    }

    std::shared_ptr<const ControllerList> Controllers() override { return devices_.Controllers(); }
    void SetMode(size_t controller, size_t mode, const Mode& settings, bool save) override
    {
        devices_.SetMode(controller, mode, settings, save);
    }
    void SetColours(size_t controller, size_t firstLed, std::span<const Colour> colours) override
    {
        const auto list = devices_.Controllers();
        if (controller >= list->size())
            return;
        lastFrame_[(*list)[controller].id] = platform::GetTickCount();
        ++frames_;
        devices_.SetColours(controller, firstLed, colours);
    }
    void EndDirect(uint64_t id) override { devices_.EndDirect(id); }

    // Hands back the controllers without a frame for kDirectHoldMs; answers the milliseconds until the
    // next one is due (kInfinite when none holds).
    uint32_t Expire(uint32_t now)
    {
        uint32_t next = platform::kInfinite;
        for (auto it = lastFrame_.begin(); it != lastFrame_.end();) {
            const uint32_t age = now - it->second;
            if (age >= kDirectHoldMs) {
                devices_.EndDirect(it->first);
                it = lastFrame_.erase(it);
                continue;
            }
            next = std::min(next, kDirectHoldMs - age);
            ++it;
        }
        return next;
    }
    // The server stops: every held controller is handed back at once.
    void EndAll()
    {
        for (const auto& [id, at] : lastFrame_)
            devices_.EndDirect(id);
        lastFrame_.clear();
    }

private:
    ISdkDevices& devices_;
    std::atomic<uint64_t>& frames_;
    std::map<uint64_t, uint32_t> lastFrame_;
};

struct CSdkServer::Client
{
    Client(int socket, ISdkDevices& devices, std::string peer)
        : fd(socket), session(devices), peer(std::move(peer))
    {
    }
    ~Client() { close(fd); }
    int fd;
    CSdkSession session;
    std::string peer;
};

namespace {

void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Sends what the socket takes now; false when the connection broke.
bool SendQueued(int fd, std::vector<uint8_t>& output)
{
    size_t sent = 0;
    while (sent < output.size()) {
        const ssize_t n = send(fd, output.data() + sent, output.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return false;
    }
    output.erase(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(sent));
    return true;
}

// Reads at most the budget, never past the packet being read; false when the client closed the
// connection, broke the protocol or the connection failed.
bool ReadBounded(int fd, CSdkSession& session, size_t budget)
{
    std::array<uint8_t, 16384> buffer;
    while (budget > 0) {
        const size_t want = std::min({buffer.size(), session.Wanted(), budget});
        const ssize_t n = recv(fd, buffer.data(), want, MSG_DONTWAIT);
        if (n == 0)
            return false;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        budget -= static_cast<size_t>(n);
        if (!session.Feed(std::span(buffer.data(), static_cast<size_t>(n))))
            return false;
    }
    return true;
}

// What a client's copy of the list depends on: the controllers, in order, with their LED counts.
std::vector<uint64_t> ShapeOf(const ControllerList& list)
{
    std::vector<uint64_t> shape;
    for (const Controller& c : list)
        shape.insert(shape.end(), {c.id, c.ledNames.size(), c.zones.size(), c.modes.size()});
    return shape;
}

std::string PeerName(const sockaddr_in& peer)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
}

} // namespace

CSdkServer::~CSdkServer()
{
    Stop();
}

bool CSdkServer::Start(const ServerAddress& address)
{
    Stop();
    {
        std::lock_guard guard(lock_);
        wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wakeFd_ < 0)
            return false;
    }
    return worker_.Start([this, address](platform::Event& stop) { Run(stop, address); });
}

void CSdkServer::Stop()
{
    if (worker_.IsRunning()) {
        worker_.StopEvent().Set();
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
        worker_.Stop(kStopLimitMs);
    }
    std::lock_guard guard(lock_);
    if (wakeFd_ >= 0) {
        close(wakeFd_);
        wakeFd_ = -1;
    }
}

ServerState CSdkServer::State() const
{
    std::lock_guard guard(lock_);
    return state_;
}

void CSdkServer::DevicesChanged()
{
    listChanged_ = true;
    std::lock_guard guard(lock_);
    if (state_.kind == ServerState::kListening && wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
    }
}

void CSdkServer::Publish(const ServerState& state)
{
    {
        std::lock_guard guard(lock_);
        state_ = state;
    }
    if (status_)
        status_(state);
}

void CSdkServer::Run(platform::Event& stop, ServerAddress address)
{
    pthread_setname_np(pthread_self(), "sdk-server");
    ServerState state;
    state.address = address;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(address.port);
    inet_pton(AF_INET, address.host.c_str(), &where.sin_addr);
    const int yes = 1;
    if (listener >= 0)
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        listen(listener, 8) != 0) {
        state.kind = ServerState::kFailed;
        state.errorCode = errno;
        state.error = std::strerror(errno);
        if (listener >= 0)
            close(listener);
        platform::DebugPrintf("sdk server: cannot listen on %s:%u: %s\n", address.host.c_str(), address.port,
                              state.error.c_str());
        Publish(state);
        return;
    }
    // Port 0 asks the system for a free port: the state names the one given.
    socklen_t size = sizeof where;
    if (getsockname(listener, reinterpret_cast<sockaddr*>(&where), &size) == 0)
        state.address.port = ntohs(where.sin_port);
    address.port = state.address.port;
    state.kind = ServerState::kListening;
    platform::DebugPrintf("sdk server: listening on %s:%u\n", address.host.c_str(), address.port);
    Publish(state);

    CDirectTracker tracker(devices_, directFrames_);
    std::vector<std::unique_ptr<Client>> clients;
    uint32_t timeout = kShapeCheckMs;
    std::vector<uint64_t> shape = ShapeOf(*devices_.Controllers());
    while (!stop.IsSet()) {
        std::vector<pollfd> fds;
        fds.push_back({wakeFd_, POLLIN, 0});
        fds.push_back({listener, static_cast<short>(clients.size() < kMaxClients ? POLLIN : 0), 0});
        for (const auto& c : clients)
            fds.push_back(
                {c->fd, static_cast<short>(POLLIN | (c->session.Output().empty() ? 0 : POLLOUT)), 0});
        const int waitMs = timeout == platform::kInfinite ? -1 : static_cast<int>(timeout);
        if (poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = read(wakeFd_, &count, sizeof count);
        }
        if (stop.IsSet())
            break;
        // A device came or went (the owner says so), or a device's description changed shape (a
        // keyboard's keys become known after its attach): every client is told.
        std::vector<uint64_t> now = ShapeOf(*devices_.Controllers());
        if (listChanged_.exchange(false) || now != shape) {
            shape = std::move(now);
            for (const auto& c : clients)
                c->session.AnnounceDeviceList();
        }
        // Serve the clients that were polled; a client accepted below waits for the next pass.
        bool changed = false;
        for (size_t i = 0; i < clients.size(); ++i) {
            Client& c = *clients[i];
            const short events = fds[i + 2].revents;
            bool keep = !(events & (POLLERR | POLLNVAL));
            if (keep && (events & (POLLIN | POLLHUP)))
                keep = ReadBounded(c.fd, c.session, kReadBudget);
            if (keep && !c.session.Output().empty())
                keep = SendQueued(c.fd, c.session.Output());
            if (keep && c.session.Output().size() > kMaxQueuedOutput) {
                platform::DebugPrintf("sdk server: %s does not read its answers\n", c.peer.c_str());
                keep = false;
            }
            if (!keep) {
                platform::DebugPrintf("sdk server: client %s (%s) gone%s\n", c.peer.c_str(),
                                      c.session.ClientName().c_str(),
                                      c.session.Failed() ? ": malformed packet" : "");
                clients[i].reset();
                changed = true;
            }
        }
        std::erase_if(clients, [](const auto& c) { return !c; });
        if (fds[1].revents & POLLIN) {
            sockaddr_in peer{};
            socklen_t size = sizeof peer;
            const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
            if (fd >= 0) {
                SetNonBlocking(fd);
                const int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                clients.push_back(std::make_unique<Client>(fd, tracker, PeerName(peer)));
                platform::DebugPrintf("sdk server: client %s connected\n", clients.back()->peer.c_str());
                changed = true;
            }
        }
        if (changed) {
            state.clients = static_cast<int>(clients.size());
            Publish(state);
        }
        timeout = std::min(tracker.Expire(platform::GetTickCount()), kShapeCheckMs);
    }
    clients.clear();
    tracker.EndAll();
    close(listener);
    state.kind = ServerState::kStopped;
    state.clients = 0;
    Publish(state);
    platform::DebugOutput("sdk server: stopped\n");
}

} // namespace sdk
