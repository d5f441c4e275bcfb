// The device host with no window: discovery's reports reach it on this thread, it makes and owns the
// controllers, opens their links on the cable or the receiver, attaches them on their workers, moves a
// device between its receiver and its cable, and closes the links when the interfaces go.

#include "HostListener.h"
#include "SimulatedDevice.h"

#include "devices/DeviceDiscovery.h"
#include "devices/DeviceHost.h"
#include "devices/DeviceKinds.h"
#include "devices/NimbrelUSBDevice.h"
#include "devices/UiDispatcher.h"
#include "link/DeviceLink.h"
#include "tests/platform/ScratchFolder.h"
#include "tests/platform/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace devices_test {
namespace {

using devsim::LinkChoice;

class RecordingDispatcher final : public IUiDispatcher
{
public:
    void DeviceWorkQueued() override {}
    void WirelessLinkChanged(int deviceIndex, bool present) override
    {
        links.emplace_back(deviceIndex, present);
    }
    std::vector<std::pair<int, bool>> links;
};

class DeviceHostTest : public SimulatedDevice
{
protected:
    void TearDown() override
    {
        discovery_.reset();
        host_.reset();
        SimulatedDevice::TearDown();
    }
    // One discovery cycle, as the discovery thread runs it.
    void Cycle()
    {
        ASSERT_TRUE(discovery_->Scan());
        discovery_->CheckPresence();
    }
    // Runs the devices' completions on this thread until the condition holds (bounded).
    template <class Pred>
    bool Until(Pred pred)
    {
        return orvant_test::WaitUntil([&] {
            host_->RunDeviceCompletions();
            return pred();
        });
    }
    CNimbrelUSBDevice* OnlyKeyboard()
    {
        EXPECT_EQ(host_->Keyboards().size(), 1u);
        return host_->Keyboards().empty() ? nullptr : host_->Keyboards()[0];
    }

    orvant_test::ScratchFolder data_;
    orvant_test::ScopedEnv dataHome_{"XDG_DATA_HOME", data_.Path() + "data"};
    RecordingDispatcher ui_;
    std::unique_ptr<CDeviceHost> host_ = std::make_unique<CDeviceHost>(&ui_);
    HostListener listener_{*host_};
    std::unique_ptr<CDeviceDiscovery> discovery_ =
        std::make_unique<CDeviceDiscovery>(host_->Slots(), listener_);
};

TEST_F(DeviceHostTest, BuiltInDevicesAreControllersWithoutPages)
{
    host_->AddBuiltInDevices();
    ASSERT_EQ(host_->Mice().size(), 1u);
    ASSERT_EQ(host_->Keyboards().size(), 1u);
    for (CNimbrelUSBDevice* device : host_->AllDevices()) {
        EXPECT_EQ(device->GetPage(), nullptr);
        EXPECT_EQ(device->GetUiDispatcher(), &ui_);
        EXPECT_FALSE(device->CommandLink().IsOpen());
    }
    EXPECT_EQ(host_->Mice()[0]->GetClass(), "NimbrelMouseDevice");
    EXPECT_EQ(host_->Keyboards()[0]->GetClass(), "NimbrelKeyboardDevice");
    EXPECT_EQ(host_->Keyboards()[0]->GetTypeName(), "keyboard");
    EXPECT_EQ(host_->Keyboards()[0]->GetLedCount(), 170);
}

TEST_F(DeviceHostTest, KeyboardAttachesOnItsReceiverMovesToItsCableAndLeaves)
{
    // A receiver names no device type of its own: it reaches the built-in keyboard.
    host_->AddBuiltInDevices();
    ASSERT_TRUE(sim_->AddDevice("keyboard"));
    ASSERT_TRUE(sim_->SwitchLink("keyboard", LinkChoice::Receiver));
    Cycle();
    CNimbrelUSBDevice* keyboard = OnlyKeyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(keyboard->CommandLink().IsOpen());
    EXPECT_TRUE(keyboard->IsWireless());
    EXPECT_TRUE(keyboard->IsEventSideOpen(kKindKeyboardReceiver));
    // The host attaches it on its worker once it answers there: the profile is written.
    ASSERT_TRUE(Until([&] { return !keyboard->IsProfileApplyPending() && host_->IsDeviceWorkIdle(); }));

    // The cable comes: the same controller moves to it, tells the dispatcher the device is there and
    // attaches again, reading the keyboard's information block on the cable.
    const int infoReads = CommandCount("keyboard", kCmdDeviceInfo);
    ASSERT_TRUE(sim_->SwitchLink("keyboard", LinkChoice::Cable));
    Cycle();
    ASSERT_EQ(OnlyKeyboard(), keyboard);
    EXPECT_TRUE(keyboard->CommandLink().IsOpen());
    EXPECT_FALSE(keyboard->IsWireless());
    EXPECT_EQ(ui_.links, (std::vector<std::pair<int, bool>>{{keyboard->GetDeviceIndex(), true}}));
    EXPECT_TRUE(Until([&] { return CommandCount("keyboard", kCmdDeviceInfo) > infoReads; }));

    // Everything unplugged: the links close, the controller stays for the device's return.
    ASSERT_TRUE(sim_->Unplug("keyboard"));
    ASSERT_TRUE(sim_->Unplug("keyboard-receiver"));
    Cycle();
    EXPECT_FALSE(keyboard->CommandLink().IsOpen());
    EXPECT_FALSE(keyboard->IsEventSideOpen(kKindKeyboard));
    EXPECT_FALSE(keyboard->IsEventSideOpen(kKindKeyboardReceiver));
    EXPECT_EQ(OnlyKeyboard(), keyboard);
}

TEST_F(DeviceHostTest, KeyboardOutOfRangeOfItsReceiverAttachesWhenItComesBack)
{
    host_->AddBuiltInDevices();
    ASSERT_TRUE(sim_->AddDevice("keyboard"));
    ASSERT_TRUE(sim_->SwitchLink("keyboard", LinkChoice::Receiver));
    ASSERT_TRUE(sim_->SetOnline("keyboard-receiver", false));
    Cycle();
    CNimbrelUSBDevice* keyboard = OnlyKeyboard();
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(keyboard->IsWireless());
    // The first question found nobody there: nothing was attached, the next question is scheduled.
    ASSERT_TRUE(Until([&] { return host_->IsDeviceWorkIdle(); }));
    EXPECT_TRUE(keyboard->IsProfileApplyPending());

    ASSERT_TRUE(sim_->SetOnline("keyboard-receiver", true));
    EXPECT_TRUE(orvant_test::WaitUntil(
        [&] {
            host_->RunDeviceCompletions();
            return !keyboard->IsProfileApplyPending();
        },
        2 * CDeviceHost::kAttachRetryMs + 2000));
}

} // namespace
} // namespace devices_test
