#pragma once
// CRecorderSession: what the capture program does with the main window's messages and with each
// level frame. The recorder commands of UWM_AUDIO_COMMAND_MSG:
//   0 frames go to the window that sent it (the product's main window when it has no title)
//   3 start recording          4 stop recording
//   1 start sending frames     2 stop sending them
//   5 end the program          6, 7, 8 the red, green, blue slider value (0-255)
// and the style colour data copy (record type 10: red, green, blue levels 0-9 as 32-bit values).
//
// While sending, each frame goes to the window as a type-1 data copy (500 values), and after every
// third a type-2 colour block (CAudioColour). Silence is sent only until the main window's band levels
// and the colour have had time to fall to zero (kTrailingIdleFrames frames of zeros and darkness);
// then nothing is sent until sound returns.
//
// The program's loop owns the session; the session acts through ICaptureControl. Single-threaded.

#include "platform/MessageBus.h"
#include "tools/audiocapture/AudioColour.h"
#include "tools/audiocapture/SpectrumAnalyser.h"

#include <cstdint>
#include <string>

class ICaptureControl
{
public:
    virtual ~ICaptureControl() = default;
    virtual void StartRecording() = 0;
    virtual void StopRecording() = 0;
    virtual void Quit() = 0;
    // Sends a data copy to the window with the title; false when it did not go.
    virtual bool Send(const std::string& title, platform::BusMessage message) = 0;
};

class CRecorderSession
{
public:
    // Enough zero frames for levels of up to 4 x the largest value to fall to zero by quarters, with
    // the main window's one-in-three delivery after that.
    static constexpr int kTrailingIdleFrames = 16;
    static constexpr int kColourEvery = 3;

    explicit CRecorderSession(ICaptureControl& control);

    // A message the program's endpoint received; anything but a recorder command or a style colour is
    // ignored.
    void OnMessage(const platform::BusMessage& message);
    // A new level frame.
    void OnFrame(const CSpectrumAnalyser::Frame& frame);

    // The window frames go to.
    const std::string& Target() const { return target_; }
    uint64_t TargetHandle() const { return targetHandle_; }
    bool IsSending() const { return sending_; }
    const CAudioColour& Colour() const { return colour_; }
    // True once silence has been sent long enough: nothing goes out until sound returns.
    bool IsQuiet() const { return idleFrames_ > kTrailingIdleFrames; }
    // Frames sent so far.
    uint64_t FramesSent() const { return framesSent_; }

private:
    void OnCommand(int64_t command, int64_t value, const std::string& sender);

    ICaptureControl& control_;
    uint32_t commandMessage_;
    std::string target_;
    uint64_t targetHandle_ = 0;
    bool sending_ = false;
    CAudioColour colour_;
    int idleFrames_ = kTrailingIdleFrames + 1; // quiet at the start: nothing to fade
    int sinceColour_ = 0;
    uint64_t framesSent_ = 0;
};
