/*
 * Picks one focus back end for the desktop, starts it with the owner's report function and keeps
 * it until Stop or the next Start. When no back end can be made or started, it keeps a sentence
 * saying why, and Problem returns that sentence instead of a back end's own.
 */
#include "service/FocusWatcher.h"

#include "platform/DebugOutput.h"
#include "service/DesktopFocusBackends.h"
#include "service/WlrootsFocusBackend.h"
#include "service/X11FocusBackend.h"

namespace {

// Maps the chosen kind to a new back end. None, or any value not listed, gives null, which Start
// treats as "nothing can follow the focus".
std::unique_ptr<IFocusBackend> MakeBackend(FocusBackendKind kind)
{
    switch (kind) {
    case FocusBackendKind::X11:
        return std::make_unique<CX11FocusBackend>();
    case FocusBackendKind::Wlroots:
        return std::make_unique<CWlrootsFocusBackend>();
    case FocusBackendKind::KWin:
        return std::make_unique<CKWinFocusBackend>();
    case FocusBackendKind::Gnome:
        return std::make_unique<CGnomeFocusBackend>();
    case FocusBackendKind::None:
        break;
    }
    return nullptr;
}

} // namespace

CFocusWatcher::CFocusWatcher() = default;

CFocusWatcher::~CFocusWatcher()
{
    Stop();
}

bool CFocusWatcher::Start(const DesktopFacts& facts, IFocusBackend::Report report)
{
    // Dropping the old back end first means at most one back end is running and reporting.
    Stop();
    kind_ = ChooseFocusBackend(facts);
    backend_ = MakeBackend(kind_);
    // This is the reason for when ChooseFocusBackend picked None; a back end that fails to start
    // replaces it below.
    problem_ = "this desktop does not tell which program has the focus";
    if (backend_ && !backend_->Start(std::move(report))) {
        // The back end's reason is read before it is freed and gets its name as a prefix, for
        // example "X11: no X11 display to follow".
        problem_ = std::string(FocusBackendName(kind_)) + ": " + backend_->Problem();
        backend_.reset();
        kind_ = FocusBackendKind::None;
    }
    if (backend_)
        platform::DebugPrintf("focus watcher: %s\n", std::string(FocusBackendName(kind_)).c_str());
    else
        platform::DebugPrintf("focus watcher: none (%s)\n", problem_.c_str());
    return backend_ != nullptr;
}

void CFocusWatcher::Stop()
{
    // The back end's Stop is called before it is destroyed, so it ends its own work first; kind_
    // and problem_ stay as they are.
    if (backend_)
        backend_->Stop();
    backend_.reset();
}

std::string CFocusWatcher::Name() const
{
    return std::string(FocusBackendName(kind_));
}

std::string CFocusWatcher::Problem() const
{
    // While a back end is held, its own Problem counts, so a display lost after a good start is
    // reported here.
    return backend_ ? backend_->Problem() : problem_;
}
