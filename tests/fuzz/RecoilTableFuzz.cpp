// Reads arbitrary bytes as a gun's recoil table file: checked, imported, exported, read as events and
// packed into the recoil block. Nothing may crash, an import that is not a table changes nothing, and
// the block stays within its 16-bit size.

#include "profiles/RecoilTables.h"
#include "profiles/StorageHelpers.h"
#include "tests/fuzz/FuzzScratchFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

using orvant_fuzz::Require;
using orvant_fuzz::WriteBytes;
using namespace recoil;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string root = orvant_fuzz::ScratchFolder();
    const std::string folder = root + "mouse/";
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    const int gun = size > 0 ? data[0] % kGunCount : 0;
    const std::string chosen = root + "chosen.json";
    WriteBytes(chosen, data, size);
    const std::string before = "{\"kept\": true}";
    WriteBytes(folder + GunFileName(gun), reinterpret_cast<const uint8_t*>(before.data()), before.size());

    const TableCheck check = CheckTableFile(chosen);
    const TableCheck imported = ImportTableFile(chosen, folder, gun);
    Require(imported == check);
    if (imported != TableCheck::Ok)
        Require(ReadFileText(folder + GunFileName(gun)) == before);
    ExportTableFile(folder, gun, root + "exported.json");

    std::array<std::vector<MacroEvent>, kGunCount> guns;
    guns[static_cast<size_t>(gun)] = TableEvents(readjsonFile(chosen));
    const std::vector<uint8_t> block = BuildRecoilBlock(guns);
    Require(block.size() <= 0xFFFF);
    return 0;
}
