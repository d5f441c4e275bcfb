#include "tools/osconflib/AudioConfiguration.h"

#include <pulse/def.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace osconf {

namespace {

constexpr const char* kLadspaModule = "module-ladspa-sink";
constexpr const char* kLoopbackModule = "module-loopback";
constexpr std::string_view kBandPrefix = "EQ_Slider";
// Gains the equaliser plug-in accepts, in dB.
constexpr int kMinGain = -48;
constexpr int kMaxGain = 24;

int32_t IntOf(const char* buffer)
{
    int32_t value = 0;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

float FloatOf(const char* buffer)
{
    float value = 0;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

template <class... Args>
int Answer(char* value, const char* format, Args... args)
{
    std::snprintf(value, audioconf::kPropertyBufferSize, format, args...);
    return CAudioConfiguration::kOk;
}

pa_volume_t VolumeOfLevel(double level)
{
    level = std::clamp(level, 0.0, 1.5);
    return static_cast<pa_volume_t>(std::lround(level * PA_VOLUME_NORM));
}

} // namespace

CAudioConfiguration& CAudioConfiguration::Instance()
{
    static CAudioConfiguration configuration;
    return configuration;
}

const std::vector<CAudioConfiguration::Property>& CAudioConfiguration::Properties()
{
    using C = CAudioConfiguration;
    static const std::vector<Property> properties = [] {
        std::vector<Property> list = {
            {"GetSupportFeature", &C::Features},
            {"GetMaxVol", &C::VolumeRange},
            {"GetMinVol", &C::VolumeRange},
            {"GetVolStep", &C::VolumeRange},
            {"VolumeControl", &C::Volume},
            {"VolumeScalarControl", &C::VolumeScalar},
            {"MuteControl", &C::Mute},
            {"GetAAMaxVol", &C::MonitorAvailable},
            {"GetAAMinVol", &C::MonitorAvailable},
            {"GetAAVolStep", &C::MonitorAvailable},
            {"AAVolumeControl", &C::MonitorVolume},
            {"AAVolumeScalarControl", &C::MonitorVolumeScalar},
            {"AAMuteControl", &C::MonitorMute},
            {"Enable_EQ_GFX", &C::EqualiserSwitch},
        };
        static const std::array<std::string, audioconf::kBandCount> bands = [] {
            std::array<std::string, audioconf::kBandCount> names;
            for (int b = 0; b < audioconf::kBandCount; ++b)
                names[static_cast<size_t>(b)] = std::string(kBandPrefix) + std::to_string(b + 1);
            return names;
        }();
        for (const std::string& band : bands)
            list.push_back({band, &C::EqualiserBand});
        return list;
    }();
    return properties;
}

// Entry points -------------------------------------------------------------------------------------------

int CAudioConfiguration::Init()
{
    std::lock_guard lock(lock_);
    return session_.Connect() ? kOk : kNoServer;
}

int CAudioConfiguration::UnInit()
{
    std::lock_guard lock(lock_);
    // The equaliser and the monitor stay on the server, as settings of the headset do.
    session_.Disconnect();
    outputs_.clear();
    inputs_.clear();
    adopted_ = false;
    return kOk;
}

int CAudioConfiguration::CreateDeviceList()
{
    std::lock_guard lock(lock_);
    if (!session_.Connect())
        return kNoServer;
    const auto sinks = session_.Sinks();
    const auto sources = session_.Sources();
    if (!sinks || !sources)
        return kNoServer;
    outputs_ = RankOutputs(*sinks);
    inputs_ = RankInputs(*sources);
    if (!adopted_)
        AdoptModules();
    return kOk;
}

int CAudioConfiguration::GetDeviceCount(int deviceClass, uint32_t* count)
{
    std::lock_guard lock(lock_);
    if (!count || (deviceClass != audioconf::kClassPlayback && deviceClass != audioconf::kClassCapture))
        return kBadArgument;
    *count =
        static_cast<uint32_t>(deviceClass == audioconf::kClassPlayback ? outputs_.size() : inputs_.size());
    return kOk;
}

int CAudioConfiguration::GetDeviceById(int deviceClass, int index, audioconf::DeviceRecord* record)
{
    std::lock_guard lock(lock_);
    const auto& list = deviceClass == audioconf::kClassPlayback ? outputs_ : inputs_;
    if (!record || index < 0 || static_cast<size_t>(index) >= list.size() ||
        (deviceClass != audioconf::kClassPlayback && deviceClass != audioconf::kClassCapture))
        return kBadArgument;
    *record = list[static_cast<size_t>(index)].record;
    return kOk;
}

int CAudioConfiguration::PropertyControl(const audioconf::DeviceRecord& record, const char* name,
                                         void** value, void** parameter, int direction)
{
    if (!name || !value || !*value || (direction != audioconf::kRead && direction != audioconf::kWrite))
        return kBadArgument;
    std::lock_guard lock(lock_);
    if (!session_.IsConnected())
        return kNoServer;
    bool input = false;
    const OfferedEndpoint* endpoint = FindEndpoint(record, input);
    if (!endpoint)
        return kNoEndpoint;
    const auto& properties = Properties();
    const auto property = std::find_if(properties.begin(), properties.end(),
                                       [name](const Property& p) { return p.name == name; });
    const Call call{name,
                    *endpoint,
                    input,
                    static_cast<char*>(*value),
                    parameter && *parameter ? static_cast<const char*>(*parameter) : nullptr,
                    direction};
    if (property == properties.end())
        return Unsupported(call);
    if (direction == audioconf::kRead)
        std::memset(call.value, 0, audioconf::kPropertyBufferSize);
    return (this->*property->handler)(call);
}

// Endpoints ----------------------------------------------------------------------------------------------

const OfferedEndpoint* CAudioConfiguration::FindEndpoint(const audioconf::DeviceRecord& record,
                                                         bool& input) const
{
    input = record.type == audioconf::kTypeMicrophone;
    const auto& list = input ? inputs_ : outputs_;
    const auto found = std::find_if(list.begin(), list.end(), [&record](const OfferedEndpoint& e) {
        return e.record.id == record.id && e.record.type == record.type;
    });
    return found == list.end() ? nullptr : &*found;
}

std::optional<EndpointInfo> CAudioConfiguration::Describe(const OfferedEndpoint& endpoint, bool input)
{
    const auto list = input ? session_.Sources() : session_.Sinks();
    if (!list)
        return std::nullopt;
    for (const EndpointInfo& e : *list)
        if (e.index == endpoint.record.id)
            return e;
    return std::nullopt;
}

const OfferedEndpoint* CAudioConfiguration::MonitorOutput() const
{
    return outputs_.empty() ? nullptr : &outputs_.front();
}

std::optional<uint32_t> CAudioConfiguration::SinkIndex(const std::string& name)
{
    if (const auto sinks = session_.Sinks())
        for (const EndpointInfo& s : *sinks)
            if (s.name == name)
                return s.index;
    return std::nullopt;
}

std::optional<std::string> CAudioConfiguration::SinkOfModule(uint32_t module)
{
    if (const auto sinks = session_.Sinks())
        for (const EndpointInfo& s : *sinks)
            if (s.ownerModule == module)
                return s.name;
    return std::nullopt;
}

void CAudioConfiguration::AdoptModules()
{
    const auto modules = session_.Modules();
    if (!modules)
        return;
    adopted_ = true;
    for (const ModuleInfo& m : *modules) {
        const auto sink = ArgumentValue(m.argument, "sink_name");
        if (m.name == kLadspaModule && sink && sink->starts_with(kEqualiserSinkPrefix)) {
            equaliser_.module = m.index;
            equaliser_.sink = SinkOfModule(m.index).value_or(*sink);
            equaliser_.master = ArgumentValue(m.argument, "sink_master").value_or("");
            equaliser_.generation = sink->ends_with('1') ? 1 : 0;
            if (const auto bands = ParseBands(ArgumentValue(m.argument, "control").value_or("")))
                equaliser_.bands = *bands;
        } else if (m.name == kLoopbackModule && m.argument.find(kMonitorRole) != std::string::npos) {
            monitor_.module = m.index;
        }
    }
    if (!monitor_.module)
        return;
    if (const auto streams = session_.SinkInputs())
        for (const StreamInfo& s : *streams)
            if (s.ownerModule == *monitor_.module)
                monitor_.level = static_cast<double>(pa_cvolume_avg(&s.volume)) / PA_VOLUME_NORM;
}

// Handlers -----------------------------------------------------------------------------------------------

int CAudioConfiguration::Unsupported(const Call&)
{
    return kUnsupported;
}

int CAudioConfiguration::Features(const Call& call)
{
    if (call.direction != audioconf::kRead)
        return kUnsupported;
    uint32_t features = audioconf::kFeatureVolume | audioconf::kFeatureMute;
    int bands = 0;
    if (call.input && MonitorOutput())
        features |= audioconf::kFeatureMonitor;
    if (!call.input && !equaliserFailed_ && EqualiserPluginInstalled()) {
        features |= audioconf::kFeatureEqualiser;
        bands = audioconf::kBandCount;
    }
    return Answer(call.value, "%s", FeatureText(features, bands).c_str());
}

int CAudioConfiguration::VolumeRange(const Call& call)
{
    if (call.direction != audioconf::kRead)
        return kUnsupported;
    // The range and step of the volume properties: the server's volume scale, in 1 % steps.
    const unsigned value = call.name.ends_with("MaxVol")   ? PA_VOLUME_NORM
                           : call.name.ends_with("MinVol") ? PA_VOLUME_MUTED
                                                           : PA_VOLUME_NORM / 100;
    return Answer(call.value, "%u", value);
}

int CAudioConfiguration::Volume(const Call& call)
{
    const auto info = Describe(call.endpoint, call.input);
    if (!info)
        return kNoEndpoint;
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%u", static_cast<unsigned>(pa_cvolume_avg(&info->volume)));
    pa_cvolume volume;
    const auto raw = static_cast<pa_volume_t>(std::clamp<int64_t>(IntOf(call.value), 0, PA_VOLUME_MAX));
    pa_cvolume_set(&volume, info->volume.channels, raw);
    const bool ok = call.input ? session_.SetSourceVolume(info->index, volume)
                               : session_.SetSinkVolume(info->index, volume);
    return ok ? kOk : kServerRefused;
}

int CAudioConfiguration::VolumeScalar(const Call& call)
{
    const auto info = Describe(call.endpoint, call.input);
    if (!info)
        return kNoEndpoint;
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%f", static_cast<double>(pa_cvolume_avg(&info->volume)) / PA_VOLUME_NORM);
    const float level = FloatOf(call.value);
    if (!std::isfinite(level))
        return kBadArgument;
    pa_cvolume volume;
    pa_cvolume_set(&volume, info->volume.channels, VolumeOfLevel(level));
    const bool ok = call.input ? session_.SetSourceVolume(info->index, volume)
                               : session_.SetSinkVolume(info->index, volume);
    return ok ? kOk : kServerRefused;
}

int CAudioConfiguration::Mute(const Call& call)
{
    const auto info = Describe(call.endpoint, call.input);
    if (!info)
        return kNoEndpoint;
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%d", info->muted ? 1 : 0);
    const bool muted = IntOf(call.value) != 0;
    const bool ok =
        call.input ? session_.SetSourceMute(info->index, muted) : session_.SetSinkMute(info->index, muted);
    return ok ? kOk : kServerRefused;
}

int CAudioConfiguration::MonitorAvailable(const Call& call)
{
    if (!call.input || !MonitorOutput())
        return kUnsupported;
    return VolumeRange(call);
}

int CAudioConfiguration::MonitorVolume(const Call& call)
{
    if (!call.input || !MonitorOutput())
        return kUnsupported;
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%u", static_cast<unsigned>(VolumeOfLevel(monitor_.level)));
    return SetMonitorLevel(static_cast<double>(IntOf(call.value)) / PA_VOLUME_NORM) ? kOk : kServerRefused;
}

int CAudioConfiguration::MonitorVolumeScalar(const Call& call)
{
    if (!call.input || !MonitorOutput())
        return kUnsupported;
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%f", monitor_.level);
    const float level = FloatOf(call.value);
    if (!std::isfinite(level))
        return kBadArgument;
    return SetMonitorLevel(level) ? kOk : kServerRefused;
}

int CAudioConfiguration::MonitorMute(const Call& call)
{
    if (!call.input || !MonitorOutput())
        return kUnsupported;
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%d", monitor_.module ? 0 : 1);
    const bool muted = IntOf(call.value) != 0;
    if (muted == !monitor_.module)
        return kOk;
    return (muted ? StopMonitor() : StartMonitor(call.endpoint.name)) ? kOk : kServerRefused;
}

int CAudioConfiguration::EqualiserSwitch(const Call& call)
{
    if (call.input)
        return kUnsupported;
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%d", equaliser_.module ? 1 : 0);
    const bool on = IntOf(call.value) != 0;
    if (!on)
        return !equaliser_.module || UnloadEqualiser() ? kOk : kServerRefused;
    if (equaliser_.module && equaliser_.master == call.endpoint.name)
        return kOk;
    if (equaliserFailed_ || !EqualiserPluginInstalled())
        return kUnsupported;
    if (equaliser_.module && !UnloadEqualiser())
        return kServerRefused;
    return LoadEqualiser(call.endpoint.name) ? kOk : kServerRefused;
}

int CAudioConfiguration::EqualiserBand(const Call& call)
{
    if (call.input)
        return kUnsupported;
    // "EQ_Slider" + 1-10.
    const int band = std::atoi(std::string(call.name.substr(kBandPrefix.size())).c_str()) - 1;
    if (band < 0 || band >= audioconf::kBandCount)
        return kBadArgument;
    int& gain = equaliser_.bands[static_cast<size_t>(band)];
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%d", gain);
    const int wanted = std::clamp(IntOf(call.value), kMinGain, kMaxGain);
    if (wanted == gain)
        return kOk;
    const int previous = gain;
    gain = wanted;
    // A filter in use is loaded again with the new gain.
    if (equaliser_.module && !LoadEqualiser(equaliser_.master)) {
        gain = previous;
        return kServerRefused;
    }
    return kOk;
}

// Server changes -----------------------------------------------------------------------------------------

void CAudioConfiguration::MoveStreams(uint32_t from, uint32_t to, std::set<uint32_t> ours)
{
    if (equaliser_.module)
        ours.insert(*equaliser_.module);
    if (monitor_.module)
        ours.insert(*monitor_.module);
    const auto streams = session_.SinkInputs();
    if (!streams)
        return;
    for (const StreamInfo& s : *streams)
        if (s.sink == from && !ours.contains(s.ownerModule))
            session_.MoveSinkInput(s.index, to);
}

bool CAudioConfiguration::LoadEqualiser(const std::string& master)
{
    // A change loads a second filter beside the first, moves the streams over and removes the first, so
    // that nothing playing is cut off.
    const std::string asked = std::string(kEqualiserSinkPrefix) + (equaliser_.generation % 2 ? "2" : "1");
    const auto module =
        session_.LoadModule(kLadspaModule, EqualiserArgument(asked, master, equaliser_.bands));
    if (!module) {
        if (!equaliser_.module)
            equaliserFailed_ = true;
        return false;
    }
    // The server renames a sink whose name is taken (a filter still being unloaded, or anyone's sink of
    // that name): the filter's sink is the one its module owns.
    const std::string sink = SinkOfModule(*module).value_or(asked);
    const std::string previous = equaliser_.module ? equaliser_.sink : master;
    const auto from = SinkIndex(previous);
    const auto to = SinkIndex(sink);
    const std::optional<uint32_t> oldModule = equaliser_.module;
    if (from && to)
        MoveStreams(*from, *to, {*module, oldModule.value_or(PA_INVALID_INDEX)});
    equaliser_.module = module;
    if (session_.DefaultSinkName().value_or("") == previous)
        session_.SetDefaultSink(sink);
    if (oldModule)
        session_.UnloadModule(*oldModule);
    equaliser_.sink = sink;
    equaliser_.master = master;
    ++equaliser_.generation;
    return true;
}

bool CAudioConfiguration::UnloadEqualiser()
{
    const auto from = SinkIndex(equaliser_.sink);
    const auto to = SinkIndex(equaliser_.master);
    if (from && to)
        MoveStreams(*from, *to, {});
    if (session_.DefaultSinkName().value_or("") == equaliser_.sink && !equaliser_.master.empty())
        session_.SetDefaultSink(equaliser_.master);
    if (!session_.UnloadModule(*equaliser_.module))
        return false;
    equaliser_.module.reset();
    equaliser_.sink.clear();
    return true;
}

bool CAudioConfiguration::SetMonitorLevel(double level)
{
    monitor_.level = std::clamp(level, 0.0, 1.5);
    if (!monitor_.module)
        return true;
    const auto streams = session_.SinkInputs();
    if (!streams)
        return false;
    for (const StreamInfo& s : *streams) {
        if (s.ownerModule != *monitor_.module)
            continue;
        pa_cvolume volume;
        pa_cvolume_set(&volume, s.volume.channels, VolumeOfLevel(monitor_.level));
        return session_.SetSinkInputVolume(s.index, volume);
    }
    return false;
}

bool CAudioConfiguration::StartMonitor(const std::string& source)
{
    const OfferedEndpoint* output = MonitorOutput();
    if (!output)
        return false;
    const auto module = session_.LoadModule(kLoopbackModule, MonitorArgument(source, output->name));
    if (!module)
        return false;
    monitor_.module = module;
    return SetMonitorLevel(monitor_.level);
}

bool CAudioConfiguration::StopMonitor()
{
    if (!session_.UnloadModule(*monitor_.module))
        return false;
    monitor_.module.reset();
    return true;
}

} // namespace osconf
