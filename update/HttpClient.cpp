#include "update/HttpClient.h"

#include "update/CurlTransfer.h"

#include <algorithm>
#include <strings.h>

namespace {

// Keeps the first kReplyCap bytes; a longer answer ends the transfer there.
size_t AppendCapped(char* data, size_t size, size_t count, void* target)
{
    auto& reply = *static_cast<std::string*>(target);
    const size_t bytes = size * count;
    const size_t room = CHttpClient::kReplyCap - std::min(reply.size(), CHttpClient::kReplyCap);
    reply.append(data, std::min(bytes, room));
    return bytes <= room ? bytes : 0;
}

} // namespace

CHttpClient::CHttpClient(std::string trustFile) : trustFile_(std::move(trustFile))
{
    Init();
}

void CHttpClient::Init()
{
    settings_ = HttpSettings{};
    settings_.trustFile = trustFile_;
    lastError_ = 0;
    lastStatus_ = 0;
}

int CHttpClient::Request(std::string_view verb, const std::string& url, const char* body, size_t bodyLength,
                         std::string& reply, bool useNamedProxy, platform::Event* cancel)
{
    reply.clear();
    lastStatus_ = 0;
    const bool post = verb.size() == 4 && strncasecmp(verb.data(), "POST", 4) == 0;
    const bool get = verb.size() == 3 && strncasecmp(verb.data(), "GET", 3) == 0;
    if (!post && !get) {
        lastError_ = kErrorInvalidParameter;
        return -1;
    }
    if (url.empty()) {
        lastError_ = kErrorPathNotFound;
        return -1;
    }
    CCurlTransfer transfer;
    transfer.Prepare(url, settings_.trustFile, settings_.connectTimeoutMs,
                     std::max(settings_.sendTimeoutMs, settings_.receiveTimeoutMs));
    if (useNamedProxy) {
        transfer.UseProxy(settings_.namedProxy, settings_.proxyUser, settings_.proxyPassword);
    }
    CURL* easy = transfer.Handle();
    if (easy) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, settings_.userAgent.c_str());
        if (post) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body ? body : "");
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body ? bodyLength : 0));
        }
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendCapped);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    }
    // The service's header block, one header a line; no "Expect" pause before the body.
    transfer.SetHeaders({"Content-Length: " + std::to_string(body ? bodyLength : 0),
                         "Content-Type: " + std::string(kContentType), "Accept:" + std::string(kAcceptType),
                         "Expect:"});
    const CURLcode result = transfer.Perform(cancel);
    lastStatus_ = transfer.ResponseCode();
    // A reply cut at the cap is a whole reply for the caller.
    const bool capped = result == CURLE_WRITE_ERROR && reply.size() == kReplyCap;
    lastError_ = result == CURLE_OK || capped ? 0 : static_cast<int>(result);
    if (!transfer.RequestSent()) {
        reply.assign(kNoLinkServer);
        return 0;
    }
    return static_cast<int>(reply.size());
}
