#include "update/FileDownload.h"

#include "platform/DebugOutput.h"
#include "update/CurlTransfer.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// The body as it arrives: appended to the temporary file, never beyond the announced total.
struct BodySink
{
    int fd = -1;
    int64_t total = 0;
    int64_t received = 0;
    bool tooLong = false;
    bool writeFailed = false;
    const DownloadProgress* progress = nullptr;
};

size_t WriteBody(char* data, size_t size, size_t count, void* target)
{
    auto& sink = *static_cast<BodySink*>(target);
    const size_t bytes = size * count;
    if (sink.received + static_cast<int64_t>(bytes) > sink.total) {
        sink.tooLong = true;
        return 0;
    }
    for (size_t done = 0; done < bytes;) {
        const ssize_t n = ::write(sink.fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            sink.writeFailed = true;
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    sink.received += static_cast<int64_t>(bytes);
    if (*sink.progress) {
        (*sink.progress)(static_cast<double>(sink.total), static_cast<double>(sink.received));
    }
    return bytes;
}

// The announced length of the download (its answer to HEAD); -1 when there is none.
int64_t AnnouncedLength(CCurlTransfer& transfer, platform::Event* cancel)
{
    CURL* easy = transfer.Handle();
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    if (transfer.Perform(cancel) != CURLE_OK || transfer.ResponseCode() / 100 != 2) {
        return -1;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length;
}

// The SHA-256 of the whole file open at fd, as lower-case hexadecimal digits; empty when it cannot be
// read.
std::string Sha256Of(int fd)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return {};
    }
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {};
        }
        if (n == 0) {
            break;
        }
        EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(n));
        at += n;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        return {};
    }
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

std::string FolderOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

} // namespace

bool DownloadFile(const UpdateEndpoint& endpoint, const std::string& url, const std::string& file,
                  const DownloadProgress& progress, platform::Event* cancel, const DownloadLimits& limits,
                  const DownloadExpectation& expected)
{
    BodySink sink;
    sink.progress = &progress;
    const auto fail = [&] {
        if (progress) {
            progress(0, static_cast<double>(sink.received));
        }
        return false;
    };
    // An older copy is never mistaken for this download.
    ::unlink(file.c_str());
    CCurlTransfer transfer;
    if (url.empty() || file.empty() || !transfer.IsValid()) {
        return fail();
    }
    transfer.Prepare(url, endpoint.trustFile, limits.connectTimeoutMs, limits.idleTimeoutMs);
    transfer.SetHeaders({"Pragma: no-cache", "Cache-Control: no-cache"});
    sink.total = AnnouncedLength(transfer, cancel);
    if (sink.total <= 0 || sink.total > kMaxDownloadBytes) {
        return fail();
    }
    if (expected.size > 0 && sink.total != expected.size) {
        platform::DebugPrintf("update download refused: %lld bytes announced, %lld expected\n",
                              static_cast<long long>(sink.total), static_cast<long long>(expected.size));
        return fail();
    }
    std::string temporary = FolderOf(file) + ".download-XXXXXX";
    sink.fd = ::mkstemp(temporary.data());
    if (sink.fd < 0) {
        return fail();
    }
    CURL* easy = transfer.Handle();
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    const CURLcode result = transfer.Perform(cancel);
    const bool whole = result == CURLE_OK && transfer.ResponseCode() / 100 == 2 && !sink.tooLong &&
                       !sink.writeFailed && sink.received == sink.total;
    const bool kept = ::fsync(sink.fd) == 0;
    bool matches = true;
    if (whole && !expected.sha256.empty()) {
        const std::string digest = Sha256Of(sink.fd);
        matches = digest == expected.sha256;
        if (!matches) {
            platform::DebugPrintf("update download refused: SHA-256 %s, %s expected\n", digest.c_str(),
                                  expected.sha256.c_str());
        }
    }
    ::close(sink.fd);
    if (!whole || !kept || !matches || std::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return fail();
    }
    return true;
}
