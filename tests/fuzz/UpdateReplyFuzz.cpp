// Reads arbitrary bytes as the update service's reply, for a firmware target and for the application:
// nothing may crash, and the record keeps its rules: the status is 0 (nothing readable), 1 or 7, and a
// readable reply gives the installed version's text.

#include "tests/fuzz/FuzzScratchFolder.h"
#include "update/UpdateQuery.h"
#include "update/UpdateTarget.h"

#include <cstdint>
#include <string_view>

using orvant_fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    for (const bool hex : {true, false}) {
        const int installed = hex ? 0x0105 : 1000;
        UpdateInfo info;
        ReadUpdateReply(reply, installed, hex, info);
        // The status is 0 (nothing readable), 1 or 7; a readable reply shows the installed version.
        Require(info.status == kUpdateNone || info.status == kUpdateAvailable ||
                info.status == kUpdateNothingToDo);
        Require(info.status == kUpdateNone || info.currentVersion == FormatVersionText(installed, hex));
    }
    return 0;
}
