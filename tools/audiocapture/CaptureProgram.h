#pragma once
// CCaptureProgram: the audio capture program's run. It takes the recorder lock (a second copy ends at
// once with 0), opens its bus endpoint, and runs one PulseAudio main loop that waits on everything at
// once: the endpoint's messages, the recording (or the sound it makes itself), a check once a second
// that the main window is still there, and SIGTERM/SIGINT. It never polls: with nothing to record it
// sleeps in that loop.
//
// When the recording stalls while levels or colour still show (an output that went to sleep or away),
// it makes up silence in real time until they have faded, so that the lights never freeze.
//
// It ends when told (command 5), on a signal, or when the window it sends to has been gone for
// kWindowMissesToQuit checks in a row.
//
// Single-threaded.

#include "tools/audiocapture/GeneratedSound.h"
#include "tools/audiocapture/RecorderSession.h"

#include <memory>
#include <optional>
#include <string>

struct CaptureOptions
{
    // Instead of recording: a steady tone, or a WAV file played once.
    std::optional<double> toneHz;
    std::string inputFile;
};

class CCaptureProgram : public ICaptureControl
{
public:
    static constexpr uint32_t kWindowCheckMs = 1000;
    static constexpr int kWindowMissesToQuit = 5;
    // A watchdog looking whether the lock is held holds it for a moment: a start that finds it taken
    // looks again for this long before it takes the holder for another copy of the program.
    static constexpr uint32_t kLockPatienceMs = 500;
    static constexpr uint32_t kLockRetryMs = 20;
    // A recording that has delivered nothing for this many hops has stalled.
    static constexpr uint32_t kStallHops = 5;

    CCaptureProgram();
    ~CCaptureProgram() override;

    // Runs until the program ends; answers its exit code.
    int Run(const CaptureOptions& options);

    // ICaptureControl.
    void StartRecording() override;
    void StopRecording() override;
    void Quit() override;
    bool Send(const std::string& title, platform::BusMessage message) override;

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
};
