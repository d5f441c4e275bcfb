#include "platform/StopRequest.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> g_stopRequested{false};

} // namespace

void RequestStop()
{
    g_stopRequested.store(true, std::memory_order_relaxed);
}

bool StopRequested()
{
    return g_stopRequested.load(std::memory_order_relaxed);
}

void ForgetStopRequest()
{
    g_stopRequested.store(false, std::memory_order_relaxed);
}

} // namespace platform
