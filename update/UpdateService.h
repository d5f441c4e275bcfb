#pragma once
// Where the update service is, whom to trust for it, and where downloads are kept.
//
// The service's base URL (ending in "/api/") is a deployment setting: the settings store's value
// kUpdateUrlValue under kUpdateSettingsKey, or, for tests, the environment variable ORVANT_UPDATE_URL,
// which wins. With neither there is no service, and the settings window says so. Tests make the program trust
// their own certificate authority with ORVANT_UPDATE_TEST_CA (a PEM file used instead of the system's
// authorities); verification itself is never turned off.
//
// Downloads live in a folder of this user alone in the cache folder, under names the program makes
// from the target's display name: never a name or folder the server chose.

#include "update/UpdateQuery.h"

#include <string>
#include <string_view>

inline constexpr std::string_view kUpdateSettingsKey = "SOFTWARE\\ORVANT X80 PRO";
inline constexpr std::string_view kUpdateUrlValue = "UpdateServiceUrl";

// The service as configured now (baseUrl empty: none).
UpdateEndpoint ConfiguredUpdateEndpoint();

// The private download folder (created, mode 0700, ending in '/'); empty when it cannot be made.
std::string UpdateDataFolder();
// A file name made of the display name: letters, digits, '-' and '_' kept, anything else '_'
// ("update" when nothing is left), then ".deb" for an application package or ".run" for an updater.
std::string UpdateFileName(std::string_view displayName, bool applicationPackage);
