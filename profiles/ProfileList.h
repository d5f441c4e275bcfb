#pragma once
// CProfileList: the named profiles of one device kind. The device folder holds the list file
// "ProfileList.ini" (a JSON document: "profilelist" with "profilename", "profileUUID" and the program
// links ("profileislink", "profilelinkmame", "profilelinkmore", ProgramLinks.h) per entry, and
// "profileselect") and one profile file per entry, named after the
// entry's identifier with ".Json". The list file is the truth: every operation reads it again before it
// changes anything, and writes it whole.
//
// Stored names are outside input: an entry whose identifier could not name a file in the device folder
// (IsPlainFileName) is left out with a debug line, so nothing outside the folder is ever read, written
// or deleted. A list file that cannot be read as a list is kept under ".damaged" before it is replaced.
// Display names are compared without regard to letter case and may hold any UTF-8.
//
// Not thread-safe: the UI thread owns it.

#include <json/value.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CProfileList
{
public:
    static constexpr const char* kListFileName = "ProfileList.ini";
    static constexpr const char* kProfileExtension = ".Json";
    // Adding stops at this many profiles (copies and imports do not).
    static constexpr int kMaxAdded = 50;
    // An import larger than this is not a profile.
    static constexpr uintmax_t kMaxImportBytes = 8u << 20;
    // The device kind whose reset keeps the custom equalisers.
    static constexpr int kHeadsetKind = 7;

    struct Entry
    {
        std::string name;
        std::string id;
        // The programs whose focus brings this profile to the front (ProgramLinks.h), in order.
        std::vector<std::string> links = {};
    };

    enum class RenameResult
    {
        Duplicate = 0, // another profile has that name
        Renamed = 1,
        Blank = 2,
        NotSaved = 3 // the list file could not be written; the list is as stored
    };

    enum class ImportResult
    {
        Imported,
        NotAProfile, // unreadable, too large, not JSON, or without "profilename" and "profileUUID"
        Failed       // the list or the new profile file could not be written
    };

    // The device folder ends in '/'; the default profile is the factory document new profiles copy.
    void SetFolders(std::string deviceFolder, std::string defaultProfileFile);
    void SetDeviceKind(int kind) { kind_ = kind; }
    const std::string& DeviceFolder() const { return folder_; }

    // Reads the list. A missing, damaged or empty list becomes one profile "profile1", stored with its
    // profile file (a copy of the default profile). The selection is "profileselect", kept in range.
    // Profile files of the folder that the list does not name (a profile file carries its identifier
    // as "profileUUID"; other files are left alone) are handled first: when the list was missing or
    // damaged they are listed again under their stored names, so that no profile is lost with the
    // list; otherwise they are what a kill left of an unfinished addition (the file is written before
    // the list names it) or deletion (the list is written before the file goes), and are removed.
    // Either is told by a debug line.
    void Load();
    // The entries as last read, in list order, and the stored selection.
    const std::vector<Entry>& Entries() const { return entries_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    int StoredSelection() const;
    // The profile file of an entry (device folder + identifier + ".Json"); empty when out of range.
    std::string ProfileFile(int position) const;

    // Makes the entry current: "profileselect" is stored; its identifier is the current one.
    bool Select(int position);
    const std::string& CurrentId() const { return currentId_; }

    // The operations, each answering the new entry's position or -1 when nothing changed.
    // Add: "profile%d", the lowest free number, from the default profile; refused at kMaxAdded.
    int Add();
    // Copy: the entry's name with " copy" (again while taken), and a copy of its profile file.
    int Copy(int position);
    // Import: a profile file written by Export (or by hand); named after the file.
    ImportResult Import(const std::string& file, int* position = nullptr);
    // Delete: refused for the last profile; removes the entry and its profile file.
    bool Delete(int position);
    RenameResult Rename(int position, std::string_view name);
    // Writes the entry's profile document to the path; false when it cannot be read or written.
    bool Export(int position, const std::string& path);
    // Replaces the entry's profile with the default one (a headset keeps its custom equalisers).
    bool Reset(int position);

    // Program links (see ProgramLinks.h); each false when the entry is out of range, the name unusable
    // or the list could not be written. SetLinks replaces the entry's links; LinkProgram adds one,
    // taking it from any other profile of the device (a program brings one profile to the front);
    // UnlinkProgram drops one.
    bool SetLinks(int position, const std::vector<std::string>& programs);
    bool LinkProgram(int position, std::string_view program);
    bool UnlinkProgram(int position, std::string_view program);

private:
    // Reads the list file into list_ and entries_ (dropping entries that cannot be used); false when
    // there was no readable list.
    bool Reread();
    // Lists again (adopt) or removes the profile files the list does not name; see Load.
    void HandleUnlistedFiles(bool adopt);
    bool WriteList();
    bool NameTaken(std::string_view name) const;
    // Appends an entry for a new profile with the document, stored under a fresh identifier.
    int AppendProfile(const std::string& name, Json::Value document, bool selectIt);
    Json::Value ReadDefaultProfile() const;

    int kind_ = 0;
    std::string folder_;
    std::string defaultFile_;
    Json::Value list_;
    std::vector<Entry> entries_;
    std::string currentId_;
};
