#pragma once
// What the main program and the audio capture program agree on: the capture program's names, the
// recorder commands, the data copies each way and their sizes. A contract between processes on the
// ground floor, header only, so that the capture program (tools/audiocapture) uses it without the
// application's libraries.
//
// The capture program holds a lock named kRecorderLockName for as long as it runs (the "named mutex"
// whose presence the watchdog checks) and owns a bus endpoint titled kRecorderTitle. The main window
// sends it UWM_AUDIO_COMMAND_MSG (wParam = command, lParam = value) and a style colour data copy; the
// capture program sends the main window level frames and colour blocks as data copies.

#include "platform/Folders.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace recorder {

// The registered name of UWM_AUDIO_COMMAND_MSG (its last group ends in "BE19").
inline constexpr std::string_view kCommandMessageName = "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";
// The capture program's file, beside the main program.
inline constexpr std::string_view kProgramName = "orvant-audio-capture";

// Product name + suffix, without a space.
inline std::string LockName()
{
    return std::string(platform::kProductName) + "AudioRecord";
}
inline std::string Title()
{
    return std::string(platform::kProductName) + "AUDIORECORD";
}

// Recorder commands (wParam of UWM_AUDIO_COMMAND_MSG). The codes and the order the main window sends
// them in are fixed; what each does is the capture program's.
enum Command : int64_t
{
    kTarget = 0,       // lParam = the main window's handle: frames go to the window that sent this
    kStartSending = 1, // send level frames and colour blocks
    kStopSending = 2,  // stop sending them
    kStartRecording = 3,
    kStopRecording = 4,
    kQuit = 5,  // end the capture program
    kRed = 6,   // lParam = "R_light_slider"'s value
    kGreen = 7, // lParam = "G_light_slider"'s value
    kBlue = 8,  // lParam = "B_light_slider"'s value
};

// Data copies: record type and size in bytes. Longer blocks are cut to these sizes on receipt.
inline constexpr uint64_t kLevelFrameType = 1;   // capture -> main: up to 500 signed 32-bit values
inline constexpr uint64_t kColourBlockType = 2;  // capture -> main: up to 6 signed 32-bit values
inline constexpr uint64_t kStyleColourType = 10; // main -> capture: red, green, blue, then zeros
inline constexpr size_t kFrameValues = 500;
inline constexpr size_t kColourValues = 6;
inline constexpr size_t kStyleColourBytes = 40;

} // namespace recorder
