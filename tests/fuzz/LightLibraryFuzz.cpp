// Reads arbitrary bytes as a device's light library: as the shipped lighting list a fresh device folder
// is seeded from, and as the effect file a profile's lighting selection names. Nothing may crash, and a
// seeded copy is whole (the shipped bytes), never an empty or cut one.

#include "profiles/KeyboardProfiledata.h"
#include "profiles/LightLibrarySeed.h"
#include "profiles/StorageHelpers.h"
#include "tests/fuzz/FuzzScratchFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

using orvant_fuzz::Require;
using orvant_fuzz::WriteBytes;

constexpr char kEffect[] = "2025_01_01_00_00_00_001";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string root = orvant_fuzz::ScratchFolder();
    const std::string shipped = root + "shipped/";
    const std::string device = root + "device/";
    std::error_code error;
    std::filesystem::remove_all(shipped, error);
    std::filesystem::remove_all(device, error);
    std::filesystem::create_directories(shipped, error);
    std::filesystem::create_directories(device, error);
    WriteBytes(shipped + "list.config", data, size);
    WriteBytes(shipped + std::string(kEffect) + ".light", data, size);

    SeedLightLibrary(device, shipped, "list");
    if (std::filesystem::exists(device + "list.config"))
        Require(ReadFileText(device + "list.config") == ReadFileText(shipped + "list.config"));

    // The same bytes as the effect file the profile's lighting names.
    CKeyboardProfiledata profile;
    profile.LoadLightLibrary(shipped + std::string(kEffect) + ".light");
    profile.GetLightList();
    profile.GetCustomEffectSteps();
    return 0;
}
