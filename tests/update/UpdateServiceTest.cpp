// The update query and downloads against a real local HTTPS service (Python's standard library, with a
// certificate made by openssl and trusted through the test-only trust file): what goes out byte for
// byte, what each kind of answer gives, cancellation and time-outs, and what lands on disk.

#include "update/FileDownload.h"
#include "update/HttpClient.h"
#include "update/UpdateQuery.h"

#include "tests/platform/ScratchFolder.h"
#include "tests/update/UpdateServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace orvant_test {
namespace {

using Clock = std::chrono::steady_clock;

class UpdateServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestCertificates::Get().ok) << "openssl could not make the test certificates";
    }
    static UpdateEndpoint EndpointOf(const UpdateServer& server)
    {
        return {server.BaseUrl(), TestCertificates::Get().caFile};
    }
    // Waits (bounded) until the server logged n requests.
    static bool WaitForRequests(const UpdateServer& server, size_t n)
    {
        for (int i = 0; i < 200; ++i) {
            if (server.Requests().size() >= n) {
                return true;
            }
            platform::SleepMs(25);
        }
        return false;
    }
};

std::vector<std::string> HeaderLines(const std::string& head)
{
    std::vector<std::string> lines;
    std::istringstream in(head);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line + "\n");
    }
    return lines;
}

TEST_F(UpdateServiceTest, TheQueryGoesOutByteForByte)
{
    UpdateServer server(
        R"({"updates": {"*": {"body": "{\"name\":\"MS\",\"version\":\"0106\",\"path\":\"https://h/f\"}"}}})");
    ASSERT_TRUE(server.IsRunning());
    const UpdateInfo info = CheckUpdate(EndpointOf(server), "ZENTOR_1_TB40R17A_MS_1", 0x0105, true);
    EXPECT_EQ(info.status, kUpdateAvailable);
    EXPECT_EQ(info.name, "MS");
    EXPECT_EQ(info.latestVersion, "V0106");
    EXPECT_EQ(info.currentVersion, "V0105");
    EXPECT_EQ(info.downloadUrl, "https://h/f");

    const std::vector<LoggedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string body = std::string("app_key=ZENTOR_1_TB40R17A_MS_1&version=105") + '\0';
    EXPECT_EQ(requests[0].body, body);
    std::vector<std::string> lines = HeaderLines(requests[0].head);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "POST /api/updates HTTP/1.1\r\n");
    EXPECT_EQ(lines.back(), "\r\n");
    std::vector<std::string> headers(lines.begin() + 1, lines.end() - 1);
    std::sort(headers.begin(), headers.end());
    const std::vector<std::string> expected = {
        "Accept:application/prs.Zentor.v1+json\r\n",
        "Content-Length: " + std::to_string(body.size()) + "\r\n",
        "Content-Type: application/x-www-form-urlencoded\r\n",
        "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n",
        "User-Agent: WinHTTP Client/1.0\r\n",
    };
    EXPECT_EQ(headers, expected);
}

TEST_F(UpdateServiceTest, EveryAnswerEndsInARecord)
{
    struct Case
    {
        const char* what;
        const char* scenario; // nullptr: no server at all
        bool rogue;
        const char* name;    // the record's name
        bool requestArrives; // the service saw the request
    } cases[] = {
        {"empty body", R"({"updates": {"*": {"body": ""}}})", false, "", true},
        {"broken JSON", R"({"updates": {"*": {"body": "{\"name\": \"MS\", "}}})", false, "", true},
        {"reply beyond the cap", R"({"updates": {"*": {"size": 300000}}})", false, "", true},
        {"dropped connection", R"({"updates": {"*": {"close": true}}})", false, "", true},
        {"error status with JSON", R"({"updates": {"*": {"status": 500, "body": "{\"name\":\"MS\"}"}}})",
         false, "MS", true},
        {"untrusted certificate", R"({"updates": {"*": {"body": "{\"name\":\"MS\"}"}}})", true,
         "NO_LINK_SERVER", false},
        {"no server", nullptr, false, "NO_LINK_SERVER", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<UpdateServer> server;
        UpdateEndpoint endpoint{"https://127.0.0.1:" + std::to_string(UnusedPort()) + "/api/",
                                TestCertificates::Get().caFile};
        if (c.scenario) {
            server.emplace(c.scenario, c.rogue);
            ASSERT_TRUE(server->IsRunning());
            endpoint = EndpointOf(*server);
        }
        const UpdateInfo info = CheckUpdate(endpoint, "ZENTOR_1_TB40R17A_MS_1", 0x0105, true);
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.status, std::string(c.name).empty() ? kUpdateNone : info.status);
        if (server) {
            EXPECT_EQ(server->Requests().size(), c.requestArrives ? 1u : 0u);
        }
    }
}

TEST_F(UpdateServiceTest, NoServiceConfiguredIsNoLink)
{
    EXPECT_EQ(CheckUpdate({}, "K", 1, false).name, CHttpClient::kNoLinkServer);
}

TEST_F(UpdateServiceTest, ASilentServerIsLeftOnCancelOrAfterTheIdleLimit)
{
    UpdateServer server(R"({"updates": {"*": {"stall": true}}})");
    ASSERT_TRUE(server.IsRunning());
    platform::Event cancel;
    std::thread canceller([&] {
        if (WaitForRequests(server, 1)) {
            cancel.Set();
        }
    });
    const auto start = Clock::now();
    const UpdateInfo info = CheckUpdate(EndpointOf(server), "K", 1, false, &cancel);
    canceller.join();
    EXPECT_TRUE(cancel.IsSet());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(info.name.empty());

    CHttpClient client(TestCertificates::Get().caFile);
    client.Settings().receiveTimeoutMs = 1000;
    client.Settings().sendTimeoutMs = 1000;
    std::string reply;
    const auto idleStart = Clock::now();
    EXPECT_EQ(client.Request("POST", server.BaseUrl() + "updates", "a", 1, reply, false), 0);
    EXPECT_EQ(client.LastError(), CURLE_OPERATION_TIMEDOUT);
    EXPECT_LT(Clock::now() - idleStart, std::chrono::seconds(10));
}

TEST_F(UpdateServiceTest, OnlyWholeDownloadsLandOnDisk)
{
    const std::string content(10000, 'u');
    UpdateServer server(R"({"files": {)"
                        R"("/f/whole": {"content": ")" +
                        content +
                        R"("},)"
                        R"("/f/cut": {"content": ")" +
                        content +
                        R"(", "cut": 5000},)"
                        R"("/f/larger": {"content": ")" +
                        content + R"(", "announce": 4000}}})");
    ASSERT_TRUE(server.IsRunning());
    struct Case
    {
        const char* path;
        bool whole;
    } cases[] = {{"/f/whole", true}, {"/f/cut", false}, {"/f/larger", false}, {"/f/missing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ScratchFolder folder;
        const std::string file = folder.Path() + "MS.run";
        double lastTotal = -1;
        double lastReceived = -1;
        const bool whole =
            DownloadFile(EndpointOf(server), server.FileUrl(c.path), file, [&](double t, double r) {
                lastTotal = t;
                lastReceived = r;
            });
        EXPECT_EQ(whole, c.whole);
        if (c.whole) {
            EXPECT_EQ(ScratchFolder::Slurp(file), content);
            EXPECT_EQ(folder.Entries(), std::vector<std::string>{"MS.run"});
            EXPECT_EQ(lastTotal, 10000);
            EXPECT_EQ(lastReceived, 10000);
        } else {
            EXPECT_TRUE(folder.Entries().empty()) << "a failed download leaves nothing behind";
            EXPECT_EQ(lastTotal, 0) << "a failed download reports total 0";
        }
    }
    // Plain HTTP is never fetched.
    ScratchFolder folder;
    EXPECT_FALSE(DownloadFile(EndpointOf(server),
                              "http://127.0.0.1:" + std::to_string(server.Port()) + "/f/whole",
                              folder.Path() + "x.run", {}));
    EXPECT_TRUE(folder.Entries().empty());
}

// Where the service says what the updater is, a download that is something else is not kept, so it is
// never run: the length is checked before the body comes, the SHA-256 once it is there.
TEST_F(UpdateServiceTest, AnUpdaterOfAnotherSizeOrDigestIsNotKept)
{
    const std::string content(10000, 'u');
    // What sha256sum says of 10000 'u' characters.
    const std::string real = "9b699b6deb3f219b0312e4196457833d1d387ff93f2479c1b61c551469cd7d1f";
    UpdateServer server(R"({"files": {"/f/whole": {"content": ")" + content + R"("}}})");
    ASSERT_TRUE(server.IsRunning());
    const struct
    {
        const char* what;
        DownloadExpectation expected;
        bool kept;
    } cases[] = {
        {"nothing said", {}, true},
        {"the right size", {10000, {}}, true},
        {"the right size and digest", {10000, real}, true},
        {"another size", {9999, {}}, false},
        {"another digest", {10000, std::string(64, '0')}, false},
        {"a digest that is no digest", {0, "not hex"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string file = folder.Path() + "MS.run";
        double lastTotal = -1;
        const bool kept = DownloadFile(
            EndpointOf(server), server.FileUrl("/f/whole"), file, [&](double t, double) { lastTotal = t; },
            nullptr, {}, c.expected);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(folder.Entries().empty(), !c.kept);
        if (!c.kept) {
            EXPECT_EQ(lastTotal, 0) << "reported as a failed download";
        }
    }
}

} // namespace
} // namespace orvant_test
