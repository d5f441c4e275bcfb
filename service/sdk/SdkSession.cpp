#include "service/sdk/SdkSession.h"

#include <algorithm>

namespace sdk {

bool CSdkSession::Feed(std::span<const uint8_t> bytes)
{
    while (!failed_ && !bytes.empty()) {
        if (headerFill_ < kHeaderSize) {
            const size_t n = std::min(bytes.size(), kHeaderSize - headerFill_);
            std::copy_n(bytes.begin(), n, header_.begin() + static_cast<std::ptrdiff_t>(headerFill_));
            headerFill_ += n;
            bytes = bytes.subspan(n);
            if (headerFill_ < kHeaderSize)
                break;
            const std::optional<Header> header = ParseHeader(header_);
            if (!header) {
                failed_ = true;
                break;
            }
            current_ = *header;
            payload_.clear();
        }
        const size_t n = std::min(bytes.size(), current_.size - payload_.size());
        payload_.insert(payload_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        bytes = bytes.subspan(n);
        if (payload_.size() < current_.size)
            break;
        headerFill_ = 0;
        if (!Handle(current_, payload_))
            failed_ = true;
    }
    return !failed_;
}

size_t CSdkSession::Wanted() const
{
    if (headerFill_ < kHeaderSize)
        return kHeaderSize - headerFill_;
    return std::max<size_t>(current_.size - payload_.size(), 1);
}

void CSdkSession::AnnounceDeviceList()
{
    Answer(0, kDeviceListUpdated, {});
}

void CSdkSession::Answer(uint32_t device, uint32_t id, std::span<const uint8_t> payload)
{
    const std::vector<uint8_t> packet = EncodePacket(device, id, payload);
    output_.insert(output_.end(), packet.begin(), packet.end());
}

bool CSdkSession::Handle(const Header& header, std::span<const uint8_t> payload)
{
    switch (header.id) {
    case kRequestControllerCount:
        Answer(0, kRequestControllerCount, EncodeU32(static_cast<uint32_t>(devices_.Controllers()->size())));
        return true;
    case kRequestControllerData: {
        const std::optional<uint32_t> requested = DecodeVersion(payload);
        if (!requested)
            return false;
        const auto list = devices_.Controllers();
        // A controller that went meanwhile has no description; the client learns of the change from the
        // device list announcement.
        if (header.device < list->size())
            Answer(header.device, kRequestControllerData,
                   EncodeController((*list)[header.device], std::min(*requested, kServerProtocolVersion)));
        return true;
    }
    case kRequestProtocolVersion: {
        const std::optional<uint32_t> client = DecodeVersion(payload);
        if (!client)
            return false;
        version_ = std::min(*client, kServerProtocolVersion);
        Answer(0, kRequestProtocolVersion, EncodeU32(kServerProtocolVersion));
        return true;
    }
    case kSetClientName:
        name_ = DecodeClientName(payload);
        return true;
    case kRequestProfileList:
    case kRequestPluginList:
        Answer(0, header.id, EncodeEmptyList());
        return true;
    case kUpdateLeds:
    case kUpdateZoneLeds:
    case kUpdateSingleLed:
    case kSetCustomMode:
    case kUpdateMode:
    case kSaveMode:
        return HandleController(header, payload);
    default:
        // Rescans, profiles, zone sizes, segments, plug-ins: nothing here to do.
        return true;
    }
}

bool CSdkSession::HandleController(const Header& header, std::span<const uint8_t> payload)
{
    const auto list = devices_.Controllers();
    const Controller* controller = header.device < list->size() ? &(*list)[header.device] : nullptr;
    const size_t index = header.device;
    switch (header.id) {
    case kUpdateLeds: {
        const std::optional<LedUpdate> u = DecodeUpdateLeds(payload);
        if (!u)
            return false;
        if (controller)
            devices_.SetColours(index, 0, u->colours);
        return true;
    }
    case kUpdateZoneLeds: {
        const std::optional<ZoneUpdate> u = DecodeUpdateZoneLeds(payload);
        if (!u)
            return false;
        if (controller && u->zone < controller->zones.size()) {
            const Zone& zone = controller->zones[u->zone];
            const size_t n = std::min<size_t>(u->colours.size(), zone.leds);
            devices_.SetColours(index, zone.firstLed, std::span(u->colours).first(n));
        }
        return true;
    }
    case kUpdateSingleLed: {
        const std::optional<SingleLedUpdate> u = DecodeUpdateSingleLed(payload);
        if (!u)
            return false;
        if (controller && u->led < controller->ledNames.size())
            devices_.SetColours(index, u->led, std::span(&u->colour, 1));
        return true;
    }
    case kSetCustomMode: {
        if (!controller)
            return true;
        const auto direct = std::find_if(controller->modes.begin(), controller->modes.end(),
                                         [](const Mode& m) { return m.colourMode == kColourPerLed; });
        if (direct != controller->modes.end())
            devices_.SetMode(index, static_cast<size_t>(direct - controller->modes.begin()), *direct, false);
        return true;
    }
    default: {
        const std::optional<ModeUpdate> u = DecodeUpdateMode(payload, version_);
        if (!u)
            return false;
        if (controller && u->index < controller->modes.size())
            devices_.SetMode(index, u->index, u->mode, header.id == kSaveMode);
        return true;
    }
    }
}

} // namespace sdk
