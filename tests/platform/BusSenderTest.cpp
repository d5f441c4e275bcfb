// A sender that keeps its socket connected: messages arrive in order, an endpoint made anew is reached
// again, and a missing window is told.

#include "platform/MessageBus.h"

#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using BusSenderTest = orvant_test::ScratchRuntimeTest;

TEST_F(BusSenderTest, ReachesTheWindowAgainAfterItsEndpointWasMadeAnew)
{
    platform::BusSender sender;
    // With no endpoint open under this name, Send reports NoSuchWindow rather than failing
    // silently.
    EXPECT_EQ(sender.Send("Receiver", platform::MakeCopyData(1, "x")), platform::BusSendResult::NoSuchWindow);

    auto receiver = std::make_unique<platform::BusEndpoint>();
    ASSERT_TRUE(receiver->Open("Receiver"));
    for (const char* data : {"one", "two"}) {
        platform::BusMessage message = platform::MakeCopyData(7, data);
        // The sender name set here must arrive unchanged, along with the copy type 7.
        message.sender = "Sender";
        EXPECT_EQ(sender.Send("Receiver", message), platform::BusSendResult::Sent);
    }
    // Messages come out in the order they were sent.
    for (const char* data : {"one", "two"}) {
        std::optional<platform::BusMessage> got = receiver->Receive(1000);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->data, data);
        EXPECT_EQ(got->sender, "Sender");
        EXPECT_EQ(got->copyType, 7u);
    }

    // The old endpoint is destroyed and a new one opens under the same name. The same sender must
    // reach it without being made anew.
    receiver = std::make_unique<platform::BusEndpoint>();
    ASSERT_TRUE(receiver->Open("Receiver"));
    EXPECT_EQ(sender.Send("Receiver", platform::MakeCopyData(1, "three")), platform::BusSendResult::Sent);
    std::optional<platform::BusMessage> got = receiver->Receive(1000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->data, "three");

    receiver.reset();
    // Once the endpoint is gone, Send again reports NoSuchWindow.
    EXPECT_EQ(sender.Send("Receiver", platform::MakeCopyData(1, "four")),
              platform::BusSendResult::NoSuchWindow);
    // No endpoint is open here, yet one byte over kMaxBusData gives TooLarge, so the size check
    // wins over the window lookup.
    EXPECT_EQ(sender.Send("Receiver", platform::MakeCopyData(1, std::string(platform::kMaxBusData + 1, 'x'))),
              platform::BusSendResult::TooLarge);
}

} // namespace
