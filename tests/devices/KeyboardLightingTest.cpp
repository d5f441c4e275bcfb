// The keyboard's lighting thread against the simulated keyboard: music frames go out with 0x12 through
// the LED map, only in the music modes, on the cable and with lighting control; choosing another
// effect ends the stream; other device work still runs while frames stream; the thread sleeps while
// nothing shows or sends its frames.

#include "KeyboardDeviceSetUp.h"
#include "SimulatedDevice.h"

#include "devices/DeviceKinds.h"
#include "devices/NimbrelKeyboardDevice.h"
#include "lighting/KeyboardLightingTables.h"
#include "lighting/LightingTables.h"
#include "profiles/StorageHelpers.h"
#include "tools/devsim/KeyboardFirmware.h"

#include "tests/platform/ScratchFolder.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace devices_test {
namespace {

using orvant_test::ScopedEnv;
using orvant_test::ScratchFolder;

constexpr auto kPatience = std::chrono::seconds(10);
constexpr uint8_t kLightingFrame = 0x12;
constexpr int kPositionEscape = 0; // top row: not lit by the bars
constexpr int kPositionA = 64;     // row 3: lit by a loud band
constexpr lighting::Rgb kBar{0, 200, 100};
constexpr lighting::Rgb kIdle{40, 0, 0};
// A chunk carries 56 bytes on the cable.
constexpr int kChunksPerFrame = (devsim::CKeyboardFirmware::kKeyCount * 3 + 55) / 56;

class KeyboardLighting : public SimulatedDevice
{
protected:
    void SetUp() override
    {
        SimulatedDevice::SetUp();
        ASSERT_TRUE(sim_->AddDevice("keyboard"));
        device_ = MakeKeyboardDevice("2025_01_01_00_00_00_300");
    }
    void TearDown() override
    {
        device_.reset();
        SimulatedDevice::TearDown();
    }

    // The profile in a mode (music style 0 with the test's colours), then the attach as the tile runs
    // it, on the cable or the receiver.
    void AttachIn(int mode, bool receiver = false)
    {
        device_->LoadCurrentProfile();
        const std::string file = device_->GetProfilePath();
        Json::Value document = readjsonFile(file);
        Json::Value& entry = document["Device"][0];
        entry["LightInfo"]["SelectItem"] = mode;
        entry["LightInfo"]["Light"] = 4;
        Json::Value& audio = entry["AudioLightInfo"];
        audio["AudioMode"] = 0;
        audio["7ColorFlags"] = false;
        audio["FgColorR"] = kBar.red;
        audio["FgColorG"] = kBar.green;
        audio["FgColorB"] = kBar.blue;
        audio["BkColorR"] = kIdle.red;
        audio["BkColorG"] = kIdle.green;
        audio["BkColorB"] = kIdle.blue;
        writejsonFile(file, document);
        if (receiver) {
            ASSERT_TRUE(sim_->SwitchLink("keyboard", devsim::LinkChoice::Receiver));
        }
        CDeviceLink& link = device_->CommandLink();
        const std::string path = PathWith(receiver ? kReceiverCommand : kKeyboardCommand);
        ASSERT_TRUE((receiver ? link.LinkB() : link.LinkA()).Open(path.c_str(), true, true, true, false));
        link.SetOpen(true);
        link.SetLinkMode(receiver ? kLinkModeWireless : kLinkModeWired);
        device_->PostDeviceWork("attached", [this](platform::Event&) { device_->OnAttached(); });
        ASSERT_TRUE(Until([&] { return device_->IsDeviceWorkIdle(); }));
    }
    // Runs what the device hands the UI thread until the condition holds (false after kPatience).
    bool Until(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            device_->RunUiCompletions();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Every band loud: the bars light rows 1-5 of every column.
    void LoudBands()
    {
        int32_t delivery[500] = {};
        std::fill_n(delivery, 25, 2000);
        device_->FeedAudioSpectrum(reinterpret_cast<const uint8_t*>(delivery), 500);
    }
    // The colour bytes the keyboard last received for a position's LED.
    std::array<uint8_t, 3> SentColour(int position)
    {
        const auto frame = sim_->ReadMemory("keyboard", devsim::Region::Frame);
        const size_t at = device_->GetPositionMaps().led[static_cast<size_t>(position)] * 3u;
        return {frame[at], frame[at + 1], frame[at + 2]};
    }
    void SetMode(int mode)
    {
        LightEffect e = device_->GetLightEffectRecord();
        e.mode = static_cast<uint8_t>(mode);
        device_->SetLightEffect(e.ToWords());
    }

    ScratchFolder data_;
    ScopedEnv dataHome_{"XDG_DATA_HOME", data_.Path() + "data"};
    std::unique_ptr<CNimbrelKeyboardDevice> device_;
};

TEST_F(KeyboardLighting, MusicFramesFollowTheBandsThroughTheLedMap)
{
    AttachIn(keyboard::kMusicCodeFirst);
    device_->SetLightingControl(true);
    // A loud band lights A in the bar colour; the top row keeps the idle colour.
    const auto scaled = [](lighting::Rgb c) {
        return std::array<uint8_t, 3>{static_cast<uint8_t>(c.red * 254 / 256),
                                      static_cast<uint8_t>(c.green * 254 / 256),
                                      static_cast<uint8_t>(c.blue * 254 / 256)};
    };
    // The frame memory is read while frames stream in, chunk by chunk: both positions are looked at in the
    // same wait, so a frame half through (A new, Escape still the one before) is not taken for the answer.
    const std::array<uint8_t, 3> idle{kIdle.red * 255 / 256, 0, 0};
    ASSERT_TRUE(Until([&] {
        LoudBands();
        return SentColour(kPositionA) == scaled(kBar) && SentColour(kPositionEscape) == idle;
    })) << "the keyboard never showed the bar beside the idle top row: A "
        << int{SentColour(kPositionA)[0]} << ", Escape " << int{SentColour(kPositionEscape)[0]};
    EXPECT_TRUE(device_->IsStreaming());
    // Whole frames: K × 3 bytes in chunks of 56.
    const Json::Value dump = sim_->Dump("keyboard");
    int chunks = 0;
    for (const Json::Value& request : dump["firmware"]["lastRequests"])
        chunks += request.asString().substr(6, 2) == "12";
    EXPECT_GT(chunks, 0);

    // Silence: the bars fade to the idle colour.
    ASSERT_TRUE(Until([&] { return SentColour(kPositionA) == scaled(kIdle); }));
}

// Where frames go, by mode, link and lighting control.
struct StreamCase
{
    int mode;
    bool receiver;
    bool control;
    bool frames;
};

class KeyboardStream : public KeyboardLighting, public testing::WithParamInterface<StreamCase>
{
};

TEST_P(KeyboardStream, OnlyTheMusicModesStreamOnTheCableWithLightingControl)
{
    const StreamCase& c = GetParam();
    AttachIn(c.mode, c.receiver);
    device_->SetLivePreview(true); // the thread computes frames in every case
    device_->SetLightingControl(c.control);
    const uint64_t steps = device_->LightingSteps();
    if (c.frames) {
        ASSERT_TRUE(Until([&] { return CommandCount("keyboard", kLightingFrame) >= 2 * kChunksPerFrame; }));
    } else {
        ASSERT_TRUE(Until([&] { return device_->LightingSteps() >= steps + 10; }));
        EXPECT_EQ(CommandCount("keyboard", kLightingFrame), 0);
        EXPECT_FALSE(device_->IsStreaming());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, KeyboardStream,
                         testing::Values(StreamCase{1, false, true, false},   // the keyboard runs it itself
                                         StreamCase{6, false, true, false},   //
                                         StreamCase{20, false, true, false},  // custom colours go with 0x0B
                                         StreamCase{29, true, true, false},   // not over the receiver
                                         StreamCase{29, false, false, false}, // lighting given away
                                         StreamCase{29, false, true, true},   //
                                         StreamCase{30, false, true, true}));

TEST_F(KeyboardLighting, InStepWithTheOtherDevicesTheWindowsFramesGoOutInAnyMode)
{
    AttachIn(4);
    device_->SetLightingControl(true);
    const auto send = [&] {
        device_->PostDeviceWork("frame", [this](platform::Event&) { device_->SendLightFrame(); });
        return Until([&] { return device_->IsDeviceWorkIdle(); });
    };
    ASSERT_TRUE(send());
    EXPECT_EQ(CommandCount("keyboard", kLightingFrame), 0) << "the keyboard runs mode 4 itself";
    device_->SetSynchronised(true);
    ASSERT_TRUE(send());
    EXPECT_EQ(CommandCount("keyboard", kLightingFrame), kChunksPerFrame);
    EXPECT_FALSE(device_->IsStreaming()) << "the window's worker paces these frames";
}

TEST_F(KeyboardLighting, AFirmwareEffectEndsTheStreamAndDeviceWorkGoesOnMeanwhile)
{
    sim_->SetReportInterval(std::chrono::milliseconds(2));
    AttachIn(keyboard::kMusicCodeLast);
    device_->SetLightingControl(true);
    ASSERT_TRUE(Until([&] { return device_->StreamedFrames() >= 3; }));

    // Other device work runs between two frames: the stream never holds the worker.
    bool answered = false;
    device_->AskDevice(
        "probe", [this](platform::Event&) { return device_->ReadLightingSettings(); },
        [&](int result) { answered = result == 1; });
    ASSERT_TRUE(Until([&] { return answered; }));
    EXPECT_TRUE(device_->IsStreaming());

    SetMode(1);
    ASSERT_TRUE(Until([&] { return !device_->IsStreaming(); }));
    ASSERT_TRUE(Until([&] { return device_->IsDeviceWorkIdle(); }));
    // Frames go out without waiting for their replies: the keyboard takes the last one a moment later.
    const auto sent = [&] { return static_cast<int>(device_->StreamedFrames()) * kChunksPerFrame; };
    ASSERT_TRUE(Until([&] { return CommandCount("keyboard", kLightingFrame) == sent(); }));
    const int frames = CommandCount("keyboard", kLightingFrame);
    ASSERT_TRUE(Until([&] { return device_->IsDeviceWorkIdle(); }));
    EXPECT_EQ(CommandCount("keyboard", kLightingFrame), frames) << "no frame after the stream ended";

    // Back to a music mode: the stream starts again; the link closing ends it.
    SetMode(keyboard::kMusicCodeLast);
    ASSERT_TRUE(Until([&] { return CommandCount("keyboard", kLightingFrame) > frames; }));
    device_->CommandLink().SetOpen(false);
    ASSERT_TRUE(Until([&] { return !device_->IsStreaming() && device_->IsLightingAsleep(); }));
}

TEST_F(KeyboardLighting, TheThreadSleepsWhileNothingShowsOrSendsItsFrames)
{
    AttachIn(1);
    ASSERT_TRUE(Until([&] { return device_->IsLightingAsleep(); }));
    EXPECT_EQ(device_->LightingSteps(), 0u);

    // Each row: what changes, then whether the thread computes.
    const struct
    {
        const char* change;
        std::function<void(CNimbrelKeyboardDevice&)> apply;
        bool computes;
    } rows[] = {
        {"page shown", [](auto& d) { d.SetLivePreview(true); }, true},
        {"window hidden", [](auto& d) { d.SetWindowHidden(true); }, false},
        {"window shown", [](auto& d) { d.SetWindowHidden(false); }, true},
        {"keys tab", [](auto& d) { d.SetFunctionTab(2); }, false},
        {"lighting tab", [](auto& d) { d.SetFunctionTab(1); }, true},
        {"another page", [](auto& d) { d.SetLivePreview(false); }, false},
        {"music with control",
         [](auto& d) {
             d.SetLightingControl(true);
             LightEffect e = d.GetLightEffectRecord();
             e.mode = keyboard::kMusicCodeFirst;
             d.SetLightEffect(e.ToWords());
         },
         true},
        {"a firmware effect",
         [](auto& d) {
             LightEffect e = d.GetLightEffectRecord();
             e.mode = 5;
             d.SetLightEffect(e.ToWords());
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        row.apply(*device_);
        if (row.computes) {
            const uint64_t steps = device_->LightingSteps();
            ASSERT_TRUE(Until([&] { return device_->LightingSteps() > steps + 2; }));
        } else {
            ASSERT_TRUE(Until([&] { return device_->IsLightingAsleep(); }));
        }
    }
}

} // namespace
} // namespace devices_test
