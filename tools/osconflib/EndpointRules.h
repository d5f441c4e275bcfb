#pragma once
// The audio configuration library's rules that need no sound server: which of the server's outputs and
// inputs it offers and in which order (the headset's own, by its maker's vendor id, first), the
// arguments of the equaliser filter and of the microphone monitor, and reading them back from a
// module's argument when a filter was left loaded by an earlier run.

#include "devices/AudioConfAbi.h"
#include "tools/osconflib/PulseSession.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace osconf {

// An endpoint the library offers: its record and the server's name for it.
struct OfferedEndpoint
{
    audioconf::DeviceRecord record;
    std::string name;
};

using Bands = std::array<int, audioconf::kBandCount>;

// Outputs the equaliser filter makes carry this prefix in their name; no output or input whose name
// starts with kOwnEndpointPrefix (the filters' and the microphone chain's) is offered.
inline constexpr std::string_view kEqualiserSinkPrefix = "orvant_headset_eq_";
inline constexpr std::string_view kOwnEndpointPrefix = "orvant_";
// The monitor loopback's stream carries this property.
inline constexpr std::string_view kMonitorRole = "orvant.role=monitor";
// The LADSPA plug-in the equaliser runs: a ten-band stereo equaliser at 31 Hz ... 16 kHz, gains in dB.
inline constexpr std::string_view kEqualiserPlugin = "caps";
inline constexpr std::string_view kEqualiserLabel = "Eq10X2";

// True when the endpoint carries the headset maker's vendor id.
bool IsHeadsetEndpoint(const EndpointInfo& endpoint);
// Outputs: the headset's first (type 1), then the others (type 4), in the server's order; the
// filters' own outputs left out.
std::vector<OfferedEndpoint> RankOutputs(const std::vector<EndpointInfo>& sinks);
// Inputs: microphones only (no monitors of outputs, none of the microphone chain's), the headset's
// first; all of type 2.
std::vector<OfferedEndpoint> RankInputs(const std::vector<EndpointInfo>& sources);

// module-ladspa-sink's argument for an equaliser output named sink over the output master.
std::string EqualiserArgument(const std::string& sink, const std::string& master, const Bands& bands);
// module-loopback's argument for the monitor from the microphone source to the output sink.
std::string MonitorArgument(const std::string& source, const std::string& sink);

// A value of a "key=value" module argument (quotes removed), if present.
std::optional<std::string> ArgumentValue(std::string_view argument, std::string_view key);
// The bands of a "control=" list; nothing unless it holds exactly the ten integers.
std::optional<Bands> ParseBands(std::string_view controls);

// The "GetSupportFeature" text of an endpoint with these features and equaliser bands.
std::string FeatureText(uint32_t features, int bands);

// Where the server looks for LADSPA plug-ins, and whether the equaliser's is among them.
bool EqualiserPluginInstalled();

} // namespace osconf
