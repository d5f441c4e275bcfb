#include "tools/osconflib/PulseSession.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <sys/time.h>

namespace osconf {

namespace {

constexpr const char* kClientName = "ORVANT X80 PRO audio settings";

std::map<std::string, std::string> PropertiesOf(const pa_proplist* list)
{
    std::map<std::string, std::string> properties;
    void* state = nullptr;
    while (const char* key = pa_proplist_iterate(list, &state)) {
        if (const char* value = pa_proplist_gets(list, key))
            properties[key] = value;
    }
    return properties;
}

} // namespace

// The main loop's lock for the length of a call.
class CPulseSession::Locked
{
public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// What a call waits for: the server's answer or its deadline. The deadline is a time event on the main
// loop that wakes the waiting call.
struct CPulseSession::Waiter
{
    pa_threaded_mainloop* loop = nullptr;
    bool timedOut = false;
    bool ok = true;
    std::optional<uint32_t> index;
    std::function<void(const void*)> collect;

    static void Wake(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }
    static void OnSuccess(pa_context*, int success, void* self)
    {
        auto* w = static_cast<Waiter*>(self);
        w->ok = w->ok && success != 0;
        Wake(w->loop);
    }
    static void OnIndex(pa_context*, uint32_t index, void* self)
    {
        auto* w = static_cast<Waiter*>(self);
        if (index == PA_INVALID_INDEX)
            w->ok = false;
        else
            w->index = index;
        Wake(w->loop);
    }
    template <class Info>
    static void OnList(pa_context*, const Info* info, int eol, void* self)
    {
        auto* w = static_cast<Waiter*>(self);
        if (eol < 0)
            w->ok = false;
        else if (eol == 0 && info)
            w->collect(info);
        Wake(w->loop);
    }
    static void OnServer(pa_context*, const pa_server_info* info, void* self)
    {
        auto* w = static_cast<Waiter*>(self);
        w->collect(info);
        Wake(w->loop);
    }
    static void OnDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
    {
        auto* w = static_cast<Waiter*>(self);
        w->timedOut = true;
        Wake(w->loop);
    }
};

// A deadline on the main loop that wakes a waiting call through its waiter; removed with the object.
class CPulseSession::Deadline
{
public:
    Deadline(pa_threaded_mainloop* loop, Waiter& waiter, uint32_t ms)
        : api_(pa_threaded_mainloop_get_api(loop))
    {
        waiter.loop = loop;
        struct timeval when;
        pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(ms) * PA_USEC_PER_MSEC);
        timer_ = api_->time_new(api_, &when, &Waiter::OnDeadline, &waiter);
    }
    ~Deadline() { api_->time_free(timer_); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    pa_mainloop_api* api_;
    pa_time_event* timer_;
};

CPulseSession::CPulseSession()
{
    loop_ = pa_threaded_mainloop_new();
    if (loop_ && pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
}

CPulseSession::~CPulseSession()
{
    Disconnect();
    if (loop_) {
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
}

void CPulseSession::OnContextState(pa_context*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<CPulseSession*>(self)->loop_, 0);
}

void CPulseSession::OnServerEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* self)
{
    auto* session = static_cast<CPulseSession*>(self);
    ++session->changes_;
    pa_threaded_mainloop_signal(session->loop_, 0);
}

bool CPulseSession::Ready() const
{
    return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool CPulseSession::IsConnected()
{
    if (!loop_)
        return false;
    Locked lock(loop_);
    return Ready();
}

void CPulseSession::Disconnect()
{
    if (!loop_)
        return;
    Locked lock(loop_);
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
}

bool CPulseSession::Connect()
{
    if (!loop_)
        return false;
    Locked lock(loop_);
    if (Ready())
        return true;
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), kClientName);
    if (!context_)
        return false;
    pa_context_set_state_callback(context_, &OnContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    {
        Waiter waiter;
        Deadline deadline(loop_, waiter, kTimeoutMs);
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state) || waiter.timedOut)
                break;
            pa_threaded_mainloop_wait(loop_);
        }
    }
    if (!Ready())
        return false;
    pa_context_set_subscribe_callback(context_, &OnServerEvent, this);
    if (pa_operation* o =
            pa_context_subscribe(context_,
                                 static_cast<pa_subscription_mask_t>(
                                     PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                     PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT),
                                 nullptr, nullptr))
        pa_operation_unref(o);
    return true;
}

std::optional<std::optional<EndpointInfo>> CPulseSession::AwaitEndpoint(bool source, const std::string& name,
                                                                        bool present, uint32_t waitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const auto list = source ? Sources() : Sinks();
        if (!list)
            return std::nullopt;
        std::optional<EndpointInfo> found;
        for (const EndpointInfo& e : *list)
            if (e.name == name)
                found = e;
        if (found.has_value() == present)
            return found;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        WaitForChange(static_cast<uint32_t>(left.count()));
    }
}

std::optional<EndpointInfo> CPulseSession::FindEndpoint(bool source, const std::string& name, uint32_t waitMs)
{
    return AwaitEndpoint(source, name, true, waitMs).value_or(std::nullopt);
}

bool CPulseSession::WaitUntilGone(bool source, const std::string& name, uint32_t waitMs)
{
    const auto result = AwaitEndpoint(source, name, false, waitMs);
    return result.has_value() && !result->has_value();
}

bool CPulseSession::WaitForChange(uint32_t ms)
{
    if (!loop_)
        return false;
    Locked lock(loop_);
    if (!Ready())
        return false;
    const uint64_t seen = changes_;
    Waiter waiter;
    Deadline deadline(loop_, waiter, ms);
    while (changes_ == seen && !waiter.timedOut && Ready())
        pa_threaded_mainloop_wait(loop_);
    return changes_ != seen;
}

template <class Start>
bool CPulseSession::Run(Waiter& w, Start start)
{
    if (!loop_)
        return false;
    Locked lock(loop_);
    if (!Ready())
        return false;
    w.loop = loop_;
    return Finish(start(w), w);
}

template <class Start>
bool CPulseSession::Run(Start start)
{
    Waiter w;
    return Run(w, start);
}

bool CPulseSession::Finish(pa_operation* operation, Waiter& waiter)
{
    if (!operation)
        return false;
    Deadline deadline(loop_, waiter, kTimeoutMs);
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING && !waiter.timedOut && Ready())
        pa_threaded_mainloop_wait(loop_);
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    if (!done)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done && waiter.ok;
}

// Snapshots ---------------------------------------------------------------------------------------------

namespace {

template <class Info>
EndpointInfo EndpointOf(const Info* info)
{
    EndpointInfo e;
    e.index = info->index;
    e.name = info->name ? info->name : "";
    e.description = info->description ? info->description : "";
    e.driver = info->driver ? info->driver : "";
    e.card = info->card;
    e.ownerModule = info->owner_module;
    e.volume = info->volume;
    e.muted = info->mute != 0;
    e.properties = PropertiesOf(info->proplist);
    return e;
}

} // namespace

template <class Out, class Info, class Start, class Add>
std::optional<std::vector<Out>> CPulseSession::List(Start start, Add add)
{
    std::vector<Out> list;
    Waiter w;
    w.collect = [&list, &add](const void* info) { list.push_back(add(static_cast<const Info*>(info))); };
    if (!Run(w, [&](Waiter& waiter) { return start(waiter); }))
        return std::nullopt;
    return list;
}

std::optional<std::vector<EndpointInfo>> CPulseSession::Sinks()
{
    return List<EndpointInfo, pa_sink_info>(
        [this](Waiter& w) {
            return pa_context_get_sink_info_list(context_, &Waiter::OnList<pa_sink_info>, &w);
        },
        [](const pa_sink_info* info) { return EndpointOf(info); });
}

std::optional<std::vector<EndpointInfo>> CPulseSession::Sources()
{
    return List<EndpointInfo, pa_source_info>(
        [this](Waiter& w) {
            return pa_context_get_source_info_list(context_, &Waiter::OnList<pa_source_info>, &w);
        },
        [](const pa_source_info* info) {
            EndpointInfo e = EndpointOf(info);
            e.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
            return e;
        });
}

std::optional<std::vector<ModuleInfo>> CPulseSession::Modules()
{
    return List<ModuleInfo, pa_module_info>(
        [this](Waiter& w) {
            return pa_context_get_module_info_list(context_, &Waiter::OnList<pa_module_info>, &w);
        },
        [](const pa_module_info* m) {
            return ModuleInfo{m->index, m->name ? m->name : "", m->argument ? m->argument : ""};
        });
}

std::optional<std::vector<StreamInfo>> CPulseSession::SinkInputs()
{
    return List<StreamInfo, pa_sink_input_info>(
        [this](Waiter& w) {
            return pa_context_get_sink_input_info_list(context_, &Waiter::OnList<pa_sink_input_info>, &w);
        },
        [](const pa_sink_input_info* s) {
            return StreamInfo{s->index, s->sink, s->owner_module, s->volume, PropertiesOf(s->proplist)};
        });
}

std::optional<std::vector<StreamInfo>> CPulseSession::SourceOutputs()
{
    return List<StreamInfo, pa_source_output_info>(
        [this](Waiter& w) {
            return pa_context_get_source_output_info_list(context_, &Waiter::OnList<pa_source_output_info>,
                                                          &w);
        },
        [](const pa_source_output_info* s) {
            return StreamInfo{s->index, s->source, s->owner_module, s->volume, PropertiesOf(s->proplist)};
        });
}

std::optional<ServerInfo> CPulseSession::Server()
{
    ServerInfo server;
    Waiter w;
    w.collect = [&server](const void* info) {
        const auto* s = static_cast<const pa_server_info*>(info);
        if (!s)
            return;
        server.name = s->server_name ? s->server_name : "";
        server.defaultSink = s->default_sink_name ? s->default_sink_name : "";
        server.defaultSource = s->default_source_name ? s->default_source_name : "";
    };
    if (!Run(w, [this](Waiter& waiter) {
            return pa_context_get_server_info(context_, &Waiter::OnServer, &waiter);
        }))
        return std::nullopt;
    return server;
}

std::optional<std::string> CPulseSession::DefaultSinkName()
{
    const auto server = Server();
    if (!server)
        return std::nullopt;
    return server->defaultSink;
}

// Changes ----------------------------------------------------------------------------------------------

bool CPulseSession::SetSourceVolume(uint32_t index, const pa_cvolume& volume)
{
    return Run([&](Waiter& w) {
        return pa_context_set_source_volume_by_index(context_, index, &volume, &Waiter::OnSuccess, &w);
    });
}

bool CPulseSession::SetSourceMute(uint32_t index, bool muted)
{
    return Run([&](Waiter& w) {
        return pa_context_set_source_mute_by_index(context_, index, muted, &Waiter::OnSuccess, &w);
    });
}

bool CPulseSession::SetSinkVolume(uint32_t index, const pa_cvolume& volume)
{
    return Run([&](Waiter& w) {
        return pa_context_set_sink_volume_by_index(context_, index, &volume, &Waiter::OnSuccess, &w);
    });
}

bool CPulseSession::SetSinkMute(uint32_t index, bool muted)
{
    return Run([&](Waiter& w) {
        return pa_context_set_sink_mute_by_index(context_, index, muted, &Waiter::OnSuccess, &w);
    });
}

bool CPulseSession::SetSinkInputVolume(uint32_t index, const pa_cvolume& volume)
{
    return Run([&](Waiter& w) {
        return pa_context_set_sink_input_volume(context_, index, &volume, &Waiter::OnSuccess, &w);
    });
}

bool CPulseSession::UnloadModule(uint32_t index)
{
    return Run([&](Waiter& w) { return pa_context_unload_module(context_, index, &Waiter::OnSuccess, &w); });
}

bool CPulseSession::MoveSinkInput(uint32_t stream, uint32_t sink)
{
    return Run([&](Waiter& w) {
        return pa_context_move_sink_input_by_index(context_, stream, sink, &Waiter::OnSuccess, &w);
    });
}

bool CPulseSession::MoveSourceOutput(uint32_t stream, uint32_t source)
{
    return Run([&](Waiter& w) {
        return pa_context_move_source_output_by_index(context_, stream, source, &Waiter::OnSuccess, &w);
    });
}

bool CPulseSession::SetDefaultSink(const std::string& name)
{
    return Run([&](Waiter& w) {
        return pa_context_set_default_sink(context_, name.c_str(), &Waiter::OnSuccess, &w);
    });
}

bool CPulseSession::SetDefaultSource(const std::string& name)
{
    return Run([&](Waiter& w) {
        return pa_context_set_default_source(context_, name.c_str(), &Waiter::OnSuccess, &w);
    });
}

std::optional<uint32_t> CPulseSession::LoadModule(const std::string& name, const std::string& argument)
{
    Waiter w;
    if (!Run(w, [&](Waiter& waiter) {
            return pa_context_load_module(context_, name.c_str(), argument.c_str(), &Waiter::OnIndex,
                                          &waiter);
        }))
        return std::nullopt;
    return w.index;
}

} // namespace osconf
