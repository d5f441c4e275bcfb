#pragma once
// The virtual surround on PipeWire: a filter-chain convolver run as a PipeWire client process of its
// own ("pipewire -c CONFIG"), because PipeWire's pulse server has no surround module. Like a module it
// outlives the program: its configuration and process id lie in $XDG_RUNTIME_DIR/orvant-audio/, named
// after its sink, so a later run finds it, and stopping it checks that the process id still belongs to
// that configuration before it is ended.

#include "tools/osconflib/PulseSession.h"

#include <string>

namespace osconf {

class CSurroundProcess
{
public:
    // How long the filter may take to appear on, or vanish from, the server.
    static constexpr uint32_t kLimitMs = 3000;

    explicit CSurroundProcess(CPulseSession& session) : session_(session) {}

    // Starts the filter with the sink node in front of master; true once the sink is on the server.
    bool Start(const std::string& node, const std::string& master, const std::string& hrir);
    // Ends the filter of that sink; true once it is gone.
    bool Stop(const std::string& node);
    // True when the sink is one this library started (its process id file names a running filter).
    static bool IsOurs(const std::string& node);

private:
    bool WaitForSink(const std::string& node, bool present);

    CPulseSession& session_;
};

} // namespace osconf
