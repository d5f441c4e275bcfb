#pragma once
// CFilterChain: an ordered chain of filters the sound server runs in front of one end point, each stage
// made by its own module (or, for PipeWire's surround, its own client process), so that changing one
// stage loads that stage alone again and leaves the others running.
//
// Output side: streams -> surround -> equaliser -> reverb -> headset output. Each stage is an output
// (sink) whose own stream plays to the next stage on, or to the headset; what played on the headset
// plays into the first stage on, and the default output follows.
//
// A change loads the new stage beside the old one, moves the streams over and removes the old one, so
// nothing playing is cut off; a stage left by an earlier run is taken over, and a second copy of a
// stage (a run that ended half-way through a change) is removed, so the chain is never doubled.
//
// Not thread-safe: the audio configuration calls it under its own lock.

#include "tools/osconflib/PulseSession.h"

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace osconf {

class CFilterChain
{
public:
    enum Position
    {
        kSurround,
        kEqualiser,
        kReverb,
        kStages,
    };

    // How a stage is made and removed. load gets the name to ask for and the output it plays to, and
    // returns the module (if any) and the name the sink really got.
    struct Made
    {
        std::optional<uint32_t> module;
        std::string sink;
    };
    struct Maker
    {
        std::function<std::optional<Made>(const std::string& name, const std::string& master)> load;
        std::function<bool(const Made& made)> unload;
    };

    explicit CFilterChain(CPulseSession& session) : session_(session) {}

    // The stage's sink name prefix (followed by 1 or 2, alternating with each load).
    static std::string_view Prefix(Position position);

    // Forgets every stage (the library starts again and takes the chain over anew).
    void Forget()
    {
        stages_ = {};
        master_.clear();
    }
    // Takes over a stage found on the server (a copy of it taken over before, an earlier one, is removed).
    void Adopt(Position position, const Made& made, const std::string& master, const Maker& maker);

    bool IsOn(Position position) const { return stages_[position].made.has_value(); }
    const std::string& Master() const { return master_; }
    // The head of the chain: what plays to the headset plays here.
    std::string Head() const;
    // The modules of every stage.
    std::set<uint32_t> Modules() const;

    // Loads the stage (again) in front of the headset output master; false when the server refused.
    bool Load(Position position, const std::string& master, const Maker& maker);
    // Removes the stage, its streams going on to the next stage on.
    bool Unload(Position position, const Maker& maker);

    // Streams that are not to be moved into the chain (the monitor, the microphone chain's).
    void SetForeignModules(std::set<uint32_t> modules) { foreign_ = std::move(modules); }

private:
    struct Stage
    {
        std::optional<Made> made;
        int generation = 0;
    };
    // The sink the stage's stream plays to: the next stage on, or the headset.
    std::string Downstream(Position position) const;
    std::optional<uint32_t> SinkIndex(const std::string& name, uint32_t waitMs);
    // Moves the streams on sink from to sink to, but those of skip and of the foreign modules.
    void MoveStreams(const std::string& from, const std::string& to, const std::set<uint32_t>& skip,
                     const std::set<std::string>& skipNodes);
    std::set<uint32_t> ModulesFrom(Position position) const;
    std::set<std::string> NodesFrom(Position position) const;

    CPulseSession& session_;
    std::array<Stage, kStages> stages_{};
    std::string master_;
    std::set<uint32_t> foreign_;
};

} // namespace osconf
