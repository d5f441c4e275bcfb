// The mouse pad and the headset against their simulated firmware, through the real link and the virtual
// HID back end: the lighting block they write and read back, the headset's lighting output reports, the
// frames the lighting thread's modes compute, and the light list laid over them.

#include "RecordingPage.h"
#include "SimulatedDevice.h"

#include "devices/DeviceKinds.h"
#include "devices/NimbrelHS6533Device.h"
#include "devices/NimbrelMousePadDevice.h"
#include "lighting/LightingTables.h"
#include "platform/DebugOutput.h"
#include "profiles/StorageHelpers.h"
#include "tools/devsim/HeadsetFirmware.h"

#include "tests/platform/ScratchFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace devices_test {
namespace {

using devsim::Region;
using orvant_test::ScopedEnv;
using orvant_test::ScratchFolder;

constexpr auto kPatience = std::chrono::seconds(10);
constexpr const char* kProfileId = "2025_01_01_00_00_00_100";
constexpr const char* kPadCommand = "vid_320f&pid_0000&mi_01&col04";
constexpr const char* kHeadsetCommand = "vid_0c76&pid_0000&mi_03";

// Sets a device up as the pages do, without a page layout.
template <class Device>
void SetUpDevice(Device& device, int kind, int leds, std::string_view typeName)
{
    device.SetLedCount(leds);
    device.SetTypeName(typeName);
    device.SetLightingListName("zentor_light");
    device.SetProfileId(kProfileId);
    SupportedDeviceEntry record;
    record.kind = static_cast<uint16_t>(kind);
    device.SetDeviceRecord(record);
}

class LightingBlockDevices : public SimulatedDevice
{
protected:
    void SetUp() override
    {
        SimulatedDevice::SetUp();
        ASSERT_TRUE(sim_->AddDevice("mousepad"));
        ASSERT_TRUE(sim_->AddDevice("headset"));
        SetUpDevice(pad_, kKindMousePad, 15, kTypeNameMousePad);
        pad_.SetTypeIndex(CNimbrelMousePadDevice::kModelIndex);
        SetUpDevice(headset_, kKindHeadset, 13, kTypeNameHeadset);
    }
    void TearDown() override
    {
        pad_.StopAllWork();
        headset_.StopAllWork();
        SimulatedDevice::TearDown();
    }

    void Open(CNimbrelUSBDevice& device, const char* fragment)
    {
        CDeviceLink& link = device.CommandLink();
        const std::string path = PathWith(fragment);
        ASSERT_TRUE(link.LinkA().Open(path.c_str(), true, true, true, false));
        link.SetOpen(true);
    }
    // A pad of the test's own that shows on page (which outlives it), open on the simulated pad.
    void OpenPadOnPage(CNimbrelMousePadDevice& pad, RecordingPage& page)
    {
        pad.SetPage(&page);
        SetUpDevice(pad, kKindMousePad, 15, kTypeNameMousePad);
        Open(pad, kPadCommand);
    }
    // Runs what the device hands the UI thread until its work is done.
    static bool Settle(CNimbrelUSBDevice& device)
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            device.RunUiCompletions();
            if (device.IsDeviceWorkIdle())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The profile's lighting, written into the profile file before it is loaded.
    template <class Device>
    void SetLighting(Device& device, int mode, int brightness, int speed, int colourful, int direction = 0)
    {
        device.LoadCurrentProfile();
        const std::string file = device.GetProfilePath();
        Json::Value document = readjsonFile(file);
        Json::Value& info = document["Device"][0]["LightInfo"];
        info["SelectItem"] = mode;
        info["Light"] = brightness;
        info["Speed"] = speed;
        info["MultiColor"] = colourful;
        info["Fx"] = direction;
        info["Red"] = 10;
        info["Green"] = 20;
        info["Blue"] = 30;
        writejsonFile(file, document);
        device.LoadLists();
        device.LoadCurrentProfile();
    }

    ScratchFolder data_;
    ScopedEnv dataHome_{"XDG_DATA_HOME", data_.Path() + "data"};
    CNimbrelMousePadDevice pad_;
    CNimbrelHS6533Device headset_;
};

// A finished frame reaches the pad only when it changed, and its picture only while someone sees it.
TEST_F(LightingBlockDevices, AFrameGoesOutWhenItChangesAndShowsOnlyWhileSeen)
{
    RecordingPage page; // outlives the pad
    CNimbrelMousePadDevice pad;
    OpenPadOnPage(pad, page);
    const auto paint = [&](uint8_t red, uint8_t blue) {
        for (int i = 0; i < pad.GetLedCount(); ++i)
            pad.SetLedColour(i, PackFrameEntry(red, 0, blue, 255));
        pad.FrameReady();
        // A send is background work: a job behind it on the worker tells when it is through.
        pad.PostDeviceWork("after-frame", [](platform::Event&) {});
        return Settle(pad);
    };
    const auto chunks = [&] { return CommandCount("mousepad", 0x12); };
    // Frames go out as a stream (their replies are read with the next frame), so the device takes a
    // frame a moment after the send is through.
    const auto chunksReach = [&](int count) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (chunks() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return chunks() == count;
    };

    pad.SetLivePreview(true);
    ASSERT_TRUE(paint(255, 0));
    // Three bytes a light, in the link's chunks.
    const int chunk = pad.CommandLink().GetChunkSize();
    const int first = (pad.GetLedCount() * 3 + chunk - 1) / chunk;
    ASSERT_TRUE(chunksReach(first)) << chunks();
    EXPECT_EQ(page.previews, 1);

    ASSERT_TRUE(paint(255, 0));
    EXPECT_EQ(chunks(), first) << "the same frame again goes nowhere";
    EXPECT_EQ(page.previews, 1);

    pad.SetWindowHidden(1);
    ASSERT_TRUE(paint(0, 255));
    EXPECT_TRUE(chunksReach(2 * first)) << "hidden, a new frame still reaches the device";
    EXPECT_EQ(page.previews, 1) << "but nobody sees the picture";

    // Shown again, the picture takes the frame it missed (once its repaint period is over).
    pad.SetWindowHidden(0);
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (page.previews < 2 && std::chrono::steady_clock::now() < end)
        ASSERT_TRUE(paint(0, 255));
    EXPECT_EQ(page.previews, 2);
    EXPECT_EQ(chunks(), 2 * first);
    pad.StopAllWork();
}

// What the pad hands the UI thread says whether its state may have changed: a picture of its lights only
// shows what it holds, so the window does not describe the devices to the bus again for every picture.
TEST_F(LightingBlockDevices, APictureOfTheLightsIsNoChangeOfState)
{
    RecordingPage page; // outlives the pad
    CNimbrelMousePadDevice pad;
    OpenPadOnPage(pad, page);
    pad.SetLivePreview(true);
    for (int i = 0; i < pad.GetLedCount(); ++i)
        pad.SetLedColour(i, PackFrameEntry(255, 0, 0, 255));
    pad.FrameReady();
    bool changes = false;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (page.previews == 0 && std::chrono::steady_clock::now() < end) {
        changes = pad.RunUiCompletions() || changes;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(page.previews, 1);
    EXPECT_FALSE(changes);

    pad.PostToPage([](IDevicePage& shown) { shown.RefreshPage(); });
    EXPECT_TRUE(pad.RunUiCompletions());
    EXPECT_EQ(page.refreshes, 1);
    EXPECT_FALSE(pad.RunUiCompletions()) << "nothing is left";
    pad.StopAllWork();
}

TEST_F(LightingBlockDevices, TheBlockGoesOutWithTheDeviceCodeAndStoredSpeedAndComesBackDecoded)
{
    Open(pad_, kPadCommand);
    pad_.PostDeviceWork("attached", [this](platform::Event&) { pad_.OnAttached(); });
    ASSERT_TRUE(Settle(pad_));
    EXPECT_GE(CommandCount("mousepad", 0x03), 1) << "the attach reads the information block";

    SetLighting(pad_, /*mode*/ 2, /*brightness*/ 3, /*speed*/ 1, /*colourful*/ 0);
    ASSERT_EQ(pad_.WriteLightingSettings(0, 0), 1);
    const std::vector<int> codes = pad_.GetEffectCodes();
    ASSERT_GT(codes.size(), 2u);
    const std::vector<uint8_t> settings = sim_->ReadMemory("mousepad", Region::Settings);
    EXPECT_EQ(settings[1], codes[2]);
    EXPECT_EQ(settings[2], 3);
    EXPECT_EQ(settings[3], 4 - 1) << "the device stores 4 - speed";
    EXPECT_EQ(settings[6], 10);
    EXPECT_EQ(pad_.GetLightingBlock()[CLightingBlockDevice::kBlockSpeed], 1) << "the kept block is unchanged";

    // The pad switched itself to profile 1, whose block lies 25 bytes on.
    const std::vector<uint8_t> profileOne = {1, static_cast<uint8_t>(codes[4]), 2, 4, 1, 1, 7, 8, 9};
    ASSERT_TRUE(sim_->WriteMemory("mousepad", Region::Settings, 25, profileOne));
    ASSERT_TRUE(sim_->WriteMemory("mousepad", Region::Settings, 0, {1}));
    EXPECT_EQ(pad_.ReadLightingBlock(), 1);
    const CLightingBlockDevice::Block block = pad_.GetLightingBlock();
    EXPECT_EQ(block[CLightingBlockDevice::kBlockProfile], 1);
    EXPECT_EQ(block[CLightingBlockDevice::kBlockMode], 4) << "the effect code becomes the mode";
    EXPECT_EQ(block[CLightingBlockDevice::kBlockSpeed], 0);
    EXPECT_EQ(block[CLightingBlockDevice::kBlockBlue], 9);
    EXPECT_EQ(pad_.GetPreviousLightingBlock()[CLightingBlockDevice::kBlockMode], 2);

    // Gone: a zero block that keeps the profile number, so the thread runs mode 0 at its slowest.
    pad_.CommandLink().SetOpen(false);
    EXPECT_EQ(pad_.ReadLightingBlock(), 1);
    const CLightingBlockDevice::Block closed = pad_.GetLightingBlock();
    EXPECT_EQ(closed[CLightingBlockDevice::kBlockProfile], 1);
    EXPECT_EQ(closed[CLightingBlockDevice::kBlockMode], 0);
    EXPECT_EQ(closed[CLightingBlockDevice::kBlockSpeed], 4) << "a stored 0 reads as the slowest speed";
}

TEST_F(LightingBlockDevices, HeadsetFramesAreTwelveOutputReportsLimitedTo247)
{
    Open(headset_, kHeadsetCommand);
    for (int i = 0; i < 13; ++i)
        headset_.SetLedColour(i, PackFrameEntry(static_cast<uint8_t>(i * 10), 255, 0, 255));
    headset_.SendLightFrame();

    // The reports travel on their own: wait until the firmware has taken all twelve.
    int reports = 0;
    int rejected = 0;
    std::array<uint8_t, 39> banks[2]{};
    const auto end = std::chrono::steady_clock::now() + kPatience;
    do {
        sim_->WithFirmware("headset", [&](devsim::CFirmwareModel& model) {
            auto& headset = static_cast<devsim::CHeadsetFirmware&>(model);
            reports = headset.LightReportCount();
            rejected = headset.RejectedReportCount();
            banks[0] = headset.BankColours(0);
            banks[1] = headset.BankColours(1);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (reports + rejected < 12 && std::chrono::steady_clock::now() < end);
    EXPECT_EQ(rejected, 0) << "every report has the 17-byte form";
    EXPECT_EQ(reports, 12);
    EXPECT_EQ(banks[0], banks[1]) << "each colour part goes to both banks";
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(banks[0][static_cast<size_t>(i * 3)], i * 10 * 255 / 256);
        EXPECT_EQ(banks[0][static_cast<size_t>(i * 3 + 1)], 247) << "255 goes out as 247";
        EXPECT_EQ(banks[0][static_cast<size_t>(i * 3 + 2)], 0);
    }
}

// The wave: each kind spaces its LEDs its own way along the hue wheel.
TEST_F(LightingBlockDevices, WaveSpacesTheLedsAlongTheHueWheelByKind)
{
    struct Case
    {
        const char* name;
        CLightingBlockDevice* device;
        int spacing;
    };
    const Case cases[] = {{"mouse pad", &pad_, 7}, {"headset", &headset_, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.device == &pad_)
            SetLighting(pad_, CLightingBlockDevice::kModeWave, 4, 2, 1, 1);
        else
            SetLighting(headset_, CLightingBlockDevice::kModeWave, 4, 2, 1, 1);
        c.device->ComputeFrame();
        // Forward from position 0: the palette stands at 1, LED i at 1 + 1 + spacing × i.
        for (int i = 0; i < 3; ++i) {
            const lighting::Rgb want = lighting::HueWheel(2 + c.spacing * i);
            EXPECT_EQ(c.device->GetLedColour(i), PackFrameEntry(want.red, want.green, want.blue, 255)) << i;
        }
    }
}

TEST_F(LightingBlockDevices, SequenceWithoutStepsAndPairsModeLeaveTheirLedsDark)
{
    // Mode 5 with no custom steps: every LED off.
    SetLighting(pad_, CLightingBlockDevice::kModeSequence, 4, 2, 0);
    for (int i = 0; i < 15; ++i)
        pad_.SetLedColour(i, PackFrameEntry(1, 2, 3, 255));
    pad_.ComputeFrame();
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(pad_.GetLedColour(i), 0u) << i;

    // Mode 7 with the first seven columns set lights LEDs 1-14 in pairs; LED 0 belongs to no pair.
    SetLighting(pad_, CLightingBlockDevice::kModePairs, 4, 2, 0);
    for (int c = 0; c < 7; ++c)
        pad_.SetColumn(c, 1);
    pad_.ComputeFrame();
    pad_.ComputeFrame();
    EXPECT_EQ(pad_.GetLedColour(0), 0u);
    for (const auto& pair : CLightingBlockDevice::kLedPairs) {
        EXPECT_NE(FrameEntryByte(pad_.GetLedColour(pair[0]), 3), 0) << pair[0];
        EXPECT_EQ(pad_.GetLedColour(pair[0]), pad_.GetLedColour(pair[1])) << pair[0];
    }

    // Without columns (nothing sets them) the pairs stay dark.
    SetLighting(headset_, CLightingBlockDevice::kModePairs, 4, 2, 0);
    headset_.ComputeFrame();
    headset_.ComputeFrame();
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(FrameEntryByte(headset_.GetLedColour(i), 3), 0) << i;
}

// Two pads, or two headsets, each play their own custom sequence: what one has played does not move the
// other's, however their steps interleave.
TEST_F(LightingBlockDevices, TwoDevicesOfAKindPlayTheirSequencesApart)
{
    const auto frame = [](CNimbrelUSBDevice& device, int leds) {
        std::vector<uint32_t> entries;
        for (int i = 0; i < leds; ++i)
            entries.push_back(device.GetLedColour(i));
        return entries;
    };
    const auto check = [&](CLightingBlockDevice& first, CLightingBlockDevice& second, int leds,
                           const char* kind) {
        // One breathing step that lasts: its phase moves every 7 passes (speed 4).
        first.LoadCurrentProfile();
        const std::string folder = std::filesystem::path(first.GetProfilePath()).parent_path().string() + "/";
        Json::Value library;
        for (int i = 0; i <= CLightingBlockDevice::kModeSequence; ++i)
            library["LightInfo"][0][i]["Guid"] = "breathing";
        writejsonFile(folder + "zentor_light.config", library);
        Json::Value step;
        step["LEDREGMode"] = 0;
        step["LEDBrightness"] = 4;
        step["LEDSpeed"] = 4;
        step["red"] = 200;
        step["Time"] = 1 << 30;
        Json::Value steps;
        steps["LEDEffectList"][0] = step;
        writejsonFile(folder + "breathing.light", steps);
        SetLighting(first, CLightingBlockDevice::kModeSequence, 4, 4, 0);
        second.LoadLists();
        second.LoadCurrentProfile();
        constexpr int kPasses = 60;
        // The first plays alone, then the second from its start: the same frames, pass by pass.
        std::vector<std::vector<uint32_t>> played;
        for (int i = 0; i < kPasses; ++i) {
            first.ComputeFrame();
            played.push_back(frame(first, leds));
        }
        ASSERT_NE(played.front(), played.back()) << kind << ": the step breathes";
        for (int i = 0; i < kPasses; ++i) {
            second.ComputeFrame();
            ASSERT_EQ(frame(second, leds), played[static_cast<size_t>(i)]) << kind << " pass " << i;
        }
        // Interleaved, both go on from the same point.
        for (int i = 0; i < kPasses; ++i) {
            first.ComputeFrame();
            second.ComputeFrame();
            ASSERT_EQ(frame(first, leds), frame(second, leds)) << kind << " interleaved pass " << i;
        }
    };
    CNimbrelMousePadDevice otherPad;
    SetUpDevice(otherPad, kKindMousePad, 15, kTypeNameMousePad);
    otherPad.SetTypeIndex(CNimbrelMousePadDevice::kModelIndex);
    check(pad_, otherPad, 15, "pad");
    CNimbrelHS6533Device otherHeadset;
    SetUpDevice(otherHeadset, kKindHeadset, 13, kTypeNameHeadset);
    check(headset_, otherHeadset, 13, "headset");
    otherPad.StopAllWork();
    otherHeadset.StopAllWork();
}

TEST_F(LightingBlockDevices, LightListOverlayLaysStaticAndOffEntriesOverTheEffect)
{
    pad_.LoadCurrentProfile();
    const std::string file = pad_.GetProfilePath();
    Json::Value document = readjsonFile(file);
    Json::Value& entry = document["Device"][0];
    entry["LightInfo"]["SelectItem"] = CLightingBlockDevice::kModeStatic;
    entry["LightInfo"]["MultiColor"] = 0;
    Json::Value list(Json::arrayValue);
    Json::Value staticEntry;
    staticEntry["LEDREGMode"] = lighting::kListStatic;
    staticEntry["LEDBrightness"] = 4;
    staticEntry["red"] = 200;
    Json::Value offEntry;
    offEntry["LEDREGMode"] = lighting::kListOff;
    list.append(staticEntry);
    list.append(offEntry);
    entry["LightList"] = list;
    writejsonFile(file, document);
    pad_.LoadCurrentProfile();

    pad_.ComputeFrame();
    EXPECT_EQ(pad_.GetLedColour(0), PackFrameEntry(200, 0, 0, 255));
    EXPECT_EQ(pad_.GetLedColour(1), 0u);
    EXPECT_NE(pad_.GetLedColour(2), 0u) << "LEDs beyond the list keep the effect";
}

TEST_F(LightingBlockDevices, ReadAgainEventComesInOnTheEventLink)
{
    platform::DebugCapture capture;
    ASSERT_TRUE(pad_.OpenEventLink(PathWith("vid_320f&pid_0000&mi_01&col03"), kKindMousePad));
    ASSERT_TRUE(sim_->PressButton("mousepad", CLightingBlockDevice::kEventReadAgain));
    // The request line on its own (the reader also writes it with " TEST" after every report).
    const auto requested = [&] {
        const std::vector<std::string> pieces = capture.Pieces();
        return std::find(pieces.begin(), pieces.end(), "接收到自动添加设备的同步信息要求") != pieces.end();
    };
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!requested() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(requested());
    EXPECT_EQ(pad_.GetEventCode(), CLightingBlockDevice::kEventReadAgain);
    pad_.CloseEventLink(kKindMousePad);
    EXPECT_TRUE(capture.Contains("MS设备同步线程设定退出"));
}

// The headset's one interface carries its events and its command replies: a lighting change made on
// the headset is read back, and the replies of that read are not taken for more events.
TEST_F(LightingBlockDevices, HeadsetReadsBackALightingChangeMadeOnIt)
{
    Open(headset_, kHeadsetCommand);
    headset_.LoadLists();
    headset_.LoadCurrentProfile();
    ASSERT_NE(headset_.GetLightingBlock()[CLightingBlockDevice::kBlockMode], 3);
    ASSERT_TRUE(headset_.OpenEventLink(PathWith(kHeadsetCommand), kKindHeadset));
    const std::vector<int> codes = headset_.GetEffectCodes();
    ASSERT_GT(codes.size(), 3u);
    // On the headset: the static mode (its code in byte 1 of profile 0's block).
    ASSERT_TRUE(sim_->WriteMemory("headset", Region::Settings, 1, {static_cast<uint8_t>(codes[3])}));
    platform::DebugCapture capture;
    ASSERT_TRUE(sim_->PressButton("headset", CLightingBlockDevice::kEventReadAgain));
    const auto until = [](const auto& condition) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return condition();
    };
    ASSERT_TRUE(until([&] { return headset_.GetLightingBlock()[CLightingBlockDevice::kBlockMode] == 3; }));
    ASSERT_TRUE(Settle(headset_));
    // A later event comes after the read's replies on the same interface.
    ASSERT_TRUE(sim_->PressButton("headset", 0x0403));
    ASSERT_TRUE(until([&] { return headset_.GetEventCode() == 0x0403; }));
    const std::vector<std::string> pieces = capture.Pieces();
    EXPECT_EQ(std::count(pieces.begin(), pieces.end(), "接收到自动添加设备的同步信息要求"), 1)
        << "one read for one event";
    headset_.CloseEventLink(kKindHeadset);
}

TEST_F(LightingBlockDevices, LightingThreadDrawsWhileTheLinkIsOpenAndEndsWithinItsLimit)
{
    Open(headset_, kHeadsetCommand);
    SetLighting(headset_, CLightingBlockDevice::kModeStatic, 4, 4, 0);
    headset_.StartLightingThread();
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (headset_.GetLedColour(12) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(headset_.GetLedColour(12), PackFrameEntry(10, 20, 30, 255));
    const auto before = std::chrono::steady_clock::now();
    headset_.StopLightingThread();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
    EXPECT_FALSE(headset_.IsLightingThreadRunning());
}

} // namespace
} // namespace devices_test
