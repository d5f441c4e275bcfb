#pragma once
// CMicChain: the microphone's filters as an input of their own that programs record from ("Headset
// microphone (effects)"), while the headset's microphone stays as it is and selectable:
//
//   microphone -> [noise cancellation] -> feed loopback -> [voice, PulseAudio] -> mix -> effects input
//                                       \-> [voice, PipeWire: a filtered input] -/
//
// The mix is a null output whose monitor module-remap-source offers as the effects input; the feed is
// a loopback from the last filtered input to the voice filter or the mix. Switching one filter loads
// that filter alone and moves the feed's stream; the chain exists while a filter is on, is removed when
// the last one is switched off, and is taken over (and never doubled) after a restart. While it exists
// it is the default input when the microphone was.
//
// Not thread-safe: the audio configuration calls it under its own lock.

#include "tools/osconflib/EffectRules.h"
#include "tools/osconflib/PulseSession.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace osconf {

class CMicChain
{
public:
    explicit CMicChain(CPulseSession& session) : session_(session) {}

    // Forgets every piece (the library starts again and takes the chain over anew).
    void Forget() { mix_ = visible_ = feed_ = noise_ = voice_ = Piece{}; }
    // Takes over what an earlier run left, removing second copies and a chain without a filter.
    void Adopt(const std::vector<ModuleInfo>& modules, ServerKind kind);

    bool NoiseOn() const { return noise_.module.has_value(); }
    std::optional<int> Voice() const
    {
        return voice_.module ? std::optional<int>(voice_.selection) : std::nullopt;
    }
    std::set<uint32_t> Modules() const;

    // microphone: the headset's input; output: the headset's output (the echo canceller's reference).
    bool SetNoise(bool on, ServerKind kind, const std::string& microphone, const std::string& output);
    // selection 0-3, or nothing to switch the voice changer off.
    bool SetVoice(std::optional<int> selection, ServerKind kind, const std::string& microphone);

private:
    struct Piece
    {
        std::optional<uint32_t> module;
        std::string name;
        int generation = 0;
        int selection = 0;
    };
    bool EnsureBase(const std::string& microphone);
    // Loads the voice filter (again), moves the feed to it and removes the one before.
    bool LoadVoice(int selection, ServerKind kind, const std::string& microphone);
    void RemoveBaseWhenIdle(const std::string& microphone);
    // The input the feed (or the PipeWire voice filter) records from.
    std::string Upstream(const std::string& microphone) const;
    // The feed's playing or recording stream.
    std::optional<StreamInfo> FeedStream(bool recording);
    // Moves the feed's recording (or playing) stream and waits until the server has linked it there.
    bool MoveFeed(bool recording, const std::string& to);
    bool MoveFeedSource(const std::string& source);
    bool MoveFeedSink(const std::string& sink);
    std::optional<uint32_t> IndexOf(bool source, const std::string& name);
    // The name of the sink or source a module made.
    std::string MadeName(uint32_t module, bool source, const std::string& asked);
    bool Unload(Piece& piece);

    CPulseSession& session_;
    Piece mix_;
    Piece visible_;
    Piece feed_;
    Piece noise_;
    Piece voice_;
    ServerKind voiceKind_ = ServerKind::PulseAudio;
    std::string microphone_;
};

} // namespace osconf
