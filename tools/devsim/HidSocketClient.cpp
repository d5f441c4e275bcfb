/*
 * Connects to an interface through a sequenced-packet Unix socket, checks and parses the hello the
 * server sends first, and frames host packets behind their kind byte.
 */
#include "tools/devsim/HidSocketClient.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace devsim {

namespace {

constexpr size_t kHelloHeader = 18;

} // namespace

bool IsInterfaceSocketName(const std::string& name)
{
    return name.size() > 4 && name.ends_with(".hid");
}

int ConnectAndGreet(const std::string& socketPath, HidInterfaceInfo& hello, int timeoutMs)
{
    sockaddr_un addr{};
    // The path and its terminating zero must fit in sun_path.
    if (socketPath.size() >= sizeof addr.sun_path)
        return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    pollfd p{fd, POLLIN, 0};
    // Room for the 18-byte header and any descriptor length a 16-bit field can state.
    std::vector<uint8_t> packet(kHelloHeader + 65536);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || poll(&p, 1, timeoutMs) <= 0) {
        close(fd);
        return -1;
    }
    const ssize_t n = recv(fd, packet.data(), packet.size(), 0);
    // Bytes 16-17 give the descriptor length and are read only once the header has arrived. The
    // check below refuses a hello without the mark HelloPacket writes, or one shorter than header
    // plus descriptor.
    const size_t length = n >= static_cast<ssize_t>(kHelloHeader) ? packet[16] | packet[17] << 8 : 0;
    if (n < static_cast<ssize_t>(kHelloHeader) || std::memcmp(packet.data(), "OVHID1", 6) != 0 ||
        static_cast<size_t>(n) < kHelloHeader + length) {
        close(fd);
        return -1;
    }
    // Little-endian fields at the offsets HelloPacket writes them; byte 15 is skipped.
    hello.vendorId = static_cast<uint16_t>(packet[8] | packet[9] << 8);
    hello.productId = static_cast<uint16_t>(packet[10] | packet[11] << 8);
    hello.version = static_cast<uint16_t>(packet[12] | packet[13] << 8);
    hello.interfaceNumber = packet[14];
    hello.descriptor.assign(packet.begin() + kHelloHeader, packet.begin() + kHelloHeader + length);
    return fd;
}

bool SendHostPacket(int fd, uint8_t kind, const uint8_t* report, size_t size)
{
    std::vector<uint8_t> packet{kind};
    packet.insert(packet.end(), report, report + size);
    // Never blocks or raises SIGPIPE: a full buffer or a closed peer gives false.
    return send(fd, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(packet.size());
}

} // namespace devsim
