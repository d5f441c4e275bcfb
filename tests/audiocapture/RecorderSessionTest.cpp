// The capture program's answers to the recorder commands and the style colour, and what it sends for
// each level frame: frames while sending, a colour block after every third, silence only until the
// main window has faded out.

#include "tools/audiocapture/RecorderSession.h"

#include "platform/RecorderProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Frame = CSpectrumAnalyser::Frame;

class RecordingControl : public ICaptureControl
{
public:
    void StartRecording() override { calls.push_back("start recording"); }
    void StopRecording() override { calls.push_back("stop recording"); }
    void Quit() override { calls.push_back("quit"); }
    bool Send(const std::string& title, platform::BusMessage message) override
    {
        sent.push_back({title, std::move(message)});
        return true;
    }
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, platform::BusMessage>> sent;
};

platform::BusMessage Command(int64_t command, int64_t value = 0, std::string sender = "ORVANT X80 PRO")
{
    platform::BusMessage message;
    message.name = recorder::kCommandMessageName;
    message.message = platform::RegisterWindowMessage(message.name);
    message.wParam = static_cast<uint64_t>(command);
    message.lParam = value;
    message.sender = std::move(sender);
    return message;
}

platform::BusMessage StyleColour(int32_t red, int32_t green, int32_t blue)
{
    std::string block(recorder::kStyleColourBytes, '\0');
    const int32_t values[3] = {red, green, blue};
    std::memcpy(block.data(), values, sizeof values);
    return platform::MakeCopyData(recorder::kStyleColourType, block);
}

Frame Loud()
{
    Frame frame{};
    for (size_t i = 0; i < 125; ++i) {
        frame[i] = CSpectrumAnalyser::kMaxValue;
    }
    return frame;
}

std::vector<int32_t> Values(const std::string& bytes)
{
    std::vector<int32_t> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

TEST(RecorderSessionTest, CommandsDriveTheProgram)
{
    struct Case
    {
        platform::BusMessage message;
        std::vector<std::string> calls;
        bool sending;
        std::string target;
    } cases[] = {
        {Command(recorder::kStartRecording), {"start recording"}, false, "ORVANT X80 PRO"},
        {Command(recorder::kTarget, 77, "Some Window"), {}, false, "Some Window"},
        {Command(recorder::kTarget, 78, ""), {}, false, "ORVANT X80 PRO"},
        {Command(recorder::kStartSending), {}, true, "ORVANT X80 PRO"},
        {Command(9), {}, true, "ORVANT X80 PRO"},
        {Command(recorder::kStopSending), {}, false, "ORVANT X80 PRO"},
        {Command(recorder::kStopRecording), {"stop recording"}, false, "ORVANT X80 PRO"},
        {Command(recorder::kQuit), {"quit"}, false, "ORVANT X80 PRO"},
    };
    RecordingControl control;
    CRecorderSession session(control);
    for (Case& c : cases) {
        SCOPED_TRACE(c.message.wParam);
        control.calls.clear();
        session.OnMessage(c.message);
        EXPECT_EQ(control.calls, c.calls);
        EXPECT_EQ(session.IsSending(), c.sending);
        EXPECT_EQ(session.Target(), c.target);
    }
    EXPECT_EQ(session.TargetHandle(), 78u);

    // Another registered message with the same numbers does nothing.
    platform::BusMessage other = Command(recorder::kQuit);
    other.name = "Game_Start";
    other.message = platform::RegisterWindowMessage(other.name);
    control.calls.clear();
    session.OnMessage(other);
    EXPECT_TRUE(control.calls.empty());
}

TEST(RecorderSessionTest, FramesGoToTheTargetWhileSendingWithAColourBlockAfterEveryThird)
{
    RecordingControl control;
    CRecorderSession session(control);
    session.OnFrame(Loud());
    EXPECT_TRUE(control.sent.empty()) << "not sending yet";

    session.OnMessage(Command(recorder::kTarget, 1, "Main"));
    session.OnMessage(Command(recorder::kStartSending));
    for (int i = 0; i < 6; ++i) {
        session.OnFrame(Loud());
    }
    std::vector<uint64_t> types;
    for (const auto& [title, message] : control.sent) {
        EXPECT_EQ(title, "Main");
        types.push_back(message.copyType);
    }
    EXPECT_EQ(types, (std::vector<uint64_t>{1, 1, 1, 2, 1, 1, 1, 2}));
    EXPECT_EQ(control.sent[0].second.data.size(), 2000u);
    EXPECT_EQ(Values(control.sent[0].second.data)[124], CSpectrumAnalyser::kMaxValue);
    EXPECT_EQ(control.sent[3].second.data.size(), 24u);
    EXPECT_EQ(session.FramesSent(), 6u);
}

// Red, green and blue: the slider (0-255) times the style level (0-9) / 9 times the loudness.
TEST(RecorderSessionTest, TheColourFollowsSlidersStyleAndLoudness)
{
    RecordingControl control;
    CRecorderSession session(control);
    session.OnMessage(Command(recorder::kRed, 255));
    session.OnMessage(Command(recorder::kGreen, 400)); // clamped to 255
    session.OnMessage(Command(recorder::kBlue, 100));
    session.OnMessage(StyleColour(9, 3, 9));
    session.OnFrame(Loud());
    EXPECT_EQ(session.Colour().Current(), (CAudioColour::Block{255, 85, 100, 1000, 0, 0}));

    Frame quieter{};
    for (size_t i = 60; i < 65; ++i) {
        quieter[i] = CSpectrumAnalyser::kMaxValue; // band 12 alone, 1/25 of full
    }
    for (int i = 0; i < 40; ++i) {
        session.OnFrame(quieter);
    }
    EXPECT_EQ(session.Colour().Current(), (CAudioColour::Block{10, 3, 4, 40, 12, 0}));

    session.OnMessage(StyleColour(0, 1, 20)); // blue clamped to 9
    session.OnFrame(Loud());
    EXPECT_EQ(session.Colour().Current(), (CAudioColour::Block{0, 28, 100, 1000, 0, 0}));
}

TEST(RecorderSessionTest, SilenceIsSentOnlyUntilEverythingHasFadedOut)
{
    RecordingControl control;
    CRecorderSession session(control);
    session.OnMessage(Command(recorder::kStartSending));
    EXPECT_TRUE(session.IsQuiet());
    session.OnFrame(Loud());
    EXPECT_FALSE(session.IsQuiet());
    int silentFramesSent = 0;
    for (int i = 0; i < 1000 && !session.IsQuiet(); ++i) {
        const uint64_t before = session.FramesSent();
        session.OnFrame(Frame{});
        silentFramesSent += static_cast<int>(session.FramesSent() - before);
    }
    ASSERT_TRUE(session.IsQuiet());
    // The colour fades over some frames, then the levels get their trailing zero frames.
    EXPECT_GT(silentFramesSent, CRecorderSession::kTrailingIdleFrames);
    EXPECT_TRUE(session.Colour().IsDark());
    const size_t sent = control.sent.size();
    for (int i = 0; i < 100; ++i) {
        session.OnFrame(Frame{});
    }
    EXPECT_EQ(control.sent.size(), sent) << "quiet: nothing more is sent";
    session.OnFrame(Loud());
    EXPECT_GT(control.sent.size(), sent) << "sound sends again at once";
}

} // namespace
