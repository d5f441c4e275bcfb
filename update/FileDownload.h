#pragma once
// DownloadFile: fetches an installer from the update service into a file, with progress. The length
// the server announces (its answer to HEAD) is the total; the body (GET) goes to a temporary file
// beside the target, readable by this user only, and is renamed to the target only when it arrived
// whole: exactly the announced length, with a success status. Anything else - no length, a length
// above kMaxDownloadBytes, an error status, a cut connection, more bytes than announced, a time-out
// or the cancel event - deletes the temporary file, leaves no target behind and reports
// progress(0, received) once.
//
// Runs on the caller's thread (a worker); every wait ends when cancel is set.

#include "update/UpdateQuery.h"

#include "platform/Event.h"

#include <cstdint>
#include <functional>
#include <string>

// (total bytes, received bytes); total 0 marks a failed download.
using DownloadProgress = std::function<void(double total, double received)>;

inline constexpr int64_t kMaxDownloadBytes = int64_t{1} << 30;

// Time-outs of a download, in ms.
struct DownloadLimits
{
    uint32_t connectTimeoutMs = 60000;
    uint32_t idleTimeoutMs = 30000;
};

// What the update service said the download is. A download whose length differs from a size given
// here (checked before the body is fetched), or whose SHA-256 differs from a digest given here, fails
// like a cut one: nothing lands on disk, so no such updater is ever run.
struct DownloadExpectation
{
    int64_t size = 0;   // bytes; 0: not given
    std::string sha256; // 64 lower-case hexadecimal digits; empty: not given
};

// True when the file is in place, whole (and as expected).
bool DownloadFile(const UpdateEndpoint& endpoint, const std::string& url, const std::string& file,
                  const DownloadProgress& progress, platform::Event* cancel = nullptr,
                  const DownloadLimits& limits = {}, const DownloadExpectation& expected = {});
