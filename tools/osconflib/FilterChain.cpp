#include "tools/osconflib/FilterChain.h"

namespace osconf {

namespace {

constexpr std::string_view kPrefixes[CFilterChain::kStages] = {
    "orvant_headset_surround_",
    "orvant_headset_eq_",
    "orvant_headset_reverb_",
};
// A stage run by a process of its own names its playing stream after its sink.
constexpr std::string_view kOutputSuffix = "_output";
constexpr const char* kNodeName = "node.name";
// How long a new stage's sink may take to appear (PipeWire makes it after the module).
constexpr uint32_t kAppearLimitMs = 2000;

} // namespace

std::string_view CFilterChain::Prefix(Position position)
{
    return kPrefixes[position];
}

std::string CFilterChain::Head() const
{
    for (const Stage& s : stages_)
        if (s.made)
            return s.made->sink;
    return master_;
}

std::set<uint32_t> CFilterChain::Modules() const
{
    return ModulesFrom(kSurround);
}

std::set<uint32_t> CFilterChain::ModulesFrom(Position position) const
{
    std::set<uint32_t> modules;
    for (int p = position; p < kStages; ++p)
        if (stages_[p].made && stages_[p].made->module)
            modules.insert(*stages_[p].made->module);
    return modules;
}

std::set<std::string> CFilterChain::NodesFrom(Position position) const
{
    std::set<std::string> nodes;
    for (int p = position; p < kStages; ++p)
        if (stages_[p].made)
            nodes.insert(stages_[p].made->sink + std::string(kOutputSuffix));
    return nodes;
}

std::string CFilterChain::Downstream(Position position) const
{
    for (int p = position + 1; p < kStages; ++p)
        if (stages_[p].made)
            return stages_[p].made->sink;
    return master_;
}

std::optional<uint32_t> CFilterChain::SinkIndex(const std::string& name, uint32_t waitMs)
{
    if (const auto sink = session_.FindEndpoint(false, name, waitMs))
        return sink->index;
    return std::nullopt;
}

void CFilterChain::MoveStreams(const std::string& fromName, const std::string& toName,
                               const std::set<uint32_t>& skip, const std::set<std::string>& skipNodes)
{
    const auto from = SinkIndex(fromName, 0);
    const auto to = SinkIndex(toName, kAppearLimitMs);
    const auto streams = session_.SinkInputs();
    if (!from || !to || !streams)
        return;
    for (const StreamInfo& s : *streams) {
        if (s.sink != *from || skip.contains(s.ownerModule) || foreign_.contains(s.ownerModule))
            continue;
        const auto node = s.properties.find(kNodeName);
        if (node != s.properties.end() && skipNodes.contains(node->second))
            continue;
        session_.MoveSinkInput(s.index, *to);
    }
}

void CFilterChain::Adopt(Position position, const Made& made, const std::string& master, const Maker& maker)
{
    Stage& stage = stages_[position];
    if (stage.made) {
        // A second copy: the later one (the server lists modules in the order they came, and an earlier
        // one may be a copy whose removal the server has not finished) stays; what plays into the
        // earlier one goes to it.
        const Made earlier = *stage.made;
        MoveStreams(earlier.sink, made.sink,
                    earlier.module ? std::set<uint32_t>{*earlier.module} : std::set<uint32_t>{},
                    {earlier.sink + std::string(kOutputSuffix)});
        maker.unload(earlier);
    }
    master_ = master;
    stage.made = made;
    stage.generation = made.sink.ends_with('1') ? 1 : 0;
}

bool CFilterChain::Load(Position position, const std::string& master, const Maker& maker)
{
    if (master_ != master && Head() != master_) {
        // The chain belongs to another output: it is taken down first.
        for (int p = kSurround; p < kStages; ++p)
            if (stages_[p].made && !Unload(static_cast<Position>(p), maker))
                return false;
    }
    master_ = master;
    Stage& stage = stages_[position];
    const std::string previousHead = Head();
    const std::string downstream = Downstream(position);
    const std::string asked = std::string(Prefix(position)) + (stage.generation % 2 ? "2" : "1");
    const auto made = maker.load(asked, downstream);
    if (!made)
        return false;
    const std::optional<Made> old = stage.made;
    // What flowed into this place of the chain now flows into the new stage: the stage's old sink, or,
    // for a new stage, the sink downstream (the upstream stage's stream, or what plays on the headset).
    std::set<uint32_t> skip = ModulesFrom(position);
    if (made->module)
        skip.insert(*made->module);
    std::set<std::string> skipNodes = NodesFrom(position);
    skipNodes.insert(made->sink + std::string(kOutputSuffix));
    MoveStreams(old ? old->sink : downstream, made->sink, skip, skipNodes);
    stage.made = made;
    ++stage.generation;
    if (session_.DefaultSinkName().value_or("") == previousHead)
        session_.SetDefaultSink(Head());
    if (old)
        maker.unload(*old);
    return true;
}

bool CFilterChain::Unload(Position position, const Maker& maker)
{
    Stage& stage = stages_[position];
    if (!stage.made)
        return true;
    const Made made = *stage.made;
    const std::string downstream = Downstream(position);
    MoveStreams(made.sink, downstream, made.module ? std::set<uint32_t>{*made.module} : std::set<uint32_t>{},
                {made.sink + std::string(kOutputSuffix)});
    const bool wasDefault = session_.DefaultSinkName().value_or("") == made.sink;
    if (!maker.unload(made))
        return false;
    stage.made.reset();
    if (wasDefault)
        session_.SetDefaultSink(Head());
    return true;
}

} // namespace osconf
