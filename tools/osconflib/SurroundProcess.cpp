#include "tools/osconflib/SurroundProcess.h"

#include "tools/osconflib/EffectRules.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

extern char** environ;

namespace osconf {

namespace {

std::filesystem::path Folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return std::filesystem::path(runtime && *runtime ? runtime : "/tmp") / "orvant-audio";
}

std::filesystem::path ConfigOf(const std::string& node)
{
    return Folder() / (node + ".conf");
}

std::filesystem::path PidFileOf(const std::string& node)
{
    return Folder() / (node + ".pid");
}

// The running filter process of the node: its id when the process's command line still names the
// node's configuration.
std::optional<pid_t> RunningFilter(const std::string& node)
{
    std::ifstream pidFile(PidFileOf(node));
    long pid = 0;
    if (!(pidFile >> pid) || pid <= 0)
        return std::nullopt;
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::stringstream text;
    text << cmdline.rdbuf();
    if (text.str().find(ConfigOf(node).string()) == std::string::npos)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool WriteFile(const std::filesystem::path& path, const std::string& text)
{
    const std::filesystem::path temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

bool CSurroundProcess::IsOurs(const std::string& node)
{
    return RunningFilter(node).has_value();
}

bool CSurroundProcess::WaitForSink(const std::string& node, bool present)
{
    return present ? session_.FindEndpoint(false, node, kLimitMs).has_value()
                   : session_.WaitUntilGone(false, node, kLimitMs);
}

bool CSurroundProcess::Start(const std::string& node, const std::string& master, const std::string& hrir)
{
    std::error_code error;
    std::filesystem::create_directories(Folder(), error);
    std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all, error);
    const std::string config = ConfigOf(node).string();
    if (!WriteFile(config, SurroundFilterChainConfig(node, master, hrir)))
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: the filter outlives the program, as the server's modules do.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const char* argv[] = {"pipewire", "-c", config.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, "pipewire", &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return false;
    if (!WriteFile(PidFileOf(node), std::to_string(pid) + "\n") || !WaitForSink(node, true)) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, WNOHANG);
        return false;
    }
    return true;
}

bool CSurroundProcess::Stop(const std::string& node)
{
    const auto pid = RunningFilter(node);
    if (pid)
        kill(*pid, SIGTERM);
    const bool gone = WaitForSink(node, false);
    // Our own child is reaped once its sink is gone; one of an earlier run belongs to init.
    if (pid)
        waitpid(*pid, nullptr, WNOHANG);
    std::error_code error;
    std::filesystem::remove(PidFileOf(node), error);
    std::filesystem::remove(ConfigOf(node), error);
    return gone;
}

} // namespace osconf
