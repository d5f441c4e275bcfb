/*
 * Keeps one device's settings as a JSON entry, taken from the "Device" array of a profile file at
 * position m_entryIndex, and converts groups of that entry to and from packed records. Load or
 * LoadOther fills an entry; when the profile has none, the entry comes from the default profile
 * and is written back. Getters read a group into a record and cache it, and setters rewrite the
 * group in the entry only. Save and SaveEntryTo merge the entry back into the file on disk.
 * GetCustomEffectSteps needs LoadLightLibrary to have run and uses the SelectItem cached by
 * GetLightInfo or SetLightInfo.
 */
#include "profiles/BasicProfiledata.h"

#include "profiles/JsonFields.h"
#include "profiles/StorageHelpers.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <system_error>

using profiles::json::Field;

namespace {

namespace pj = profiles::json;

// Each row pairs a JSON member name with the byte offset and width of the record field it fills.
// ReadFields and WriteFields walk the same table, so a row added here is both read and written.
constexpr std::array kLightInfoFields{
    Field{"SelectItem", offsetof(LightInfoRecord, SelectItem), 1},
    Field{"Light", offsetof(LightInfoRecord, Light), 1},
    Field{"Speed", offsetof(LightInfoRecord, Speed), 1},
    Field{"Fx", offsetof(LightInfoRecord, Fx), 1},
    Field{"MultiColor", offsetof(LightInfoRecord, MultiColor), 1, true},
    Field{"Red", offsetof(LightInfoRecord, Red), 1},
    Field{"Green", offsetof(LightInfoRecord, Green), 1},
    Field{"Blue", offsetof(LightInfoRecord, Blue), 1},
    Field{"ZZCCLedMode", offsetof(LightInfoRecord, ZZCCLedMode), 1},
    Field{"CustomGroup", offsetof(LightInfoRecord, CustomGroup), 1},
    Field{"OldLedmode", offsetof(LightInfoRecord, OldLedmode), 1},
};

// The JSON key "7ColorFlags" differs from the field name SevenColorFlags, and this row is the only
// link between them.
constexpr std::array kAudioLightFields{
    Field{"AudioMode", offsetof(AudioZuvovIvudoz, AudioMode), 1},
    Field{"BkColorR", offsetof(AudioZuvovIvudoz, BkColorR), 1},
    Field{"BkColorG", offsetof(AudioZuvovIvudoz, BkColorG), 1},
    Field{"BkColorB", offsetof(AudioZuvovIvudoz, BkColorB), 1},
    Field{"FgColorR", offsetof(AudioZuvovIvudoz, FgColorR), 1},
    Field{"FgColorG", offsetof(AudioZuvovIvudoz, FgColorG), 1},
    Field{"FgColorB", offsetof(AudioZuvovIvudoz, FgColorB), 1},
    Field{"7ColorFlags", offsetof(AudioZuvovIvudoz, SevenColorFlags), 1, true},
    Field{"ColorTypeFlags", offsetof(AudioZuvovIvudoz, ColorTypeFlags), 1, true},
};

// Present has no row here; GetLightList sets it itself.
constexpr std::array kLightListFields{
    Field{"LEDREGMode", offsetof(LightListEntry, LEDREGMode), 1},
    Field{"LEDBrightness", offsetof(LightListEntry, LEDBrightness), 1},
    Field{"LEDSpeed", offsetof(LightListEntry, LEDSpeed), 1},
    Field{"LEDDirection", offsetof(LightListEntry, LEDDirection), 1, true},
    Field{"LEDMultiColor", offsetof(LightListEntry, LEDMultiColor), 1, true},
    Field{"red", offsetof(LightListEntry, red), 1},
    Field{"green", offsetof(LightListEntry, green), 1},
    Field{"blue", offsetof(LightListEntry, blue), 1},
};

// Time and Cyle are given a width of 4, and every other step field a width of 1.
constexpr std::array kEffectStepFields{
    Field{"LEDREGMode", offsetof(LedEffectStep, LEDREGMode), 1},
    Field{"LEDBrightness", offsetof(LedEffectStep, LEDBrightness), 1},
    Field{"LEDSpeed", offsetof(LedEffectStep, LEDSpeed), 1},
    Field{"LEDDirection", offsetof(LedEffectStep, LEDDirection), 1},
    Field{"LEDMultiColor", offsetof(LedEffectStep, LEDMultiColor), 1},
    Field{"red", offsetof(LedEffectStep, red), 1},
    Field{"green", offsetof(LedEffectStep, green), 1},
    Field{"blue", offsetof(LedEffectStep, blue), 1},
    Field{"Time", offsetof(LedEffectStep, Time), 4},
    Field{"Cyle", offsetof(LedEffectStep, Cyle), 4},
};

} // namespace

void CBasicProfiledata::SetProfilePath(const std::string& path)
{
    // An empty path is ignored, so the previous profile path stays.
    if (!path.empty()) {
        m_profilePath = path;
    }
}

void CBasicProfiledata::SetDefaultPath(const std::string& path)
{
    if (!path.empty()) {
        m_defaultPath = path;
    }
}

Json::Value CBasicProfiledata::ReadDocument(const std::string& path, bool* damaged)
{
    Json::Value document;
    // An empty path skips the read and leaves document null.
    if (!path.empty()) {
        document = readjsonFile(path);
    }
    // The damage flag is taken from the raw read, before a non-object is turned into null. That
    // lets SaveEntryTo keep a copy of a file whose content it is about to replace.
    if (damaged != nullptr) {
        *damaged = IsDamagedDocument(path, document);
    }
    // Arrays, strings and numbers at the top level are treated like an absent file, so callers see
    // only an object or null.
    if (!document.isObject()) {
        return Json::Value();
    }
    return document; // moved, not copied as a conditional expression would
}

Json::Value CBasicProfiledata::LoadInto(Json::Value& entry, const std::string& path)
{
    const Json::Value file = ReadDocument(path, nullptr);
    // A missing file, a missing "Device" array or an array shorter than m_entryIndex + 1 all leave
    // a non-object here.
    entry = pj::Element(pj::Member(file, "Device"), m_entryIndex);
    if (!entry.isObject()) {
        // No usable settings yet: take the factory settings and store them in the profile.
        const Json::Value defaults = ReadDocument(m_defaultPath, nullptr);
        entry = pj::Element(pj::Member(defaults, "Device"), m_entryIndex);
        if (!entry.isObject()) {
            // A default profile without a usable entry leaves the entry null, and that null is
            // still written back.
            entry = Json::Value();
        }
        // The file at path gets the fallback entry at once, so a later load finds it there. The
        // result of the write is not checked, and entry is returned either way.
        SaveEntryTo(entry, path);
    }
    return entry;
}

Json::Value CBasicProfiledata::Load(const std::string& path)
{
    // path is not stored; Save writes to m_profilePath, which only SetProfilePath sets.
    return LoadInto(m_deviceEntry, path);
}

Json::Value CBasicProfiledata::LoadOther(const std::string& path)
{
    return LoadInto(m_otherEntry, path);
}

Json::Value CBasicProfiledata::LoadLightLibrary(const std::string& path)
{
    // Kept for GetCustomEffectSteps, which reads the effect list from this document.
    m_lightLibrary = ReadDocument(path, nullptr);
    return m_lightLibrary;
}

LightInfoRecord CBasicProfiledata::GetLightInfo()
{
    // Value-initialised, so a profile without "LightInfo" yields an all-zero record.
    LightInfoRecord record{};
    const Json::Value& group = pj::Member(m_deviceEntry, "LightInfo");
    if (!group.isNull()) {
        pj::ReadFields(group, kLightInfoFields, &record);
    }
    // The cache matters because GetCustomEffectSteps takes SelectItem from m_lightInfo, not from
    // the document.
    m_lightInfo = record;
    return record;
}

void CBasicProfiledata::SetLightInfo(const LightInfoRecord& record)
{
    m_lightInfo = record;
    // The group is rebuilt from the table alone, so members of "LightInfo" that the table does not
    // name are dropped from the entry.
    Json::Value group(Json::objectValue);
    pj::WriteFields(group, kLightInfoFields, &record);
    pj::MemberSlot(m_deviceEntry, "LightInfo") = group;
}

AudioZuvovIvudoz CBasicProfiledata::GetAudioLight()
{
    AudioZuvovIvudoz record{};
    const Json::Value& group = pj::Member(m_deviceEntry, "AudioLightInfo");
    // ColorTypeFlags is forced to 1 only when the group exists; an absent group leaves it at 0
    // along with the rest of the zeroed record.
    if (!group.isNull()) {
        pj::ReadFields(group, kAudioLightFields, &record);
        // The colour type is always on, whatever the file holds.
        record.ColorTypeFlags = 1;
    }
    m_audioLight = record;
    return record;
}

void CBasicProfiledata::SetAudioLight(const AudioZuvovIvudoz& record)
{
    m_audioLight = record;
    Json::Value group(Json::objectValue);
    pj::WriteFields(group, kAudioLightFields, &record);
    pj::MemberSlot(m_deviceEntry, "AudioLightInfo") = group;
}

std::vector<LightListEntry> CBasicProfiledata::GetLightList()
{
    std::vector<LightListEntry> list;
    const Json::Value& array = pj::Member(m_deviceEntry, "LightList");
    if (array.isArray()) {
        for (const Json::Value& element : array) {
            LightListEntry entry{};
            // A non-object element still takes a slot, with Present 0, so list positions keep
            // matching array indices.
            if (element.isObject()) {
                pj::ReadFields(element, kLightListFields, &entry);
                entry.Present = 1;
            }
            list.push_back(entry);
        }
    }
    m_lightList = list;
    return list;
}

Json::Value CBasicProfiledata::ReadEffectFile(const std::string& guid) const
{
    const std::string name = guid + ".light";
    if (!m_lightLibraryPath.empty()) {
        // Effect files are looked for first in the folder of the light library file. A library
        // path with no folder part skips this step.
        const std::filesystem::path folder = std::filesystem::path(m_lightLibraryPath).parent_path();
        if (!folder.empty()) {
            Json::Value beside = ReadDocument((folder / name).string(), nullptr);
            // A missing file, or one that is not a JSON object, reads as null here and falls
            // through to the bare name.
            if (!beside.isNull()) {
                return beside;
            }
        }
    }
    return ReadDocument(name, nullptr);
}

std::vector<LedEffectStep> CBasicProfiledata::GetCustomEffectSteps()
{
    std::vector<LedEffectStep> steps;
    if (!m_lightLibrary.isNull()) {
        // The lookup path is "LightInfo"[m_entryIndex][SelectItem]."Guid". For example, entry
        // index 0 and SelectItem 2 read the Guid of the third effect in the first list.
        const Json::Value& effects = pj::Element(pj::Member(m_lightLibrary, "LightInfo"), m_entryIndex);
        const std::string guid =
            pj::ToString(pj::Member(pj::Element(effects, m_lightInfo.SelectItem), "Guid"));
        // An absent Guid, a null library or an unreadable effect file all yield an empty step
        // list, and that empty list also replaces the cached steps.
        if (!guid.empty()) {
            const Json::Value effect = ReadEffectFile(guid);
            const Json::Value& list = pj::Member(effect, "LEDEffectList");
            if (list.isArray()) {
                for (const Json::Value& element : list) {
                    LedEffectStep step{};
                    pj::ReadFields(element, kEffectStepFields, &step);
                    steps.push_back(step);
                }
            }
        }
    }
    m_effectSteps = steps;
    return steps;
}

std::vector<KeyAssignmentEntry> CBasicProfiledata::ReadKeyList(const Json::Value& entry)
{
    std::vector<KeyAssignmentEntry> keys;
    const Json::Value& array = pj::Member(entry, "KeyList");
    if (!array.isArray()) {
        return keys;
    }
    keys.reserve(array.size());
    for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
        // Each assignment packs three bytes. For instance, 131333 is 2*65536 + 1*256 + 5, which
        // gives Type 2, Param1 1 and Param2 5.
        const uint32_t assignment = pj::Read24(array[i], "Assignment");
        const uint32_t factory = pj::Read24(array[i], "DefaultAssignment");
        KeyAssignmentEntry key{};
        // Position and DefaultPosition are both the array index, cut to 16 bits.
        key.Position = static_cast<uint16_t>(i);
        key.Type = static_cast<uint8_t>(assignment >> 16);
        key.Param1 = static_cast<uint8_t>(assignment >> 8);
        key.Param2 = static_cast<uint8_t>(assignment);
        key.DefaultPosition = static_cast<uint16_t>(i);
        key.DefaultType = static_cast<uint8_t>(factory >> 16);
        key.DefaultParam1 = static_cast<uint8_t>(factory >> 8);
        key.DefaultParam2 = static_cast<uint8_t>(factory);
        keys.push_back(key);
    }
    return keys;
}

void CBasicProfiledata::WriteKeyList(Json::Value& entry, const std::vector<KeyAssignmentEntry>& keys)
{
    // Elements past keys.size() are left as they are. "DefaultAssignment" is never written, so the
    // factory values survive.
    Json::Value& array = pj::MemberSlot(entry, "KeyList");
    for (size_t i = 0; i < keys.size(); ++i) {
        Json::Value* element = pj::ElementSlot(array, static_cast<int64_t>(i));
        // The loop stops at the first index for which ElementSlot yields no element, and the keys
        // written before it stay written.
        if (element == nullptr) {
            break;
        }
        const KeyAssignmentEntry& key = keys[i];
        // Inverse of the split in ReadKeyList: Type 2, Param1 1 and Param2 5 store 131333.
        pj::WriteInt(*element, "Assignment", key.Type * 65536 + key.Param1 * 256 + key.Param2);
    }
}

std::vector<KeyAssignmentEntry> CBasicProfiledata::GetKeyList()
{
    m_keyList = ReadKeyList(m_deviceEntry);
    return m_keyList;
}

void CBasicProfiledata::SetKeyList(const std::vector<KeyAssignmentEntry>& keys)
{
    // The cache and the document are both updated, but nothing reaches disk until the entry is
    // saved.
    m_keyList = keys;
    WriteKeyList(m_deviceEntry, keys);
}

std::vector<KeyAssignmentEntry> CBasicProfiledata::GetOtherKeyList()
{
    m_otherKeyList = ReadKeyList(m_otherEntry);
    return m_otherKeyList;
}

void CBasicProfiledata::SetOtherKeyList(const std::vector<KeyAssignmentEntry>& keys)
{
    m_otherKeyList = keys;
    WriteKeyList(m_otherEntry, keys);
}

bool CBasicProfiledata::Save()
{
    // Writes to the path from SetProfilePath, which need not be the one passed to Load.
    return SaveEntryTo(m_deviceEntry, m_profilePath);
}

bool CBasicProfiledata::SaveEntryTo(const Json::Value& value, const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    bool damaged = false;
    // The whole file is read so that its other members and the entries of other devices survive.
    // Only the slot at m_entryIndex is replaced.
    Json::Value file = ReadDocument(path, &damaged);
    Json::Value* slot = pj::ElementSlot(pj::MemberSlot(file, "Device"), m_entryIndex);
    // Without a slot, nothing is written and the file stays as it was.
    if (slot == nullptr) {
        return false;
    }
    *slot = value;
    // The damaged original is kept aside before it is overwritten.
    if (damaged) {
        KeepDamagedCopy(path);
    }
    return WriteDocumentFile(file, path);
}

bool CBasicProfiledata::SaveOtherEntryTo(const std::string& path)
{
    return SaveEntryTo(m_otherEntry, path);
}

bool CBasicProfiledata::WriteDocumentFile(const Json::Value& value, const std::string& path)
{
    // An empty path is refused without calling WriteJsonFile.
    return !path.empty() && WriteJsonFile(path, value);
}
