#pragma once
// The audio capture program as the main program sees it, played by a test: it holds the recorder lock
// and the recorder's bus endpoint, and reads the recorder commands sent to it.

#include "platform/MessageBus.h"
#include "platform/RecorderProtocol.h"
#include "platform/SingleInstance.h"

#include "tests/platform/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace orvant_test {

class RecorderDouble
{
public:
    using Commands = std::vector<std::pair<int64_t, int64_t>>;

    RecorderDouble()
    {
        // A watchdog that looks at the lock holds it for a moment, as the real program knows.
        platform::InstanceLock held = platform::InstanceLock::Unavailable;
        WaitUntil([&] { return (held = lock_.TryAcquire()) == platform::InstanceLock::Acquired; }, 500);
        EXPECT_EQ(held, platform::InstanceLock::Acquired);
        EXPECT_TRUE(endpoint_.Open(recorder::Title()));
    }
    // The next recorder command as {wParam, lParam}; nothing after timeoutMs or when something else came.
    std::optional<std::pair<int64_t, int64_t>> NextCommand(uint32_t timeoutMs = 3000)
    {
        std::optional<platform::BusMessage> message = endpoint_.Receive(timeoutMs);
        if (!message || message->kind != platform::BusMessageKind::Registered) {
            return std::nullopt;
        }
        EXPECT_EQ(message->name, recorder::kCommandMessageName);
        EXPECT_EQ(message->sender, platform::kProductName);
        return std::pair{static_cast<int64_t>(message->wParam), message->lParam};
    }
    // The next count commands (fewer when they stop coming).
    Commands Next(size_t count)
    {
        Commands commands;
        while (commands.size() < count) {
            std::optional<std::pair<int64_t, int64_t>> command = NextCommand();
            if (!command) {
                break;
            }
            commands.push_back(*command);
        }
        return commands;
    }
    platform::BusEndpoint& Endpoint() { return endpoint_; }

private:
    platform::SingleInstance lock_{recorder::LockName()};
    platform::BusEndpoint endpoint_;
};

} // namespace orvant_test
