#pragma once
// A real local HTTPS update service for tests: certificates made with openssl (a test certificate
// authority, a server certificate for 127.0.0.1 signed by it, and one signed by a second authority the
// program does not trust), and the Python stand-in service (fixtures/update_server.py) answering as a
// scenario says, logging every request it got.

#include "platform/ProcessLauncher.h"

#include "tests/platform/ScratchFolder.h"

#include <string>
#include <vector>

namespace orvant_test {

// The certificates, made once per test program in a folder of their own.
struct TestCertificates
{
    std::string caFile;     // the authority the tests trust
    std::string serverCert; // signed by caFile, for 127.0.0.1
    std::string serverKey;
    std::string rogueCert; // for 127.0.0.1 too, signed by an authority nobody trusts
    std::string rogueKey;
    bool ok = false;

    static const TestCertificates& Get();
};

// One request as the server read it.
struct LoggedRequest
{
    std::string method;
    std::string path;
    std::string head; // request line and headers, byte for byte
    std::string body;
};

class UpdateServer
{
public:
    // Starts the service on the scenario (JSON text); rogue: it shows the untrusted certificate.
    explicit UpdateServer(const std::string& scenario, bool rogue = false);
    ~UpdateServer();

    bool IsRunning() const { return port_ > 0; }
    int Port() const { return port_; }
    // "https://127.0.0.1:PORT/api/" and a file URL on it.
    std::string BaseUrl() const;
    std::string FileUrl(const std::string& path) const;
    // Every request so far.
    std::vector<LoggedRequest> Requests() const;

private:
    ScratchFolder folder_;
    platform::ChildProcess process_;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (it was free a moment ago).
int UnusedPort();

} // namespace orvant_test
