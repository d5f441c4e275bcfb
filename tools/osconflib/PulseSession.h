#pragma once
// CPulseSession: the audio configuration library's connection to the desktop's sound server (PulseAudio,
// or PipeWire's pulse server) through libpulse's threaded main loop. Every call is synchronous with a
// bounded wait (kTimeoutMs): a stalled or vanished server makes it fail, never hang. It offers what the
// library needs: snapshots of the outputs, inputs, modules and playing streams, volumes and mutes,
// loading and unloading modules, moving streams and the default output.
//
// Thread-safe: every call takes the main loop's lock (owner: libpulse's threaded main loop) for its
// whole length; the server's answers arrive on the main loop's thread and are waited for under it.

#include <pulse/def.h>
#include <pulse/volume.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

namespace osconf {

// An output (sink) or input (source) as the server describes it.
struct EndpointInfo
{
    uint32_t index = 0;
    std::string name;
    std::string description;
    std::string driver;
    uint32_t card = UINT32_MAX;
    uint32_t ownerModule = UINT32_MAX;
    bool monitor = false; // an input that records an output
    pa_cvolume volume{};
    bool muted = false;
    std::map<std::string, std::string> properties;
};

struct ModuleInfo
{
    uint32_t index = 0;
    std::string name;
    std::string argument;
};

// A playing stream (sink input) or a recording one (source output).
struct StreamInfo
{
    uint32_t index = 0;
    uint32_t sink = 0; // the output it plays to, or the input it records from
    uint32_t ownerModule = UINT32_MAX;
    pa_cvolume volume{};
    std::map<std::string, std::string> properties;
};

// What the server says of itself and its defaults.
struct ServerInfo
{
    std::string name; // "pulseaudio", or "PulseAudio (on PipeWire 0.3.65)"
    std::string defaultSink;
    std::string defaultSource;
};

class CPulseSession
{
public:
    static constexpr uint32_t kTimeoutMs = 3000;

    CPulseSession();
    ~CPulseSession();
    CPulseSession(const CPulseSession&) = delete;
    CPulseSession& operator=(const CPulseSession&) = delete;

    // Connects (again) when not connected; never starts a server. True when connected.
    bool Connect();
    bool IsConnected();
    void Disconnect();

    std::optional<std::vector<EndpointInfo>> Sinks();
    std::optional<std::vector<EndpointInfo>> Sources();
    std::optional<std::vector<ModuleInfo>> Modules();
    std::optional<std::vector<StreamInfo>> SinkInputs();
    std::optional<std::vector<StreamInfo>> SourceOutputs();
    std::optional<ServerInfo> Server();
    std::optional<std::string> DefaultSinkName();

    bool SetSourceVolume(uint32_t index, const pa_cvolume& volume);
    bool SetSourceMute(uint32_t index, bool muted);
    bool SetSinkVolume(uint32_t index, const pa_cvolume& volume);
    bool SetSinkMute(uint32_t index, bool muted);
    bool SetSinkInputVolume(uint32_t index, const pa_cvolume& volume);
    // The new module's index.
    std::optional<uint32_t> LoadModule(const std::string& name, const std::string& argument);
    bool UnloadModule(uint32_t index);
    bool MoveSinkInput(uint32_t stream, uint32_t sink);
    bool MoveSourceOutput(uint32_t stream, uint32_t source);
    bool SetDefaultSink(const std::string& name);
    bool SetDefaultSource(const std::string& name);
    // The output (or input) of that name; PipeWire makes a module's outputs a moment after the module,
    // so a new one is waited for up to waitMs.
    std::optional<EndpointInfo> FindEndpoint(bool source, const std::string& name, uint32_t waitMs = 0);
    // Waits up to waitMs until no output (or input) of that name is left: PipeWire removes a module's
    // outputs a moment after the module. True when none is left.
    bool WaitUntilGone(bool source, const std::string& name, uint32_t waitMs);
    // Waits up to ms for a change on the server (an output, input or stream coming or going); false when none
    // came. Waiting for what another process makes (PipeWire's surround filter) goes through here.
    bool WaitForChange(uint32_t ms);

private:
    class Locked;
    struct Waiter;
    class Deadline;
    // With the lock held: waits for the operation to end (false after kTimeoutMs or when none).
    bool Finish(pa_operation* operation, Waiter& waiter);
    // Takes the lock, starts the operation start(waiter) gives and waits for it.
    template <class Start>
    bool Run(Waiter& waiter, Start start);
    template <class Start>
    bool Run(Start start);
    // A list operation: add turns each entry the server sends into an element.
    template <class Out, class Info, class Start, class Add>
    std::optional<std::vector<Out>> List(Start start, Add add);
    bool Ready() const;
    // The endpoint's state once it is (present) or is not there: nothing when the wait ran out or the
    // server did not answer.
    std::optional<std::optional<EndpointInfo>> AwaitEndpoint(bool source, const std::string& name,
                                                             bool present, uint32_t waitMs);
    static void OnContextState(pa_context* context, void* self);
    static void OnServerEvent(pa_context* context, pa_subscription_event_type_t event, uint32_t index,
                              void* self);

    uint64_t changes_ = 0; // counted by OnServerEvent, under the main loop's lock

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

} // namespace osconf
