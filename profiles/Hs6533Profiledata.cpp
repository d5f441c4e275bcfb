/*
 * Adds the headset's groups to the device entry held by CBasicProfiledata, reaching it through
 * Entry(), so every change here reaches disk with the base class's Save. Settings and sound
 * effects are two field tables over the same "SystemSetStages" group. Both are written member by
 * member into that group, so each setter keeps the other's members. Equaliser bands live in two
 * arrays of ten-band sets: preset sets are indexed by the slot EqSlotOf gives for an EqType, and
 * custom sets by their number. Custom names sit in a separate array.
 */
#include "profiles/Hs6533Profiledata.h"

#include "profiles/JsonFields.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

using profiles::json::Field;

namespace {

namespace pj = profiles::json;

// Every member here is four bytes wide.
constexpr std::array kSettingsFields{
    Field{"MagicEnable", offsetof(HeadsetSettingsRecord, MagicEnable), 4},
    Field{"MagicType", offsetof(HeadsetSettingsRecord, MagicType), 4},
    Field{"EqType", offsetof(HeadsetSettingsRecord, EqType), 4},
    Field{"CustomEqSeletIndex", offsetof(HeadsetSettingsRecord, CustomEqSeletIndex), 4},
    Field{"MicInSelect", offsetof(HeadsetSettingsRecord, MicInSelect), 4},
    Field{"MicInValue", offsetof(HeadsetSettingsRecord, MicInValue), 4},
    Field{"MicMoniterSelect", offsetof(HeadsetSettingsRecord, MicMoniterSelect), 4},
    Field{"MicMoniterValue", offsetof(HeadsetSettingsRecord, MicMoniterValue), 4},
};

constexpr std::array kEffectFields{
    Field{"NoiseEnable", offsetof(HeadsetEffectsRecord, NoiseEnable), 4, true},
    Field{"ReverbEnable", offsetof(HeadsetEffectsRecord, ReverbEnable), 4, true},
    Field{"ReverbEnvironment", offsetof(HeadsetEffectsRecord, ReverbEnvironment), 4},
    Field{"ReverbRoomSize", offsetof(HeadsetEffectsRecord, ReverbRoomSize), 4},
    Field{"SurroundEnable", offsetof(HeadsetEffectsRecord, SurroundEnable), 4, true},
};
// Shared by the settings table and the effects table.
constexpr const char* kSettingsGroup = "SystemSetStages";

constexpr const char* kPresetBands = "EQHzValueInfo";
constexpr const char* kCustomBands = "CustomEQHzValueInfo";

} // namespace

HeadsetSettingsRecord CHs6533Profiledata::GetHeadsetSettings()
{
    HeadsetSettingsRecord record{};
    const Json::Value& group = pj::Member(Entry(), kSettingsGroup);
    if (!group.isNull()) {
        pj::ReadFields(group, kSettingsFields, &record);
    }
    m_settings = record;
    return record;
}

void CHs6533Profiledata::SetHeadsetSettings(const HeadsetSettingsRecord& record)
{
    // Writes into the existing group rather than replacing it, so the effect members beside the
    // settings stay.
    pj::WriteFields(pj::MemberSlot(Entry(), kSettingsGroup), kSettingsFields, &record);
}

HeadsetEffectsRecord CHs6533Profiledata::GetHeadsetEffects()
{
    // Each field is read only when its key is present, so members the document lacks keep the
    // record's own initial values.
    HeadsetEffectsRecord record;
    const Json::Value& group = pj::Member(Entry(), kSettingsGroup);
    for (const Field& field : kEffectFields)
        if (group.isObject() && group.isMember(field.key))
            pj::ReadFields(group, std::span(&field, 1), &record);
    // For example, a stored ReverbEnvironment of -3 reads as 0, and a value at or above
    // kEnvironments reads as kEnvironments - 1.
    record.ReverbEnvironment =
        std::clamp(record.ReverbEnvironment, 0, HeadsetEffectsRecord::kEnvironments - 1);
    record.ReverbRoomSize = std::clamp(record.ReverbRoomSize, 0, HeadsetEffectsRecord::kLargestRoom);
    return record;
}

void CHs6533Profiledata::SetHeadsetEffects(const HeadsetEffectsRecord& record)
{
    pj::WriteFields(pj::MemberSlot(Entry(), kSettingsGroup), kEffectFields, &record);
}

int32_t CHs6533Profiledata::EqSlotOf(int32_t type)
{
    if (type == kCustomEqType) {
        return -1;
    }
    // For example, type 5 gives slot 5, while 0, 14 or -2 all give slot 1.
    return (type >= 1 && type <= 12) ? type : 1;
}

std::vector<int32_t> CHs6533Profiledata::ReadBands(const char* group, int32_t index)
{
    std::vector<int32_t> values;
    // The -1 that EqSlotOf gives the custom type ends here with an empty result, as does any index
    // above pj::kMaxIndex.
    if (index < 0 || index > pj::kMaxIndex) {
        return values;
    }
    Json::Value* bands = pj::ElementSlot(pj::MemberSlot(Entry(), group), index);
    for (int band = 0; band < kBandCount; ++band) {
        Json::Value* element = pj::ElementSlot(*bands, band);
        const Json::Value& value = pj::Member(*element, "value");
        if (value.isNull()) {
            // A band the profile does not hold yet starts flat and is stored that way.
            pj::WriteInt(*element, "value", 0);
        }
        values.push_back(pj::ReadS32(*element, "value"));
    }
    return values;
}

void CHs6533Profiledata::WriteBands(const char* group, int32_t index, const std::vector<int32_t>& values)
{
    if (index < 0 || index > pj::kMaxIndex) {
        return;
    }
    Json::Value* bands = pj::ElementSlot(pj::MemberSlot(Entry(), group), index);
    // Extra values are ignored, and missing ones leave the stored bands as they were. With 12
    // values only the first 10 are written; with 4 values only bands 0-3 change.
    const size_t count = std::min(values.size(), static_cast<size_t>(kBandCount));
    for (size_t band = 0; band < count; ++band) {
        pj::WriteInt(*pj::ElementSlot(*bands, static_cast<int64_t>(band)), "value", values[band]);
    }
}

std::vector<int32_t> CHs6533Profiledata::GetEqValues(int32_t type)
{
    return ReadBands(kPresetBands, EqSlotOf(type));
}

void CHs6533Profiledata::SetEqValues(int32_t type, const std::vector<int32_t>& values)
{
    WriteBands(kPresetBands, EqSlotOf(type), values);
}

std::vector<int32_t> CHs6533Profiledata::GetCustomEqValues(int32_t index)
{
    return ReadBands(kCustomBands, index);
}

void CHs6533Profiledata::SetCustomEqValues(int32_t index, const std::vector<int32_t>& values)
{
    WriteBands(kCustomBands, index, values);
}

void CHs6533Profiledata::RemoveCustomEqValues(int32_t index)
{
    Json::Value& sets = pj::MemberSlot(Entry(), kCustomBands);
    // An index outside the array, or a group that is not an array, leaves the document unchanged.
    if (!sets.isArray() || index < 0 || index >= static_cast<int32_t>(sets.size())) {
        return;
    }
    Json::Value removed;
    // The names in "CustomEQNameInfo" are not touched here; SetCustomEqNames replaces them
    // separately.
    sets.removeIndex(static_cast<Json::ArrayIndex>(index), &removed);
}

std::vector<std::string> CHs6533Profiledata::GetCustomEqNames()
{
    std::vector<std::string> names;
    const Json::Value& array = pj::Member(Entry(), "CustomEQNameInfo");
    if (array.isArray()) {
        for (const Json::Value& element : array) {
            names.push_back(pj::ToString(pj::Member(element, "Name")));
        }
    }
    return names;
}

void CHs6533Profiledata::SetCustomEqNames(const std::vector<std::string>& names)
{
    // The whole name array is replaced, and each element holds only "Name".
    Json::Value array(Json::arrayValue);
    for (const std::string& name : names) {
        Json::Value element(Json::objectValue);
        element["Name"] = name;
        array.append(element);
    }
    pj::MemberSlot(Entry(), "CustomEQNameInfo") = array;
}
