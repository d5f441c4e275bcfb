#include "tools/audiocapture/CaptureProgram.h"

#include "platform/DebugOutput.h"
#include "platform/Event.h"
#include "platform/MessageBus.h"
#include "platform/RecorderProtocol.h"
#include "platform/SingleInstance.h"
#include "tools/audiocapture/PulseMonitor.h"
#include "tools/audiocapture/SpectrumAnalyser.h"

#include <pulse/mainloop-signal.h>
#include <pulse/mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

const char* Name()
{
    return recorder::kProgramName.data();
}

// The main loop's timers run on the wall clock.
pa_usec_t Now()
{
    timeval now{};
    return pa_timeval_load(pa_gettimeofday(&now));
}

timeval At(pa_usec_t usec)
{
    timeval when{};
    pa_timeval_store(&when, usec);
    return when;
}

timeval After(uint32_t ms)
{
    return At(Now() + static_cast<pa_usec_t>(ms) * PA_USEC_PER_MSEC);
}

} // namespace

// Everything the run owns, torn down in reverse order.
struct CCaptureProgram::Loop
{
    pa_mainloop* mainloop = nullptr;
    pa_mainloop_api* api = nullptr;
    platform::BusEndpoint endpoint;
    platform::BusSender sender; // frames go to one window, a hundred a second
    std::unique_ptr<CRecorderSession> session;
    std::unique_ptr<CSpectrumAnalyser> analyser;
    std::unique_ptr<CPulseMonitor> pulse;
    std::optional<CGeneratedSound> generated;
    pa_io_event* busEvent = nullptr;
    pa_time_event* windowCheck = nullptr;
    pa_time_event* generator = nullptr;
    pa_usec_t generatorNext = 0; // when the next hop of generated sound is due (wall clock)
    pa_time_event* fade = nullptr;
    pa_usec_t lastRecorded = 0; // when the recording last delivered samples
    std::vector<float> hop;
    int windowMisses = 0;

    ~Loop()
    {
        pulse.reset();
        if (api) {
            for (pa_time_event* event : {windowCheck, generator, fade}) {
                if (event) {
                    api->time_free(event);
                }
            }
            if (busEvent) {
                api->io_free(busEvent);
            }
            pa_signal_done();
        }
        if (mainloop) {
            pa_mainloop_free(mainloop);
        }
    }

    static void OnBus(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self)
    {
        auto& loop = *static_cast<Loop*>(self);
        while (std::optional<platform::BusMessage> message = loop.endpoint.Receive(0)) {
            loop.session->OnMessage(*message);
        }
    }

    static void OnWindowCheck(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self)
    {
        auto& loop = *static_cast<Loop*>(self);
        loop.windowMisses = platform::FindWindow(loop.session->Target()) ? 0 : loop.windowMisses + 1;
        if (loop.windowMisses >= kWindowMissesToQuit) {
            platform::DebugPrintf("%s: window '%s' is gone\n", Name(), loop.session->Target().c_str());
            pa_mainloop_quit(loop.mainloop, 0);
            return;
        }
        const timeval next = After(kWindowCheckMs);
        api->time_restart(event, &next);
    }

    static void OnGenerator(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self)
    {
        auto& loop = *static_cast<Loop*>(self);
        // Real time: one hop per hop's duration, catching up after a stall of up to a tenth of a second.
        const pa_usec_t hopUsec = loop.HopUsec();
        const pa_usec_t nowUsec = Now();
        if (nowUsec > loop.generatorNext + 10 * hopUsec) {
            loop.generatorNext = nowUsec;
        }
        while (loop.generatorNext <= nowUsec) {
            loop.generated->Next(loop.hop);
            loop.analyser->Push(loop.hop);
            loop.generatorNext += hopUsec;
        }
        if (loop.generated->IsOver() && loop.session->IsQuiet()) {
            api->time_free(event); // played whole and faded out: nothing more to make
            loop.generator = nullptr;
            return;
        }
        const timeval next = At(loop.generatorNext);
        api->time_restart(event, &next);
    }

    pa_usec_t HopUsec() const
    {
        return static_cast<pa_usec_t>(hop.size() * PA_USEC_PER_SEC / analyser->SampleRate());
    }

    // Recorded samples: analysed, and while something is shown the fade watches for a stall.
    void OnRecorded(std::span<const float> samples)
    {
        lastRecorded = Now();
        analyser->Push(samples);
        pulse->SetQuiet(session->IsQuiet());
        if (!fade && !session->IsQuiet()) {
            const timeval due = At(lastRecorded + kStallHops * HopUsec());
            fade = api->time_new(api, &due, &Loop::OnFade, this);
        }
    }

    // A recording that stops delivering (its output went to sleep or away) while levels or colour
    // still show: silence is made up in real time until everything has faded out.
    static void OnFade(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self)
    {
        auto& loop = *static_cast<Loop*>(self);
        const pa_usec_t now = Now();
        pa_usec_t due = loop.lastRecorded + kStallHops * loop.HopUsec();
        if (now >= due) {
            std::fill(loop.hop.begin(), loop.hop.end(), 0.0f);
            loop.analyser->Push(loop.hop);
            due = now + loop.HopUsec();
        }
        if (loop.session->IsQuiet()) {
            api->time_free(event);
            loop.fade = nullptr;
            return;
        }
        const timeval next = At(due);
        api->time_restart(event, &next);
    }

    static void OnSignal(pa_mainloop_api*, pa_signal_event*, int signal, void* self)
    {
        platform::DebugPrintf("%s: signal %d\n", Name(), signal);
        pa_mainloop_quit(static_cast<Loop*>(self)->mainloop, 0);
    }
};

CCaptureProgram::CCaptureProgram() = default;
CCaptureProgram::~CCaptureProgram() = default;

int CCaptureProgram::Run(const CaptureOptions& options)
{
    std::optional<WavSound> input;
    if (!options.inputFile.empty()) {
        std::string error;
        input = ReadWavFile(options.inputFile, error);
        if (!input) {
            std::fprintf(stderr, "%s: %s: %s\n", Name(), options.inputFile.c_str(), error.c_str());
            return 2;
        }
    }

    platform::SingleInstance lock(recorder::LockName());
    platform::InstanceLock held = lock.TryAcquire();
    for (uint32_t waited = 0; held == platform::InstanceLock::HeldElsewhere && waited < kLockPatienceMs;
         waited += kLockRetryMs) {
        platform::SleepMs(kLockRetryMs);
        held = lock.TryAcquire();
    }
    if (held == platform::InstanceLock::HeldElsewhere) {
        platform::DebugPrintf("%s: another copy runs\n", Name());
        return 0;
    }
    if (held == platform::InstanceLock::Unavailable) {
        platform::DebugPrintf("%s: lock %s cannot be taken; running without it\n", Name(),
                              lock.LockPath().c_str());
    }

    loop_ = std::make_unique<Loop>();
    Loop& loop = *loop_;
    if (!loop.endpoint.Open(recorder::Title())) {
        std::fprintf(stderr, "%s: the bus endpoint '%s' cannot be opened\n", Name(),
                     recorder::Title().c_str());
        return 1;
    }
    loop.mainloop = pa_mainloop_new();
    loop.api = pa_mainloop_get_api(loop.mainloop);
    loop.session = std::make_unique<CRecorderSession>(*this);
    if (input) {
        loop.generated = CGeneratedSound::File(std::move(*input));
    } else if (options.toneHz) {
        loop.generated = CGeneratedSound::Tone(*options.toneHz, CPulseMonitor::kRate);
    }
    const unsigned rate = loop.generated ? loop.generated->Rate() : CPulseMonitor::kRate;
    loop.analyser = std::make_unique<CSpectrumAnalyser>(
        rate,
        [session = loop.session.get()](const CSpectrumAnalyser::Frame& frame) { session->OnFrame(frame); });
    loop.hop.resize(loop.analyser->HopSamples());

    loop.busEvent = loop.api->io_new(loop.api, loop.endpoint.Fd(), PA_IO_EVENT_INPUT, &Loop::OnBus, &loop);
    const timeval firstCheck = After(kWindowCheckMs);
    loop.windowCheck = loop.api->time_new(loop.api, &firstCheck, &Loop::OnWindowCheck, &loop);
    pa_signal_init(loop.api);
    pa_signal_new(SIGTERM, &Loop::OnSignal, &loop);
    pa_signal_new(SIGINT, &Loop::OnSignal, &loop);
    if (!loop.generated) {
        loop.pulse = std::make_unique<CPulseMonitor>(
            loop.api, loop.analyser->HopSamples(),
            [&loop](std::span<const float> samples) { loop.OnRecorded(samples); });
        loop.pulse->Connect();
    }
    platform::DebugPrintf("%s: started (pid %d)\n", Name(), static_cast<int>(::getpid()));
    int code = 0;
    pa_mainloop_run(loop.mainloop, &code);
    platform::DebugPrintf("%s: ends\n", Name());
    loop_.reset();
    return code;
}

void CCaptureProgram::StartRecording()
{
    Loop& loop = *loop_;
    loop.analyser->Reset();
    if (loop.pulse) {
        loop.pulse->StartRecording();
    } else if (!loop.generator) {
        loop.generatorNext = Now();
        const timeval now = At(loop.generatorNext);
        loop.generator = loop.api->time_new(loop.api, &now, &Loop::OnGenerator, &loop);
    }
}

void CCaptureProgram::StopRecording()
{
    Loop& loop = *loop_;
    if (loop.pulse) {
        loop.pulse->StopRecording();
    } else if (loop.generator) {
        loop.api->time_free(loop.generator);
        loop.generator = nullptr;
    }
    loop.analyser->Reset();
}

void CCaptureProgram::Quit()
{
    pa_mainloop_quit(loop_->mainloop, 0);
}

bool CCaptureProgram::Send(const std::string& title, platform::BusMessage message)
{
    message.sender = loop_->endpoint.Title();
    return loop_->sender.Send(title, message) == platform::BusSendResult::Sent;
}
