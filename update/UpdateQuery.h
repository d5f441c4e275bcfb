#pragma once
// The update query: one POST to the service's "updates" path with the target's key and installed
// version, and the reading of its JSON answer into an UpdateInfo.

#include "update/UpdateInfo.h"

#include "platform/Event.h"

#include <string>
#include <string_view>

// Where the update service is and whom to trust for it.
struct UpdateEndpoint
{
    std::string baseUrl;   // ends in "/api/"; empty: no service configured
    std::string trustFile; // authorities to trust instead of the system's (tests); empty: the system's
};

// The form body, without its terminating zero byte: "app_key=KEY&version=105" (hexadecimal for
// firmware, decimal for the application; the key is sent as it is).
std::string BuildUpdateBody(std::string_view appKey, int version, bool hex);

// Reads a reply into info (steps after the request): nothing changes when the text up to its first zero
// byte is not JSON (comments allowed) or not an object; otherwise the download URL, name, version name,
// device id and version texts are taken and the status is 1 when the reply's version is newer than the
// installed one, else 7. The reply's version is hexadecimal for firmware, decimal for the application
// (parsing stops at the first character that is not a digit).
void ReadUpdateReply(std::string_view reply, int installedVersion, bool hex, UpdateInfo& info);

// Asks the service about one target. Nothing readable back gives status 0 with the name empty, or
// "NO_LINK_SERVER" when the service was not reached (also when no service is configured).
UpdateInfo CheckUpdate(const UpdateEndpoint& endpoint, std::string_view appKey, int version, bool hex,
                       platform::Event* cancel = nullptr);
