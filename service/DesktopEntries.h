#pragma once
// The desktop's applications, from their desktop entries (applications/*.desktop under the data
// folders, the user's first): each one's name, the program its Exec line starts, and its icon as a
// picture file where one is found (PNG: the hicolor theme's sizes, then pixmaps). Entries that are
// hidden, not shown or not applications are left out; an entry name found twice counts once (the
// user's wins).

#include <string>
#include <vector>

struct DesktopApp
{
    std::string name;     // "Name" (the untranslated one)
    std::string program;  // the executable's file name (ProgramFromCommandLine of "Exec")
    std::string iconFile; // a PNG, or empty
};

// $XDG_DATA_HOME (or ~/.local/share), then $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
std::vector<std::string> XdgDataFolders();

// The applications, sorted by name (letter case ignored).
std::vector<DesktopApp> DesktopApplications(const std::vector<std::string>& dataFolders);

// The picture file of an icon name (or an absolute path to a PNG); empty when none is found.
std::string IconFileFor(const std::string& icon, const std::vector<std::string>& dataFolders);
