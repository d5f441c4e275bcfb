#include "tools/osconflib/MicChain.h"

#include "tools/osconflib/EndpointRules.h"

#include <algorithm>
#include <chrono>

namespace osconf {

namespace {

constexpr const char* kNullSink = "module-null-sink";
constexpr const char* kRemapSource = "module-remap-source";
constexpr const char* kLoopback = "module-loopback";
constexpr const char* kEchoCancel = "module-echo-cancel";
constexpr const char* kLadspaSink = "module-ladspa-sink";
constexpr const char* kLadspaSource = "module-ladspa-source";
constexpr const char* kRoleKey = "orvant.role";
constexpr const char* kFeedRole = "micfeed";
// How long a new loopback's streams may take to appear.
constexpr int kStreamLimitMs = 2000;

std::string Alternate(std::string_view prefix, int generation)
{
    return std::string(prefix) + (generation % 2 ? "2" : "1");
}

} // namespace

std::set<uint32_t> CMicChain::Modules() const
{
    std::set<uint32_t> modules;
    for (const Piece* p : {&mix_, &visible_, &feed_, &noise_, &voice_})
        if (p->module)
            modules.insert(*p->module);
    return modules;
}

std::optional<uint32_t> CMicChain::IndexOf(bool source, const std::string& name)
{
    // What the feed moves to may be a filter the server is still making.
    if (const auto endpoint = session_.FindEndpoint(source, name, kStreamLimitMs))
        return endpoint->index;
    return std::nullopt;
}

std::string CMicChain::MadeName(uint32_t module, bool source, const std::string& asked)
{
    if (const auto list = source ? session_.Sources() : session_.Sinks())
        for (const EndpointInfo& e : *list)
            if (e.ownerModule == module && !e.monitor)
                return e.name;
    return asked;
}

bool CMicChain::Unload(Piece& piece)
{
    if (!piece.module)
        return true;
    if (!session_.UnloadModule(*piece.module))
        return false;
    piece.module.reset();
    // A later filter may take the same name: the old one is gone first (PipeWire removes it a moment
    // after its module). The mix and a PulseAudio voice are outputs, the rest inputs.
    const bool output = &piece == &mix_ || (&piece == &voice_ && voiceKind_ == ServerKind::PulseAudio);
    if (!piece.name.empty())
        session_.WaitUntilGone(!output, piece.name, kStreamLimitMs);
    return true;
}

void CMicChain::Adopt(const std::vector<ModuleInfo>& modules, ServerKind kind)
{
    voiceKind_ = kind;
    for (const ModuleInfo& m : modules) {
        Piece* piece = nullptr;
        std::string name;
        const auto value = [&m](const char* key) { return ArgumentValue(m.argument, key).value_or(""); };
        if (m.name == kNullSink && value("sink_name") == kMicMix) {
            piece = &mix_;
            name = value("sink_name");
        } else if (m.name == kRemapSource && value("source_name") == kMicEffectsSource) {
            piece = &visible_;
            name = value("source_name");
        } else if (m.name == kLoopback && m.argument.find(kMicFeedRole) != std::string::npos) {
            piece = &feed_;
        } else if (m.name == kEchoCancel && value("source_name").starts_with(kNoiseSourcePrefix)) {
            piece = &noise_;
            name = value("source_name");
            microphone_ = value("source_master");
        } else if ((m.name == kLadspaSink && value("sink_name").starts_with(kVoicePrefix)) ||
                   (m.name == kLadspaSource && value("source_name").starts_with(kVoicePrefix))) {
            piece = &voice_;
            name = m.name == kLadspaSink ? value("sink_name") : value("source_name");
            voice_.selection = VoiceSelectionOf(value("label"), value("control")).value_or(0);
            voiceKind_ = m.name == kLadspaSink ? ServerKind::PulseAudio : ServerKind::PipeWire;
        }
        if (!piece)
            continue;
        if (piece->module) {
            // A second copy of a piece: the earlier one goes (it may be one the server is still
            // removing); the later is the one in use.
            session_.UnloadModule(*piece->module);
        }
        piece->module = m.index;
        piece->name = name;
        piece->generation = name.ends_with('1') ? 1 : 0;
    }
    if (!noise_.module && !voice_.module) {
        // Pieces without a filter are what a run that ended half-way left: removed.
        for (Piece* p : {&feed_, &visible_, &mix_})
            Unload(*p);
    }
}

std::string CMicChain::Upstream(const std::string& microphone) const
{
    return noise_.module ? noise_.name : microphone;
}

std::optional<StreamInfo> CMicChain::FeedStream(bool recording)
{
    // PipeWire makes a loopback's streams a moment after the module: they are waited for.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStreamLimitMs);
    for (;;) {
        const auto streams = recording ? session_.SourceOutputs() : session_.SinkInputs();
        if (!streams)
            return std::nullopt;
        for (const StreamInfo& s : *streams) {
            const auto role = s.properties.find(kRoleKey);
            if ((feed_.module && s.ownerModule == *feed_.module) ||
                (role != s.properties.end() && role->second == kFeedRole))
                return s;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (!feed_.module || left.count() <= 0)
            return std::nullopt;
        session_.WaitForChange(static_cast<uint32_t>(left.count()));
    }
}

bool CMicChain::MoveFeed(bool recording, const std::string& to)
{
    const auto index = IndexOf(recording, to);
    auto stream = FeedStream(recording);
    if (!stream || !index)
        return false;
    if (stream->sink == *index)
        return true;
    if (!(recording ? session_.MoveSourceOutput(stream->index, *index)
                    : session_.MoveSinkInput(stream->index, *index)))
        return false;
    // PipeWire links the stream anew a moment after it acknowledged the move; the filter it left may
    // only go once it has.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStreamLimitMs);
    while ((stream = FeedStream(recording)) && stream->sink != *index) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        session_.WaitForChange(static_cast<uint32_t>(left.count()));
    }
    return stream.has_value();
}

bool CMicChain::MoveFeedSource(const std::string& source)
{
    return MoveFeed(true, source);
}

bool CMicChain::MoveFeedSink(const std::string& sink)
{
    return MoveFeed(false, sink);
}

bool CMicChain::EnsureBase(const std::string& microphone)
{
    microphone_ = microphone;
    if (!mix_.module) {
        mix_.module = session_.LoadModule(kNullSink, MicMixArgument());
        if (!mix_.module)
            return false;
        mix_.name = MadeName(*mix_.module, false, std::string(kMicMix));
    }
    if (!visible_.module) {
        visible_.module = session_.LoadModule(kRemapSource, MicEffectsSourceArgument());
        if (!visible_.module)
            return false;
        visible_.name = MadeName(*visible_.module, true, std::string(kMicEffectsSource));
        if (session_.Server().value_or(ServerInfo{}).defaultSource == microphone &&
            session_.FindEndpoint(true, visible_.name, kStreamLimitMs))
            session_.SetDefaultSource(visible_.name);
    }
    if (!feed_.module) {
        const bool voiceSink = voice_.module && voiceKind_ == ServerKind::PulseAudio;
        const bool voiceSource = voice_.module && voiceKind_ == ServerKind::PipeWire;
        const std::string source = voiceSource ? voice_.name : Upstream(microphone);
        const std::string sink = voiceSink ? voice_.name : mix_.name;
        // A loopback whose input is not there yet would record from the default input (PipeWire makes a
        // filter's input a moment after its module): both ends are waited for.
        if (!session_.FindEndpoint(true, source, kStreamLimitMs) ||
            !session_.FindEndpoint(false, sink, kStreamLimitMs))
            return false;
        feed_.module = session_.LoadModule(kLoopback, MicFeedArgument(source, sink));
        if (!feed_.module)
            return false;
    }
    return true;
}

void CMicChain::RemoveBaseWhenIdle(const std::string& microphone)
{
    if (noise_.module || voice_.module)
        return;
    if (session_.Server().value_or(ServerInfo{}).defaultSource == visible_.name)
        session_.SetDefaultSource(microphone.empty() ? microphone_ : microphone);
    for (Piece* p : {&feed_, &visible_, &mix_})
        Unload(*p);
}

bool CMicChain::SetNoise(bool on, ServerKind kind, const std::string& microphone, const std::string& output)
{
    if (on == noise_.module.has_value())
        return true;
    Piece previous = noise_;
    if (on) {
        const std::string asked = Alternate(kNoiseSourcePrefix, noise_.generation);
        noise_.module = session_.LoadModule(kEchoCancel, NoiseArgument(kind, asked, microphone, output));
        if (!noise_.module)
            return false;
        noise_.name = MadeName(*noise_.module, true, asked);
        ++noise_.generation;
    } else {
        noise_.module.reset();
    }
    if (!EnsureBase(microphone))
        return false;
    // The filter that records from the microphone moves on to (or back from) the cleaned input.
    const bool moved = voice_.module && voiceKind_ == ServerKind::PipeWire
                           ? LoadVoice(voice_.selection, kind, microphone)
                           : MoveFeedSource(Upstream(microphone));
    if (!on) {
        if (!moved || !Unload(previous)) {
            noise_ = previous;
            return false;
        }
        RemoveBaseWhenIdle(microphone);
    }
    return moved;
}

bool CMicChain::SetVoice(std::optional<int> selection, ServerKind kind, const std::string& microphone)
{
    if (!selection) {
        if (!voice_.module)
            return true;
        const bool moved = voiceKind_ == ServerKind::PipeWire ? MoveFeedSource(Upstream(microphone))
                                                              : MoveFeedSink(mix_.name);
        if (!moved)
            return false;
        Piece previous = voice_;
        voice_.module.reset();
        Unload(previous);
        RemoveBaseWhenIdle(microphone);
        return true;
    }
    if (voice_.module && voice_.selection == *selection && voiceKind_ == kind)
        return EnsureBase(microphone);
    return LoadVoice(*selection, kind, microphone);
}

bool CMicChain::LoadVoice(int selection, ServerKind kind, const std::string& microphone)
{
    const std::optional<Piece> old = voice_.module ? std::optional<Piece>(voice_) : std::nullopt;
    const bool source = kind == ServerKind::PipeWire;
    // The PulseAudio voice plays into the mix, which comes first; PipeWire's records from the
    // microphone's last filter, and a new feed records from it at once.
    if (!source && !EnsureBase(microphone))
        return false;
    const std::string asked = Alternate(kVoicePrefix, voice_.generation);
    const auto module =
        session_.LoadModule(source ? kLadspaSource : kLadspaSink,
                            VoiceArgument(kind, asked, source ? Upstream(microphone) : mix_.name, selection));
    if (!module)
        return false;
    voiceKind_ = kind;
    voice_.module = module;
    voice_.name = MadeName(*module, source, asked);
    voice_.selection = selection;
    ++voice_.generation;
    const bool moved =
        EnsureBase(microphone) && (source ? MoveFeedSource(voice_.name) : MoveFeedSink(voice_.name));
    if (old) {
        Piece previous = *old;
        Unload(previous);
    }
    return moved;
}

} // namespace osconf
