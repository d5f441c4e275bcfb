#pragma once
// CAudioRecordBridge: the main window's side of music-reactive lighting. It starts the audio capture
// program (recorder::kProgramName, beside the executable) and watches it, sends it the recorder
// commands and the selected style's colour over the message bus, turns the level frames it sends back
// into band levels for the first keyboard, and keeps the user's styles ("AudioFile.json").
//
// The watchdog thread checks about once a second that the capture program holds its lock; when it
// does not, it starts the program again, waits for its window (kRestartWindowWaitMs at most, checking
// every kRestartWindowPollMs, rather than a fixed half second: a loaded machine may need longer, an idle
// one far less) and connects (commands 0, 3, 1). It also connects when the program runs but its window
// was not found by the last connect (a program that started slowly), so that frames never stay off.
//
// Threads: everything runs on the UI thread except the watchdog, which runs LaunchAudioRecorder,
// ConnectAudioRecorder and RestartAudioRecorder on its own thread. Both share only the host (fixed
// before the watchdog starts) and two atomics. No locks. Nothing here blocks: bus sends
// never wait, and the watchdog's waits are on its stop event.

#include "audio/AudioStyleFile.h"
#include "audio/LevelFrameProcessor.h"
#include "platform/RecorderProtocol.h"
#include "platform/WorkerThread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

class CNimbrelUSBDevice;

class CAudioRecordBridge
{
public:
    static constexpr uint32_t kWatchdogPeriodMs = 1000;
    // Between starting the capture program again and connecting to it: until its window is there.
    static constexpr uint32_t kRestartWindowWaitMs = 2000;
    static constexpr uint32_t kRestartWindowPollMs = 20;
    static constexpr const char* kWatchdogStopLine = "AudioDaemonThreadPrc stop\n";

    // What the bridge needs of the main window.
    struct Host
    {
        // The window's bus title: commands are sent as this window, so frames come back to it.
        std::string windowTitle;
        // Sent with command 0.
        uint64_t windowHandle = 0;
        // The first keyboard of the window's lists, or null (UI thread).
        std::function<CNimbrelUSBDevice*()> firstKeyboard;
        // The capture program could not be started; called on the UI or the watchdog thread, must
        // not block (the window shows its message box later, on the UI thread).
        std::function<void()> launchFailed;
    };

    CAudioRecordBridge() = default;
    // Stops the watchdog.
    ~CAudioRecordBridge();
    CAudioRecordBridge(const CAudioRecordBridge&) = delete;
    CAudioRecordBridge& operator=(const CAudioRecordBridge&) = delete;

    // Before anything else, and not while the watchdog runs.
    void SetHost(Host host) { host_ = std::move(host); }

    // The capture program.
    // Starts it; false (and launchFailed) when it cannot be started.
    bool LaunchAudioRecorder();
    // Finds its window and sends commands 0 (the window's handle), 3 and 1; false when not found.
    bool ConnectAudioRecorder();
    // Launch, wait for the window (stop ends the wait, and then nothing is connected), connect.
    void RestartAudioRecorder(platform::Event& stop);
    // Finds its window again and sends commands 2, 4 and 5 (it then ends by itself).
    void CloseAudioRecorder();
    // A command with its value, sent only while the window is known (the R/G/B sliders: 6, 7, 8).
    bool SendRecorderCommand(recorder::Command command, int64_t value);
    // True when the last connect or close found the capture program's window.
    bool IsRecorderKnown() const { return recorderKnown_; }
    // True when a capture program holds its lock (or when the lock cannot be checked at all, so that a
    // broken runtime folder does not start it again and again).
    static bool IsRecorderRunning();

    // Styles ("AudioFile.json").
    // Sends the selected style's red, green and blue levels (green 0 goes as 1) when the window is known.
    void SendAudioStyleColor(AudioLightInfo info);
    // Loads the style file, then sends the current style.
    void LoadAudioFile();
    AudioLightInfo LoadAudioLightInfo() { return styles_.LoadAudioLightInfo(); }
    void SaveAudioLightInfo(AudioLightInfo info) { styles_.SaveAudioLightInfo(info); }
    void WriteAudioFile() { styles_.WriteAudioFile(); }
    // Back to the default copy; the style is not sent.
    void ResetAudioFile() { styles_.Reset(); }
    const AudioLightInfo& CurrentStyle() const { return styles_.Current(); }

    // A data copy from the capture program (WM_COPYDATA): level frames and colour blocks go on to the
    // first keyboard; empty blocks and other types are ignored.
    void OnRecorderData(uint64_t type, std::span<const uint8_t> bytes);
    const CLevelFrameProcessor& Levels() const { return levels_; }

    // The watchdog thread (the main window's worker slot 1).
    bool StartWatchdog();
    platform::StopResult StopWatchdog(uint32_t limitMs);
    bool IsWatchdogRunning() const { return watchdog_.IsRunning(); }
    // How many checks the watchdog has finished.
    uint64_t WatchdogPasses() const { return watchdogPasses_; }

private:
    void Watch(platform::Event& stop);
    // Sends the command whether or not the window is known.
    bool SendCommand(int64_t command, int64_t value) const;
    // Looks for the window and remembers the answer.
    bool FindRecorder();
    // The debug line of a delivered frame: band levels, then the frame's mean per band.
    void TraceDelivery() const;

    Host host_;
    CAudioStyleFile styles_;
    CLevelFrameProcessor levels_;
    std::atomic<bool> recorderKnown_{false};
    std::atomic<uint64_t> watchdogPasses_{0};
    platform::WorkerThread watchdog_; // stopped first on destruction
};
