#pragma once
// CX11FocusBackend: the focus on an X11 desktop. The window manager names the active window in the root
// window's _NET_ACTIVE_WINDOW; the window's _NET_WM_PID leads to the process and its executable (for a
// window without one, the X server's own record of its local client's process, X-Resource 1.2), and
// its WM_CLASS (instance and class) names the program too, and alone where neither tells the process
// (a client of another machine). A thread of its own follows the root window's property changes;
// it reports from that thread and ends at Stop (its wait also watches a stop event).

#include "service/FocusBackend.h"

#include <atomic>
#include <memory>
#include <thread>

class CX11FocusBackend : public IFocusBackend
{
public:
    CX11FocusBackend();
    ~CX11FocusBackend() override;

    std::string_view Name() const override { return "X11"; }
    // Connects to $DISPLAY; false when there is no X server.
    bool Start(Report report) override;
    void Stop() override;
    std::string Problem() const override;

private:
    struct Connection;
    void Run(Report report);

    std::unique_ptr<Connection> connection_;
    int stopFd_ = -1;
    std::thread thread_;
    std::string problem_;                  // UI thread
    std::atomic<bool> displayLost_{false}; // set by the thread
};
