// The capture program as the main program meets it: started with a tone, it takes its lock and its
// window, answers the recorder commands with level frames and colour blocks, ends when told; a second
// copy ends at once; without a sound server it says so once and stays until the main window is gone;
// bad command lines end with 2.

#include "platform/Folders.h"
#include "platform/MessageBus.h"
#include "platform/ProcessLauncher.h"
#include "platform/RecorderProtocol.h"
#include "platform/SingleInstance.h"
#include "tools/audiocapture/SpectrumAnalyser.h"

#include "tests/platform/ScratchFolder.h"
#include "tests/platform/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using orvant_test::ScratchFolder;
using orvant_test::WaitUntil;

std::string Program()
{
    return platform::ExecutableFolder() + std::string(recorder::kProgramName);
}

bool LockHeld()
{
    platform::SingleInstance probe(recorder::LockName());
    return probe.TryAcquire() == platform::InstanceLock::HeldElsewhere;
}

class CaptureProgramTest : public orvant_test::ScratchRuntimeTest
{
protected:
    void SetUp() override
    {
        ScratchRuntimeTest::SetUp();
        ASSERT_TRUE(main_.Open(platform::kProductName));
    }
    void TearDown() override
    {
        if (capture_.IsRunning()) {
            capture_.Terminate();
            capture_.Wait(5000);
        }
    }
    void Start(const std::vector<std::string>& args)
    {
        ASSERT_TRUE(platform::SpawnProgram(Program(), args, capture_).Ok());
        ASSERT_TRUE(WaitUntil([] { return platform::FindWindow(recorder::Title()); }));
    }
    void Command(int64_t command, int64_t value = 0)
    {
        platform::BusMessage m;
        m.name = recorder::kCommandMessageName;
        m.wParam = static_cast<uint64_t>(command);
        m.lParam = value;
        EXPECT_EQ(main_.Send(recorder::Title(), m), platform::BusSendResult::Sent);
    }
    // The next data copy of the type; nothing after timeoutMs.
    std::optional<std::string> Next(uint64_t type, uint32_t timeoutMs = 3000)
    {
        const uint32_t start = platform::GetTickCount();
        while (platform::GetTickCount() - start < timeoutMs) {
            std::optional<platform::BusMessage> message = main_.Receive(100);
            if (message && message->kind == platform::BusMessageKind::CopyData && message->copyType == type) {
                return message->data;
            }
        }
        return std::nullopt;
    }

    platform::BusEndpoint main_;
    platform::ChildProcess capture_;
};

CSpectrumAnalyser::Frame FrameOf(const std::string& bytes)
{
    CSpectrumAnalyser::Frame frame{};
    std::memcpy(frame.data(), bytes.data(), std::min(bytes.size(), sizeof frame));
    return frame;
}

int32_t BandMean(const CSpectrumAnalyser::Frame& frame, size_t band)
{
    return (frame[5 * band] + frame[5 * band + 1] + frame[5 * band + 2] + frame[5 * band + 3]) / 4;
}

TEST_F(CaptureProgramTest, AToneReachesTheMainWindowAsLevelFramesUntilTheProgramIsToldToEnd)
{
    Start({"--tone", "1000"});
    EXPECT_TRUE(LockHeld());
    EXPECT_FALSE(Next(recorder::kLevelFrameType, 200)) << "nothing is sent before the commands";
    Command(recorder::kTarget, 42);
    Command(recorder::kStartRecording);
    Command(recorder::kStartSending);
    std::optional<std::string> frame;
    // The first frames hold the tone's start; a later one holds it whole.
    for (int i = 0; i < 10; ++i) {
        frame = Next(recorder::kLevelFrameType);
        ASSERT_TRUE(frame);
    }
    ASSERT_EQ(frame->size(), recorder::kFrameValues * 4);
    const CSpectrumAnalyser::Frame levels = FrameOf(*frame);
    for (size_t band = 0; band < CSpectrumAnalyser::kBands; ++band) {
        if (band != CSpectrumAnalyser::kBandOf1kHz) {
            EXPECT_LT(BandMean(levels, band), BandMean(levels, CSpectrumAnalyser::kBandOf1kHz)) << band;
        }
    }
    std::optional<std::string> colour = Next(recorder::kColourBlockType);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->size(), recorder::kColourValues * 4);

    Command(recorder::kStopSending);
    Command(recorder::kStopRecording);
    Command(recorder::kQuit);
    ASSERT_EQ(capture_.Wait(3000), platform::WaitResult::Ended);
    EXPECT_EQ(capture_.ExitCode(), 0);
    EXPECT_FALSE(LockHeld());
    EXPECT_FALSE(platform::FindWindow(recorder::Title()));
}

TEST_F(CaptureProgramTest, ASecondCopyEndsAtOnce)
{
    Start({"--tone", "440"});
    int code = -1;
    EXPECT_EQ(platform::RunProgram(Program(), {"--tone", "440"}, 3000, nullptr, code),
              platform::WaitResult::Ended);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(capture_.IsRunning());
    EXPECT_TRUE(platform::FindWindow(recorder::Title()));
}

TEST_F(CaptureProgramTest, AFileIsPlayedOnceAndFadesToSilence)
{
    // 0.3 s of 1 kHz at 16 bits.
    std::string wav = "RIFF----WAVEfmt ";
    auto put = [&](uint32_t v, int size) {
        for (int i = 0; i < size; ++i) {
            wav += static_cast<char>(v >> (8 * i));
        }
    };
    put(16, 4), put(1, 2), put(1, 2), put(48000, 4), put(96000, 4), put(2, 2), put(16, 2);
    wav += "data";
    put(14400 * 2, 4);
    for (int i = 0; i < 14400; ++i) {
        put(static_cast<uint16_t>(
                static_cast<int16_t>(16000 * std::sin(2 * 3.14159265358979 * 1000 * i / 48000))),
            2);
    }
    Start({"--input", scratch_.Write("tone.wav", wav)});
    Command(recorder::kStartRecording);
    Command(recorder::kStartSending);
    bool heard = false;
    bool silent = false;
    while (std::optional<std::string> frame = Next(recorder::kLevelFrameType)) {
        const CSpectrumAnalyser::Frame levels = FrameOf(*frame);
        heard = heard || BandMean(levels, CSpectrumAnalyser::kBandOf1kHz) > 1000;
        silent = heard && levels == CSpectrumAnalyser::Frame{};
        if (silent) {
            break;
        }
    }
    EXPECT_TRUE(heard);
    EXPECT_TRUE(silent);
}

// No server in this runtime folder: one line, the lock held (so nobody starts it again), and the end
// once the main window has been gone for a few seconds.
TEST_F(CaptureProgramTest, WithoutASoundServerItSaysSoOnceAndStaysUntilTheMainWindowIsGone)
{
    const std::string errors = scratch_.Path() + "capture.err";
    ASSERT_TRUE(platform::SpawnProgram("/bin/sh",
                                       {"-c", "unset ORVANT_DEBUG; exec \"$0\" 2>\"$1\"", Program(), errors},
                                       capture_)
                    .Ok());
    ASSERT_TRUE(
        WaitUntil([&] { return ScratchFolder::Slurp(errors).find("no sound server") != std::string::npos; }));
    EXPECT_TRUE(LockHeld());
    Command(recorder::kStartRecording);
    Command(recorder::kStartSending);

    main_.Close();
    ASSERT_EQ(capture_.Wait(10000), platform::WaitResult::Ended);
    EXPECT_EQ(capture_.ExitCode(), 0);
    const std::string text = ScratchFolder::Slurp(errors);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(CaptureProgramTest, BadCommandLinesEndWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--tone"},
        {"--tone", "abc"},
        {"--tone", "0"},
        {"--tone", "30000"},
        {"--bogus"},
        {"--input", "/nonexistent.wav"},
        {"--tone", "100", "--input", "x.wav"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        int code = -1;
        EXPECT_EQ(platform::RunProgram(Program(), args, 3000, nullptr, code), platform::WaitResult::Ended);
        EXPECT_EQ(code, 2);
    }
    EXPECT_FALSE(LockHeld());
}

} // namespace
