// A keyboard controller driven the way a program without a window drives it: the device host makes
// and attaches it as discovery finds the simulated keyboard; no page, no skin, no window, its UI work
// reaching this thread through a dispatcher of the test's own. Against the simulated keyboard it
// attaches, applies a profile, changes the effect and streams music frames, and the simulator's memory
// shows each step; unplugged, the host closes its links.

#include "devices/DeviceDiscovery.h"
#include "devices/DeviceHost.h"
#include "devices/DeviceKinds.h"
#include "devices/KeyPositions.h"
#include "devices/KeyboardRecords.h"
#include "devices/NimbrelKeyboardDevice.h"
#include "devices/UiDispatcher.h"
#include "lighting/LightingTables.h"
#include "profiles/StorageHelpers.h"
#include "tests/devices/HostListener.h"
#include "tests/devices/SimulatedDevice.h"
#include "tests/platform/ScratchFolder.h"
#include "tools/devsim/KeyboardFirmware.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

using devsim::Region;

constexpr auto kPatience = std::chrono::seconds(10);
constexpr int kPositionA = 64; // row 3: lit by a loud band
constexpr int kPositionQ = 43;
constexpr lighting::Rgb kBar{0, 200, 100};

// The headless host's UI thread: it sleeps until a device queues work for it, then runs it.
class WakingDispatcher final : public IUiDispatcher
{
public:
    void DeviceWorkQueued() override
    {
        {
            std::lock_guard lock(lock_);
            ++wakes_;
        }
        wake_.notify_all();
    }
    void WirelessLinkChanged(int, bool) override {}

    // Runs the devices' completions whenever it is told of them, until the condition holds.
    bool Until(CDeviceHost& host, const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            host.RunDeviceCompletions();
            if (condition())
                return true;
            std::unique_lock lock(lock_);
            const int seen = wakes_;
            // Frames and workers move on without telling the dispatcher: look again at least every 5 ms.
            wake_.wait_for(lock, std::chrono::milliseconds(5), [&] { return wakes_ != seen; });
            if (std::chrono::steady_clock::now() >= end)
                return false;
        }
    }
    int Wakes() const
    {
        std::lock_guard lock(lock_);
        return wakes_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable wake_;
    int wakes_ = 0;
};

class HeadlessKeyboardDrive : public devices_test::SimulatedDevice
{
protected:
    void SetUp() override
    {
        SimulatedDevice::SetUp();
        ASSERT_TRUE(sim_->AddDevice("keyboard"));
        host_->SetInitialProfileId("2025_01_01_00_00_00_300");
    }
    void TearDown() override
    {
        discovery_.reset();
        host_.reset();
        SimulatedDevice::TearDown();
    }
    bool Idle()
    {
        return ui_.Until(*host_, [&] { return host_->IsDeviceWorkIdle(); });
    }
    uint8_t SettingsByte(int at) { return sim_->ReadMemory("keyboard", Region::Settings)[at]; }
    keyboard::KeyAssignment KeyAt(int position)
    {
        const auto table = sim_->ReadMemory("keyboard", Region::KeyTable);
        const size_t at = device_->GetPositionMaps().keyIndex[position] * 3u;
        return {table[at], table[at + 1], table[at + 2]};
    }
    std::array<uint8_t, 3> SentColour(int position)
    {
        const auto frame = sim_->ReadMemory("keyboard", Region::Frame);
        const size_t at = device_->GetPositionMaps().led[static_cast<size_t>(position)] * 3u;
        return {frame[at], frame[at + 1], frame[at + 2]};
    }

    orvant_test::ScratchFolder data_;
    orvant_test::ScopedEnv dataHome_{"XDG_DATA_HOME", data_.Path() + "data"};
    WakingDispatcher ui_;
    // The host without an observer: it makes the controllers itself.
    std::unique_ptr<CDeviceHost> host_ = std::make_unique<CDeviceHost>(&ui_);
    devices_test::HostListener listener_{*host_};
    std::unique_ptr<CDeviceDiscovery> discovery_ =
        std::make_unique<CDeviceDiscovery>(host_->Slots(), listener_);
    CNimbrelKeyboardDevice* device_ = nullptr;
};

TEST_F(HeadlessKeyboardDrive, AttachApplyChangeTheEffectAndStreamMusicWithoutAWindow)
{
    // Discovery finds the keyboard's interfaces; the host makes its controller, opens its links on the
    // cable and attaches it on its worker: the keyboard gets the default profile.
    ASSERT_TRUE(discovery_->Scan());
    ASSERT_EQ(host_->Keyboards().size(), 1u);
    ASSERT_TRUE(host_->Mice().empty() && host_->MousePads().empty() && host_->Headsets().empty());
    device_ = static_cast<CNimbrelKeyboardDevice*>(
        host_->Keyboards()[0]->GetInterface(CNimbrelKeyboardDevice::kClassName));
    ASSERT_NE(device_, nullptr);
    EXPECT_EQ(device_->GetPage(), nullptr);
    ASSERT_TRUE(device_->CommandLink().IsOpen());
    EXPECT_FALSE(device_->IsWireless());
    EXPECT_TRUE(device_->IsEventSideOpen(kKindKeyboard));
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(device_->IsProfileApplyPending());
    EXPECT_GT(device_->GetDeviceKeyCount(), 0);
    EXPECT_GT(ui_.Wakes(), 0) << "the controller reached this thread through its dispatcher";

    // A profile with a remapped key and another effect, applied.
    const std::string file = device_->GetProfilePath();
    Json::Value document = readjsonFile(file);
    Json::Value& entry = document["Device"][0];
    entry["KeyList"][kPositionQ]["Assignment"] = 0x200104; // ctrl+A
    entry["LightInfo"]["SelectItem"] = 9;
    ASSERT_TRUE(WriteJsonFile(file, document));
    std::atomic<int> outcomes = 0;
    ProfileApplyOutcome outcome;
    device_->ApplyCurrentProfile([&](const ProfileApplyOutcome& o) {
        outcome = o;
        ++outcomes;
    });
    ASSERT_TRUE(ui_.Until(*host_, [&] { return outcomes.load() == 1; }));
    EXPECT_TRUE(outcome.deviceTook);
    EXPECT_EQ(SettingsByte(keyboard::kRecordEffect), 9);
    EXPECT_EQ(KeyAt(kPositionQ), (keyboard::KeyAssignment{0x20, 0x01, 0x04}));

    // Another effect: live, saved in the profile, and written to the keyboard.
    LightEffect effect = device_->GetLightEffectRecord();
    effect.mode = 4;
    device_->ChangeLightEffect(effect.ToWords());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(SettingsByte(keyboard::kRecordEffect), 4);
    EXPECT_EQ(readjsonFile(file)["Device"][0]["LightInfo"]["SelectItem"].asInt(), 4);

    // A music mode: the controller's lighting thread streams frames that follow the sound.
    effect.mode = keyboard::kMusicCodeFirst;
    effect.brightness = 4;
    device_->ChangeLightEffect(effect.ToWords());
    AudioZuvovIvudoz audio = device_->GetAudioLight();
    audio.AudioMode = 0;
    audio.FgColorR = kBar.red;
    audio.FgColorG = kBar.green;
    audio.FgColorB = kBar.blue;
    audio.SevenColorFlags = 0;
    device_->SetAudioLight(audio);
    ASSERT_EQ(device_->SetLightingControl(true), kLinkOk);
    const std::array<uint8_t, 3> bar{static_cast<uint8_t>(kBar.red * 254 / 256),
                                     static_cast<uint8_t>(kBar.green * 254 / 256),
                                     static_cast<uint8_t>(kBar.blue * 254 / 256)};
    ASSERT_TRUE(ui_.Until(*host_, [&] {
        int32_t delivery[500] = {};
        std::fill_n(delivery, 25, 2000);
        device_->FeedAudioSpectrum(reinterpret_cast<const uint8_t*>(delivery), 500);
        return SentColour(kPositionA) == bar;
    })) << "the keyboard never showed the music bar at A";
    EXPECT_TRUE(device_->IsStreaming());
    // The keyboard holds the frame before the lighting thread, back from sending it, counts it.
    EXPECT_TRUE(ui_.Until(*host_, [&] { return device_->StreamedFrames() > 0; }));

    // Unplugged: the next presence check reports the interfaces gone and the host closes the links;
    // the controller stays, ready for the keyboard's return.
    ASSERT_TRUE(sim_->Unplug("keyboard"));
    discovery_->CheckPresence();
    EXPECT_FALSE(device_->CommandLink().IsOpen());
    EXPECT_FALSE(device_->IsEventSideOpen(kKindKeyboard));
    EXPECT_EQ(host_->Keyboards().size(), 1u);
}

} // namespace
