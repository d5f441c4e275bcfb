/*
 * Follows the focus on an X11 display. Start connects, looks up the atoms, checks for X-Resource
 * 1.2 and asks for property changes on the root window. It then starts a thread that reports the
 * current focus once. After that, it reads the active window again and reports it after each
 * change of _NET_ACTIVE_WINDOW. Connection::Focused turns that window into names from its process
 * and WM_CLASS, plus a title. Stop wakes the thread through an eventfd and joins it.
 */
#include "service/X11FocusBackend.h"

#include "platform/DebugOutput.h"
#include "service/ProcessNames.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// A reply of xcb, freed with it.
template <class T>
struct Reply
{
    // xcb allocates each reply with malloc, so free is the matching release; a null reply is
    // allowed.
    T* p = nullptr;
    explicit Reply(T* reply) : p(reply) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    // With only_if_exists set to 0 the atom is created if missing. A failed request gives
    // ATOM_NONE, which Property then treats as absent.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply.p ? reply.p->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The property's value as bytes; empty when it is missing.
std::string Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    if (property == XCB_ATOM_NONE)
        return {};
    // Asks for up to 1024 32-bit units (4096 bytes) from offset 0, so longer values are cut. A
    // reply whose type is NONE means the window has no such property.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
    if (!reply.p || reply.p->type == XCB_ATOM_NONE)
        return {};
    const int length = xcb_get_property_value_length(reply.p);
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.p)),
                       static_cast<size_t>(length));
}

// The process of a window's client as the X server knows it (X-Resource 1.2: local clients only);
// 0 when it does not say.
uint32_t ClientProcess(xcb_connection_t* c, xcb_window_t window)
{
    xcb_res_client_id_spec_t wanted{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    Reply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &wanted), nullptr));
    if (!reply.p)
        return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.p); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        // Takes the first returned value carrying the local-client-PID mask and a length of at
        // least 4; the server leaves that value out for clients that are not local.
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 && it.data->length >= 4)
            return *xcb_res_client_id_value_value(it.data);
    }
    return 0;
}

uint32_t Cardinal(const std::string& value)
{
    uint32_t number = 0;
    // Reads the first 32-bit value in the reply's byte order; a value shorter than 4 bytes gives
    // 0, which callers read as "none".
    if (value.size() >= sizeof number)
        std::memcpy(&number, value.data(), sizeof number);
    return number;
}

} // namespace

struct CX11FocusBackend::Connection
{
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t active = XCB_ATOM_NONE;
    xcb_atom_t pid = XCB_ATOM_NONE;
    xcb_atom_t name = XCB_ATOM_NONE;
    xcb_atom_t utf8 = XCB_ATOM_NONE;
    xcb_atom_t clientMachine = XCB_ATOM_NONE;
    bool serverKnowsProcesses = false; // X-Resource 1.2 or later

    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }

    FocusedProgram Focused() const
    {
        // No active window, or a missing property, gives window 0 and an empty FocusedProgram.
        const xcb_window_t window = Cardinal(Property(c, root, active, XCB_ATOM_WINDOW));
        FocusedProgram focused;
        if (window == 0)
            return focused;
        std::vector<std::string> names;
        // The process only counts on this machine: a remote window's number is another machine's.
        const uint32_t process = Cardinal(Property(c, window, pid, XCB_ATOM_CARDINAL));
        std::string machine = Property(c, window, clientMachine, XCB_ATOM_STRING);
        machine = machine.substr(0, machine.find('\0'));
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        // Decides where the process comes from. _NET_WM_PID counts only when WM_CLIENT_MACHINE is
        // empty or equals this host's name. Without a PID, the X server is asked if it supports
        // X-Resource 1.2. A PID from another machine adds no process name, leaving only WM_CLASS.
        if (process != 0 && (machine.empty() || machine == host))
            names.push_back(ExecutableNameOf(static_cast<long>(process)));
        else if (process == 0 && serverKnowsProcesses)
            names.push_back(ExecutableNameOf(static_cast<long>(ClientProcess(c, window))));
        // WM_CLASS: instance NUL class NUL.
        const std::string wmClass = Property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        // "xterm\0XTerm\0" gives "xterm" then "XTerm"; without a NUL the whole value is the
        // instance alone.
        const size_t split = wmClass.find('\0');
        names.push_back(wmClass.substr(0, split));
        if (split != std::string::npos) {
            const std::string rest = wmClass.substr(split + 1);
            names.push_back(rest.substr(0, rest.find('\0')));
        }
        focused.names = ProgramNames(names);
        focused.title = Property(c, window, name, utf8);
        // _NET_WM_NAME in UTF-8 comes first; the older WM_NAME is used when it is missing or
        // empty.
        if (focused.title.empty())
            focused.title = Property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        return focused;
    }
};

CX11FocusBackend::CX11FocusBackend() = default;

CX11FocusBackend::~CX11FocusBackend()
{
    Stop();
}

bool CX11FocusBackend::Start(Report report)
{
    Stop();
    auto connection = std::make_unique<Connection>();
    int screenNumber = 0;
    connection->c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection->c)) {
        problem_ = "no X11 display to follow";
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->c));
    // screenNumber comes from the display name, such as ":0.1". The roots are walked to that
    // screen to find its root window.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    connection->root = screens.data->root;
    connection->active = Atom(connection->c, "_NET_ACTIVE_WINDOW");
    connection->pid = Atom(connection->c, "_NET_WM_PID");
    connection->name = Atom(connection->c, "_NET_WM_NAME");
    connection->utf8 = Atom(connection->c, "UTF8_STRING");
    connection->clientMachine = XCB_ATOM_WM_CLIENT_MACHINE;
    // The extension data comes from the connection's setup. The version request asks for 1.2, and
    // serverKnowsProcesses is set only when the server answers with 1.2 or later.
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(connection->c, &xcb_res_id);
    if (res && res->present) {
        Reply<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(connection->c, xcb_res_query_version(connection->c, 1, 2), nullptr));
        connection->serverKnowsProcesses =
            version.p &&
            (version.p->server_major > 1 || (version.p->server_major == 1 && version.p->server_minor >= 2));
    }
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Property-change events on the root are what announce a new _NET_ACTIVE_WINDOW. The flush
    // sends the request before the thread starts waiting.
    xcb_change_window_attributes(connection->c, connection->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection->c);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        problem_ = "no event for the focus thread";
        return false;
    }
    connection_ = std::move(connection);
    problem_.clear();
    displayLost_ = false;
    // The report function is moved into the thread, which is its only user from here on.
    thread_ = std::thread([this, report = std::move(report)] { Run(report); });
    return true;
}

void CX11FocusBackend::Run(Report report)
{
    Connection& x = *connection_;
    // The current focus is reported once before any event, so the owner does not wait for the
    // first change.
    FocusedProgram last = x.Focused();
    report(last);
    const int fd = xcb_get_file_descriptor(x.c);
    for (;;) {
        // Events first: reading the window's properties may have queued some inside xcb, and the
        // descriptor will not wake the wait for those.
        bool changed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(x.c)) {
            // The high bit of response_type marks events sent by another client; masking it lets
            // those count too. Only changes to _NET_ACTIVE_WINDOW on the root set changed.
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
                changed = changed || (property->window == x.root && property->atom == x.active);
            }
            std::free(event);
        }
        if (xcb_connection_has_error(x.c)) {
            platform::DebugOutput("focus watcher: the X11 display went away\n");
            displayLost_ = true;
            return;
        }
        // Focused makes requests whose replies can bring queued events. Looping back drains those
        // before waiting, and an unchanged result is not reported.
        if (changed) {
            FocusedProgram now = x.Focused();
            if (now != last) {
                last = now;
                report(now);
            }
            continue;
        }
        pollfd fds[2] = {{stopFd_, POLLIN, 0}, {fd, POLLIN, 0}};
        // A failed poll, such as an interrupted call, goes round again. Readable data on the X
        // socket loops back to xcb_poll_for_event, which reads it.
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[0].revents != 0)
            return;
    }
}

void CX11FocusBackend::Stop()
{
    // The eventfd write wakes the thread's poll. Joining before closing the fd and freeing the
    // connection keeps the thread from using either after it is gone.
    if (thread_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    if (stopFd_ >= 0)
        close(stopFd_);
    stopFd_ = -1;
    connection_.reset();
}

std::string CX11FocusBackend::Problem() const
{
    // A lost display takes precedence over the reason kept from Start, which is empty after a good
    // start.
    return displayLost_ ? "the X11 display went away" : problem_;
}
