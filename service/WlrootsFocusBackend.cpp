/*
 * Follows the focus on a Wayland compositor through the foreign-toplevel protocol. Start connects,
 * binds the manager during a first roundtrip and starts a thread. Run dispatches events on that
 * thread until Stop signals the eventfd. Each toplevel's listener fills in its app id, title and
 * activated flag. On "done" or "closed", State::Settle picks the activated toplevel and calls the
 * report function when the result differs from the last one.
 */
#include "service/WlrootsFocusBackend.h"

#include "platform/DebugOutput.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <list>

namespace {

constexpr uint32_t kManagerVersion = 3;

struct Toplevel
{
    // Lets a toplevel's listeners, which only get the Toplevel as their data, reach Settle.
    CWlrootsFocusBackend::State* owner = nullptr;
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    std::string appId;
    std::string title;
    bool activated = false;
};

} // namespace

struct CWlrootsFocusBackend::State
{
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    // A list, because every listener holds the address of its Toplevel; a list keeps addresses
    // stable when others are added or removed, where a vector could move them.
    std::list<Toplevel> toplevels;
    Report report;
    FocusedProgram last;
    // Ensures the first Settle always reports, even when no toplevel is activated and the result
    // is empty.
    bool reported = false;

    ~State()
    {
        for (Toplevel& t : toplevels)
            zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
        if (manager)
            zwlr_foreign_toplevel_manager_v1_destroy(manager);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    // After a toplevel's "done" or "closed": reports the activated toplevel when it changed.
    void Settle()
    {
        // Uses the first activated toplevel found. None gives empty names. The title is part of
        // the comparison, so a title change alone also reports. For example, a second "done" with
        // the same app id and title for the same window is dropped.
        FocusedProgram now;
        auto active =
            std::find_if(toplevels.begin(), toplevels.end(), [](const Toplevel& t) { return t.activated; });
        if (active != toplevels.end()) {
            now.names = ProgramNames({active->appId});
            now.title = active->title;
        }
        if (reported && now == last)
            return;
        reported = true;
        last = now;
        if (report)
            report(now);
    }
};

namespace {

using State = CWlrootsFocusBackend::State;

void OnTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title)
{
    static_cast<Toplevel*>(data)->title = title ? title : "";
}
void OnAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId)
{
    static_cast<Toplevel*>(data)->appId = appId ? appId : "";
}
void OnOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void OnState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
{
    auto* toplevel = static_cast<Toplevel*>(data);
    toplevel->activated = false;
    // The state array is rebuilt on every event, so activated is cleared first and set when any
    // 32-bit entry equals the activated value; size is in bytes, so 8 bytes hold two entries.
    const auto* values = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
        toplevel->activated =
            toplevel->activated || values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
}
void OnDone(void* data, zwlr_foreign_toplevel_handle_v1*)
{
    // Only "done" settles, so a batch of title, app id and state events reports once, not after
    // each one.
    static_cast<Toplevel*>(data)->owner->Settle();
}
void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    State* owner = static_cast<Toplevel*>(data)->owner;
    // The handle is destroyed and its Toplevel erased before settling, so a closed window that was
    // activated stops counting.
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    owner->toplevels.remove_if([&](const Toplevel& t) { return t.handle == handle; });
    owner->Settle();
}
void OnParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

// The entries follow the protocol's event order: title, app_id, output_enter, output_leave, state,
// done, closed, parent. OnOutput serves both output events.
const zwlr_foreign_toplevel_handle_v1_listener kToplevelListener = {
    OnTitle, OnAppId, OnOutput, OnOutput, OnState, OnDone, OnClosed, OnParent,
};

void OnToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* state = static_cast<State*>(data);
    // emplace_back gives a reference into the list whose address stays valid until OnClosed or
    // ~State removes it.
    Toplevel& toplevel = state->toplevels.emplace_back();
    toplevel.owner = state;
    toplevel.handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, &toplevel);
}
void OnFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager)
{
    auto* state = static_cast<State*>(data);
    // After "finished" the compositor sends nothing more on the manager. Clearing the pointer
    // keeps ~State from destroying it a second time.
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    state->manager = nullptr;
}

const zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {OnToplevel, OnFinished};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* state = static_cast<State*>(data);
    // Binds only the first manager offered. The version is the lower of the compositor's and 3, so
    // events newer than the listener table are never sent.
    if (state->manager || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
        return;
    state->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kManagerVersion)));
    zwlr_foreign_toplevel_manager_v1_add_listener(state->manager, &kManagerListener, state);
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

} // namespace

CWlrootsFocusBackend::CWlrootsFocusBackend() = default;

CWlrootsFocusBackend::~CWlrootsFocusBackend()
{
    Stop();
}

bool CWlrootsFocusBackend::Start(Report report)
{
    Stop();
    auto state = std::make_unique<State>();
    state->display = wl_display_connect(nullptr);
    if (!state->display) {
        problem_ = "no Wayland compositor to follow";
        return false;
    }
    state->registry = wl_display_get_registry(state->display);
    wl_registry_add_listener(state->registry, &kRegistryListener, state.get());
    // The roundtrip delivers the registry's globals and so binds the manager. A compositor without
    // it fails here, before any thread exists.
    wl_display_roundtrip(state->display);
    if (!state->manager) {
        problem_ = "the compositor does not tell which window has the focus (no wlroots toplevel protocol)";
        return false;
    }
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        problem_ = "no event for the focus thread";
        return false;
    }
    // The toplevels as they are now, reported from the thread once it runs.
    state->report = std::move(report);
    state_ = std::move(state);
    problem_.clear();
    displayLost_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void CWlrootsFocusBackend::Run()
{
    State& state = *state_;
    // A second roundtrip, on the thread, receives the toplevels the compositor announces after the
    // bind. If none produced a report, the empty state is reported so the owner always hears once.
    wl_display_roundtrip(state.display);
    if (!state.reported)
        state.Settle();
    const int fd = wl_display_get_fd(state.display);
    for (;;) {
        // libwayland's read protocol: prepare_read fails while events are already queued, so those
        // are dispatched first. A successful prepare must then be ended by read_events or
        // cancel_read.
        while (wl_display_prepare_read(state.display) != 0)
            wl_display_dispatch_pending(state.display);
        wl_display_flush(state.display);
        pollfd fds[2] = {{stopFd_, POLLIN, 0}, {fd, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        // A poll error (such as an interrupted call) and a stop both cancel the prepared read. An
        // error retries the loop; a stop ends the thread.
        if (ready < 0 || fds[0].revents != 0) {
            wl_display_cancel_read(state.display);
            if (ready < 0)
                continue;
            return;
        }
        // A failed read or dispatch means the connection broke. displayLost_ then makes Problem
        // report it, and the thread ends.
        if (wl_display_read_events(state.display) < 0 || wl_display_dispatch_pending(state.display) < 0) {
            platform::DebugOutput("focus watcher: the Wayland compositor went away\n");
            displayLost_ = true;
            return;
        }
    }
}

void CWlrootsFocusBackend::Stop()
{
    if (thread_.joinable()) {
        // Writing to the eventfd wakes the thread's poll. Joining comes before closing the fd and
        // freeing the state, because the thread uses both.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    if (stopFd_ >= 0)
        close(stopFd_);
    stopFd_ = -1;
    state_.reset();
}

std::string CWlrootsFocusBackend::Problem() const
{
    // A lost connection takes precedence over the reason kept from Start.
    return displayLost_ ? "the Wayland compositor went away" : problem_;
}
