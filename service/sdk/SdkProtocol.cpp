#include "service/sdk/SdkProtocol.h"

#include <algorithm>
#include <cstring>

namespace sdk {
namespace {

constexpr std::array<uint8_t, 4> kMagic{'O', 'R', 'G', 'B'};

uint32_t LoadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Appends little-endian values and the protocol's strings to a byte list.
class CWriter
{
public:
    void U16(uint16_t v)
    {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Length (with the terminating NUL) as 16 bits, the bytes, the NUL; cut to fit the length.
    void String(const std::string& text)
    {
        const size_t n = std::min<size_t>(text.size(), 0xFFFE);
        U16(static_cast<uint16_t>(n + 1));
        bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        bytes_.push_back(0);
    }
    void Colours(const std::vector<Colour>& colours)
    {
        const size_t n = std::min<size_t>(colours.size(), 0xFFFF);
        U16(static_cast<uint16_t>(n));
        for (size_t i = 0; i < n; ++i)
            bytes_.insert(bytes_.end(), {colours[i].red, colours[i].green, colours[i].blue, 0});
    }
    // Writes the total size (this field included) into the first four bytes.
    std::vector<uint8_t> Sized()
    {
        const uint32_t size = static_cast<uint32_t>(bytes_.size());
        for (int i = 0; i < 4; ++i)
            bytes_[static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
        return std::move(bytes_);
    }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Reads little-endian values inside a payload; every read past its end fails and leaves it failed.
class CReader
{
public:
    explicit CReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool U16(uint16_t& v)
    {
        if (!Need(2))
            return false;
        v = static_cast<uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (!Need(4))
            return false;
        v = LoadU32(&bytes_[at_]);
        at_ += 4;
        return true;
    }
    bool I32(int32_t& v)
    {
        uint32_t u = 0;
        if (!U32(u))
            return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool String(std::string& text)
    {
        uint16_t length = 0;
        if (!U16(length) || !Need(length))
            return false;
        const uint8_t* p = bytes_.data() + at_;
        text.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), length));
        at_ += length;
        return true;
    }
    // A 16-bit count and that many 4-byte colours; the count is checked against the bytes left first.
    bool Colours(std::vector<Colour>& colours)
    {
        uint16_t count = 0;
        if (!U16(count) || !Need(static_cast<size_t>(count) * 4))
            return false;
        colours.resize(count);
        for (Colour& c : colours) {
            c = {bytes_[at_], bytes_[at_ + 1], bytes_[at_ + 2]};
            at_ += 4;
        }
        return true;
    }
    bool AtEnd() const { return ok_ && at_ == bytes_.size(); }
    bool Ok() const { return ok_; }

private:
    bool Need(size_t n)
    {
        if (!ok_ || bytes_.size() - at_ < n)
            ok_ = false;
        return ok_;
    }
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

// The leading size field of a request: it must be the payload's own size.
bool SizeFieldMatches(CReader& reader, std::span<const uint8_t> payload)
{
    uint32_t size = 0;
    return reader.U32(size) && size == payload.size();
}

void WriteMode(CWriter& w, const Mode& m, uint32_t version)
{
    w.String(m.name);
    w.I32(m.value);
    w.U32(m.flags);
    w.U32(m.speedMin);
    w.U32(m.speedMax);
    if (version >= 3) {
        w.U32(m.brightnessMin);
        w.U32(m.brightnessMax);
    }
    w.U32(m.colourMin);
    w.U32(m.colourMax);
    w.U32(m.speed);
    if (version >= 3)
        w.U32(m.brightness);
    w.U32(m.direction);
    w.U32(m.colourMode);
    w.Colours(m.colours);
}

void WriteZone(CWriter& w, const Zone& z, uint32_t version)
{
    w.String(z.name);
    w.I32(z.type);
    w.U32(z.leds); // smallest
    w.U32(z.leds); // largest: no zone can be resized
    w.U32(z.leds);
    const bool matrix = z.matrixHeight > 0 && z.matrixWidth > 0 &&
                        z.matrix.size() == static_cast<size_t>(z.matrixHeight) * z.matrixWidth &&
                        8 + 4 * z.matrix.size() <= 0xFFFF;
    if (matrix) {
        w.U16(static_cast<uint16_t>(8 + 4 * z.matrix.size()));
        w.U32(z.matrixHeight);
        w.U32(z.matrixWidth);
        for (uint32_t cell : z.matrix)
            w.U32(cell);
    } else {
        w.U16(0);
    }
    if (version >= 4)
        w.U16(0); // no segments
    if (version >= 5)
        w.U32(0); // zone flags
}

} // namespace

std::optional<Header> ParseHeader(std::span<const uint8_t, kHeaderSize> bytes)
{
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
        return std::nullopt;
    Header h{LoadU32(&bytes[4]), LoadU32(&bytes[8]), LoadU32(&bytes[12])};
    if (h.size > kMaxPayload)
        return std::nullopt;
    return h;
}

std::vector<uint8_t> EncodePacket(uint32_t device, uint32_t id, std::span<const uint8_t> payload)
{
    CWriter w;
    w.Bytes().insert(w.Bytes().end(), kMagic.begin(), kMagic.end());
    w.U32(device);
    w.U32(id);
    w.U32(static_cast<uint32_t>(payload.size()));
    w.Bytes().insert(w.Bytes().end(), payload.begin(), payload.end());
    return std::move(w.Bytes());
}

std::vector<uint8_t> EncodeU32(uint32_t value)
{
    CWriter w;
    w.U32(value);
    return std::move(w.Bytes());
}

std::vector<uint8_t> EncodeController(const Controller& c, uint32_t version)
{
    CWriter w;
    w.U32(0); // total size, written last
    w.I32(c.type);
    w.String(c.name);
    if (version >= 1)
        w.String(c.vendor);
    w.String(c.description);
    w.String(c.version);
    w.String(c.serial);
    w.String(c.location);
    w.U16(static_cast<uint16_t>(std::min<size_t>(c.modes.size(), 0xFFFF)));
    w.I32(c.activeMode);
    for (size_t i = 0; i < c.modes.size() && i < 0xFFFF; ++i)
        WriteMode(w, c.modes[i], version);
    w.U16(static_cast<uint16_t>(std::min<size_t>(c.zones.size(), 0xFFFF)));
    for (size_t i = 0; i < c.zones.size() && i < 0xFFFF; ++i)
        WriteZone(w, c.zones[i], version);
    w.U16(static_cast<uint16_t>(std::min<size_t>(c.ledNames.size(), 0xFFFF)));
    for (size_t i = 0; i < c.ledNames.size() && i < 0xFFFF; ++i) {
        w.String(c.ledNames[i]);
        w.U32(static_cast<uint32_t>(i)); // the LED's value: its number
    }
    w.Colours(c.colours);
    if (version >= 5) {
        w.U16(0); // no alternative LED names
        w.U32(0); // controller flags
    }
    return w.Sized();
}

std::vector<uint8_t> EncodeEmptyList()
{
    CWriter w;
    w.U32(0);
    w.U16(0);
    return w.Sized();
}

std::optional<uint32_t> DecodeVersion(std::span<const uint8_t> payload)
{
    if (payload.empty())
        return 0u;
    CReader r(payload);
    uint32_t version = 0;
    if (!r.U32(version) || !r.AtEnd())
        return std::nullopt;
    return version;
}

std::optional<LedUpdate> DecodeUpdateLeds(std::span<const uint8_t> payload)
{
    CReader r(payload);
    LedUpdate u;
    if (!SizeFieldMatches(r, payload) || !r.Colours(u.colours) || !r.AtEnd())
        return std::nullopt;
    return u;
}

std::optional<ZoneUpdate> DecodeUpdateZoneLeds(std::span<const uint8_t> payload)
{
    CReader r(payload);
    ZoneUpdate u;
    if (!SizeFieldMatches(r, payload) || !r.U32(u.zone) || !r.Colours(u.colours) || !r.AtEnd())
        return std::nullopt;
    return u;
}

std::optional<SingleLedUpdate> DecodeUpdateSingleLed(std::span<const uint8_t> payload)
{
    if (payload.size() != 8)
        return std::nullopt;
    return SingleLedUpdate{LoadU32(payload.data()), {payload[4], payload[5], payload[6]}};
}

std::optional<ModeUpdate> DecodeUpdateMode(std::span<const uint8_t> payload, uint32_t version)
{
    CReader r(payload);
    ModeUpdate u;
    Mode& m = u.mode;
    if (!SizeFieldMatches(r, payload) || !r.U32(u.index) || !r.String(m.name) || !r.I32(m.value) ||
        !r.U32(m.flags) || !r.U32(m.speedMin) || !r.U32(m.speedMax))
        return std::nullopt;
    if (version >= 3 && (!r.U32(m.brightnessMin) || !r.U32(m.brightnessMax)))
        return std::nullopt;
    if (!r.U32(m.colourMin) || !r.U32(m.colourMax) || !r.U32(m.speed))
        return std::nullopt;
    if (version >= 3 && !r.U32(m.brightness))
        return std::nullopt;
    if (!r.U32(m.direction) || !r.U32(m.colourMode) || !r.Colours(m.colours) || !r.AtEnd())
        return std::nullopt;
    return u;
}

std::string DecodeClientName(std::span<const uint8_t> payload)
{
    const auto end = std::find(payload.begin(), payload.end(), uint8_t{0});
    const size_t n = std::min<size_t>(static_cast<size_t>(end - payload.begin()), kMaxClientName);
    return std::string(reinterpret_cast<const char*>(payload.data()), n);
}

} // namespace sdk
