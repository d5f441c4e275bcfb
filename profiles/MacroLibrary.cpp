/*
 * Keeps one device's macro library, a list file of name and identifier pairs plus one event file
 * per macro, and turns macros into the device's binary event block. Each library operation reloads
 * the list, changes the entries in memory, writes the whole list and judges success by reading it
 * back; on failure it reloads so the entries match what is stored. Macro files are reached only
 * through MacroFile, which refuses out-of-range numbers and identifiers that fail IsPlainFileName.
 * Key assignments name macros by position, so the key helpers shift later numbers down when one is
 * deleted.
 */
#include "profiles/MacroLibrary.h"

#include "platform/DebugOutput.h"
#include "profiles/BasicProfiledata.h"
#include "profiles/JsonFields.h"
#include "profiles/StorageHelpers.h"
#include "profiles/StoredNames.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

namespace pj = profiles::json;

constexpr const char* kInfo = "MacroInfo";
constexpr const char* kName = "MacroName";
constexpr const char* kGuid = "Guid";
constexpr const char* kEvents = "Events";
// Written at offset 0 of every event block; Put16 stores it low byte first.
constexpr uint16_t kBlockMagic = 0x55AA;
// Six bytes of magic, size and count, then ten zero bytes; the per-entry offset table starts right
// after.
constexpr size_t kBlockHeader = 16;
// PlaysMacro treats only these two key-assignment types as playing a macro.
constexpr uint8_t kPlayMacro = 0x70;
constexpr uint8_t kPlayMacroRepeated = 0x71;

// A delay as stored: decimal text (or a number), 0-65535; anything else 0.
uint16_t ReadDelay(const Json::Value& value)
{
    // from_chars leaves delay untouched when nothing parses, so "abc" and out-of-range text give
    // 0. A partial parse is kept: "12ms" reads as 12, "-5" clamps to 0, "70000" to 65535.
    int64_t delay = 0;
    if (value.isString()) {
        const std::string text = value.asString();
        std::from_chars(text.data(), text.data() + text.size(), delay);
    } else {
        delay = pj::ToInteger(value);
    }
    return static_cast<uint16_t>(std::clamp<int64_t>(delay, 0, 0xFFFF));
}

// A stored delay that is what it says: decimal digits or a whole number, 0-65535.
bool IsDelay(const Json::Value& value)
{
    // Starting at -1 makes every value that is neither text nor a whole number fail the range
    // test.
    int64_t delay = -1;
    if (value.isString()) {
        const std::string text = value.asString();
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), delay);
        // The whole text must be digits. "-0" parses but is refused by the leading-sign test, and
        // "" and "5 " are refused too.
        if (error != std::errc() || end != text.data() + text.size() || text.empty() || text[0] == '-')
            return false;
    } else if (value.isIntegral()) {
        // A whole number too large for int64 becomes -1 and fails the range test.
        delay = value.isInt64() ? value.asInt64() : -1;
    }
    return delay >= 0 && delay <= 0xFFFF;
}

// Event kinds a macro may hold: the editor's five and the two older movement kinds.
bool IsKnownType(int64_t type)
{
    switch (type) {
    case MacroEvent::kMouseButton:
    case 2:
    case 3:
    case MacroEvent::kMoveHorizontal:
    case MacroEvent::kMoveVertical:
    case MacroEvent::kModifier:
    case MacroEvent::kKey:
        return true;
    default:
        return false;
    }
}

} // namespace

// All four members must be present and valid. Type and Button must be whole numbers readable as
// int64, so 300 fails the Button range.
bool IsMacroEvent(const Json::Value& item)
{
    if (!item.isObject())
        return false;
    const Json::Value& action = pj::Member(item, "Action");
    const Json::Value& type = pj::Member(item, "Type");
    const Json::Value& button = pj::Member(item, "Button");
    return action.isString() && (action.asString() == "down" || action.asString() == "up") &&
           type.isIntegral() && type.isInt64() && IsKnownType(type.asInt64()) && button.isIntegral() &&
           button.isInt64() && button.asInt64() >= 0 && button.asInt64() <= 0xFF &&
           IsDelay(pj::Member(item, "Delay"));
}

namespace {

// Little-endian: 0x0123 puts 0x23 at `at` and 0x01 at `at + 1`. Only the low 16 bits survive, so
// callers keep values within 0xFFFF. The vector must already hold `at + 2` bytes.
void Put16(std::vector<uint8_t>& block, size_t at, size_t value)
{
    block[at] = static_cast<uint8_t>(value);
    block[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Replaces an existing destination. True only when copy_file reports a copy and sets no error.
bool CopyFileBytes(const std::string& from, const std::string& to)
{
    std::error_code error;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error) &&
           !error;
}

} // namespace

// The lenient counterpart of IsMacroEvent: anything but "down" reads as an up event, and no member
// is checked.
MacroEvent ReadMacroEvent(const Json::Value& item)
{
    MacroEvent event;
    event.down = pj::ToString(pj::Member(item, "Action")) == "down";
    event.type = pj::Read8(item, "Type");
    event.button = pj::Read8(item, "Button");
    event.delayMs = ReadDelay(pj::Member(item, "Delay"));
    return event;
}

Json::Value WriteMacroEvent(const MacroEvent& event)
{
    Json::Value item(Json::objectValue);
    item["Action"] = event.down ? "down" : "up";
    item["Type"] = event.type;
    item["Button"] = event.button;
    // Delay goes out as decimal text, the form both ReadDelay and IsDelay accept, so a saved macro
    // passes IsMacroFile again.
    item["Delay"] = std::to_string(event.delayMs);
    return item;
}

// Library ------------------------------------------------------------------------------------------------

void CMacroLibrary::Load()
{
    // Cleared first, so a missing or unreadable list leaves the library empty. Non-object items
    // are skipped and take no number. Identifiers are not checked here; MacroFile checks them.
    entries_.clear();
    const Json::Value library = readjsonFile(folder_ + kLibraryFileName);
    for (const Json::Value& item : pj::Member(library, kInfo)) {
        if (item.isObject())
            entries_.push_back(
                {pj::ToString(pj::Member(item, kName)), pj::ToString(pj::Member(item, kGuid))});
    }
}

// Rebuilt entirely from entries_, so other members of the list file are dropped. The write reports
// nothing; the read-back comparison is the only success test.
bool CMacroLibrary::WriteLibrary()
{
    Json::Value library(Json::objectValue);
    library[kInfo] = Json::Value(Json::arrayValue);
    for (const Entry& e : entries_) {
        Json::Value item(Json::objectValue);
        item[kName] = e.name;
        item[kGuid] = e.id;
        library[kInfo].append(item);
    }
    const std::string path = folder_ + kLibraryFileName;
    writejsonFile(path, library);
    return readjsonFile(path) == library;
}

std::string CMacroLibrary::MacroFile(int number) const
{
    if (number < 0 || number >= Count())
        return {};
    const std::string& id = entries_[static_cast<size_t>(number)].id;
    // An identifier that fails the check gives an empty path, so Save, ReadEvents, Export and
    // Delete treat the macro as having no file.
    if (!IsPlainFileName(id)) {
        platform::DebugPrintf("macro library: macro %d has an unusable identifier\n", number);
        return {};
    }
    return folder_ + id + kMacroExtension;
}

bool CMacroLibrary::NameTaken(std::string_view name) const
{
    // Compares without regard to case, so "Macro_1" takes "macro_1".
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return SameNameNoCase(e.name, name); });
}

int CMacroLibrary::Add()
{
    // Reloading first makes the count limit and the name search see what is stored. No macro file
    // is written; ReadEvents answers none until the first Save.
    Load();
    if (Count() >= kMaxMacros)
        return -1;
    const std::string name = LowestFreeName("macro_%d", [this](std::string_view n) { return NameTaken(n); });
    std::vector<std::string> known;
    for (const Entry& e : entries_)
        known.push_back(e.id);
    // The identifiers already listed are passed so the new one differs from them.
    const std::string id = FreshStampName(folder_, kMacroExtension, known);
    entries_.push_back({name, id});
    if (!WriteLibrary()) {
        Load();
        return -1;
    }
    return Count() - 1;
}

bool CMacroLibrary::Delete(int number)
{
    Load();
    if (number < 0 || number >= Count())
        return false;
    // Taken before the erase, because MacroFile indexes entries_. The file is removed only after
    // the shortened list is saved, so a failed save leaves both in place. Later macros move down
    // one number; key lists need RemoveMacroFromKeys.
    const std::string file = MacroFile(number);
    entries_.erase(entries_.begin() + number);
    if (!WriteLibrary()) {
        Load();
        return false;
    }
    std::error_code error;
    if (!file.empty())
        std::filesystem::remove(file, error);
    return true;
}

CMacroLibrary::RenameResult CMacroLibrary::Rename(int number, std::string_view name)
{
    // Tested before Load, so a blank name never touches the disk.
    if (IsBlank(name))
        return RenameResult::Blank;
    Load();
    // An out-of-range number is reported as Duplicate too. NameTaken includes this macro, so
    // renaming it to its own name, in any case, is Duplicate.
    if (number < 0 || number >= Count() || NameTaken(name))
        return RenameResult::Duplicate;
    entries_[static_cast<size_t>(number)].name = name;
    if (!WriteLibrary()) {
        Load();
        return RenameResult::NotSaved;
    }
    return RenameResult::Renamed;
}

bool CMacroLibrary::Save(int number, const std::vector<MacroEvent>& events)
{
    // MacroFile validates the number after the reload, so the entries indexed below exist.
    Load();
    const std::string file = MacroFile(number);
    if (file.empty())
        return false;
    // The file carries its list entry's name and identifier, so an exported copy still names
    // itself.
    Json::Value document(Json::objectValue);
    document[kName] = entries_[static_cast<size_t>(number)].name;
    document[kGuid] = entries_[static_cast<size_t>(number)].id;
    document[kEvents] = Json::Value(Json::arrayValue);
    for (const MacroEvent& e : events)
        document[kEvents].append(WriteMacroEvent(e));
    document["Version"] = kFileVersion;
    writejsonFile(file, document);
    return readjsonFile(file) == document;
}

std::vector<MacroEvent> CMacroLibrary::ReadEvents(int number) const
{
    std::vector<MacroEvent> events;
    const std::string file = MacroFile(number);
    if (file.empty())
        return events;
    const Json::Value document = readjsonFile(file);
    // Non-object items are skipped, and the rest are read leniently without IsMacroEvent.
    for (const Json::Value& item : pj::Member(document, kEvents)) {
        if (item.isObject())
            events.push_back(ReadMacroEvent(item));
    }
    return events;
}

bool CMacroLibrary::IsMacroFile(const std::string& file)
{
    std::error_code error;
    // Checking the size before parsing keeps large files from being read at all; a missing file
    // fails here.
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kMaxImportBytes)
        return false;
    const Json::Value document = readjsonFile(file);
    const Json::Value& events = pj::Member(document, kEvents);
    // all_of is true for an empty array, so a file whose "Events" is [] counts as a macro. A
    // missing or non-array "Events" does not.
    return events.isArray() && events.size() <= kMaxEvents &&
           std::all_of(events.begin(), events.end(),
                       [](const Json::Value& item) { return IsMacroEvent(item); });
}

int CMacroLibrary::Import(const std::string& file)
{
    // Validated before Add, so a non-macro leaves the library untouched.
    if (!IsMacroFile(file))
        return -1;
    const int number = Add();
    if (number < 0)
        return -1;
    // The file is taken as it is; its own name and identifier stay until the next save.
    if (!CopyFileBytes(file, MacroFile(number))) {
        // Removes the entry Add just stored, so a failed copy leaves the list as it was.
        Delete(number);
        return -1;
    }
    return number;
}

bool CMacroLibrary::Export(int number, const std::string& path) const
{
    const std::string file = MacroFile(number);
    // A raw byte copy that replaces any file at `path`.
    return !file.empty() && !path.empty() && CopyFileBytes(file, path);
}

// Key assignments and the device block ----------------------------------------------------------------------

bool PlaysMacro(const KeyAssignmentEntry& key)
{
    return key.Type == kPlayMacro || key.Type == kPlayMacroRepeated;
}

// Worked example: with macroCount 5 and every key on the device, keys playing 2, 0, 2, 7 give [2,
// 0]; 7 is dropped and the repeated 2 is kept once. Positions beyond isOnDevice count as off the
// device.
std::vector<int> UsedMacroNumbers(const std::vector<KeyAssignmentEntry>& keys, int macroCount,
                                  const std::vector<bool>& isOnDevice)
{
    std::vector<int> used;
    for (size_t position = 0; position < keys.size(); ++position) {
        const KeyAssignmentEntry& key = keys[position];
        const bool onDevice = position < isOnDevice.size() && isOnDevice[position];
        if (!onDevice || !PlaysMacro(key) || key.Param1 >= macroCount)
            continue;
        if (std::find(used.begin(), used.end(), key.Param1) == used.end())
            used.push_back(key.Param1);
    }
    return used;
}

// Worked example: a key-down event of type 10, button 4 and delay 300 (0x012C) becomes {0x2C,
// 0x01, 0x8A, 0x04}.
std::array<uint8_t, 4> MacroEventRecord(const MacroEvent& event)
{
    return {static_cast<uint8_t>(event.delayMs), static_cast<uint8_t>(event.delayMs >> 8),
            static_cast<uint8_t>(event.type | (event.down ? 0x80 : 0)), event.button};
}

// 16 header bytes, then per entry 2 for its offset slot, 4 for its count and padding, and 4 per
// event. Two macros of 3 and 1 events give 16 + 18 + 10 = 44.
size_t EventBlockSize(const std::vector<std::vector<MacroEvent>>& entries)
{
    size_t total = kBlockHeader;
    for (const std::vector<MacroEvent>& events : entries)
        total += 2 + 4 + 4 * events.size();
    return total;
}

std::vector<uint8_t> BuildEventBlock(const std::vector<std::vector<MacroEvent>>& entries)
{
    const size_t total = EventBlockSize(entries);
    // The block's own size and offset fields are 16 bits wide.
    if (total > 0xFFFF)
        return {};
    // Zero-filled, so the unused header bytes 6-15 and each entry's two bytes after its count stay
    // 0.
    std::vector<uint8_t> bytes(total, 0);
    Put16(bytes, 0, kBlockMagic);
    Put16(bytes, 2, total);
    Put16(bytes, 4, entries.size());
    // Entry data starts after the offset table. For the 3-and-1 example, offsets 20 and 36 land at
    // bytes 16 and 18, and entry 1's event ends at 44, the total.
    size_t at = kBlockHeader + 2 * entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        Put16(bytes, kBlockHeader + 2 * i, at);
        Put16(bytes, at, entries[i].size());
        at += 4;
        for (const MacroEvent& event : entries[i]) {
            const std::array<uint8_t, 4> record = MacroEventRecord(event);
            std::copy(record.begin(), record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
            at += 4;
        }
    }
    return bytes;
}

MacroBlock BuildMacroBlock(const CMacroLibrary& library, const std::vector<int>& numbers, size_t spaceBytes)
{
    MacroBlock block;
    if (numbers.empty() || library.Count() == 0)
        return block;
    std::vector<std::vector<MacroEvent>> macros;
    // A macro with no readable file contributes an entry with a count of 0.
    for (const int number : numbers)
        macros.push_back(library.ReadEvents(number));
    const size_t total = EventBlockSize(macros);
    // Capped at 0xFFFF because the block's size field cannot exceed it. A block that passes this
    // test is never refused by BuildEventBlock.
    const size_t space = std::min<size_t>(spaceBytes, 0xFFFF);
    if (total > space) {
        // Worked example: total 1030 against space 1024 gives 6 / 4 + 1 = 2.
        block.result = static_cast<int>((total - space) / 4 + 1);
        return block;
    }
    block.bytes = BuildEventBlock(macros);
    return block;
}

bool ResetUnplayableMacroKeys(std::vector<KeyAssignmentEntry>& keys, int macroCount)
{
    bool changed = false;
    for (KeyAssignmentEntry& key : keys) {
        if (!PlaysMacro(key) || key.Param1 < macroCount)
            continue;
        // All three fields come from the key's defaults, so the key does whatever it did before a
        // macro was assigned.
        key.Type = key.DefaultType;
        key.Param1 = key.DefaultParam1;
        key.Param2 = key.DefaultParam2;
        changed = true;
    }
    return changed;
}

bool RemoveMacroFromKeys(std::vector<KeyAssignmentEntry>& keys, int deleted)
{
    bool changed = false;
    for (KeyAssignmentEntry& key : keys) {
        if (!PlaysMacro(key))
            continue;
        // Worked example: with deleted 2, a key playing 2 returns to its default, one playing 5
        // now plays 4, and one playing 1 is untouched.
        if (key.Param1 == deleted) {
            key.Type = key.DefaultType;
            key.Param1 = key.DefaultParam1;
            key.Param2 = key.DefaultParam2;
            changed = true;
        } else if (key.Param1 > deleted) {
            --key.Param1;
            changed = true;
        }
    }
    return changed;
}

// The one profile object is reused: each LoadOther replaces its other-profile document before that
// file's keys are read. Only files whose keys changed are written back.
int RemoveMacroFromProfiles(CBasicProfiledata& profile, const std::vector<std::string>& profileFiles,
                            int deleted)
{
    int changed = 0;
    for (const std::string& file : profileFiles) {
        profile.LoadOther(file);
        std::vector<KeyAssignmentEntry> keys = profile.GetOtherKeyList();
        if (!RemoveMacroFromKeys(keys, deleted))
            continue;
        profile.SetOtherKeyList(keys);
        profile.SaveOtherEntryTo(file);
        ++changed;
    }
    return changed;
}
