#pragma once
// CCurlTransfer: one libcurl transfer with the safety every request of the update service shares:
// HTTPS only (redirects too), the server's certificate and host name always verified against the
// system's authorities or, where the trust file is set (tests), that file's; HTTP/1.1. Perform runs
// the transfer through a multi handle that wakes at least every kPollMs, so a set cancel event ends it
// at once (CURLE_ABORTED_BY_CALLBACK) whatever the server does.
//
// Time-outs: connecting (name look-up, TCP and TLS) may take connectTimeoutMs; once connected, the
// transfer ends when no byte moves for idleTimeoutMs. Proxies come from the environment as libcurl
// reads them (https_proxy, no_proxy, ...) unless a named proxy is set.
//
// One thread at a time; no locks.

#include "platform/Event.h"

#include <curl/curl.h>

#include <cstdint>
#include <initializer_list>
#include <string>

class CCurlTransfer
{
public:
    static constexpr long kPollMs = 50;
    static constexpr long kMaxRedirects = 5;

    CCurlTransfer();
    ~CCurlTransfer();
    CCurlTransfer(const CCurlTransfer&) = delete;
    CCurlTransfer& operator=(const CCurlTransfer&) = delete;

    // False when libcurl gave no handle (nothing can be sent then).
    bool IsValid() const { return easy_ != nullptr; }
    CURL* Handle() const { return easy_; }

    // The settings every transfer needs; trustFile empty: the system's authorities.
    void Prepare(const std::string& url, const std::string& trustFile, uint32_t connectTimeoutMs,
                 uint32_t idleTimeoutMs);
    // A proxy to use instead of the environment's (empty user: none).
    void UseProxy(const std::string& proxy, const std::string& user, const std::string& password);
    // Replaces the request's headers ("Name: value" lines; "Name:" removes one libcurl would add).
    void SetHeaders(std::initializer_list<std::string> lines);

    // Runs the transfer to its end, or until cancel is set.
    CURLcode Perform(platform::Event* cancel);
    // The HTTP status of the last response (0: none).
    long ResponseCode() const;
    // True when a request went out to the server (the connection and TLS were made and a request sent).
    bool RequestSent() const;

private:
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
};
