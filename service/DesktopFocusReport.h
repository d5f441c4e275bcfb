#pragma once
// The message a desktop's own reporter (the KWin script, the GNOME Shell extension) sends this program
// when the focus moves: a method call Focus(pid, windowClass, instance, title), all strings (a script's
// numbers would otherwise arrive as doubles), to the object kPath of the bus name kBusName on the
// session bus. pid "0" and empty names: no window has the focus.

#include "service/FocusedProgram.h"

#include <string>

namespace focusreport {

inline constexpr const char* kBusName = "com.orvant.x80pro.FocusWatcher";
inline constexpr const char* kPath = "/com/orvant/x80pro/FocusWatcher";
inline constexpr const char* kInterface = "com.orvant.x80pro.FocusWatcher1";
inline constexpr const char* kMethod = "Focus";

// The program of a report: the executable of the process when it runs here, then the window's class
// and instance (or application id).
FocusedProgram ProgramOfReport(const std::string& pid, const std::string& windowClass,
                               const std::string& instance, const std::string& title);

} // namespace focusreport
