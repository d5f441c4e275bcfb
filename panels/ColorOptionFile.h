#pragma once
// The colour picker's remembered colours, "color_option_info.config" in the user data folder: 20 preset
// colours, 20 collected slots the user fills, and which of each was chosen last. A colour is stored as
// 8 upper-case hexadecimal digits, alpha first ("FFFF0000"). When the user's file is missing, the
// shipped copy in the default data folder is read and written to the user data folder first.

#include <array>
#include <cstdint>
#include <string>

struct ColorOptionInfo
{
    static constexpr int kSlots = 20;
    static constexpr const char* kFileName = "color_option_info.config";

    std::array<uint32_t, kSlots> presets{};
    int presetSelected = 0;
    std::array<uint32_t, kSlots> collected{};
    std::array<bool, kSlots> filled{};
    int collectedSelected = 0;
};

// Reads the user's file (folders end in '/'); missing or damaged parts read as zero and unfilled.
ColorOptionInfo LoadColorOptionInfo(const std::string& userFolder, const std::string& defaultFolder);
// Writes the whole file; false when it cannot be written.
bool SaveColorOptionInfo(const std::string& userFolder, const ColorOptionInfo& info);

// "FF00FF00" and back; a text that is not hexadecimal reads as 0.
std::string ColourText(uint32_t argb);
uint32_t ColourOfText(const std::string& text);
