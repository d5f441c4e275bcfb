// The SDK server over real sockets on the loopback address: a taken port is reported, not fatal; a
// malformed packet closes that client only; a client that never reads its answers is dropped without
// holding up another; device list changes reach every client; direct lighting is handed back once the
// frames stop.

#include "service/sdk/SdkServer.h"
#include "service/sdk/SdkProtocol.h"
#include "tests/service/SdkFakeDevices.h"

#include "platform/Event.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sdk;

namespace {

using Bytes = std::vector<uint8_t>;

// Waits for a condition, at most limitMs.
template <class Condition>
bool WaitFor(Condition condition, uint32_t limitMs = 5000)
{
    const uint32_t start = platform::GetTickCount();
    while (!condition()) {
        if (platform::GetTickCount() - start > limitMs)
            return false;
        platform::SleepMs(5);
    }
    return true;
}

class CTestClient
{
public:
    explicit CTestClient(uint16_t port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~CTestClient() { close(fd_); }
    bool Connected() const { return connected_; }
    // Sends the bytes; false when the connection is gone.
    bool Send(const Bytes& b)
    {
        return send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size());
    }
    // The next packet (header fields and payload), waiting at most limitMs; nothing on time-out or close.
    std::optional<std::pair<Header, Bytes>> Receive(uint32_t limitMs = 3000)
    {
        Bytes head(kHeaderSize);
        if (!ReadExactly(head, limitMs))
            return std::nullopt;
        const auto h = ParseHeader(std::span<const uint8_t, kHeaderSize>(head.data(), kHeaderSize));
        if (!h)
            return std::nullopt;
        Bytes payload(h->size);
        if (!ReadExactly(payload, limitMs))
            return std::nullopt;
        return std::pair{*h, payload};
    }
    // True when the server closed the connection within limitMs.
    bool Closed(uint32_t limitMs = 3000)
    {
        pollfd p{fd_, POLLIN, 0};
        uint8_t byte;
        const uint32_t start = platform::GetTickCount();
        while (platform::GetTickCount() - start < limitMs) {
            if (poll(&p, 1, 50) > 0) {
                const ssize_t n = recv(fd_, &byte, 1, 0);
                if (n <= 0)
                    return true;
            }
        }
        return false;
    }

private:
    bool ReadExactly(Bytes& b, uint32_t limitMs)
    {
        size_t got = 0;
        const uint32_t start = platform::GetTickCount();
        while (got < b.size()) {
            pollfd p{fd_, POLLIN, 0};
            const uint32_t spent = platform::GetTickCount() - start;
            if (spent >= limitMs || poll(&p, 1, static_cast<int>(limitMs - spent)) <= 0)
                return false;
            const ssize_t n = recv(fd_, b.data() + got, b.size() - got, 0);
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }
    int fd_ = -1;
    bool connected_ = false;
};

struct ServerFixture : ::testing::Test
{
    CSdkFakeDevices devices;
    CSdkServer server{devices};

    uint16_t StartServer()
    {
        EXPECT_TRUE(server.Start({"127.0.0.1", 0}));
        EXPECT_TRUE(WaitFor([&] { return server.State().kind != ServerState::kStopped; }));
        EXPECT_EQ(server.State().kind, ServerState::kListening);
        return server.State().address.port;
    }
    Bytes Count() { return EncodePacket(0, kRequestControllerCount, {}); }
};

} // namespace

TEST(SdkServerAddress, ParsesAddressAndPort)
{
    const struct
    {
        const char* text;
        std::optional<ServerAddress> address;
    } cases[] = {
        {"", ServerAddress{}},
        {"0.0.0.0:6800", ServerAddress{"0.0.0.0", 6800}},
        {":6743", ServerAddress{"127.0.0.1", 6743}},
        {"192.168.1.5", ServerAddress{"192.168.1.5", 6742}},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:67x", std::nullopt},
        {"example.org:6742", std::nullopt},
        {"1.2.3:6742", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseServerAddress(c.text), c.address) << c.text;
}

TEST_F(ServerFixture, TakenPortIsReportedAndTheProgramGoesOn)
{
    const uint16_t port = StartServer();
    CSdkFakeDevices otherDevices;
    CSdkServer other(otherDevices);
    std::vector<ServerState> seen;
    std::mutex lock;
    other.SetStatusCallback([&](const ServerState& s) {
        std::lock_guard g(lock);
        seen.push_back(s);
    });
    ASSERT_TRUE(other.Start({"127.0.0.1", port}));
    ASSERT_TRUE(WaitFor([&] { return other.State().kind == ServerState::kFailed; }));
    EXPECT_EQ(other.State().errorCode, EADDRINUSE);
    other.Stop();
    std::lock_guard g(lock);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().kind, ServerState::kFailed);
    // The first server still serves.
    CTestClient client(port);
    ASSERT_TRUE(client.Send(Count()));
    EXPECT_TRUE(client.Receive());
}

TEST_F(ServerFixture, MalformedClientIsClosedAlone)
{
    const uint16_t port = StartServer();
    CTestClient good(port), bad(port);
    ASSERT_TRUE(good.Connected() && bad.Connected());
    Bytes garbage = Count();
    garbage[1] = 'X';
    ASSERT_TRUE(bad.Send(garbage));
    EXPECT_TRUE(bad.Closed());
    ASSERT_TRUE(good.Send(Count()));
    const auto answer = good.Receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->second, EncodeU32(2));
}

TEST_F(ServerFixture, ClientThatNeverReadsIsDroppedWithoutStallingOthers)
{
    const uint16_t port = StartServer();
    CTestClient stuck(port), good(port);
    ASSERT_TRUE(stuck.Connected() && good.Connected());
    // Requests whose answers pile up: the socket buffers fill, then the server's queue passes its limit.
    Bytes requests;
    for (int i = 0; i < 2000; ++i) {
        const Bytes p = EncodePacket(0, kRequestControllerData, EncodeU32(5));
        requests.insert(requests.end(), p.begin(), p.end());
    }
    bool sending = true;
    for (int round = 0; round < 200 && sending; ++round) {
        sending = stuck.Send(requests);
        ASSERT_TRUE(good.Send(Count()));
        ASSERT_TRUE(good.Receive(2000)) << "round " << round;
        if (server.State().clients == 1)
            break;
    }
    EXPECT_TRUE(WaitFor([&] { return server.State().clients == 1; }, 10000));
}

TEST_F(ServerFixture, DeviceListChangesReachEveryClient)
{
    const uint16_t port = StartServer();
    CTestClient a(port), b(port);
    ASSERT_TRUE(WaitFor([&] { return server.State().clients == 2; }));
    server.DevicesChanged();
    for (CTestClient* c : {&a, &b}) {
        const auto packet = c->Receive();
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->first.id, kDeviceListUpdated);
    }
    // A description that changes shape on its own (a keyboard's keys read after its attach) is told too.
    ControllerList list = CSdkFakeDevices::Make();
    list[0].ledNames.push_back("Key: F1");
    devices.SetList(list);
    for (CTestClient* c : {&a, &b}) {
        const auto packet = c->Receive(CSdkServer::kShapeCheckMs + 3000);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->first.id, kDeviceListUpdated);
    }
    // Nothing changed: nothing is told.
    EXPECT_FALSE(a.Receive(CSdkServer::kShapeCheckMs * 2));
}

TEST_F(ServerFixture, DirectLightingIsHandedBackWhenFramesStop)
{
    const uint16_t port = StartServer();
    auto client = std::make_unique<CTestClient>(port);
    Bytes frame{10, 0, 0, 0, 1, 0, 1, 2, 3, 0};
    const uint32_t start = platform::GetTickCount();
    ASSERT_TRUE(client->Send(EncodePacket(0, kUpdateLeds, frame)));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard g(devices.lock_);
        return !devices.frames.empty();
    }));
    // The client leaves; the last frame stays for the hold time, then the keyboard is handed back.
    client.reset();
    ASSERT_TRUE(WaitFor(
        [&] {
            std::lock_guard g(devices.lock_);
            return !devices.ended.empty();
        },
        CSdkServer::kDirectHoldMs + 3000));
    EXPECT_GE(platform::GetTickCount() - start, CSdkServer::kDirectHoldMs - 50);
    std::lock_guard g(devices.lock_);
    EXPECT_EQ(devices.ended, std::vector<uint64_t>{11});
    EXPECT_EQ(server.DirectFrames(), 1u);
}
