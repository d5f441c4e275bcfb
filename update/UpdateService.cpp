/*
 * Works out the update endpoint from the environment or the settings store, makes the private
 * download folder and turns display names into download file names.
 */
#include "update/UpdateService.h"

#include "platform/Folders.h"
#include "platform/SettingsStore.h"

#include <cctype>
#include <cstdlib>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

UpdateEndpoint ConfiguredUpdateEndpoint()
{
    UpdateEndpoint endpoint;
    // An empty environment variable counts as unset, so the settings store is read next; a missing
    // value there gives an empty base URL.
    endpoint.baseUrl = Env("ORVANT_UPDATE_URL");
    if (endpoint.baseUrl.empty()) {
        endpoint.baseUrl =
            platform::SettingsStore().GetString(kUpdateSettingsKey, kUpdateUrlValue).value_or("");
    }
    endpoint.trustFile = Env("ORVANT_UPDATE_TEST_CA");
    return endpoint;
}

std::string UpdateDataFolder()
{
    const std::string folder = platform::CacheFolder() + "UpdateData/";
    // Callers get an empty string when the folder cannot be made.
    return platform::MakePrivateFolder(folder) ? folder : std::string();
}

std::string UpdateFileName(std::string_view displayName, bool applicationPackage)
{
    std::string name;
    for (const char c : displayName) {
        // Example: "X80 Pro!" becomes "X80_Pro_", then "X80_Pro_.run".
        const bool kept = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        name += kept ? c : '_';
    }
    // An empty name or one made only of '_' becomes "update".
    if (name.find_first_not_of('_') == std::string::npos) {
        name = "update";
    }
    return name + (applicationPackage ? ".deb" : ".run");
}
