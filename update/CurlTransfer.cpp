#include "update/CurlTransfer.h"

#include <algorithm>
#include <mutex>

namespace {

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CCurlTransfer::CCurlTransfer()
{
    InitCurlOnce();
    easy_ = curl_easy_init();
}

CCurlTransfer::~CCurlTransfer()
{
    if (easy_) {
        curl_easy_cleanup(easy_);
    }
    curl_slist_free_all(headers_);
}

void CCurlTransfer::Prepare(const std::string& url, const std::string& trustFile, uint32_t connectTimeoutMs,
                            uint32_t idleTimeoutMs)
{
    if (!easy_) {
        return;
    }
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trustFile.empty()) {
        curl_easy_setopt(easy_, CURLOPT_CAINFO, trustFile.c_str());
    }
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs));
    // No byte for the idle time (at least a second: libcurl counts whole seconds) ends the transfer.
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max<uint32_t>(1, (idleTimeoutMs + 999) / 1000)));
}

void CCurlTransfer::UseProxy(const std::string& proxy, const std::string& user, const std::string& password)
{
    if (!easy_ || proxy.empty()) {
        return;
    }
    curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.c_str());
    if (!user.empty()) {
        curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, user.c_str());
        curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, password.c_str());
    }
}

void CCurlTransfer::SetHeaders(std::initializer_list<std::string> lines)
{
    curl_slist_free_all(headers_);
    headers_ = nullptr;
    for (const std::string& line : lines) {
        headers_ = curl_slist_append(headers_, line.c_str());
    }
    if (easy_) {
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    }
}

CURLcode CCurlTransfer::Perform(platform::Event* cancel)
{
    if (!easy_) {
        return CURLE_FAILED_INIT;
    }
    CURLM* multi = curl_multi_init();
    if (!multi) {
        return CURLE_OUT_OF_MEMORY;
    }
    curl_multi_add_handle(multi, easy_);
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        if (cancel && cancel->IsSet()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                done = true;
            }
        }
        if (!done && running > 0) {
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(kPollMs), nullptr);
        } else if (!done) {
            done = true; // nothing runs and nothing was reported: libcurl gave up on the handle
            result = CURLE_FAILED_INIT;
        }
    }
    curl_multi_remove_handle(multi, easy_);
    curl_multi_cleanup(multi);
    return result;
}

long CCurlTransfer::ResponseCode() const
{
    long code = 0;
    if (easy_) {
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    }
    return code;
}

bool CCurlTransfer::RequestSent() const
{
    long size = 0;
    if (easy_) {
        curl_easy_getinfo(easy_, CURLINFO_REQUEST_SIZE, &size);
    }
    return size > 0;
}
