#pragma once
// The SDK protocol's packets: the 16-byte header ("ORGB", device index, packet id, payload size, all
// little-endian), the controller description a server sends, and the requests whose payloads carry
// data. Every decoder reads inside the payload it is given and answers nothing for a payload that is
// short, long, or whose own size field disagrees with it; nothing is allocated before a count has been
// checked against the bytes that are really there.
//
// Pure functions of their arguments.

#include "service/sdk/SdkController.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sdk {

inline constexpr uint16_t kDefaultPort = 6742;
// The highest protocol version this server speaks; a client speaking less gets its own.
inline constexpr uint32_t kServerProtocolVersion = 5;
inline constexpr size_t kHeaderSize = 16;
// The largest payload a client may send: a full LED update of 65535 LEDs and a little more. A header
// announcing more closes the connection before anything is allocated.
inline constexpr uint32_t kMaxPayload = 6 + 4 * 65535 + 64;

enum PacketId : uint32_t
{
    kRequestControllerCount = 0,
    kRequestControllerData = 1,
    kRequestProtocolVersion = 40,
    kSetClientName = 50,
    kDeviceListUpdated = 100,
    kRequestRescanDevices = 140,
    kRequestProfileList = 150,
    kRequestPluginList = 200,
    kResizeZone = 1000,
    kUpdateLeds = 1050,
    kUpdateZoneLeds = 1051,
    kUpdateSingleLed = 1052,
    kSetCustomMode = 1100,
    kUpdateMode = 1101,
    kSaveMode = 1102
};

struct Header
{
    uint32_t device = 0;
    uint32_t id = 0;
    uint32_t size = 0;
};

// The header in the 16 bytes; nothing when the magic is wrong or the size is above kMaxPayload.
std::optional<Header> ParseHeader(std::span<const uint8_t, kHeaderSize> bytes);
// A whole packet: header and payload.
std::vector<uint8_t> EncodePacket(uint32_t device, uint32_t id, std::span<const uint8_t> payload);

// Answers.
std::vector<uint8_t> EncodeU32(uint32_t value);
// The controller description for a client of that protocol version (fields of later versions left out).
std::vector<uint8_t> EncodeController(const Controller& controller, uint32_t version);
// An empty list with its size field (the profile and plug-in lists).
std::vector<uint8_t> EncodeEmptyList();

// Requests.
struct LedUpdate
{
    std::vector<Colour> colours;
};
struct ZoneUpdate
{
    uint32_t zone = 0;
    std::vector<Colour> colours;
};
struct SingleLedUpdate
{
    uint32_t led = 0;
    Colour colour;
};
struct ModeUpdate
{
    uint32_t index = 0;
    Mode mode;
};
// The version a request carries (request protocol version, request controller data); 0 without one.
std::optional<uint32_t> DecodeVersion(std::span<const uint8_t> payload);
std::optional<LedUpdate> DecodeUpdateLeds(std::span<const uint8_t> payload);
std::optional<ZoneUpdate> DecodeUpdateZoneLeds(std::span<const uint8_t> payload);
std::optional<SingleLedUpdate> DecodeUpdateSingleLed(std::span<const uint8_t> payload);
std::optional<ModeUpdate> DecodeUpdateMode(std::span<const uint8_t> payload, uint32_t version);
// The client's name: the bytes before the first NUL, at most kMaxClientName of them, as UTF-8 text.
inline constexpr size_t kMaxClientName = 128;
std::string DecodeClientName(std::span<const uint8_t> payload);

} // namespace sdk
