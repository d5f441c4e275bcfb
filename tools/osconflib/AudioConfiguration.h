#pragma once
// CAudioConfiguration: the audio configuration library's state behind its entry points. It offers the
// sound server's outputs and inputs as endpoints (the headset's own first), and answers the property
// calls on them:
// - the microphone's level and mute are the input's own volume and mute;
// - the monitor (the "AA" properties) is a loopback from the microphone to the headset's output, made
//   when the monitor is switched on and removed when it is switched off, with its own level;
// - the output's filters (virtual surround, the ten-band equaliser, the reverb) are one chain of
//   outputs in front of the headset's output (CFilterChain); the headset's streams and the default
//   output move to it while a filter is on, and back when the last is switched off. A band, room or
//   environment change loads that one filter again;
// - the microphone's filters (noise cancellation, the voice changer) make an input of their own that
//   programs record from (CMicChain); the microphone itself stays as it is.
// Each takes the route the running server offers (EffectRules.h). What the machine cannot apply
// fails, "GetSupportFeature" leaves it out and "GetUnavailableReason" says why. Filters and loopbacks
// left by an earlier run are taken over, never doubled.
//
// Thread-safe: every call takes lock_ (owner: this object) for its whole length; the sound server is
// only reached through the session, whose own lock is taken inside it.

#include "devices/AudioConfAbi.h"
#include "tools/osconflib/EffectRules.h"
#include "tools/osconflib/EndpointRules.h"
#include "tools/osconflib/FilterChain.h"
#include "tools/osconflib/MicChain.h"
#include "tools/osconflib/PulseSession.h"
#include "tools/osconflib/SurroundProcess.h"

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
    int ReverbSwitch(const Call& call);
    int ReverbSetting(const Call& call);
    int SurroundSwitch(const Call& call);
    int VoiceSwitch(const Call& call);
    int VoiceSelection(const Call& call);
    int NoiseSwitch(const Call& call);
    int UnavailableReason(const Call& call);
    int Unsupported(const Call& call);

    // What the server and the machine offer (looked at when the devices are listed).
    void LearnServer();
    // Loads or removes one filter of the output chain in front of master.
    int SwitchOutputStage(CFilterChain::Position position, bool on, const std::string& master);
    CFilterChain::Maker MakerOf(CFilterChain::Position position);
    bool SetMonitorLevel(double level);
    bool StartMonitor(const std::string& source);
    bool StopMonitor();
    // The name of the sink a module made, which is not always the name it asked for.
    std::optional<std::string> SinkOfModule(uint32_t module);
    // The modules the output chain must leave where they play (the monitor, the microphone chain).
    void TellForeignModules();

    std::mutex lock_;
    CPulseSession session_;
    std::vector<OfferedEndpoint> outputs_;
    std::vector<OfferedEndpoint> inputs_;
    bool adopted_ = false;
    bool equaliserFailed_ = false;
    ServerKind kind_ = ServerKind::PulseAudio;
    Reasons missing_;
    std::string hrir_;

    CFilterChain chain_{session_};
    CMicChain mic_{session_};
    CSurroundProcess surroundProcess_{session_};
    Bands bands_{};
    int environment_ = 0;
    int roomSize_ = 50;
    int voiceSelection_ = 0;
    struct Monitor
    {
        double level = 0.5;
        std::optional<uint32_t> module;
    } monitor_;
};

} // namespace osconf
