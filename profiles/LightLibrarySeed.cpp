#include "profiles/LightLibrarySeed.h"

#include "profiles/JsonFields.h"
#include "profiles/StorageHelpers.h"
#include "profiles/StoredNames.h"

#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"

#include <filesystem>
#include <system_error>

namespace {

namespace pj = profiles::json;

// Seeds the device folder with a shipped file unless the folder holds a readable one already. An empty
// file (a copy that a full disk or a kill cut short) or one that is no JSON document is seeded again,
// the damaged one kept aside first; the copy is written atomically, so it is whole or absent.
bool SeedIfMissing(const std::string& from, const std::string& to)
{
    std::error_code error;
    const bool present = std::filesystem::exists(to, error);
    const Json::Value current = present ? readjsonFile(to) : Json::Value();
    if (present && !current.isNull())
        return false;
    const std::string shipped = ReadFileText(from);
    if (shipped.empty())
        return false;
    if (IsDamagedDocument(to, current))
        KeepDamagedCopy(to);
    if (present)
        platform::DebugPrintf("light library: %s is empty or unreadable and is seeded again\n", to.c_str());
    if (!platform::WriteFileAtomically(to, shipped)) {
        platform::DebugPrintf("light library: %s cannot be written\n", to.c_str());
        return false;
    }
    return true;
}

// Every "Guid" in the list, however deep its groups are nested.
void CollectGuids(const Json::Value& value, std::vector<std::string>& guids, int depth = 0)
{
    if (depth > 8)
        return;
    if (value.isArray()) {
        for (const Json::Value& item : value)
            CollectGuids(item, guids, depth + 1);
    } else if (value.isObject()) {
        guids.push_back(pj::ToString(pj::Member(value, "Guid")));
    }
}

} // namespace

int SeedLightLibrary(const std::string& deviceFolder, const std::string& defaultFolder,
                     const std::string& listName)
{
    if (!IsPlainFileName(listName))
        return 0;
    const std::string list = listName + ".config";
    int copied = SeedIfMissing(defaultFolder + list, deviceFolder + list) ? 1 : 0;
    std::vector<std::string> guids;
    CollectGuids(pj::Member(readjsonFile(deviceFolder + list), "LightInfo"), guids);
    for (const std::string& guid : guids) {
        if (IsPlainFileName(guid) &&
            SeedIfMissing(defaultFolder + guid + ".light", deviceFolder + guid + ".light"))
            ++copied;
    }
    return copied;
}
