#pragma once
// A device object against its simulated product, through the real link and the virtual HID back end:
// Attach opens its command link on the product's cable or on the receiver, as the main window does;
// Settle runs what the device hands the UI thread until its work is done; Apply applies the current
// profile as the window does.

#include "SimulatedDevice.h"

#include "devices/NimbrelUSBDevice.h"
#include "link/DeviceLink.h"
#include "platform/Event.h"

#include "tests/platform/ScratchFolder.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace devices_test {

template <class Device>
class AttachedDeviceFixture : public SimulatedDevice
{
protected:
    static constexpr auto kPatience = std::chrono::seconds(10);

    // product: the simulator's name of it; cable: its command interface; make: the device object, set
    // up as the main window sets up its page.
    AttachedDeviceFixture(std::string product, const char* cable,
                          std::function<std::unique_ptr<Device>()> make)
        : product_(std::move(product)), cable_(cable), make_(std::move(make))
    {
    }
    void SetUp() override
    {
        SimulatedDevice::SetUp();
        ASSERT_TRUE(sim_->AddDevice(product_));
        device_ = make_();
    }
    void TearDown() override
    {
        device_.reset();
        SimulatedDevice::TearDown();
    }

    // Opens the command link on the product's cable or its receiver, as the main window does.
    void Attach(bool receiver = false)
    {
        CDeviceLink& link = device_->CommandLink();
        CHidDevice& side = receiver ? link.LinkB() : link.LinkA();
        const std::string path = PathWith(receiver ? kReceiverCommand : cable_);
        ASSERT_TRUE(side.Open(path.c_str(), true, true, true, false));
        link.SetOpen(true);
        link.SetLinkMode(receiver ? kLinkModeWireless : kLinkModeWired);
    }
    // Runs what the device hands the UI thread until its work is done.
    bool Settle()
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            device_->RunUiCompletions();
            if (device_->IsDeviceWorkIdle())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    void AttachAndSettle(bool receiver = false)
    {
        Attach(receiver);
        device_->PostDeviceWork("attached", [this](platform::Event&) { device_->OnAttached(); });
        ASSERT_TRUE(Settle());
    }
    // Applies the current profile as the window does; answers the outcome handed back.
    ProfileApplyOutcome Apply()
    {
        ProfileApplyOutcome got;
        got.deviceTook = false;
        int calls = 0;
        device_->ApplyCurrentProfile([&](const ProfileApplyOutcome& o) {
            got = o;
            ++calls;
        });
        EXPECT_TRUE(Settle());
        EXPECT_EQ(calls, 1);
        return got;
    }

    std::vector<uint8_t> Memory(devsim::Region region) { return sim_->ReadMemory(product_, region); }
    static uint16_t Le16(const std::vector<uint8_t>& bytes, size_t at)
    {
        return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }

    std::string product_;
    const char* cable_;
    std::function<std::unique_ptr<Device>()> make_;
    orvant_test::ScratchFolder data_;
    orvant_test::ScopedEnv dataHome_{"XDG_DATA_HOME", data_.Path() + "data"};
    std::unique_ptr<Device> device_;
};

} // namespace devices_test
