/*
 * Keeps the date of the last update check in a JSON file in the given folder, under
 * updatelasttime.value. Reading stores and answers today's date when nothing is stored. Writing
 * reads the file first so its other members are kept.
 */
#include "update/UpdateCheckDate.h"

#include "profiles/JsonFields.h"
#include "profiles/StorageHelpers.h"

#include <ctime>

namespace {

constexpr const char* kFileName = "updatetime.config";

} // namespace

std::string TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; no field is zero-padded.
    return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
           std::to_string(local.tm_mday);
}

std::string StoredLastCheckDate(const std::string& folder)
{
    const Json::Value document = readjsonFile(folder + kFileName);
    return profiles::json::ToString(
        profiles::json::Member(profiles::json::Member(document, "updatelasttime"), "value"));
}

std::string ReadLastCheckDate(const std::string& folder)
{
    std::string date = StoredLastCheckDate(folder);
    if (date.empty()) {
        WriteLastCheckDate(folder);
        date = TodayText();
    }
    return date;
}

void WriteLastCheckDate(const std::string& folder)
{
    Json::Value document = readjsonFile(folder + kFileName);
    using profiles::json::MemberSlot;
    MemberSlot(MemberSlot(document, "updatelasttime"), "value") = TodayText();
    writejsonFile(folder + kFileName, document);
}
