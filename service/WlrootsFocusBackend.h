#pragma once
// CWlrootsFocusBackend: the focus on a wlroots compositor (sway, Hyprland, labwc, river, Wayfire) through
// zwlr_foreign_toplevel_manager_v1: every toplevel's application id and state, the focused one being
// the toplevel whose state holds "activated". A connection and a thread of its own ($WAYLAND_DISPLAY)
// dispatch the compositor's events; it reports from that thread, after each "done" that changes which
// program is activated, and ends at Stop (its wait also watches a stop event).

#include "service/FocusBackend.h"

#include <atomic>
#include <memory>
#include <thread>

class CWlrootsFocusBackend : public IFocusBackend
{
public:
    CWlrootsFocusBackend();
    ~CWlrootsFocusBackend() override;

    std::string_view Name() const override { return "wlroots"; }
    // False when there is no compositor, or it does not offer the protocol.
    bool Start(Report report) override;
    void Stop() override;
    std::string Problem() const override;

    struct State; // the connection and the toplevels (the protocol's listeners reach it)

private:
    void Run();

    std::unique_ptr<State> state_;
    int stopFd_ = -1;
    std::thread thread_;
    std::string problem_;                  // UI thread
    std::atomic<bool> displayLost_{false}; // set by the thread
};
