// Reads arbitrary bytes as the colour picker's remembered colours ("color_option_info.config"), saves
// what was read and reads it again: nothing may crash, and what is saved reads back the same.

#include "panels/ColorOptionFile.h"
#include "tests/fuzz/FuzzScratchFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

using orvant_fuzz::Require;
using orvant_fuzz::WriteBytes;

bool Same(const ColorOptionInfo& a, const ColorOptionInfo& b)
{
    return a.presets == b.presets && a.presetSelected == b.presetSelected && a.collected == b.collected &&
           a.filled == b.filled && a.collectedSelected == b.collectedSelected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string root = orvant_fuzz::ScratchFolder();
    const std::string user = root + "user/";
    const std::string shipped = root + "shipped/";
    std::error_code error;
    std::filesystem::remove_all(user, error);
    std::filesystem::create_directories(user, error);
    std::filesystem::create_directories(shipped, error);
    // The first byte picks whether the bytes are the user's file or the shipped copy it starts from.
    const bool userFile = size > 0 && (data[0] & 1) != 0;
    const uint8_t* body = size > 0 ? data + 1 : data;
    const size_t length = size > 0 ? size - 1 : 0;
    WriteBytes((userFile ? user : shipped) + ColorOptionInfo::kFileName, body, length);

    const ColorOptionInfo read = LoadColorOptionInfo(user, shipped);
    Require(SaveColorOptionInfo(user, read));
    Require(Same(LoadColorOptionInfo(user, shipped), read));
    return 0;
}
