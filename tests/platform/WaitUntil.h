#pragma once
// Waits, off the UI thread, until a condition holds or the time runs out.

#include "platform/Event.h"

#include <cstdint>

namespace orvant_test {

template <class Pred>
bool WaitUntil(Pred pred, uint32_t ms = 5000)
{
    const uint32_t start = platform::GetTickCount();
    while (!pred()) {
        if (platform::GetTickCount() - start > ms) {
            return false;
        }
        platform::SleepMs(5);
    }
    return true;
}

} // namespace orvant_test
