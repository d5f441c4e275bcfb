#pragma once
// FocusedProgram: what a focus watcher's back end knows of the program whose window has the focus: the
// names it goes by, best first (the executable's file name; the window's class and instance or the
// Wayland application id), and the window title for debug lines. No names: no window has the focus, or
// the back end could not tell whose it is.

#include <string>
#include <vector>

struct FocusedProgram
{
    std::vector<std::string> names;
    std::string title;

    bool operator==(const FocusedProgram&) const = default;
};

// The names of a program from its parts, without empty ones or repeats (letter case ignored).
std::vector<std::string> ProgramNames(const std::vector<std::string>& candidates);
