#pragma once
// CAudioConfiguration: the audio configuration library's state behind its entry points. It offers the
// sound server's outputs and inputs as endpoints (the headset's own first), and answers the property
// calls on them:
// - the microphone's level and mute are the input's own volume and mute;
// - the monitor (the "AA" properties) is a loopback from the microphone to the headset's output, made
//   when the monitor is switched on and removed when it is switched off, with its own level;
// - the equaliser is a LADSPA ten-band equaliser the server runs as an output in front of the
//   headset's output; the headset's streams and the default output move to it while it is on, and
//   back when it is switched off. A band change loads the filter again with the new gains.
// Properties the machine cannot apply (voice changer, surround, noise cancellation, reverb) fail, and
// "GetSupportFeature" leaves them out. A filter or loopback left by an earlier run is taken over.
//
// Thread-safe: every call takes lock_ (owner: this object) for its whole length; the sound server is
// only reached through the session, whose own lock is taken inside it.

#include "devices/AudioConfAbi.h"
#include "tools/osconflib/EndpointRules.h"
#include "tools/osconflib/PulseSession.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace osconf {

class CAudioConfiguration
{
public:
    // Result codes (0 = success).
    static constexpr int kOk = 0;
    static constexpr int kNoServer = 1;
    static constexpr int kBadArgument = 2;
    static constexpr int kNoEndpoint = 3;
    static constexpr int kUnsupported = 4;
    static constexpr int kServerRefused = 5;

    static CAudioConfiguration& Instance();

    int Init();
    int UnInit();
    int CreateDeviceList();
    int GetDeviceCount(int deviceClass, uint32_t* count);
    int GetDeviceById(int deviceClass, int index, audioconf::DeviceRecord* record);
    int PropertyControl(const audioconf::DeviceRecord& record, const char* name, void** value,
                        void** parameter, int direction);

private:
    // One property call on a found endpoint.
    struct Call
    {
        std::string_view name;
        const OfferedEndpoint& endpoint;
        bool input;            // a microphone (source), else an output (sink)
        char* value;           // kPropertyBufferSize bytes
        const char* parameter; // null when none was given
        int direction;
    };
    using Handler = int (CAudioConfiguration::*)(const Call& call);
    struct Property
    {
        std::string_view name;
        Handler handler;
    };
    static const std::vector<Property>& Properties();

    CAudioConfiguration() = default;

    // Takes over an equaliser or monitor left loaded on the server.
    void AdoptModules();
    const OfferedEndpoint* FindEndpoint(const audioconf::DeviceRecord& record, bool& input) const;
    std::optional<EndpointInfo> Describe(const OfferedEndpoint& endpoint, bool input);
    // The output the monitor plays to: the headset's, or the first.
    const OfferedEndpoint* MonitorOutput() const;

    // Handlers.
    int Features(const Call& call);
    int VolumeRange(const Call& call);
    int Volume(const Call& call);
    int VolumeScalar(const Call& call);
    int Mute(const Call& call);
    int MonitorAvailable(const Call& call);
    int MonitorVolume(const Call& call);
    int MonitorVolumeScalar(const Call& call);
    int MonitorMute(const Call& call);
    int EqualiserSwitch(const Call& call);
    int EqualiserBand(const Call& call);
    int Unsupported(const Call& call);

    // Equaliser and monitor changes on the server.
    bool LoadEqualiser(const std::string& master);
    bool UnloadEqualiser();
    bool SetMonitorLevel(double level);
    bool StartMonitor(const std::string& source);
    bool StopMonitor();
    // Moves the streams of one output to another, but those of the modules of ours and of skip (the
    // filters' own streams play to the output beneath them).
    void MoveStreams(uint32_t from, uint32_t to, std::set<uint32_t> skip);
    std::optional<uint32_t> SinkIndex(const std::string& name);
    // The name of the sink a module made, which is not always the name it asked for.
    std::optional<std::string> SinkOfModule(uint32_t module);

    std::mutex lock_;
    CPulseSession session_;
    std::vector<OfferedEndpoint> outputs_;
    std::vector<OfferedEndpoint> inputs_;
    bool adopted_ = false;
    bool equaliserFailed_ = false;

    struct Equaliser
    {
        Bands bands{};
        std::optional<uint32_t> module;
        std::string sink;
        std::string master;
        int generation = 0;
    } equaliser_;
    struct Monitor
    {
        double level = 0.5;
        std::optional<uint32_t> module;
    } monitor_;
};

} // namespace osconf
