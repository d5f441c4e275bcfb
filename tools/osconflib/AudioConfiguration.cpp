#include "tools/osconflib/AudioConfiguration.h"

#include <pulse/def.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <utility>

namespace osconf {

namespace {

constexpr const char* kLadspaModule = "module-ladspa-sink";
constexpr const char* kSurroundModule = "module-virtual-surround-sink";
constexpr const char* kLoopbackModule = "module-loopback";
constexpr std::string_view kBandPrefix = "EQ_Slider";
// Gains the equaliser plug-in accepts, in dB.
constexpr int kMinGain = -48;
constexpr int kMaxGain = 24;
constexpr int kDefaultRoomSize = 50;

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
            {"Enable_RFX_GFX", &C::ReverbSwitch},
            {"RFX_ENVIRONMENT", &C::ReverbSetting},
            {"RFX_ROOMSIZE", &C::ReverbSetting},
            {"VirtualSurroundEffectControl", &C::SurroundSwitch},
            {"Enable_MAGICVOICE", &C::VoiceSwitch},
            {"MagicVoice_Selection", &C::VoiceSelection},
            {"Enable_ENC_LFX", &C::NoiseSwitch},
            {audioconf::kUnavailableReason, &C::UnavailableReason},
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
    // The filters and the monitor stay on the server, as settings of the headset do.
    session_.Disconnect();
    outputs_.clear();
    inputs_.clear();
    adopted_ = false;
    // What the server holds is taken over at the next start; the rest starts afresh, as in a new process.
    chain_.Forget();
    mic_.Forget();
    monitor_ = Monitor{};
    bands_ = {};
    environment_ = 0;
    roomSize_ = kDefaultRoomSize;
    voiceSelection_ = 0;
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
    LearnServer();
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

std::optional<std::string> CAudioConfiguration::SinkOfModule(uint32_t module)
{
    if (const auto sinks = session_.Sinks())
        for (const EndpointInfo& s : *sinks)
            if (s.ownerModule == module)
                return s.name;
    return std::nullopt;
}

void CAudioConfiguration::LearnServer()
{
    if (const auto server = session_.Server())
        kind_ = KindOfServer(server->name);
    hrir_ = FindHrir();
    missing_ = MissingReasons(kind_, hrir_);
}

void CAudioConfiguration::AdoptModules()
{
    const auto modules = session_.Modules();
    if (!modules)
        return;
    adopted_ = true;
    mic_.Adopt(*modules, kind_);
    voiceSelection_ = mic_.Voice().value_or(voiceSelection_);
    std::string master;
    const auto adoptStage = [&](CFilterChain::Position position, const CFilterChain::Made& made,
                                const std::string& sinkMaster) {
        if (master.empty() && !sinkMaster.starts_with(kOwnPrefix))
            master = sinkMaster;
        chain_.Adopt(position, made, master.empty() ? sinkMaster : master, MakerOf(position));
    };
    for (const ModuleInfo& m : *modules) {
        const auto sink = ArgumentValue(m.argument, "sink_name").value_or("");
        const std::string sinkMaster = ArgumentValue(m.argument, "sink_master").value_or("");
        const CFilterChain::Made made{m.index, SinkOfModule(m.index).value_or(sink)};
        if (m.name == kLadspaModule && sink.starts_with(CFilterChain::Prefix(CFilterChain::kEqualiser))) {
            if (const auto bands = ParseBands(ArgumentValue(m.argument, "control").value_or("")))
                bands_ = *bands;
            adoptStage(CFilterChain::kEqualiser, made, sinkMaster);
        } else if (m.name == kLadspaModule && sink.starts_with(CFilterChain::Prefix(CFilterChain::kReverb))) {
            if (const auto room = ParseReverbControls(ArgumentValue(m.argument, "control").value_or(""))) {
                environment_ = (*room)[0];
                roomSize_ = (*room)[1];
            }
            adoptStage(CFilterChain::kReverb, made, sinkMaster);
        } else if (m.name == kSurroundModule &&
                   sink.starts_with(CFilterChain::Prefix(CFilterChain::kSurround))) {
            adoptStage(CFilterChain::kSurround, made, sinkMaster);
        } else if (m.name == kLoopbackModule && m.argument.find(kMonitorRole) != std::string::npos) {
            if (monitor_.module)
                session_.UnloadModule(m.index);
            else
                monitor_.module = m.index;
        }
    }
    // PipeWire's surround is a process of ours, found by its sink.
    if (const auto sinks = session_.Sinks())
        for (const EndpointInfo& s : *sinks)
            if (s.name.starts_with(CFilterChain::Prefix(CFilterChain::kSurround)) &&
                CSurroundProcess::IsOurs(s.name))
                chain_.Adopt(CFilterChain::kSurround, {std::nullopt, s.name},
                             master.empty() && MonitorOutput() ? MonitorOutput()->name : master,
                             MakerOf(CFilterChain::kSurround));
    if (const auto streams = session_.SinkInputs(); streams && monitor_.module)
        for (const StreamInfo& s : *streams)
            if (s.ownerModule == *monitor_.module)
                monitor_.level = static_cast<double>(pa_cvolume_avg(&s.volume)) / PA_VOLUME_NORM;
    TellForeignModules();
}

void CAudioConfiguration::TellForeignModules()
{
    std::set<uint32_t> foreign = mic_.Modules();
    if (monitor_.module)
        foreign.insert(*monitor_.module);
    chain_.SetForeignModules(std::move(foreign));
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
    if (call.input) {
        if (MonitorOutput())
            features |= audioconf::kFeatureMonitor;
        if (missing_.voice.empty())
            features |= audioconf::kFeatureVoiceChanger;
        if (missing_.noise.empty() && MonitorOutput())
            features |= audioconf::kFeatureNoiseCancel;
    } else {
        if (!equaliserFailed_ && EqualiserPluginInstalled()) {
            features |= audioconf::kFeatureEqualiser;
            bands = audioconf::kBandCount;
        }
        if (missing_.reverb.empty())
            features |= audioconf::kFeatureReverb;
        if (missing_.surround.empty())
            features |= audioconf::kFeatureSurround;
    }
    return Answer(call.value, "%s", FeatureText(features, bands).c_str());
}

int CAudioConfiguration::UnavailableReason(const Call& call)
{
    if (call.direction != audioconf::kRead || !call.parameter)
        return kBadArgument;
    const auto bit = static_cast<uint32_t>(IntOf(call.parameter));
    const std::pair<uint32_t, const std::string*> reasons[] = {
        {audioconf::kFeatureVoiceChanger, &missing_.voice},
        {audioconf::kFeatureNoiseCancel, &missing_.noise},
        {audioconf::kFeatureReverb, &missing_.reverb},
        {audioconf::kFeatureSurround, &missing_.surround},
    };
    for (const auto& [feature, reason] : reasons)
        if (feature == bit)
            return Answer(call.value, "%s", reason->c_str());
    if (bit == audioconf::kFeatureEqualiser)
        return Answer(call.value, "%s",
                      equaliserFailed_ || !EqualiserPluginInstalled()
                          ? "the LADSPA equaliser (caps) is not installed or the server refused it"
                          : "");
    return kBadArgument;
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
        return Answer(call.value, "%d", chain_.IsOn(CFilterChain::kEqualiser) ? 1 : 0);
    const bool on = IntOf(call.value) != 0;
    if (on && chain_.IsOn(CFilterChain::kEqualiser) && chain_.Master() == call.endpoint.name)
        return kOk;
    if (on && (equaliserFailed_ || !EqualiserPluginInstalled()))
        return kUnsupported;
    const int result = SwitchOutputStage(CFilterChain::kEqualiser, on, call.endpoint.name);
    if (on && result != kOk && !chain_.IsOn(CFilterChain::kEqualiser))
        equaliserFailed_ = true;
    return result;
}

int CAudioConfiguration::EqualiserBand(const Call& call)
{
    if (call.input)
        return kUnsupported;
    // "EQ_Slider" + 1-10.
    const int band = std::atoi(std::string(call.name.substr(kBandPrefix.size())).c_str()) - 1;
    if (band < 0 || band >= audioconf::kBandCount)
        return kBadArgument;
    int& gain = bands_[static_cast<size_t>(band)];
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%d", gain);
    const int wanted = std::clamp(IntOf(call.value), kMinGain, kMaxGain);
    if (wanted == gain)
        return kOk;
    const int previous = gain;
    gain = wanted;
    // A filter in use is loaded again with the new gain; the chain's other filters stay.
    if (chain_.IsOn(CFilterChain::kEqualiser) &&
        SwitchOutputStage(CFilterChain::kEqualiser, true, chain_.Master()) != kOk) {
        gain = previous;
        return kServerRefused;
    }
    return kOk;
}

int CAudioConfiguration::ReverbSwitch(const Call& call)
{
    if (call.input || !missing_.reverb.empty())
        return kUnsupported;
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%d", chain_.IsOn(CFilterChain::kReverb) ? 1 : 0);
    const bool on = IntOf(call.value) != 0;
    if (on == chain_.IsOn(CFilterChain::kReverb) && (!on || chain_.Master() == call.endpoint.name))
        return kOk;
    return SwitchOutputStage(CFilterChain::kReverb, on, call.endpoint.name);
}

int CAudioConfiguration::ReverbSetting(const Call& call)
{
    if (call.input || !missing_.reverb.empty())
        return kUnsupported;
    const bool environment = call.name == "RFX_ENVIRONMENT";
    int& setting = environment ? environment_ : roomSize_;
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%d", setting);
    const int wanted = environment ? ClampEnvironment(IntOf(call.value)) : ClampRoomSize(IntOf(call.value));
    if (wanted == setting)
        return kOk;
    const int previous = setting;
    setting = wanted;
    if (chain_.IsOn(CFilterChain::kReverb) &&
        SwitchOutputStage(CFilterChain::kReverb, true, chain_.Master()) != kOk) {
        setting = previous;
        return kServerRefused;
    }
    return kOk;
}

int CAudioConfiguration::SurroundSwitch(const Call& call)
{
    if (call.input || !missing_.surround.empty())
        return kUnsupported;
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%d", chain_.IsOn(CFilterChain::kSurround) ? 1 : 0);
    const bool on = IntOf(call.value) != 0;
    if (on == chain_.IsOn(CFilterChain::kSurround) && (!on || chain_.Master() == call.endpoint.name))
        return kOk;
    return SwitchOutputStage(CFilterChain::kSurround, on, call.endpoint.name);
}

int CAudioConfiguration::VoiceSwitch(const Call& call)
{
    if (!call.input || !missing_.voice.empty())
        return kUnsupported;
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%d", mic_.Voice() ? 1 : 0);
    const bool on = IntOf(call.value) != 0;
    const bool ok =
        mic_.SetVoice(on ? std::optional<int>(voiceSelection_) : std::nullopt, kind_, call.endpoint.name);
    TellForeignModules();
    return ok ? kOk : kServerRefused;
}

int CAudioConfiguration::VoiceSelection(const Call& call)
{
    if (!call.input || !missing_.voice.empty())
        return kUnsupported;
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%d", mic_.Voice().value_or(voiceSelection_));
    const int selection = IntOf(call.value);
    if (selection < 0 || selection >= kVoiceEffects)
        return kBadArgument;
    voiceSelection_ = selection;
    if (!mic_.Voice())
        return kOk;
    const bool ok = mic_.SetVoice(selection, kind_, call.endpoint.name);
    TellForeignModules();
    return ok ? kOk : kServerRefused;
}

int CAudioConfiguration::NoiseSwitch(const Call& call)
{
    const OfferedEndpoint* output = MonitorOutput();
    if (!call.input || !missing_.noise.empty() || !output)
        return kUnsupported;
    if (call.direction == audioconf::kRead)
        return Answer(call.value, "%d", mic_.NoiseOn() ? 1 : 0);
    const bool ok = mic_.SetNoise(IntOf(call.value) != 0, kind_, call.endpoint.name, output->name);
    TellForeignModules();
    return ok ? kOk : kServerRefused;
}

// Server changes -----------------------------------------------------------------------------------------

CFilterChain::Maker CAudioConfiguration::MakerOf(CFilterChain::Position position)
{
    CFilterChain::Maker maker;
    const auto unloadModule = [this](const CFilterChain::Made& made) {
        if (!made.module)
            return surroundProcess_.Stop(made.sink);
        if (!session_.UnloadModule(*made.module))
            return false;
        // The next load may take its name: it is gone first (PipeWire removes it after the module).
        session_.WaitUntilGone(false, made.sink, CSurroundProcess::kLimitMs);
        return true;
    };
    maker.unload = unloadModule;
    const auto byModule =
        [this](const char* module,
               std::function<std::string(const std::string&, const std::string&)> argument) {
            return [this, module, argument](const std::string& name,
                                            const std::string& master) -> std::optional<CFilterChain::Made> {
                const auto index = session_.LoadModule(module, argument(name, master));
                if (!index)
                    return std::nullopt;
                return CFilterChain::Made{index, SinkOfModule(*index).value_or(name)};
            };
        };
    switch (position) {
    case CFilterChain::kEqualiser:
        maker.load = byModule(kLadspaModule, [this](const std::string& name, const std::string& master) {
            return EqualiserArgument(name, master, bands_);
        });
        break;
    case CFilterChain::kReverb:
        maker.load = byModule(kLadspaModule, [this](const std::string& name, const std::string& master) {
            return ReverbArgument(name, master, environment_, roomSize_);
        });
        break;
    case CFilterChain::kSurround:
        if (kind_ == ServerKind::PipeWire) {
            maker.load = [this](const std::string& name,
                                const std::string& master) -> std::optional<CFilterChain::Made> {
                if (!surroundProcess_.Start(name, master, hrir_))
                    return std::nullopt;
                return CFilterChain::Made{std::nullopt, name};
            };
        } else {
            maker.load =
                byModule(kSurroundModule, [this](const std::string& name, const std::string& master) {
                    return SurroundArgument(name, master, hrir_);
                });
        }
        break;
    case CFilterChain::kStages:
        break;
    }
    return maker;
}

int CAudioConfiguration::SwitchOutputStage(CFilterChain::Position position, bool on,
                                           const std::string& master)
{
    TellForeignModules();
    const CFilterChain::Maker maker = MakerOf(position);
    const bool ok = on ? chain_.Load(position, master, maker) : chain_.Unload(position, maker);
    return ok ? kOk : kServerRefused;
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
