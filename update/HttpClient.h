#pragma once
// CHttpClient: the update service's HTTP client. Request sends one request with the service's header
// block and a body and collects at most kReplyCap bytes of the answer. Init puts the settings back to
// their defaults (done before every query); the settings never change while the system runs, so every
// query has a client of its own.
//
// Failures are values: an unknown verb (last error kErrorInvalidParameter) or an empty URL
// (kErrorPathNotFound) answers -1; a request that never reached the server leaves kNoLinkServer at the
// start of the reply and answers 0. Every wait ends when the cancel event is set.
//
// One thread at a time; no locks.

#include "platform/Event.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct HttpSettings
{
    std::string userAgent = "WinHTTP Client/1.0";
    // Used only when a request asks for it; empty: none.
    std::string namedProxy;
    std::string proxyUser;
    std::string proxyPassword;
    // Time-outs in ms; 0: no limit of its own. Sending and receiving share the idle limit.
    uint32_t resolveTimeoutMs = 0;
    uint32_t connectTimeoutMs = 60000;
    uint32_t sendTimeoutMs = 30000;
    uint32_t receiveTimeoutMs = 30000;
    // A file of certificate authorities to trust instead of the system's (tests); empty: the system's.
    std::string trustFile;
};

class CHttpClient
{
public:
    static constexpr size_t kReplyCap = 102400;
    static constexpr int kErrorInvalidParameter = 87;
    static constexpr int kErrorPathNotFound = 3;
    static constexpr std::string_view kNoLinkServer = "NO_LINK_SERVER";
    static constexpr std::string_view kContentType = "application/x-www-form-urlencoded";
    static constexpr std::string_view kAcceptType = "application/prs.Zentor.v1+json";

    // The settings after Init; trustFile is the one to keep across Init.
    explicit CHttpClient(std::string trustFile = {});

    void Init();
    HttpSettings& Settings() { return settings_; }
    const HttpSettings& Settings() const { return settings_; }

    // Sends verb ("GET" or "POST", any case) to url with the body and the header block, and replaces
    // reply with what came back (at most kReplyCap bytes). Answers the number of reply bytes, or -1.
    int Request(std::string_view verb, const std::string& url, const char* body, size_t bodyLength,
                std::string& reply, bool useNamedProxy, platform::Event* cancel = nullptr);

    // The error of the last failing step (a libcurl code, or one of the two above); 0 after success.
    int LastError() const { return lastError_; }
    // The HTTP status of the last answer (0: none); read, not acted on.
    long LastStatus() const { return lastStatus_; }

private:
    HttpSettings settings_;
    std::string trustFile_;
    int lastError_ = 0;
    long lastStatus_ = 0;
};
