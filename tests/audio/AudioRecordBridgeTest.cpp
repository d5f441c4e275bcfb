// The bridge against a capture program played by the test (its lock and its bus endpoint): the connect
// and close commands, the slider commands, the style colour block, data copies on to the first
// keyboard, and the watchdog that starts the program again and connects to it.

#include "audio/AudioRecordBridge.h"
#include "devices/MusicLighting.h"
#include "devices/NimbrelUSBDevice.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBus.h"
#include "platform/SingleInstance.h"

#include "tests/audio/RecorderDouble.h"
#include "tests/platform/ScratchFolder.h"
#include "tests/platform/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

using orvant_test::ScopedEnv;
using orvant_test::ScratchFolder;
using orvant_test::WaitUntil;

using orvant_test::RecorderDouble;

constexpr uint64_t kHandle = 0x1234;
constexpr const char* kWindowTitle = "ORVANT X80 PRO";

class RecordingKeyboard : public CNimbrelUSBDevice, public IMusicLighting
{
public:
    RecordingKeyboard() { AddPart(IMusicLighting::kInterfaceName, static_cast<IMusicLighting*>(this)); }
    void FeedAudioSpectrum(const uint8_t* spectrum, int length) override
    {
        std::vector<int32_t> levels(CLevelFrameProcessor::kBands);
        std::memcpy(levels.data(), spectrum, levels.size() * sizeof(int32_t));
        spectra.push_back(levels);
        lengths.push_back(length);
    }
    void FeedAudioLevels(const int32_t* values, int count) override
    {
        colours.emplace_back(values, values + count);
    }
    std::vector<std::vector<int32_t>> spectra;
    std::vector<int> lengths;
    std::vector<std::vector<int32_t>> colours;
};

class AudioRecordBridgeTest : public orvant_test::ScratchRuntimeTest
{
protected:
    void SetUp() override
    {
        ScratchRuntimeTest::SetUp();
        CAudioRecordBridge::Host host;
        host.windowTitle = kWindowTitle;
        host.windowHandle = kHandle;
        host.firstKeyboard = [this]() -> CNimbrelUSBDevice* { return keyboard_; };
        host.launchFailed = [this] { ++launchFailures_; };
        bridge_.SetHost(std::move(host));
    }

    ScratchFolder exe_;
    ScopedEnv exeDir_{"ORVANT_EXE_DIR", exe_.Path()};
    CNimbrelUSBDevice* keyboard_ = nullptr;
    std::atomic<int> launchFailures_{0};
    CAudioRecordBridge bridge_;
};

using Commands = RecorderDouble::Commands;

TEST_F(AudioRecordBridgeTest, ConnectAndCloseSendTheirCommandsInOrder)
{
    EXPECT_FALSE(bridge_.ConnectAudioRecorder()) << "no capture program yet";
    EXPECT_FALSE(bridge_.IsRecorderKnown());
    EXPECT_FALSE(bridge_.SendRecorderCommand(recorder::kRed, 10));

    RecorderDouble recorder;
    ASSERT_TRUE(bridge_.ConnectAudioRecorder());
    EXPECT_EQ(recorder.Next(3), (Commands{{0, static_cast<int64_t>(kHandle)}, {3, 0}, {1, 0}}));

    EXPECT_TRUE(bridge_.SendRecorderCommand(recorder::kGreen, 200));
    EXPECT_EQ(recorder.Next(1), (Commands{{7, 200}}));

    bridge_.CloseAudioRecorder();
    EXPECT_EQ(recorder.Next(3), (Commands{{2, 0}, {4, 0}, {5, 0}}));
}

TEST_F(AudioRecordBridgeTest, StyleColourSendsTheSelectedStylesLevelsWithGreenNeverZero)
{
    struct Case
    {
        uint8_t style;
        AudioLightInfo::Levels levels;
        std::optional<std::array<int32_t, 3>> sent;
    } cases[] = {
        {0, {9, 8, 7}, std::array<int32_t, 3>{9, 8, 7}},
        {2, {4, 5, 6}, std::array<int32_t, 3>{4, 5, 6}},
        {3, {1, 2, 3}, std::array<int32_t, 3>{1, 2, 3}},
        {1, {0, 0, 0}, std::array<int32_t, 3>{0, 1, 0}},
        {4, {1, 1, 1}, std::nullopt}, // no such style
    };
    RecorderDouble recorder;
    ASSERT_TRUE(bridge_.ConnectAudioRecorder());
    recorder.Next(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        AudioLightInfo info;
        info.nAudioStyle = c.style;
        for (int s = 0; s < AudioLightInfo::kStyles; ++s) {
            info.styleLevels[s] = s == c.style ? c.levels : AudioLightInfo::Levels{7, 7, 7};
        }
        bridge_.SendAudioStyleColor(info);
        std::optional<platform::BusMessage> block = recorder.Endpoint().Receive(c.sent ? 3000 : 100);
        ASSERT_EQ(block.has_value(), c.sent.has_value());
        if (!block) {
            continue;
        }
        EXPECT_EQ(block->kind, platform::BusMessageKind::CopyData);
        EXPECT_EQ(block->copyType, recorder::kStyleColourType);
        EXPECT_EQ(block->wParam, kHandle);
        ASSERT_EQ(block->data.size(), recorder::kStyleColourBytes);
        std::array<int32_t, 10> values{};
        std::memcpy(values.data(), block->data.data(), block->data.size());
        EXPECT_EQ((std::array<int32_t, 3>{values[0], values[1], values[2]}), *c.sent);
        EXPECT_TRUE(std::all_of(values.begin() + 3, values.end(), [](int32_t v) { return v == 0; }));
    }
}

TEST_F(AudioRecordBridgeTest, StyleColourIsNotSentWhileTheRecorderIsUnknown)
{
    RecorderDouble recorder;
    bridge_.SendAudioStyleColor(AudioLightInfo{});
    EXPECT_FALSE(recorder.Endpoint().Receive(100));
}

TEST_F(AudioRecordBridgeTest, DataCopiesGoOnToTheFirstKeyboard)
{
    RecordingKeyboard keyboard;
    std::vector<uint8_t> frame(2000);
    std::vector<uint8_t> colour(24);
    for (size_t i = 0; i < colour.size(); i += 4) {
        colour[i] = static_cast<uint8_t>(i);
    }
    // Without a keyboard frames are still counted.
    bridge_.OnRecorderData(recorder::kLevelFrameType, frame);
    EXPECT_EQ(bridge_.Levels().FrameCounter(), 1);

    keyboard_ = &keyboard;
    for (int i = 0; i < 5; ++i) {
        frame[0] = static_cast<uint8_t>(40 * i);
        bridge_.OnRecorderData(recorder::kLevelFrameType, frame);
    }
    bridge_.OnRecorderData(recorder::kLevelFrameType, {});
    bridge_.OnRecorderData(7, frame);
    EXPECT_EQ(keyboard.lengths, (std::vector<int>{500, 500}));
    ASSERT_EQ(keyboard.spectra.size(), 2u);
    EXPECT_EQ(keyboard.spectra.back(), std::vector<int32_t>(bridge_.Levels().BandLevels().begin(),
                                                            bridge_.Levels().BandLevels().end()));

    bridge_.OnRecorderData(recorder::kColourBlockType, colour);
    ASSERT_EQ(keyboard.colours.size(), 1u);
    EXPECT_EQ(keyboard.colours[0], (std::vector<int32_t>{0, 4, 8, 12, 16, 20}));
}

TEST_F(AudioRecordBridgeTest, LoadingTheStyleFileSendsTheStyleToAKnownRecorder)
{
    std::filesystem::create_directories(exe_.Path() + "DefaultData");
    exe_.Write(
        "DefaultData/AudioFile.json",
        R"({"Device": {"AudioLightInfo": {"nAudioStyle": 1, "nStyleR1": 3, "nStyleG1": 0, "nStyleB1": 5}}})");
    RecorderDouble recorder;
    ASSERT_TRUE(bridge_.ConnectAudioRecorder());
    recorder.Next(3);
    bridge_.LoadAudioFile();
    std::optional<platform::BusMessage> block = recorder.Endpoint().Receive(3000);
    ASSERT_TRUE(block);
    std::array<int32_t, 3> values{};
    std::memcpy(values.data(), block->data.data(), sizeof values);
    EXPECT_EQ(values, (std::array<int32_t, 3>{3, 1, 5}));
}

// The watchdog finds no capture program, starts one (here a script that only notes its start), waits
// and connects; once the program holds its lock it is left alone.
TEST_F(AudioRecordBridgeTest, WatchdogStartsTheProgramAgainAndConnectsToIt)
{
    const std::string launches = exe_.Path() + "launches";
    const std::string program =
        exe_.Write(std::string(recorder::kProgramName), "#!/bin/sh\necho started >> \"" + launches + "\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    platform::DebugCapture debug;
    ASSERT_TRUE(bridge_.StartWatchdog());

    const uint32_t start = platform::GetTickCount();
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(launches); }, 3000))
        << "the watchdog did not start the program";
    RecorderDouble recorder;
    EXPECT_EQ(recorder.Next(3), (Commands{{0, static_cast<int64_t>(kHandle)}, {3, 0}, {1, 0}}));
    EXPECT_LT(platform::GetTickCount() - start, 3000u);
    EXPECT_TRUE(bridge_.IsRecorderKnown());

    // Running and known: the next check starts and sends nothing.
    const uint64_t passes = bridge_.WatchdogPasses();
    EXPECT_TRUE(WaitUntil([&] { return bridge_.WatchdogPasses() > passes; }, 3000));
    EXPECT_EQ(ScratchFolder::Slurp(launches), "started\n");
    EXPECT_FALSE(recorder.NextCommand(0));
    EXPECT_EQ(launchFailures_, 0);

    EXPECT_EQ(bridge_.StopWatchdog(1000), platform::StopResult::Ended);
    EXPECT_TRUE(debug.Contains(CAudioRecordBridge::kWatchdogStopLine));
}

TEST_F(AudioRecordBridgeTest, AProgramThatCannotBeStartedIsReportedOnEveryTry)
{
    EXPECT_FALSE(bridge_.LaunchAudioRecorder());
    EXPECT_EQ(launchFailures_, 1);
    ASSERT_TRUE(bridge_.StartWatchdog());
    EXPECT_TRUE(WaitUntil([&] { return launchFailures_ >= 3; }, 5000));
    EXPECT_EQ(bridge_.StopWatchdog(1000), platform::StopResult::Ended);
}

} // namespace
