#pragma once
// CPulseMonitor: records what the user hears, the monitor of the default output, through the PulseAudio
// client library (PulseAudio and PipeWire's pulse server both serve it), on the program's main loop.
//
// It asks for 48 kHz mono float samples in fragments of one analyser hop, and tells the server that
// it must not keep the output awake: when nothing plays, a server that suspends idle outputs stops the
// stream and the program sleeps. While the output plays only silence (SetQuiet) it asks for fragments
// of kQuietFragmentMs instead, so that the server wakes it less often; an output renders ahead of what
// it plays by at least that much, so the first sound still arrives before it is heard. When the default
// output changes, or the recorded one goes away, it records the new default's monitor. Without a server it
// writes one line to standard error and tries again every kRetryMs without a word; it never starts a server
// itself.
//
// Single-threaded: every call and callback runs on the main loop's thread.

#include <pulse/def.h>
#include <pulse/mainloop-api.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_server_info;
struct pa_sink_info;

class CPulseMonitor
{
public:
    static constexpr unsigned kRate = 48000;
    static constexpr uint32_t kRetryMs = 2000;
    static constexpr uint32_t kQuietFragmentMs = 100;

    using SampleSink = std::function<void(std::span<const float>)>;

    // fragmentSamples: how many samples the server delivers at a time.
    CPulseMonitor(pa_mainloop_api* api, size_t fragmentSamples, SampleSink sink);
    ~CPulseMonitor();
    CPulseMonitor(const CPulseMonitor&) = delete;
    CPulseMonitor& operator=(const CPulseMonitor&) = delete;

    // Connects to the server (and keeps trying).
    void Connect();
    // Records the default output's monitor from now on (once connected), or no longer.
    void StartRecording();
    void StopRecording();
    // Larger fragments while only silence comes (true), one hop's again once sound does (false); from
    // the sample sink too, taking effect once the samples at hand are read.
    void SetQuiet(bool quiet);

    bool IsConnected() const { return ready_; }
    // The monitor being recorded, empty when none.
    const std::string& Source() const { return source_; }

private:
    static void OnContextState(pa_context* context, void* self);
    static void OnServerEvent(pa_context* context, pa_subscription_event_type_t event, uint32_t index,
                              void* self);
    static void OnServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void OnSinkInfo(pa_context* context, const pa_sink_info* info, int last, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnStreamRead(pa_stream* stream, size_t bytes, void* self);
    static void OnRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* self);

    void ScheduleRetry();
    void DropContext();
    void DropStream();
    // Asks the server for its default output (the answer records its monitor when needed).
    void QueryDefault();
    void Record(const std::string& source);
    void ConnectionLost(const char* reason);
    pa_buffer_attr BufferAttributes() const;
    void ApplyQuiet();

    pa_mainloop_api* api_;
    size_t fragmentSamples_;
    SampleSink sink_;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* retry_ = nullptr;
    bool ready_ = false;
    bool wanted_ = false;      // recording asked for
    bool toldMissing_ = false; // the one line about a missing server was written
    bool quiet_ = true;        // the fragments asked for
    bool wantQuiet_ = true;
    std::string sink_name_; // the default output whose monitor is recorded
    std::string source_;
    std::vector<float> silence_; // stands in for a hole in the recording
};
