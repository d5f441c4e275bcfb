/*
 * Serves each HID interface on its own listening sequenced-packet Unix socket, all from one
 * background thread. Each pass of Run builds a poll set under mutex_ and sleeps until a socket,
 * the wake eventfd or the next timed event is ready. Then, still under the lock, it releases due
 * delayed packets, accepts hosts with a hello, reads host packets and flushes queued device
 * packets. Handlers run afterwards with the lock released. Device packets reach every connection
 * through per-connection queues capped with kMaxUnread, and host output reports can be paced per
 * interface by a CEndpointPace.
 */
#include "tools/devsim/HidSocketServer.h"

#include "tools/devsim/UnixSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <linux/sockios.h>
#include <numeric>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devsim {

namespace {

void PutLe16(std::vector<uint8_t>& to, uint16_t v)
{
    to.push_back(static_cast<uint8_t>(v));
    to.push_back(static_cast<uint8_t>(v >> 8));
}

// Largest packet read from a host: a kind byte and a report far larger than any of ours.
constexpr size_t kMaxPacket = 4096;

} // namespace

// Builds the 18-byte header ConnectAndGreet parses, then the descriptor. The header holds the mark
// and two fixed bytes, then vendor, product and version as little-endian pairs, the interface
// number, a zero and the descriptor length. A 100-byte descriptor gives length bytes 0x64 0x00 and
// a 118-byte packet.
std::vector<uint8_t> HelloPacket(const HidInterfaceInfo& info)
{
    std::vector<uint8_t> p = {'O', 'V', 'H', 'I', 'D', '1', 1, 0};
    PutLe16(p, info.vendorId);
    PutLe16(p, info.productId);
    PutLe16(p, info.version);
    p.push_back(info.interfaceNumber);
    p.push_back(0);
    PutLe16(p, static_cast<uint16_t>(info.descriptor.size()));
    p.insert(p.end(), info.descriptor.begin(), info.descriptor.end());
    return p;
}

CHidSocketServer::CHidSocketServer()
{
    // When eventfd fails, wakeFd_ stays negative and Start refuses to run.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CHidSocketServer::~CHidSocketServer()
{
    // The thread is joined first, so it no longer touches the endpoints being closed; closing also
    // unlinks each socket file.
    Stop();
    std::lock_guard lock(mutex_);
    for (auto& [id, ep] : endpoints_)
        CloseEndpointLocked(ep);
    endpoints_.clear();
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

void CHidSocketServer::SetOutputPace(Clock::duration interval)
{
    {
        std::lock_guard lock(mutex_);
        outputPace_ = interval;
        // Running endpoints take the new interval now; AddInterface gives later ones outputPace_.
        for (auto& [id, ep] : endpoints_)
            ep.out.SetInterval(interval);
    }
    // Wakes the loop so it recomputes which connections wait for their OUT endpoint.
    Wake();
}

bool CHidSocketServer::Start()
{
    std::lock_guard lock(mutex_);
    // Already running answers true and a missing eventfd answers false; stopping_ is reset so a
    // stopped server can start again.
    if (thread_.joinable() || wakeFd_ < 0)
        return thread_.joinable();
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void CHidSocketServer::Stop()
{
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable())
            return;
        stopping_ = true;
    }
    // The wake and the join happen without mutex_, since Run takes that lock on every pass.
    Wake();
    thread_.join();
}

void CHidSocketServer::Wake()
{
    const uint64_t one = 1;
    // Adds one to the eventfd counter; Run reads it back to zero, so many wakes before a pass cost
    // one.
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

int CHidSocketServer::AddInterface(const std::string& socketPath, const HidInterfaceInfo& info,
                                   PacketHandler handler)
{
    // The socket is made before the lock is taken; on failure nothing is registered.
    const int fd = ListenUnixSocket(socketPath, SOCK_SEQPACKET | SOCK_NONBLOCK);
    if (fd < 0)
        return -1;
    std::lock_guard lock(mutex_);
    const int id = nextId_++;
    Endpoint& ep = endpoints_[id];
    ep.path = socketPath;
    ep.listenFd = fd;
    ep.hello = HelloPacket(info);
    ep.handler = std::move(handler);
    ep.out.SetInterval(outputPace_);
    // Wakes the loop so the new listener joins the poll set.
    Wake();
    return id;
}

void CHidSocketServer::CloseEndpointLocked(Endpoint& ep)
{
    if (ep.listenFd >= 0) {
        // Unlinking lets a later AddInterface bind the same path; queued packets of the closed
        // connections are dropped with them.
        unlink(ep.path.c_str());
        close(ep.listenFd);
        ep.listenFd = -1;
    }
    for (Connection& c : ep.connections)
        close(c.fd);
    ep.connections.clear();
}

void CHidSocketServer::RemoveInterface(int interfaceId)
{
    std::lock_guard lock(mutex_);
    auto it = endpoints_.find(interfaceId);
    if (it == endpoints_.end())
        return;
    CloseEndpointLocked(it->second);
    endpoints_.erase(it);
    // Delayed packets for the interface go too, and the poll loop skips any of its fds still in
    // the current set.
    std::erase_if(delayed_, [&](const Delayed& d) { return d.interfaceId == interfaceId; });
    Wake();
}

size_t CHidSocketServer::ConnectionCount(int interfaceId) const
{
    std::lock_guard lock(mutex_);
    auto it = endpoints_.find(interfaceId);
    return it == endpoints_.end() ? 0 : it->second.connections.size();
}

void CHidSocketServer::QueueLocked(Endpoint& ep, const std::vector<uint8_t>& packet)
{
    for (Connection& c : ep.connections) {
        // Packets already in the kernel cannot be taken back, so the oldest queued ones go until
        // held plus queued is below kMaxUnread. When the kernel alone holds that many, the queue
        // empties and the newest still goes in.
        while (!c.queue.empty() && KernelHeldLocked(c) + c.queue.size() >= kMaxUnread)
            c.queue.erase(c.queue.begin());
        c.queue.push_back(packet);
        // Sent at once when the kernel takes it; the rest wait for POLLOUT.
        FlushLocked(c);
    }
}

namespace {

// The packet handled on the server thread: when it went through its interface (see PacketTime).
thread_local std::optional<std::chrono::steady_clock::time_point> tPacketTime;

// One packet and the time the kernel queued it (SO_TIMESTAMPNS, the wall clock) on the steady clock,
// never later than now; -1 as recv fails.
ssize_t ReceiveStamped(int fd, std::vector<uint8_t>& buffer, std::chrono::steady_clock::time_point now,
                       std::chrono::steady_clock::time_point& sent)
{
    iovec io{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &msg, MSG_DONTWAIT);
    // With no stamp, or a stamp not in the past because the wall clock stepped, the packet counts
    // as sent now.
    sent = now;
    for (cmsghdr* c = n > 0 ? CMSG_FIRSTHDR(&msg) : nullptr; c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec stamp{};
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        timespec wall{};
        clock_gettime(CLOCK_REALTIME, &wall);
        // The age measured on the wall clock is moved to the steady clock: a stamp 3 ms old gives
        // now - 3 ms.
        const auto age = std::chrono::seconds(wall.tv_sec - stamp.tv_sec) +
                         std::chrono::nanoseconds(wall.tv_nsec - stamp.tv_nsec);
        if (age > std::chrono::nanoseconds::zero())
            sent = now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
    }
    return n;
}

int OutputQueueBytes(int fd)
{
    int bytes = 0;
    // SIOCOUTQ gives the bytes still in the send queue, those the peer has not read; a failed call
    // counts as empty.
    return ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : 0;
}

} // namespace

size_t CHidSocketServer::KernelHeldLocked(Connection& c)
{
    // The peer reads oldest first, so what left the kernel's queue is at the front.
    const long queued = OutputQueueBytes(c.fd);
    // Each sent packet's cost is remembered in order. With three costs of 300 and 300 bytes still
    // queued, two were read, so two leave the front and one stays held.
    long tracked = std::accumulate(c.inKernel.begin(), c.inKernel.end(), 0L);
    size_t read = 0;
    while (read < c.inKernel.size() && tracked > queued)
        tracked -= c.inKernel[read++];
    c.inKernel.erase(c.inKernel.begin(), c.inKernel.begin() + static_cast<std::ptrdiff_t>(read));
    // A packet count, which QueueLocked compares with kMaxUnread.
    return c.inKernel.size();
}

void CHidSocketServer::FlushLocked(Connection& c)
{
    size_t sent = 0;
    while (sent < c.queue.size()) {
        const auto& p = c.queue[sent];
        // Pruned before each send so the byte count taken next is measured against an up-to-date
        // list.
        KernelHeldLocked(c);
        const int before = OutputQueueBytes(c.fd);
        if (send(c.fd, p.data(), p.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0)
            break; // full (EAGAIN) or gone; the poll loop sees a hang-up
        // What the packet costs in the buffer; if the peer read meanwhile, at least its size.
        const int cost = OutputQueueBytes(c.fd) - before;
        // The rise of the queue is the packet's cost including kernel overhead; a read by the peer
        // between the two calls can shrink it, hence the floor.
        c.inKernel.push_back(std::max(cost, static_cast<int>(p.size())));
        ++sent;
    }
    // Packets not taken stay, in order, for the next POLLOUT.
    c.queue.erase(c.queue.begin(), c.queue.begin() + static_cast<std::ptrdiff_t>(sent));
}

void CHidSocketServer::Send(int interfaceId, uint8_t kind, std::span<const uint8_t> report, uint32_t delayMs)
{
    SendAt(interfaceId, kind, report, Clock::now() + std::chrono::milliseconds(delayMs));
}

void CHidSocketServer::SendAt(int interfaceId, uint8_t kind, std::span<const uint8_t> report,
                              Clock::time_point due)
{
    std::vector<uint8_t> packet;
    packet.reserve(report.size() + 1);
    packet.push_back(kind);
    packet.insert(packet.end(), report.begin(), report.end());
    std::lock_guard lock(mutex_);
    auto it = endpoints_.find(interfaceId);
    if (it == endpoints_.end())
        return;
    // Due now or earlier goes straight to the connection queues, and later packets wait in
    // delayed_; an unknown interface drops the packet.
    if (due <= Clock::now())
        QueueLocked(it->second, packet);
    else
        delayed_.push_back({due, interfaceId, std::move(packet)});
    // The wake lets Run shorten its timeout to a new, earlier due time.
    Wake();
}

CHidSocketServer::Clock::time_point CHidSocketServer::PacketTime()
{
    // Inside a handler on the server thread, this is the time the packet went through its
    // interface; anywhere else it is now.
    return tPacketTime.value_or(Clock::now());
}

void CHidSocketServer::Run()
{
    // Timed packets leave when due, not up to the default 50 us later: paced links add no lateness.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    struct Watched
    {
        int interfaceId; // 0 for the wake eventfd
        int fd;
        bool listening;
        bool paced; // the interface's OUT endpoint is busy: nothing is read from it now
    };
    std::vector<pollfd> fds;
    std::vector<Watched> watched;
    std::vector<Incoming> incoming;
    std::vector<uint8_t> buffer(kMaxPacket);
    for (;;) {
        std::optional<Clock::time_point> wakeAt;
        fds.clear();
        watched.clear();
        {
            std::lock_guard lock(mutex_);
            // Checked at the top of each pass; Stop's wake makes a sleeping pass come round to it.
            if (stopping_)
                return;
            fds.push_back({wakeFd_, POLLIN, 0});
            watched.push_back({0, wakeFd_, false, false});
            const auto now = Clock::now();
            for (auto& [id, ep] : endpoints_) {
                fds.push_back({ep.listenFd, POLLIN, 0});
                watched.push_back({id, ep.listenFd, true, false});
                // An OUT endpoint still busy sets a wake-up at the time it frees.
                const bool paced = ep.out.FreeAt() > now;
                if (paced)
                    wakeAt = wakeAt ? std::min(*wakeAt, ep.out.FreeAt()) : ep.out.FreeAt();
                for (Connection& c : ep.connections) {
                    // Only a connection that found an output report waiting on a busy endpoint
                    // stops being polled for input; polled, its unread packet would wake the loop
                    // at once, again and again. Other connections of the interface still are.
                    const bool waits = paced && c.outputWaits;
                    const short events =
                        static_cast<short>((waits ? 0 : POLLIN) | (c.queue.empty() ? 0 : POLLOUT));
                    fds.push_back({c.fd, events, 0});
                    watched.push_back({id, c.fd, false, waits});
                }
            }
            for (const Delayed& d : delayed_)
                wakeAt = wakeAt ? std::min(*wakeAt, d.due) : d.due;
        }
        // Delayed packets leave on time to the microsecond: paced links depend on it.
        timespec timeout{};
        if (wakeAt) {
            // A time already past gives a zero timeout, so the poll returns at once.
            const auto left = std::max<Clock::duration>(*wakeAt - Clock::now(), Clock::duration::zero());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
            timeout.tv_nsec = static_cast<long>(ns % 1000000000);
        }
        // Without a timeout the poll waits until a socket or the eventfd is ready; a signal leads
        // to another pass, and other failures end the thread.
        if (ppoll(fds.data(), fds.size(), wakeAt ? &timeout : nullptr, nullptr) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            // Drains the counter so the eventfd stops reading ready.
            [[maybe_unused]] ssize_t n = read(wakeFd_, &count, sizeof count);
        }
        incoming.clear();
        {
            std::lock_guard lock(mutex_);
            const auto now = Clock::now();
            // Released in list order, before any host packet of this pass is read.
            for (auto d = delayed_.begin(); d != delayed_.end();) {
                if (d->due <= now) {
                    auto it = endpoints_.find(d->interfaceId);
                    if (it != endpoints_.end())
                        QueueLocked(it->second, d->packet);
                    d = delayed_.erase(d);
                } else {
                    ++d;
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents == 0)
                    continue;
                // The interface may have been removed after the poll set was built.
                auto it = endpoints_.find(watched[i].interfaceId);
                if (it == endpoints_.end())
                    continue; // removed while polling
                Endpoint& ep = it->second;
                if (watched[i].listening) {
                    // A listener closed since the poll set was built no longer matches and is
                    // skipped.
                    if (ep.listenFd != watched[i].fd)
                        continue;
                    const int cfd = accept4(ep.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (cfd < 0)
                        continue;
                    // The smallest kernel buffer, so unread reports wait in our capped queue.
                    const int smallest = 1;
                    // The kernel raises this to its own minimum.
                    setsockopt(cfd, SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest);
                    const int stamped = 1;
                    // Turns on the receive stamps that ReceiveStamped reads.
                    setsockopt(cfd, SOL_SOCKET, SO_TIMESTAMPNS, &stamped, sizeof stamped);
                    // A host that cannot take the hello at once is dropped.
                    if (send(cfd, ep.hello.data(), ep.hello.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
                        close(cfd);
                        continue;
                    }
                    ep.connections.push_back({cfd, {}, {}});
                    continue;
                }
                auto c = std::find_if(ep.connections.begin(), ep.connections.end(),
                                      [&](const Connection& x) { return x.fd == watched[i].fd; });
                if (c == ep.connections.end())
                    continue;
                bool gone = (fds[i].revents & (POLLERR | POLLNVAL)) != 0;
                // One interrupt output report per interval from the whole interface: the first connection
                // polled takes the slot, the others wait for the next.
                if (!gone && !watched[i].paced && (fds[i].revents & (POLLIN | POLLHUP))) {
                    const bool paced = outputPace_.count() > 0;
                    uint8_t kind = 0;
                    // The kind byte is peeked without reading the packet. An output report meeting
                    // a busy OUT endpoint stays in the socket and the connection waits; other
                    // kinds are always read.
                    c->outputWaits = paced && recv(c->fd, &kind, 1, MSG_DONTWAIT | MSG_PEEK) == 1 &&
                                     kind == kPacketOutputReport && ep.out.FreeAt() > now;
                    Clock::time_point sent = now;
                    const ssize_t n = c->outputWaits ? -1 : ReceiveStamped(c->fd, buffer, now, sent);
                    if (n > 0) {
                        // A report that waited while this thread slept late went when the endpoint was
                        // free, as on a real bus, not when the thread came round to it.
                        if (paced && buffer[0] == kPacketOutputReport)
                            sent = ep.out.Take(sent);
                        incoming.push_back(
                            {watched[i].interfaceId, {buffer.begin(), buffer.begin() + n}, sent});
                    } else if (!c->outputWaits && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
                        gone = true;
                    }
                }
                if (!gone && (fds[i].revents & POLLOUT))
                    FlushLocked(*c);
                if (gone) {
                    close(c->fd);
                    // Erasing is safe here because each later fd finds its connection again by
                    // descriptor.
                    ep.connections.erase(c);
                }
            }
        }
        for (const Incoming& in : incoming) {
            PacketHandler handler;
            {
                std::lock_guard lock(mutex_);
                auto it = endpoints_.find(in.interfaceId);
                if (it == endpoints_.end())
                    continue;
                // The handler is copied so it runs without mutex_. It may call SendAt, which takes
                // this lock, and the simulator's lock can be taken inside it ahead of this one.
                handler = it->second.handler;
            }
            if (handler && !in.packet.empty()) {
                tPacketTime = in.at;
                // The handler gets the kind byte apart from the report; PacketTime answers the
                // packet's time only during this call.
                handler(in.interfaceId, in.packet[0], std::span(in.packet).subspan(1));
                tPacketTime.reset();
            }
        }
    }
}

} // namespace devsim
