/*
 * Reads and writes the colour picker's file as JSON. The root object holds the preset array, the
 * collected array with a fill flag per entry, and the two selected indices. Loading falls back to
 * the default copy and writes that copy into the user folder. Saving rebuilds the whole document
 * from the struct, so no other content of the file is kept.
 */
#include "panels/ColorOptionFile.h"

#include "profiles/JsonFields.h"
#include "profiles/StorageHelpers.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

namespace pj = profiles::json;

namespace {

constexpr const char* kRoot = "coloroptioninfo";
constexpr const char* kPresets = "palletDialogcoloroption";
constexpr const char* kPresetSelected = "palletDialogcoloroption_selectitem";
constexpr const char* kCollected = "palletDialogcollectcoloroption";
constexpr const char* kCollectedSelected = "palletDialogcollectcoloroption_selectitem";
constexpr const char* kColour = "color";
constexpr const char* kUserData = "UserData";
constexpr const char* kFilled = "1";

// An index outside 0-19 selects slot 0, so a damaged selection still names a real slot.
int SlotIndex(const Json::Value& value)
{
    const int index = static_cast<int>(pj::ToInteger(value));
    return index >= 0 && index < ColorOptionInfo::kSlots ? index : 0;
}

} // namespace

std::string ColourText(uint32_t argb)
{
    char text[9];
    // Eight digits plus the terminator fill the buffer exactly: 0xFF00FF00 gives "FF00FF00".
    std::snprintf(text, sizeof text, "%08X", argb);
    return text;
}

uint32_t ColourOfText(const std::string& text)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // Only text that is hexadecimal to its end counts: "FF00" reads as 0xFF00, while "FF00G" or an
    // empty string reads as 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

ColorOptionInfo LoadColorOptionInfo(const std::string& userFolder, const std::string& defaultFolder)
{
    const std::string path = userFolder + ColorOptionInfo::kFileName;
    Json::Value document = readjsonFile(path);
    // When the user file reads as null, the default copy is read and, if present, written to the
    // user folder so the next load finds it there.
    if (document.isNull()) {
        document = readjsonFile(defaultFolder + ColorOptionInfo::kFileName);
        if (!document.isNull())
            writejsonFile(path, document);
    }
    ColorOptionInfo info;
    const Json::Value& root = pj::Member(document, kRoot);
    const Json::Value& presets = pj::Member(root, kPresets);
    const Json::Value& collected = pj::Member(root, kCollected);
    for (int i = 0; i < ColorOptionInfo::kSlots; ++i) {
        const auto slot = static_cast<size_t>(i);
        info.presets[slot] = ColourOfText(pj::ToString(pj::Member(pj::Element(presets, i), kColour)));
        const Json::Value& entry = pj::Element(collected, i);
        // A collected slot is filled only when its UserData is the text "1"; unfilled slots read
        // as colour 0 whatever they store.
        info.filled[slot] = pj::ToString(pj::Member(entry, kUserData)) == kFilled;
        info.collected[slot] = info.filled[slot] ? ColourOfText(pj::ToString(pj::Member(entry, kColour))) : 0;
    }
    info.presetSelected = SlotIndex(pj::Member(root, kPresetSelected));
    info.collectedSelected = SlotIndex(pj::Member(root, kCollectedSelected));
    return info;
}

bool SaveColorOptionInfo(const std::string& userFolder, const ColorOptionInfo& info)
{
    Json::Value root(Json::objectValue);
    Json::Value presets(Json::arrayValue);
    Json::Value collected(Json::arrayValue);
    for (int i = 0; i < ColorOptionInfo::kSlots; ++i) {
        const auto slot = static_cast<size_t>(i);
        Json::Value preset(Json::objectValue);
        preset[kColour] = ColourText(info.presets[slot]);
        presets.append(preset);
        Json::Value entry(Json::objectValue);
        entry[kColour] = ColourText(info.collected[slot]);
        // Collected colours are written even for unfilled slots; only the flag tells them apart.
        entry[kUserData] = info.filled[slot] ? kFilled : "0";
        collected.append(entry);
    }
    root[kPresets] = presets;
    root[kPresetSelected] = info.presetSelected;
    root[kCollected] = collected;
    root[kCollectedSelected] = info.collectedSelected;
    Json::Value document(Json::objectValue);
    document[kRoot] = root;
    std::error_code ignored;
    // A failure to create the folder is ignored; only the write's result is returned.
    std::filesystem::create_directories(userFolder, ignored);
    return WriteJsonFile(userFolder + ColorOptionInfo::kFileName, document);
}
