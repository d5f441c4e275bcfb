/*
 * Reads process names from a /proc-style tree. ExecutableNameOf gives one process's executable
 * file name, falling back to its command name. RunningPrograms walks every numeric entry and keeps
 * those whose exe link can be read. It pairs each with its argument line and keeps one entry per
 * name, sorted.
 */
#include "service/ProcessNames.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// Takes the part after the last slash, then strips the kernel's suffix: "/opt/app/bin/tool
// (deleted)" gives "tool". A name that is only the suffix is left as it is.
std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A replaced executable reads as "name (deleted)".
    constexpr std::string_view kDeleted = " (deleted)";
    if (name.size() > kDeleted.size() && name.ends_with(kDeleted))
        name.resize(name.size() - kDeleted.size());
    return name;
}

// Reads at most 4096 bytes. A file that cannot be opened or read gives an empty string, because
// gcount is then 0.
std::string ReadSmall(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char buffer[4096];
    in.read(buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(in.gcount()));
}

// The exe link is the full executable path. comm, the fallback, is a short name that the kernel
// may cut and ends in a newline, which is trimmed here.
std::string ExecutableIn(const std::filesystem::path& process)
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink(process / "exe", error);
    if (!error)
        return FileNameOf(exe.string());
    std::string comm = ReadSmall(process / "comm");
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0'))
        comm.pop_back();
    return comm;
}

} // namespace

std::string ExecutableNameOf(long pid)
{
    if (pid <= 0)
        return {};
    return ExecutableIn(std::filesystem::path("/proc") / std::to_string(pid));
}

std::vector<RunningProgram> RunningPrograms(const std::string& procRoot)
{
    std::vector<RunningProgram> programs;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(procRoot, error)) {
        const std::string pid = item.path().filename().string();
        // Only entries named by digits are processes; "self", "net" and the like are skipped.
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::error_code linkError;
        const std::filesystem::path exe = std::filesystem::read_symlink(item.path() / "exe", linkError);
        if (linkError)
            continue; // a kernel thread, or another user's process
        RunningProgram program{FileNameOf(exe.string()), ReadSmall(item.path() / "cmdline")};
        // cmdline separates arguments with NULs and ends with one: "tool\0--x\0" becomes "tool
        // --x" once the trailing space is trimmed.
        std::replace(program.commandLine.begin(), program.commandLine.end(), '\0', ' ');
        while (!program.commandLine.empty() && program.commandLine.back() == ' ')
            program.commandLine.pop_back();
        if (!program.name.empty())
            programs.push_back(std::move(program));
    }
    // Sorting brings equal names together so unique can keep one of each. std::sort is not stable,
    // so which process's command line survives for a shared name is not fixed.
    std::sort(programs.begin(), programs.end(),
              [](const RunningProgram& a, const RunningProgram& b) { return a.name < b.name; });
    programs.erase(
        std::unique(programs.begin(), programs.end(),
                    [](const RunningProgram& a, const RunningProgram& b) { return a.name == b.name; }),
        programs.end());
    return programs;
}
