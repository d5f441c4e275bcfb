/*
 * Lists the installed desktop applications from the XDG data folders. XdgDataFolders builds the
 * search list from XDG_DATA_HOME (or ~/.local/share) followed by XDG_DATA_DIRS.
 * DesktopApplications walks each folder's "applications" directory and reads each .desktop file's
 * [Desktop Entry] group with ReadEntry. It keeps visible Application entries whose Exec yields a
 * program, finds a PNG icon with IconFileFor and sorts the result by name.
 */
#include "service/DesktopEntries.h"

#include "profiles/ProgramLinks.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A larger file is skipped by returning an empty entry, which DesktopApplications drops because
// its type is not Application.
constexpr uintmax_t kMaxEntryBytes = 256 * 1024;
// The sizes tried, in this order, in each data folder's hicolor theme before its pixmaps folder.
constexpr const char* kIconSizes[] = {"48x48", "32x32", "64x64", "24x24", "128x128", "256x256"};

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable reads as empty, and the callers treat empty as unset.
    return value ? value : "";
}

bool IsFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

struct Entry
{
    std::string type, name, exec, icon;
    bool hidden = false;
};

Entry ReadEntry(const fs::path& file)
{
    Entry entry;
    std::error_code error;
    // A file whose size cannot be read is skipped the same way.
    if (fs::file_size(file, error) > kMaxEntryBytes || error)
        return entry;
    std::ifstream in(file);
    bool inMain = false;
    for (std::string line; std::getline(in, line);) {
        // Tolerates CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            // Only keys of the [Desktop Entry] group count; other groups of the file can have
            // their own Name and Exec.
            inMain = line == "[Desktop Entry]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!inMain || equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        // Spaces around '=' are dropped: "Name = Files" gives the key "Name" and the value
        // "Files".
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        std::string value = line.substr(equals + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(value.begin());
        if (key == "Type")
            entry.type = value;
        else if (key == "Name")
            entry.name = value;
        else if (key == "Exec")
            entry.exec = value;
        else if (key == "Icon")
            entry.icon = value;
        else if ((key == "NoDisplay" || key == "Hidden") && value == "true")
            entry.hidden = true;
    }
    return entry;
}

} // namespace

std::vector<std::string> XdgDataFolders()
{
    std::vector<std::string> folders;
    std::string home = Env("XDG_DATA_HOME");
    // The user's folder comes first, so its entries shadow system entries with the same file name.
    if (home.empty() && !Env("HOME").empty())
        home = Env("HOME") + "/.local/share";
    if (!home.empty())
        folders.push_back(home);
    std::string dirs = Env("XDG_DATA_DIRS");
    if (dirs.empty())
        dirs = "/usr/local/share:/usr/share";
    size_t start = 0;
    // Splits on ':' and skips empty parts: "/a::/b" gives "/a" and "/b".
    while (start <= dirs.size()) {
        const size_t colon = dirs.find(':', start);
        const std::string folder =
            dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!folder.empty())
            folders.push_back(folder);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return folders;
}

std::string IconFileFor(const std::string& icon, const std::vector<std::string>& dataFolders)
{
    if (icon.empty())
        return {};
    // An absolute icon is used only when it is an existing PNG file, a relative path with a slash
    // is refused, and a bare name is looked up in the folders.
    if (icon.front() == '/')
        return icon.ends_with(".png") && IsFile(icon) ? icon : std::string();
    if (icon.find('/') != std::string::npos)
        return {};
    for (const std::string& folder : dataFolders) {
        for (const char* size : kIconSizes) {
            const fs::path file = fs::path(folder) / "icons/hicolor" / size / "apps" / (icon + ".png");
            if (IsFile(file))
                return file.string();
        }
        const fs::path pixmap = fs::path(folder) / "pixmaps" / (icon + ".png");
        if (IsFile(pixmap))
            return pixmap.string();
    }
    return {};
}

std::vector<DesktopApp> DesktopApplications(const std::vector<std::string>& dataFolders)
{
    std::vector<DesktopApp> apps;
    std::set<std::string> seen;
    for (const std::string& folder : dataFolders) {
        std::error_code error;
        // The error_code form makes a missing applications folder an empty range instead of an
        // exception.
        for (const auto& item : fs::directory_iterator(fs::path(folder) / "applications", error)) {
            const std::string id = item.path().filename().string();
            // seen holds file names, so an entry in an earlier folder hides a same-named one in a
            // later folder, even when the earlier one is then skipped as hidden.
            if (!id.ends_with(".desktop") || !seen.insert(id).second)
                continue;
            const Entry entry = ReadEntry(item.path());
            if (entry.hidden || entry.type != "Application" || entry.name.empty())
                continue;
            // Entries whose Exec yields no program are left out.
            std::string program = profiles::ProgramFromCommandLine(entry.exec);
            if (program.empty())
                continue;
            apps.push_back({entry.name, std::move(program), IconFileFor(entry.icon, dataFolders)});
        }
    }
    std::sort(apps.begin(), apps.end(), [](const DesktopApp& a, const DesktopApp& b) {
        // Names compare character by character with case ignored: "files" sorts before "Firefox",
        // since 'l' comes before 'r'.
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                            [](char x, char y) { return std::tolower(x) < std::tolower(y); });
    });
    return apps;
}
