#pragma once
// Names of running processes, from /proc: the executable's file name of a process, and the programs
// the user runs now (for linking a profile to one).

#include <string>
#include <vector>

// The file name of the process's executable (/proc/PID/exe), or its command name (/proc/PID/comm)
// when the executable cannot be read; empty when the process is gone or the number is not one.
std::string ExecutableNameOf(long pid);

struct RunningProgram
{
    std::string name;        // executable file name
    std::string commandLine; // its arguments, spaces between
};

// The programs of this user that run now, one per executable name, sorted by name; kernel threads and
// programs whose executable cannot be read are left out. procRoot is "/proc" but for tests.
std::vector<RunningProgram> RunningPrograms(const std::string& procRoot = "/proc");
