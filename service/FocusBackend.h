#pragma once
// IFocusBackend: one desktop's way of telling which program has the focus. A back end reports every
// change of the focused window (and the focus when it starts) through the report function, from a
// thread of its own or from the UI thread's event loop, as its class says; the report function must be
// safe to call from any thread.

#include "service/FocusedProgram.h"

#include <functional>
#include <string>
#include <string_view>

class IFocusBackend
{
public:
    using Report = std::function<void(const FocusedProgram&)>;

    virtual ~IFocusBackend() = default;
    // The back end's name as debug lines and the settings window show it ("X11", "wlroots", ...).
    virtual std::string_view Name() const = 0;
    // Starts following the focus; false (with Problem saying why) when the desktop does not offer what
    // it needs. UI thread.
    virtual bool Start(Report report) = 0;
    // Stops following; no report comes after it returns. UI thread.
    virtual void Stop() = 0;
    // Empty while it works; else what keeps it from working, for the user (the settings window and the
    // profile panel show it).
    virtual std::string Problem() const = 0;
    // Asks the desktop again what Problem says, where that can change (an extension turned on); the
    // answer may come later.
    virtual void Refresh() {}
};
