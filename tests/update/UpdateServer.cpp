/*
 * Serves the update tests with a local HTTPS server. Certificates are made once per process by
 * running the openssl tool: a trusted authority with its server certificate, and a second "rogue"
 * pair that the trusted authority did not sign. UpdateServer writes a scenario file, starts a
 * Python fixture script with either pair, and waits until the script writes its port into a file.
 * BaseUrl and FileUrl are built from that port, which stays 0 if anything failed. Requests reads
 * the script's request log back, one JSON object per line. UnusedPort gives a loopback port number
 * that nothing is listening on.
 */
#include "tests/update/UpdateServer.h"

#include "platform/Event.h"

#include <json/json.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvant_test {
namespace {

// Runs openssl with the arguments in the folder; true when it exited with 0.
bool OpenSsl(const std::string& folder, const std::vector<std::string>& args)
{
    // Returns false if the program can't be started, if it runs past 30 seconds, or if it exits
    // with a nonzero code. File names in the arguments are relative to the folder, because the
    // child runs there.
    platform::ChildProcess child;
    if (!platform::SpawnProgram("openssl", args, child, folder).Ok()) {
        return false;
    }
    return child.Wait(30000) == platform::WaitResult::Ended && child.ExitCode() == 0;
}

// A self-signed authority, and a server certificate for 127.0.0.1 signed by it.
bool MakeAuthorityAndServer(const std::string& folder, const std::string& name)
{
    // "ec:" with the parameter file tells openssl to make a new EC key on that curve. Get has to
    // write curve.pem before this runs.
    const std::string ec = "ec:" + folder + "curve.pem";
    // The steps run in order and && stops at the first failure. First a self-signed authority
    // marked as a CA that may sign certificates, then a server key and request for the loopback
    // address, and last the request is signed with the authority, taking san.cnf as extensions.
    return OpenSsl(folder,
                   {"req", "-x509", "-newkey", ec, "-nodes", "-keyout", name + "-ca.key", "-out",
                    name + "-ca.pem", "-days", "2", "-subj", "/CN=" + name + " test authority", "-addext",
                    "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"}) &&
           OpenSsl(folder, {"req", "-newkey", ec, "-nodes", "-keyout", name + "-server.key", "-out",
                            name + "-server.csr", "-subj", "/CN=127.0.0.1"}) &&
           OpenSsl(folder, {"x509", "-req", "-in", name + "-server.csr", "-CA", name + "-ca.pem", "-CAkey",
                            name + "-ca.key", "-CAcreateserial", "-out", name + "-server.pem", "-days", "2",
                            "-extfile", "san.cnf"});
}

// Turns each pair of hex digits into one byte, so "4142" gives "AB". A single digit left over at
// the end is dropped.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

} // namespace

const TestCertificates& TestCertificates::Get()
{
    // The folder and the certificates are static, so they are made once and shared by every server
    // in the process.
    static ScratchFolder folder;
    static const TestCertificates made = [] {
        TestCertificates c;
        const std::string& f = folder.Path();
        // The signing step reads san.cnf, so it has to be written before MakeAuthorityAndServer
        // runs.
        folder.Write("san.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        c.ok = OpenSsl(f, {"ecparam", "-name", "prime256v1", "-out", "curve.pem"}) &&
               MakeAuthorityAndServer(f, "trusted") && MakeAuthorityAndServer(f, "rogue");
        // The paths are filled in even when ok is false. The constructor checks ok before it uses
        // them.
        c.caFile = f + "trusted-ca.pem";
        c.serverCert = f + "trusted-server.pem";
        c.serverKey = f + "trusted-server.key";
        c.rogueCert = f + "rogue-server.pem";
        c.rogueKey = f + "rogue-server.key";
        return c;
    }();
    return made;
}

UpdateServer::UpdateServer(const std::string& scenario, bool rogue)
{
    const TestCertificates& certs = TestCertificates::Get();
    if (!certs.ok) {
        // If this or the launch fails, port_ stays 0.
        return;
    }
    const std::string scenarioFile = folder_.Write("scenario.json", scenario);
    const std::string portFile = folder_.Path() + "port";
    const std::string script = std::string(ORVANT_TEST_SOURCE_DIR) + "/fixtures/update_server.py";
    const platform::LaunchResult started =
        platform::SpawnProgram("python3",
                               {script, "--cert", rogue ? certs.rogueCert : certs.serverCert, "--key",
                                rogue ? certs.rogueKey : certs.serverKey, "--scenario", scenarioFile,
                                "--port-file", portFile, "--log", folder_.Path() + "requests.log"},
                               process_);
    if (!started.Ok()) {
        return;
    }
    // Python with its TLS module can take seconds to start on a loaded machine; the wait ends as soon
    // as the port is known or the server has died.
    platform::Event never;
    // At most 600 waits of 50 ms, about 30 seconds. The loop stops early once the port is read or
    // the script has exited.
    for (int i = 0; i < 600 && port_ == 0 && process_.IsRunning(); ++i) {
        const std::string text = ScratchFolder::Slurp(portFile);
        if (!text.empty()) {
            port_ = std::stoi(text);
        } else {
            // Nothing signals this event, so the call just waits for 50 ms.
            platform::WaitOne(never, 50);
        }
    }
}

UpdateServer::~UpdateServer()
{
    // The server is stopped only while it still runs, and the wait is capped at 5 seconds.
    if (process_.IsRunning()) {
        process_.Terminate();
        process_.Wait(5000);
    }
}

std::string UpdateServer::BaseUrl() const
{
    // The API paths sit under "/api/", while FileUrl takes the path as given.
    return "https://127.0.0.1:" + std::to_string(port_) + "/api/";
}

std::string UpdateServer::FileUrl(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<LoggedRequest> UpdateServer::Requests() const
{
    std::vector<LoggedRequest> requests;
    std::string all = ScratchFolder::Slurp(folder_.Path() + "requests.log");
    size_t start = 0;
    // A line is read only once its newline is there, so a last line with no newline is skipped.
    // Lines that don't parse are skipped too.
    for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
        Json::Value line;
        if (Json::Reader().parse(all.substr(start, end - start), line)) {
            // The script writes the head and body hex-encoded, and FromHex turns them back into
            // raw bytes.
            requests.push_back({line["method"].asString(), line["path"].asString(),
                                FromHex(line["head"].asString()), FromHex(line["body"].asString())});
        }
    }
    return requests;
}

int UnusedPort()
{
    // Binding to port 0 lets the system pick a free port, which getsockname then reads back.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    // The socket is closed so the port is free for whoever uses the number. The function returns 0
    // if any step failed.
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

} // namespace orvant_test
