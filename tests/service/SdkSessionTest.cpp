// The SDK protocol's packets and one client's session: malformed packets end the session before the
// devices hear of them; well-formed requests reach the devices with the right controller, LEDs and
// modes; the controller description reads back field by field at every protocol version.

#include "service/sdk/SdkSession.h"
#include "tests/service/SdkFakeDevices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace sdk;

namespace {

using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
Bytes Packet(uint32_t device, uint32_t id, const Bytes& payload)
{
    return EncodePacket(device, id, payload);
}
// An LED list as clients send it: size field, count, colours; extra changes the size field only.
Bytes LedPayload(const std::vector<Colour>& colours, int sizeSkew = 0, int countSkew = 0)
{
    Bytes b;
    PutU32(b, static_cast<uint32_t>(6 + 4 * colours.size() + sizeSkew));
    PutU16(b, static_cast<uint16_t>(colours.size() + countSkew));
    for (const Colour& c : colours)
        b.insert(b.end(), {c.red, c.green, c.blue, 0});
    return b;
}
Bytes ZonePayload(uint32_t zone, const std::vector<Colour>& colours)
{
    Bytes b;
    PutU32(b, static_cast<uint32_t>(10 + 4 * colours.size()));
    PutU32(b, zone);
    PutU16(b, static_cast<uint16_t>(colours.size()));
    for (const Colour& c : colours)
        b.insert(b.end(), {c.red, c.green, c.blue, 0});
    return b;
}
// A mode as the npm client sends it at protocol 3 and up.
Bytes ModePayload(uint32_t index, const Mode& m, size_t cut = 0)
{
    Bytes b;
    PutU32(b, 0);
    PutU32(b, index);
    PutU16(b, static_cast<uint16_t>(m.name.size() + 1));
    b.insert(b.end(), m.name.begin(), m.name.end());
    b.push_back(0);
    for (uint32_t v :
         {static_cast<uint32_t>(m.value), m.flags, m.speedMin, m.speedMax, m.brightnessMin, m.brightnessMax,
          m.colourMin, m.colourMax, m.speed, m.brightness, m.direction, m.colourMode})
        PutU32(b, v);
    PutU16(b, static_cast<uint16_t>(m.colours.size()));
    for (const Colour& c : m.colours)
        b.insert(b.end(), {c.red, c.green, c.blue, 0});
    b.resize(b.size() - cut);
    const uint32_t size = static_cast<uint32_t>(b.size());
    std::memcpy(b.data(), &size, 4);
    return b;
}

struct SessionFixture : ::testing::Test
{
    CSdkFakeDevices devices;
    CSdkSession session{devices};

    bool Send(const Bytes& bytes) { return session.Feed(bytes); }
    void Negotiate(uint32_t version)
    {
        ASSERT_TRUE(Send(Packet(0, kRequestProtocolVersion, EncodeU32(version))));
    }
    // The answers so far, split into (header, payload) pairs; the output is emptied.
    std::vector<std::pair<Header, Bytes>> Answers()
    {
        std::vector<std::pair<Header, Bytes>> out;
        Bytes& o = session.Output();
        size_t at = 0;
        while (o.size() - at >= kHeaderSize) {
            const auto h = ParseHeader(std::span<const uint8_t, kHeaderSize>(o.data() + at, kHeaderSize));
            EXPECT_TRUE(h);
            if (!h)
                break;
            out.push_back({*h, Bytes(o.begin() + static_cast<long>(at + kHeaderSize),
                                     o.begin() + static_cast<long>(at + kHeaderSize + h->size))});
            at += kHeaderSize + h->size;
        }
        EXPECT_EQ(at, o.size());
        o.clear();
        return out;
    }
};

// Reads a controller description back the way the protocol lays it out.
class CDescriptionReader
{
public:
    CDescriptionReader(const Bytes& b, uint32_t version) : b_(b), version_(version) {}
    uint16_t U16()
    {
        EXPECT_LE(at_ + 2, b_.size());
        const uint16_t v = static_cast<uint16_t>(b_[at_] | b_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    uint32_t U32()
    {
        EXPECT_LE(at_ + 4, b_.size());
        uint32_t v = 0;
        std::memcpy(&v, &b_[at_], 4);
        at_ += 4;
        return v;
    }
    std::string String()
    {
        const uint16_t n = U16();
        EXPECT_GE(n, 1);
        EXPECT_EQ(b_[at_ + n - 1], 0);
        std::string s(reinterpret_cast<const char*>(&b_[at_]), n - 1);
        at_ += n;
        return s;
    }
    Controller Read()
    {
        Controller c;
        EXPECT_EQ(U32(), b_.size());
        c.type = static_cast<int32_t>(U32());
        c.name = String();
        if (version_ >= 1)
            c.vendor = String();
        c.description = String();
        c.version = String();
        c.serial = String();
        c.location = String();
        c.modes.resize(U16());
        c.activeMode = static_cast<int32_t>(U32());
        for (Mode& m : c.modes) {
            m.name = String();
            m.value = static_cast<int32_t>(U32());
            m.flags = U32();
            m.speedMin = U32();
            m.speedMax = U32();
            if (version_ >= 3) {
                m.brightnessMin = U32();
                m.brightnessMax = U32();
            }
            m.colourMin = U32();
            m.colourMax = U32();
            m.speed = U32();
            if (version_ >= 3)
                m.brightness = U32();
            m.direction = U32();
            m.colourMode = U32();
            m.colours.resize(U16());
            for (Colour& col : m.colours) {
                col = {b_[at_], b_[at_ + 1], b_[at_ + 2]};
                at_ += 4;
            }
        }
        c.zones.resize(U16());
        for (Zone& z : c.zones) {
            z.name = String();
            z.type = static_cast<int32_t>(U32());
            EXPECT_EQ(U32(), U32());
            z.leds = U32();
            if (const uint16_t matrixBytes = U16()) {
                z.matrixHeight = U32();
                z.matrixWidth = U32();
                EXPECT_EQ(matrixBytes, 8 + 4 * z.matrixHeight * z.matrixWidth);
                z.matrix.resize(z.matrixHeight * z.matrixWidth);
                for (uint32_t& cell : z.matrix)
                    cell = U32();
            }
            if (version_ >= 4) {
                EXPECT_EQ(U16(), 0);
            }
            if (version_ >= 5)
                U32();
        }
        c.ledNames.resize(U16());
        for (size_t i = 0; i < c.ledNames.size(); ++i) {
            c.ledNames[i] = String();
            EXPECT_EQ(U32(), i);
        }
        c.colours.resize(U16());
        at_ += 4 * c.colours.size();
        if (version_ >= 5) {
            EXPECT_EQ(U16(), 0);
            U32();
        }
        EXPECT_EQ(at_, b_.size());
        return c;
    }

private:
    const Bytes& b_;
    uint32_t version_;
    size_t at_ = 0;
};

} // namespace

TEST_F(SessionFixture, MalformedPacketsEndTheSessionBeforeTheDevicesHearOfThem)
{
    const std::vector<Colour> two{{1, 2, 3}, {4, 5, 6}};
    Mode fixed = CSdkFakeDevices::Make()[0].modes[1];
    Bytes badMagic = Packet(0, kRequestControllerCount, {});
    badMagic[0] = 'X';
    Bytes huge;
    huge.insert(huge.end(), {'O', 'R', 'G', 'B'});
    PutU32(huge, 0);
    PutU32(huge, kUpdateLeds);
    PutU32(huge, kMaxPayload + 1);
    const struct
    {
        const char* what;
        Bytes packet;
    } cases[] = {
        {"wrong magic", badMagic},
        {"payload above the limit", huge},
        {"protocol version of three bytes", Packet(0, kRequestProtocolVersion, {5, 0, 0})},
        {"controller data with a two-byte version", Packet(0, kRequestControllerData, {1, 0})},
        {"LED list whose size field is too large", Packet(0, kUpdateLeds, LedPayload(two, 4))},
        {"LED list whose size field is too small", Packet(0, kUpdateLeds, LedPayload(two, -1))},
        {"LED count beyond the bytes sent", Packet(0, kUpdateLeds, LedPayload(two, 0, 1000))},
        {"LED count short of the bytes sent", Packet(0, kUpdateLeds, LedPayload(two, 0, -1))},
        {"LED list without its count", Packet(0, kUpdateLeds, {4, 0, 0, 0})},
        {"empty LED update", Packet(0, kUpdateLeds, {})},
        {"zone update without its zone", Packet(0, kUpdateZoneLeds, LedPayload({}))},
        {"single LED of seven bytes", Packet(0, kUpdateSingleLed, {0, 0, 0, 0, 1, 2, 3})},
        {"single LED of nine bytes", Packet(0, kUpdateSingleLed, {0, 0, 0, 0, 1, 2, 3, 0, 0})},
        {"mode cut in its colours", Packet(0, kUpdateMode, ModePayload(1, fixed, 2))},
        {"mode cut in its name", Packet(0, kSaveMode, Bytes{9, 0, 0, 0, 1, 0, 0, 0, 200})},
    };
    for (const auto& c : cases) {
        CSdkFakeDevices devices;
        CSdkSession session(devices);
        ASSERT_TRUE(session.Feed(Packet(0, kRequestProtocolVersion, EncodeU32(5)))) << c.what;
        EXPECT_FALSE(session.Feed(c.packet)) << c.what;
        EXPECT_TRUE(session.Failed()) << c.what;
        EXPECT_TRUE(devices.frames.empty() && devices.modes.empty()) << c.what;
        // Nothing after a malformed packet is read.
        EXPECT_FALSE(session.Feed(Packet(0, kRequestControllerCount, {}))) << c.what;
    }
}

TEST_F(SessionFixture, VersionIsTheLowerOfBoth)
{
    for (const auto& [client, used] : {std::pair{5u, 5u}, {3u, 3u}, {0u, 0u}, {9u, kServerProtocolVersion}}) {
        CSdkSession s(devices);
        ASSERT_TRUE(s.Feed(Packet(0, kRequestProtocolVersion, EncodeU32(client))));
        EXPECT_EQ(s.ProtocolVersion(), used);
        EXPECT_EQ(s.Output(), Packet(0, kRequestProtocolVersion, EncodeU32(kServerProtocolVersion)));
    }
}

TEST_F(SessionFixture, ControllerDescriptionReadsBackAtEveryVersion)
{
    const ControllerList list = CSdkFakeDevices::Make();
    ASSERT_TRUE(Send(Packet(0, kRequestControllerCount, {})));
    auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].second, EncodeU32(2));
    for (uint32_t version = 0; version <= kServerProtocolVersion + 1; ++version) {
        const uint32_t used = std::min(version, kServerProtocolVersion);
        ASSERT_TRUE(Send(Packet(0, kRequestControllerData, version ? EncodeU32(version) : Bytes{})));
        answers = Answers();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].first.id, kRequestControllerData);
        const Controller c = CDescriptionReader(answers[0].second, used).Read();
        EXPECT_EQ(c.type, kTypeKeyboard);
        EXPECT_EQ(c.name, "Keyboard");
        EXPECT_EQ(c.activeMode, 1);
        ASSERT_EQ(c.modes.size(), 2u);
        EXPECT_EQ(c.modes[1].name, "Static");
        EXPECT_EQ(c.modes[1].colours, list[0].modes[1].colours);
        EXPECT_EQ(c.modes[1].brightnessMax, used >= 3 ? 4u : 0u) << version;
        ASSERT_EQ(c.zones.size(), 1u);
        EXPECT_EQ(c.zones[0].type, kZoneMatrix);
        EXPECT_EQ(c.zones[0].matrix, list[0].zones[0].matrix);
        EXPECT_EQ(c.ledNames, list[0].ledNames);
        EXPECT_EQ(c.colours.size(), 3u);
    }
    // A controller that is not there has no description.
    ASSERT_TRUE(Send(Packet(7, kRequestControllerData, EncodeU32(5))));
    EXPECT_TRUE(Answers().empty());
}

TEST_F(SessionFixture, LightingRequestsReachTheirControllerAndLeds)
{
    Negotiate(5);
    Answers();
    const std::vector<Colour> colours{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    Mode fixed = CSdkFakeDevices::Make()[0].modes[1];
    fixed.colours = {{200, 0, 0}};
    fixed.brightness = 4;
    Bytes stream;
    for (const Bytes& p :
         {Packet(0, kUpdateLeds, LedPayload(colours)),
          Packet(1, kUpdateZoneLeds, ZonePayload(1, {{1, 1, 1}, {2, 2, 2}})),
          Packet(1, kUpdateZoneLeds, ZonePayload(5, {{1, 1, 1}})),
          Packet(0, kUpdateSingleLed, {2, 0, 0, 0, 9, 8, 7, 0}),
          Packet(0, kUpdateSingleLed, {3, 0, 0, 0, 9, 8, 7, 0}), Packet(9, kUpdateLeds, LedPayload(colours)),
          Packet(0, kRequestRescanDevices, {1, 2, 3}), Packet(0, kSetCustomMode, {}),
          Packet(0, kUpdateMode, ModePayload(1, fixed)), Packet(0, kSaveMode, ModePayload(1, fixed)),
          Packet(0, kUpdateMode, ModePayload(2, fixed))})
        stream.insert(stream.end(), p.begin(), p.end());
    // Byte by byte: packets split anywhere are put together again.
    for (uint8_t byte : stream)
        ASSERT_TRUE(session.Feed(std::span(&byte, 1)));
    EXPECT_TRUE(Answers().empty());

    ASSERT_EQ(devices.frames.size(), 3u);
    EXPECT_EQ(devices.frames[0].controller, 0u);
    EXPECT_EQ(devices.frames[0].colours, colours);
    // The zone's LEDs start at its first LED; colours beyond the zone are dropped.
    EXPECT_EQ(devices.frames[1].controller, 1u);
    EXPECT_EQ(devices.frames[1].firstLed, 1u);
    EXPECT_EQ(devices.frames[1].colours, (std::vector<Colour>{{1, 1, 1}}));
    EXPECT_EQ(devices.frames[2].firstLed, 2u);
    EXPECT_EQ(devices.frames[2].colours, (std::vector<Colour>{{9, 8, 7}}));

    ASSERT_EQ(devices.modes.size(), 3u);
    EXPECT_EQ(devices.modes[0].mode, 0u); // the custom mode is the per-LED mode
    EXPECT_FALSE(devices.modes[0].save);
    EXPECT_EQ(devices.modes[1].mode, 1u);
    EXPECT_EQ(devices.modes[1].settings.colours, fixed.colours);
    EXPECT_EQ(devices.modes[1].settings.brightness, 4u);
    EXPECT_FALSE(devices.modes[1].save);
    EXPECT_TRUE(devices.modes[2].save);
}

TEST_F(SessionFixture, ListsAndAnnouncementsAnswerWithTheirPacket)
{
    ASSERT_TRUE(Send(Packet(0, kSetClientName, Bytes{'n', 'o', 'd', 'e', 0, 'x'})));
    EXPECT_EQ(session.ClientName(), "node");
    ASSERT_TRUE(Send(Packet(0, kRequestProfileList, {})));
    session.AnnounceDeviceList();
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].first.id, kRequestProfileList);
    EXPECT_EQ(answers[0].second, (Bytes{6, 0, 0, 0, 0, 0}));
    EXPECT_EQ(answers[1].first.id, kDeviceListUpdated);
    EXPECT_TRUE(answers[1].second.empty());
    // The reads ask for what the packet lacks, never more.
    EXPECT_EQ(session.Wanted(), kHeaderSize);
    const Bytes p = Packet(0, kUpdateLeds, LedPayload({{1, 2, 3}}));
    ASSERT_TRUE(session.Feed(std::span(p).first(20)));
    EXPECT_EQ(session.Wanted(), p.size() - 20);
}
