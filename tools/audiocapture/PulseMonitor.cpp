#include "tools/audiocapture/PulseMonitor.h"

#include "platform/DebugOutput.h"
#include "platform/RecorderProtocol.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <cstdio>
#include <vector>

namespace {

// Frees an operation nobody waits for (its callback still runs).
void Forget(pa_operation* operation)
{
    if (operation) {
        pa_operation_unref(operation);
    }
}

} // namespace

CPulseMonitor::CPulseMonitor(pa_mainloop_api* api, size_t fragmentSamples, SampleSink sink)
    : api_(api), fragmentSamples_(fragmentSamples), sink_(std::move(sink))
{
}

CPulseMonitor::~CPulseMonitor()
{
    DropStream();
    DropContext();
    if (retry_) {
        api_->time_free(retry_);
    }
}

void CPulseMonitor::Connect()
{
    if (context_) {
        return;
    }
    context_ = pa_context_new(api_, recorder::kProgramName.data());
    if (!context_) {
        ScheduleRetry();
        return;
    }
    pa_context_set_state_callback(context_, &OnContextState, this);
    pa_context_set_subscribe_callback(context_, &OnServerEvent, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        ConnectionLost(pa_strerror(pa_context_errno(context_)));
    }
}

void CPulseMonitor::StartRecording()
{
    wanted_ = true;
    if (ready_ && !stream_) {
        QueryDefault();
    }
}

void CPulseMonitor::StopRecording()
{
    wanted_ = false;
    DropStream();
    sink_name_.clear();
}

void CPulseMonitor::OnContextState(pa_context* context, void* self)
{
    auto& monitor = *static_cast<CPulseMonitor*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        monitor.ready_ = true;
        monitor.toldMissing_ = false;
        platform::DebugPrintf("%s: sound server %s\n", recorder::kProgramName.data(),
                              pa_context_get_server(context));
        Forget(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
        if (monitor.wanted_) {
            monitor.QueryDefault();
        }
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        monitor.ConnectionLost(pa_strerror(pa_context_errno(context)));
        break;
    default:
        break;
    }
}

void CPulseMonitor::ConnectionLost(const char* reason)
{
    if (!toldMissing_) {
        std::fprintf(stderr, "%s: no sound server (%s); trying again quietly\n",
                     recorder::kProgramName.data(), reason);
        toldMissing_ = true;
    }
    DropStream();
    DropContext();
    ScheduleRetry();
}

void CPulseMonitor::ScheduleRetry()
{
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(kRetryMs) * PA_USEC_PER_MSEC);
    if (retry_) {
        api_->time_restart(retry_, &when);
    } else {
        retry_ = api_->time_new(api_, &when, &OnRetry, this);
    }
}

void CPulseMonitor::OnRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self)
{
    auto& monitor = *static_cast<CPulseMonitor*>(self);
    api->time_free(event);
    monitor.retry_ = nullptr;
    if (!monitor.context_) {
        monitor.Connect();
    } else if (monitor.ready_ && monitor.wanted_ && !monitor.stream_) {
        monitor.QueryDefault();
    }
}

void CPulseMonitor::DropContext()
{
    ready_ = false;
    sink_name_.clear();
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
}

void CPulseMonitor::DropStream()
{
    source_.clear();
    if (stream_) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
}

void CPulseMonitor::OnServerEvent(pa_context*, pa_subscription_event_type_t facility, uint32_t, void* self)
{
    auto& monitor = *static_cast<CPulseMonitor*>(self);
    if ((facility & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER && monitor.wanted_) {
        monitor.QueryDefault();
    }
}

void CPulseMonitor::QueryDefault()
{
    if (ready_) {
        Forget(pa_context_get_server_info(context_, &OnServerInfo, this));
    }
}

void CPulseMonitor::OnServerInfo(pa_context* context, const pa_server_info* info, void* self)
{
    auto& monitor = *static_cast<CPulseMonitor*>(self);
    if (!info || !monitor.wanted_) {
        return;
    }
    const std::string sink = info->default_sink_name ? info->default_sink_name : "";
    if (monitor.stream_ && sink == monitor.sink_name_) {
        return; // still recording the default output
    }
    monitor.sink_name_ = sink;
    if (sink.empty()) {
        monitor.DropStream(); // no output to listen to until one appears
        return;
    }
    Forget(pa_context_get_sink_info_by_name(context, sink.c_str(), &OnSinkInfo, self));
}

void CPulseMonitor::OnSinkInfo(pa_context*, const pa_sink_info* info, int last, void* self)
{
    auto& monitor = *static_cast<CPulseMonitor*>(self);
    if (last != 0 || !info || !monitor.wanted_ || monitor.sink_name_ != info->name ||
        !info->monitor_source_name) {
        return;
    }
    monitor.Record(info->monitor_source_name);
}

void CPulseMonitor::Record(const std::string& source)
{
    DropStream();
    quiet_ = wantQuiet_;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, kRate, 1};
    stream_ = pa_stream_new(context_, "level meter", &format, nullptr);
    if (!stream_) {
        ScheduleRetry();
        return;
    }
    pa_stream_set_state_callback(stream_, &OnStreamState, this);
    pa_stream_set_read_callback(stream_, &OnStreamRead, this);
    const pa_buffer_attr attributes = BufferAttributes();
    // Low latency; a recording that ends with its output; an output left free to sleep when idle.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                                      PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (pa_stream_connect_record(stream_, source.c_str(), &attributes, flags) < 0) {
        DropStream();
        ScheduleRetry();
        return;
    }
    source_ = source;
    platform::DebugPrintf("%s: recording %s\n", recorder::kProgramName.data(), source.c_str());
}

pa_buffer_attr CPulseMonitor::BufferAttributes() const
{
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
    const size_t samples = quiet_ ? kRate / 1000 * kQuietFragmentMs : fragmentSamples_;
    attributes.fragsize = static_cast<uint32_t>(samples * sizeof(float));
    return attributes;
}

void CPulseMonitor::SetQuiet(bool quiet)
{
    wantQuiet_ = quiet;
}

void CPulseMonitor::ApplyQuiet()
{
    if (wantQuiet_ == quiet_) {
        return;
    }
    quiet_ = wantQuiet_;
    if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY) {
        const pa_buffer_attr attributes = BufferAttributes();
        Forget(pa_stream_set_buffer_attr(stream_, &attributes, nullptr, nullptr));
    }
}

void CPulseMonitor::OnStreamState(pa_stream* stream, void* self)
{
    auto& monitor = *static_cast<CPulseMonitor*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (stream != monitor.stream_ || (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)) {
        return;
    }
    platform::DebugPrintf("%s: recording of %s ended\n", recorder::kProgramName.data(),
                          monitor.source_.c_str());
    monitor.DropStream();
    monitor.sink_name_.clear();
    // The output went away: its successor is asked for now, and again later should it fail at once.
    monitor.QueryDefault();
    monitor.ScheduleRetry();
}

void CPulseMonitor::OnStreamRead(pa_stream* stream, size_t, void* self)
{
    auto& monitor = *static_cast<CPulseMonitor*>(self);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
            return;
        }
        const size_t count = bytes / sizeof(float);
        if (data) {
            monitor.sink_(std::span<const float>(static_cast<const float*>(data), count));
        } else {
            monitor.silence_.assign(count, 0.0f); // a hole in the recording
            monitor.sink_(monitor.silence_);
        }
        pa_stream_drop(stream);
    }
    monitor.ApplyQuiet(); // after the reading, which it must not change under
}
