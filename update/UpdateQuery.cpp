/*
 * Builds the update query's form body, posts it once and reads the JSON reply into an UpdateInfo.
 * CheckUpdate ties the steps together: an empty base URL returns at once, otherwise the body goes
 * to baseUrl + "updates" and the reply, readable or not, is handed to ReadUpdateReply. Versions
 * are hexadecimal for firmware and decimal for the application, both in the body and in the reply.
 */
#include "update/UpdateQuery.h"

#include "profiles/JsonFields.h"
#include "update/HttpClient.h"
#include "update/UpdateTarget.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// "version" as text: a string as it is, a number as its decimal text.
std::string VersionText(const Json::Value& value)
{
    if (value.isString()) {
        return value.asString();
    }
    // Booleans are left out. Any other type, or a missing member, gives an empty text, which
    // LeadingNumber later reads as 0.
    if (value.isNumeric() && !value.isBool()) {
        return std::to_string(profiles::json::ToInteger(value));
    }
    return {};
}

// The leading digits of the text in the base, as strtoul reads them (0 when there are none); values
// beyond an int wrap as the unsigned reading does.
int LeadingNumber(const std::string& text, int base)
{
    return static_cast<int>(static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, base)));
}

} // namespace

std::string BuildUpdateBody(std::string_view appKey, int version, bool hex)
{
    char number[16];
    // Installed version 261 gives "version=105" for firmware and "version=261" for the
    // application.
    std::snprintf(number, sizeof number, hex ? "%x" : "%d", version);
    return "app_key=" + std::string(appKey) + "&version=" + number;
}

void ReadUpdateReply(std::string_view reply, int installedVersion, bool hex, UpdateInfo& info)
{
    // The reply is cut at its first zero byte; with none, find gives npos and the whole text is
    // kept.
    const std::string text(reply.substr(0, reply.find('\0')));
    Json::Value root;
    try {
        // Comments are allowed by the features; the false argument keeps them out of root.
        Json::Reader reader(Json::Features::all());
        if (!reader.parse(text, root, false) || !root.isObject()) {
            return;
        }
    } catch (const std::exception&) {
        return; // nested deeper than the reader's limit
    }
    using profiles::json::Member;
    using profiles::json::ToString;
    info.downloadUrl = ToString(Member(root, "path"));
    const Json::Value& size = Member(root, "size");
    // A negative size is clamped to 0, and a non-integral or boolean size gives 0.
    info.size =
        size.isIntegral() && !size.isBool() ? std::max<int64_t>(profiles::json::ToInteger(size), 0) : 0;
    info.sha256 = ToString(Member(root, "sha256"));
    // The digest is lower-cased, so "AB12" and "ab12" end up the same.
    for (char& c : info.sha256) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    info.name = ToString(Member(root, "name"));
    info.versionName = ToString(Member(root, "version_name"));
    const std::string version = VersionText(Member(root, "version"));
    info.latestVersion = "V" + version;
    info.deviceId = static_cast<int>(profiles::json::ToInteger(Member(root, "device_id")));
    int latest = 0;
    // The text "105" gives 0x105 = 261 for firmware and 105 for the application; "1.2" read as
    // decimal gives 1.
    if (hex) {
        latest = LeadingNumber(version, 16);
    } else {
        latest = LeadingNumber(version, 10);
        info.latestVersion = info.versionName;
    }
    info.currentVersion = FormatVersionText(installedVersion, hex);
    // Installed firmware 0x104 = 260 against reply "105" (261) gives kUpdateAvailable; an equal or
    // older reply, or a missing version read as 0, gives kUpdateNothingToDo.
    info.status = latest > installedVersion ? kUpdateAvailable : kUpdateNothingToDo;
}

UpdateInfo CheckUpdate(const UpdateEndpoint& endpoint, std::string_view appKey, int version, bool hex,
                       platform::Event* cancel)
{
    UpdateInfo info;
    if (endpoint.baseUrl.empty()) {
        info.name = CHttpClient::kNoLinkServer;
        return info;
    }
    CHttpClient client(endpoint.trustFile);
    client.Init();
    const std::string body = BuildUpdateBody(appKey, version, hex);
    std::string reply;
    // The body goes out with its terminating zero byte.
    const int received = client.Request("POST", endpoint.baseUrl + "updates", body.c_str(), body.size() + 1,
                                        reply, false, cancel);
    // When nothing was received, the name takes what reply holds up to its first zero byte.
    // ReadUpdateReply replaces it only when that text parses as a JSON object.
    if (received <= 0) {
        info.name = reply.substr(0, reply.find('\0'));
    }
    ReadUpdateReply(reply, version, hex, info);
    return info;
}
