/*
 * Turns the four strings of a Focus report into the focused program's names and title.
 */
#include "service/DesktopFocusReport.h"

#include "service/ProcessNames.h"

#include <charconv>

namespace focusreport {

FocusedProgram ProgramOfReport(const std::string& pid, const std::string& windowClass,
                               const std::string& instance, const std::string& title)
{
    long process = 0;
    const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), process);
    std::vector<std::string> names;
    // Only a whole, positive number is looked up: "0", "" or "12a" add no executable name.
    if (error == std::errc() && end == pid.data() + pid.size() && process > 0)
        names.push_back(ExecutableNameOf(process));
    names.push_back(windowClass);
    names.push_back(instance);
    FocusedProgram program{ProgramNames(names), title};
    // With no name left the title goes too, so a report of no focus gives an empty program.
    if (program.names.empty())
        program.title.clear();
    return program;
}

} // namespace focusreport
