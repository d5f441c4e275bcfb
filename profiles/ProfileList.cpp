/*
 * Keeps a device's profile list file, whose "profilelist" entries carry a name, an identifier and
 * program links, along with a "profileselect" position. The file is held twice: as list_, the JSON
 * that WriteList stores, and as entries_, the parsed entries. The two are kept in step position by
 * position, so a position indexes both. Most operations Reread, change both copies, then
 * WriteList, which verifies by reading back. Each profile lives in its own file named by
 * identifier and carries its list name and identifier. Load also repairs: it adopts or removes
 * profile files the list does not name, and it creates a first profile from the default file when
 * none remain.
 */
#include "profiles/ProfileList.h"

#include "platform/DebugOutput.h"
#include "profiles/JsonFields.h"
#include "profiles/ProgramLinks.h"
#include "profiles/StorageHelpers.h"
#include "profiles/StoredNames.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

namespace {

namespace pj = profiles::json;

constexpr const char* kList = "profilelist";
constexpr const char* kSelect = "profileselect";
constexpr const char* kName = "profilename";
constexpr const char* kId = "profileUUID";
constexpr const char* kFirstName = "profile1";

// Program links default to none, the case for newly made profiles.
Json::Value ListEntry(const std::string& name, const std::string& id,
                      const std::vector<std::string>& links = {})
{
    Json::Value entry(Json::objectValue);
    entry[kName] = name;
    entry[kId] = id;
    profiles::WriteProgramLinks(entry, links);
    return entry;
}

// A profile document carries its list entry's name and identifier.
void Stamp(Json::Value& document, const std::string& name, const std::string& id)
{
    // A missing or damaged document becomes an empty object, so it still receives a name and
    // identifier.
    if (!document.isObject())
        document = Json::Value(Json::objectValue);
    document[kName] = name;
    document[kId] = id;
}

std::string Text(const Json::Value& object, const char* member)
{
    return pj::ToString(pj::Member(object, member));
}

} // namespace

void CProfileList::SetFolders(std::string deviceFolder, std::string defaultProfileFile)
{
    folder_ = std::move(deviceFolder);
    defaultFile_ = std::move(defaultProfileFile);
}

std::string CProfileList::ProfileFile(int position) const
{
    if (position < 0 || position >= Count())
        return {};
    return folder_ + entries_[static_cast<size_t>(position)].id + kProfileExtension;
}

bool CProfileList::Reread()
{
    const std::string path = folder_ + kListFileName;
    bool repaired = false;
    // repaired is set by readjsonFile when the text needed repair to be read.
    Json::Value read = readjsonFile(path, &repaired);
    const Json::Value& items = pj::Member(read, kList);
    const bool usable = items.isArray();
    if ((!usable || repaired) && IsDamagedDocument(path, Json::Value()))
        KeepDamagedCopy(path);
    // Rebuilt from scratch: only the selection and well-formed entries survive, so unknown members
    // of the file are dropped at the next write. The selection is bounded here and clamped to the
    // entry count in StoredSelection.
    list_ = Json::Value(Json::objectValue);
    list_[kList] = Json::Value(Json::arrayValue);
    list_[kSelect] =
        static_cast<int>(std::clamp<int64_t>(pj::ToInteger(pj::Member(read, kSelect)), 0, 1 << 20));
    entries_.clear();
    // A missing file or a non-array "profilelist" answers false, which makes Load adopt unlisted
    // profile files.
    if (!usable)
        return false;
    for (const Json::Value& item : items) {
        if (!item.isObject())
            continue;
        const std::string id = Text(item, kId);
        // Skipped entries appear in neither list_ nor entries_, so the two stay aligned.
        if (!IsPlainFileName(id)) {
            platform::DebugPrintf("profile list: entry with unusable identifier skipped\n");
            continue;
        }
        const std::string name = Text(item, kName);
        std::vector<std::string> links = profiles::ReadProgramLinks(item);
        list_[kList].append(ListEntry(name, id, links));
        entries_.push_back({name, id, std::move(links)});
    }
    // The damaged list was moved aside: what could be read of it takes its place at once.
    if (repaired && !WriteList())
        platform::DebugPrintf("profile list: the repaired list cannot be written\n");
    return true;
}

void CProfileList::HandleUnlistedFiles(bool adopt)
{
    // A profile file that no entry names is adopted when the list was unreadable and removed
    // otherwise. Load chooses which by passing !Reread().
    std::vector<std::pair<std::string, std::string>> unlisted; // identifier, stored name
    std::unordered_set<std::string> listed;
    for (const Entry& e : entries_)
        listed.insert(e.id);
    std::error_code error;
    std::filesystem::directory_iterator it(folder_, error);
    // An iteration error ends the scan; a missing folder yields nothing.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const std::string id = path.stem().string();
        // A candidate is a regular file, not followed through symlinks, with the profile
        // extension, a plain unlisted stem, and a document whose own identifier equals that stem.
        if (path.extension() != kProfileExtension || !IsPlainFileName(id) ||
            !std::filesystem::is_regular_file(it->symlink_status(error)) || listed.count(id) != 0)
            continue;
        const Json::Value document = readjsonFile(path.string());
        if (Text(document, kId) == id)
            unlisted.emplace_back(id, Text(document, kName));
    }
    std::sort(unlisted.begin(), unlisted.end()); // identifiers are time stamps: the order they were made
    for (const auto& [id, storedName] : unlisted) {
        if (!adopt) {
            std::filesystem::remove(folder_ + id + kProfileExtension, error);
            platform::DebugPrintf("profile list: %s%s, named by no list, removed as unfinished\n", id.c_str(),
                                  kProfileExtension);
            continue;
        }
        // Worked example: a stored name "Game" that is taken becomes "Game(1)", then "Game(2)". A
        // blank name falls back to the identifier.
        std::string name = IsBlank(storedName) ? id : storedName;
        const std::string base = name;
        for (int k = 1; NameTaken(name); ++k)
            name = base + "(" + std::to_string(k) + ")";
        list_[kList].append(ListEntry(name, id));
        entries_.push_back({name, id});
        platform::DebugPrintf("profile list: %s%s listed again as \"%s\"\n", id.c_str(), kProfileExtension,
                              name.c_str());
    }
    // The list is written once, after all adoptions.
    if (adopt && !unlisted.empty() && !WriteList())
        platform::DebugPrintf("profile list: the profiles listed again cannot be stored in the list\n");
}

int CProfileList::StoredSelection() const
{
    // With no entries the upper bound is 0, so the answer is always a usable index or 0.
    return std::clamp(list_[kSelect].asInt(), 0, std::max(0, Count() - 1));
}

bool CProfileList::WriteList()
{
    const std::string path = folder_ + kListFileName;
    writejsonFile(path, list_);
    // writejsonFile leaves a file it cannot write as it was; read back to know.
    return readjsonFile(path) == list_;
}

bool CProfileList::NameTaken(std::string_view name) const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return SameNameNoCase(e.name, name); });
}

Json::Value CProfileList::ReadDefaultProfile() const
{
    return readjsonFile(defaultFile_);
}

// The profile file is written before the list, so the list never names a missing file. When the
// list cannot be written, the file is removed and Reread restores both copies from disk.
int CProfileList::AppendProfile(const std::string& name, Json::Value document, bool selectIt)
{
    std::vector<std::string> known;
    for (const Entry& e : entries_)
        known.push_back(e.id);
    const std::string id = FreshStampName(folder_, kProfileExtension, known);
    Stamp(document, name, id);
    const std::string file = folder_ + id + kProfileExtension;
    writejsonFile(file, document);
    std::error_code error;
    // File existence is the only success test for the write.
    if (!std::filesystem::is_regular_file(file, error))
        return -1; // the profile could not be stored; the list stays as it was
    list_[kList].append(ListEntry(name, id));
    entries_.push_back({name, id});
    if (selectIt)
        list_[kSelect] = Count() - 1;
    if (!WriteList()) {
        std::filesystem::remove(file, error);
        Reread();
        return -1;
    }
    return Count() - 1;
}

void CProfileList::Load()
{
    // Whatever Reread could read is kept; unlisted files are adopted only when the list was
    // unusable.
    HandleUnlistedFiles(!Reread());
    // Covers a fresh folder, or one where nothing could be read or adopted: a "profile1" is made
    // from the default profile and selected.
    if (entries_.empty()) {
        list_[kSelect] = 0;
        AppendProfile(kFirstName, ReadDefaultProfile(), true);
    }
    currentId_ = entries_.empty() ? std::string() : entries_[static_cast<size_t>(StoredSelection())].id;
}

bool CProfileList::Select(int position)
{
    Reread();
    if (position < 0 || position >= Count())
        return false;
    list_[kSelect] = position;
    currentId_ = entries_[static_cast<size_t>(position)].id;
    // The write result is not checked; the selection takes effect in memory and true is answered.
    WriteList();
    return true;
}

int CProfileList::Add()
{
    Reread();
    if (Count() >= kMaxAdded)
        return -1;
    const std::string name = LowestFreeName("profile%d", [this](std::string_view n) { return NameTaken(n); });
    return AppendProfile(name, ReadDefaultProfile(), true);
}

int CProfileList::Copy(int position)
{
    Reread();
    if (position < 0 || position >= Count())
        return -1;
    // Worked example: "A" becomes "A copy", or "A copy copy" when that is taken. The copy is not
    // selected.
    std::string name = entries_[static_cast<size_t>(position)].name + " copy";
    while (NameTaken(name))
        name += " copy";
    return AppendProfile(name, readjsonFile(ProfileFile(position)), false);
}

CProfileList::ImportResult CProfileList::Import(const std::string& file, int* position)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kMaxImportBytes)
        return ImportResult::NotAProfile;
    Json::Value document = readjsonFile(file);
    // Only the presence of the name and identifier members is checked. Their values are replaced
    // by Stamp with the new list name and a fresh identifier.
    if (!document.isObject() || !document.isMember(kName) || !document.isMember(kId))
        return ImportResult::NotAProfile;
    Reread();
    const std::string title = FileTitleOf(file);
    std::string name = title;
    // Suffixes accumulate: with "T" and "T(1)" taken, the name becomes "T(1)(2)".
    for (int k = 1; NameTaken(name); ++k)
        name += "(" + std::to_string(k) + ")";
    const int added = AppendProfile(name, std::move(document), false);
    if (position != nullptr)
        *position = added;
    // A profile stored under an empty identifier is a leftover of an import gone wrong.
    std::filesystem::remove(folder_ + kProfileExtension, error);
    return added < 0 ? ImportResult::Failed : ImportResult::Imported;
}

bool CProfileList::Delete(int position)
{
    Reread();
    // The last remaining profile cannot be deleted.
    if (position < 0 || position >= Count() || Count() < 2)
        return false;
    const std::string file = ProfileFile(position);
    Json::Value kept(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < list_[kList].size(); ++i) {
        if (static_cast<int>(i) != position)
            kept.append(list_[kList][i]);
    }
    list_[kList] = kept;
    entries_.erase(entries_.begin() + position);
    // The selection moves to the previous position, or to 0.
    list_[kSelect] = position > 0 ? position - 1 : 0;
    // On a failed write the file stays, and the in-memory lists keep the removal until the next
    // Reread.
    if (!WriteList())
        return false;
    std::error_code error;
    std::filesystem::remove(file, error);
    return true;
}

CProfileList::RenameResult CProfileList::Rename(int position, std::string_view name)
{
    if (IsBlank(name))
        return RenameResult::Blank;
    Reread();
    if (position < 0 || position >= Count())
        return RenameResult::Duplicate;
    // Unlike a macro rename, this profile's own name is excluded, so only a case change of its own
    // name succeeds.
    for (int i = 0; i < Count(); ++i) {
        if (i != position && SameNameNoCase(entries_[static_cast<size_t>(i)].name, name))
            return RenameResult::Duplicate;
    }
    entries_[static_cast<size_t>(position)].name = name;
    list_[kList][position][kName] = std::string(name);
    if (!WriteList()) {
        Reread();
        return RenameResult::NotSaved;
    }
    // The profile document is renamed only after the list is saved. Its write is not checked, and
    // a non-object document is left untouched.
    const std::string file = ProfileFile(position);
    Json::Value document = readjsonFile(file);
    if (document.isObject()) {
        document[kName] = std::string(name);
        writejsonFile(file, document);
    }
    return RenameResult::Renamed;
}

bool CProfileList::SetLinks(int position, const std::vector<std::string>& programs)
{
    Reread();
    if (position < 0 || position >= Count())
        return false;
    Json::Value& item = list_[kList][position];
    profiles::WriteProgramLinks(item, programs);
    // The entry takes the links back from the item, so entries_ holds exactly what
    // WriteProgramLinks stored.
    entries_[static_cast<size_t>(position)].links = profiles::ReadProgramLinks(item);
    return WriteList();
}

bool CProfileList::LinkProgram(int position, std::string_view program)
{
    // The name is normalised by ProgramLinkName, and an empty result is refused.
    const std::string name = profiles::ProgramLinkName(program);
    Reread();
    if (name.empty() || position < 0 || position >= Count())
        return false;
    // A program brings one profile of the device to the front: it leaves any other profile it was on.
    for (int i = 0; i < Count(); ++i) {
        std::vector<std::string> links = entries_[static_cast<size_t>(i)].links;
        std::erase_if(links, [&](const std::string& l) { return profiles::SameProgram(l, name); });
        if (i == position)
            links.push_back(name);
        Json::Value& item = list_[kList][i];
        profiles::WriteProgramLinks(item, links);
        entries_[static_cast<size_t>(i)].links = profiles::ReadProgramLinks(item);
    }
    // True only when the list was stored and the program is the last link of this profile after
    // WriteProgramLinks.
    return WriteList() && entries_[static_cast<size_t>(position)].links.back() == name;
}

bool CProfileList::UnlinkProgram(int position, std::string_view program)
{
    Reread();
    if (position < 0 || position >= Count())
        return false;
    std::vector<std::string> links = entries_[static_cast<size_t>(position)].links;
    std::erase_if(links, [&](const std::string& l) { return profiles::SameProgram(l, program); });
    // Delegates to SetLinks, which reads the list again and writes it.
    return SetLinks(position, links);
}

bool CProfileList::Export(int position, const std::string& path)
{
    Reread();
    const Json::Value document = readjsonFile(ProfileFile(position));
    if (!document.isObject() || path.empty())
        return false;
    // Success is judged by reading the written copy back.
    writejsonFile(path, document);
    return readjsonFile(path) == document;
}

bool CProfileList::Reset(int position)
{
    Reread();
    if (position < 0 || position >= Count())
        return false;
    const Entry entry = entries_[static_cast<size_t>(position)];
    const std::string file = ProfileFile(position);
    Json::Value document = ReadDefaultProfile();
    // The profile keeps its list name and identifier; every other setting comes from the default
    // file.
    Stamp(document, entry.name, entry.id);
    if (kind_ == kHeadsetKind) {
        // The user's own equalisers are not factory settings: they survive a reset.
        const Json::Value old = readjsonFile(file);
        // Only the first "Device" element of the old document is consulted. A member absent there
        // stays as the default provides it.
        const Json::Value& oldEntry = pj::Element(pj::Member(old, "Device"), 0);
        for (const char* member : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
            const Json::Value& kept = pj::Member(oldEntry, member);
            if (!kept.isNull())
                pj::MemberSlot(*pj::ElementSlot(pj::MemberSlot(document, "Device"), 0), member) = kept;
        }
    }
    // The write result is not checked; any in-range position answers true.
    writejsonFile(file, document);
    return true;
}
