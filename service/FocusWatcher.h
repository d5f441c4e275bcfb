#pragma once
// CFocusWatcher: follows which program has the focus on the desktop the program runs on, through the
// one back end chosen at the start (FocusBackendChoice.h). The chosen back end is named in a debug line
// ("focus watcher: NAME") and by Name(); when none can work, Name() is "none" and Problem() says why.
// Reports come from the back end's thread or the UI thread's event loop: the owner's report function
// must be safe from any thread (the main window keeps the latest and posts itself a message).
//
// UI thread: Start, Stop, Name, Problem.

#include "service/FocusBackend.h"
#include "service/FocusBackendChoice.h"

#include <memory>
#include <string>

class CFocusWatcher
{
public:
    CFocusWatcher();
    ~CFocusWatcher();

    // Chooses the back end for the desktop and starts it; false when there is none that works.
    bool Start(const DesktopFacts& facts, IFocusBackend::Report report);
    void Stop();

    FocusBackendKind Kind() const { return kind_; }
    std::string Name() const;
    bool IsFollowing() const { return backend_ != nullptr; }
    // Empty while the focus is followed; else why not, for the user.
    std::string Problem() const;
    IFocusBackend* Backend() const { return backend_.get(); }

private:
    std::unique_ptr<IFocusBackend> backend_;
    FocusBackendKind kind_ = FocusBackendKind::None;
    std::string problem_;
};
