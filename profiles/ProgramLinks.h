#pragma once
// The programs a profile is linked to, as the profile list file stores them. Another system reads the
// same file, and knows one program per entry: "profileislink" 1 and the program's executable file name
// in "profilelinkmame". Further programs go in a member of our own, "profilelinkmore" (an array of
// names), which the other system leaves alone. An entry without links has "profileislink" 0 and an
// empty "profilelinkmame", as always.
//
// Names are executable file names ("xterm", "steam"): a path given by the user is cut to its file
// name; letter case is kept but not compared.

#include <json/value.h>

#include <string>
#include <string_view>
#include <vector>

namespace profiles {

inline constexpr const char* kLinkFlagMember = "profileislink";
inline constexpr const char* kLinkNameMember = "profilelinkmame";
inline constexpr const char* kLinkMoreMember = "profilelinkmore";
// The most programs one profile is linked to, and the longest name kept.
inline constexpr size_t kMaxProgramLinks = 32;
inline constexpr size_t kMaxProgramNameBytes = 255;

// The program's executable file name from a name or a path ("/usr/games/steam" is "steam"); empty when
// nothing usable is left (blank, control characters, too long, "." or "..").
std::string ProgramLinkName(std::string_view text);
// The program a command line starts (a desktop entry's Exec line: "env A=1 /usr/bin/steam %U" is
// "steam"); empty when there is none.
std::string ProgramFromCommandLine(std::string_view line);

// True when the two name the same program (letter case ignored).
bool SameProgram(std::string_view a, std::string_view b);

// The links of a list entry, in order, without blanks or repeats; none when "profileislink" is not 1.
std::vector<std::string> ReadProgramLinks(const Json::Value& entry);

// Stores the links in a list entry (all three members, whatever they held).
void WriteProgramLinks(Json::Value& entry, const std::vector<std::string>& links);

} // namespace profiles
