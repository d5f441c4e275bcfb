#pragma once
// CSdkSession: one client's side of the SDK protocol, without the socket. Received bytes go in (Feed),
// whole packets are taken apart and answered: answers queue in Output() for the connection to send, and
// requests go to the devices. A malformed packet (wrong magic, a size above the limit, a payload its
// packet's format does not fit) ends the session: Feed answers false and the connection is closed.
// Packets of kinds this server does not serve are read past and ignored.
//
// The header is read into a fixed buffer; a payload's buffer is sized from a header whose size was
// checked (kMaxPayload) and only grows as its bytes really arrive. Wanted() says how many bytes the
// current packet still lacks, so the connection never reads more than one packet ahead.
//
// One thread (the server's).

#include "service/sdk/SdkDevices.h"
#include "service/sdk/SdkProtocol.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sdk {

class CSdkSession
{
public:
    explicit CSdkSession(ISdkDevices& devices) : devices_(devices) {}

    // Takes received bytes; false once the client broke the protocol (nothing after that is read).
    bool Feed(std::span<const uint8_t> bytes);
    // Bytes the packet being read still lacks (at least 1).
    size_t Wanted() const;
    // Answers waiting to be sent; the connection removes what it sent.
    std::vector<uint8_t>& Output() { return output_; }
    // Tells the client the device list changed (packet 100).
    void AnnounceDeviceList();

    uint32_t ProtocolVersion() const { return version_; }
    const std::string& ClientName() const { return name_; }
    bool Failed() const { return failed_; }

private:
    bool Handle(const Header& header, std::span<const uint8_t> payload);
    bool HandleController(const Header& header, std::span<const uint8_t> payload);
    void Answer(uint32_t device, uint32_t id, std::span<const uint8_t> payload);

    ISdkDevices& devices_;
    std::array<uint8_t, kHeaderSize> header_{};
    size_t headerFill_ = 0;
    Header current_;
    std::vector<uint8_t> payload_;
    std::vector<uint8_t> output_;
    uint32_t version_ = 0;
    std::string name_;
    bool failed_ = false;
};

} // namespace sdk
