#pragma once
// A PulseAudio daemon of the test's own, in a private runtime and home folder, set up by a script of
// modules; clients find it through the environment and never start one themselves. pactl reports what
// the server holds, as a user would see it.

#include "tests/platform/ScratchFolder.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

extern char** environ;

namespace osconf_test {

class SoundServer
{
public:
    static constexpr auto kStartLimit = std::chrono::seconds(10);

    explicit SoundServer(const std::string& script)
        : runtime_("XDG_RUNTIME_DIR", folder_.Path() + "run"), home_("HOME", folder_.Path() + "home"),
          client_("PULSE_CLIENTCONFIG", folder_.Write("client.conf", "autospawn = no\n"))
    {
        std::filesystem::create_directories(folder_.Path() + "run");
        std::filesystem::permissions(folder_.Path() + "run", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(folder_.Path() + "home");
        const std::string config = folder_.Write("server.pa", script);
        const std::string log = "--log-target=file:" + folder_.Path() + "pulse.log";
        const char* argv[] = {
            "pulseaudio",        "-n",        "-F",   config.c_str(), "--daemonize=no", "--exit-idle-time=-1",
            "--use-pid-file=no", log.c_str(), nullptr};
        if (posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            pid_ = 0;
    }
    ~SoundServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Waits until the server answers; false when it did not start.
    bool WaitReady()
    {
        const auto end = std::chrono::steady_clock::now() + kStartLimit;
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            if (Run("pactl info >/dev/null 2>&1 && echo up") == "up\n")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Standard output of a shell command against the server.
    static std::string Run(const std::string& command)
    {
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            std::array<char, 512> buffer{};
            size_t n = 0;
            while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
                out.append(buffer.data(), n);
            pclose(pipe);
        }
        return out;
    }
    static std::string Pactl(const std::string& arguments) { return Run("pactl " + arguments + " 2>&1"); }
    std::string Log() const { return orvant_test::ScratchFolder::Slurp(folder_.Path() + "pulse.log"); }

private:
    orvant_test::ScratchFolder folder_;
    orvant_test::ScopedEnv runtime_;
    orvant_test::ScopedEnv home_;
    orvant_test::ScopedEnv client_;
    pid_t pid_ = 0;
};

} // namespace osconf_test
