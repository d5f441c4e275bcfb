#include "tools/osconflib/EndpointRules.h"

#include "tools/osconflib/EffectRules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>

namespace osconf {

namespace {

constexpr const char* kVendorProperty = "device.vendor.id";

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string JoinBands(const Bands& bands)
{
    std::string text;
    for (size_t i = 0; i < bands.size(); ++i)
        text += (i ? "," : "") + std::to_string(bands[i]);
    return text;
}

template <class Take>
std::vector<OfferedEndpoint> Rank(const std::vector<EndpointInfo>& all, Take take, uint32_t headsetType,
                                  uint32_t otherType)
{
    std::vector<OfferedEndpoint> headset;
    std::vector<OfferedEndpoint> others;
    for (const EndpointInfo& e : all) {
        if (!take(e))
            continue;
        const bool own = IsHeadsetEndpoint(e);
        OfferedEndpoint offered{{e.index, own ? headsetType : otherType, e.card, audioconf::kFlagPresent},
                                e.name};
        (own ? headset : others).push_back(std::move(offered));
    }
    headset.insert(headset.end(), others.begin(), others.end());
    return headset;
}

} // namespace

bool IsHeadsetEndpoint(const EndpointInfo& endpoint)
{
    const auto vendor = endpoint.properties.find(kVendorProperty);
    return vendor != endpoint.properties.end() && SameText(vendor->second, audioconf::kHeadsetVendorId);
}

std::vector<OfferedEndpoint> RankOutputs(const std::vector<EndpointInfo>& sinks)
{
    return Rank(
        sinks, [](const EndpointInfo& e) { return !e.name.starts_with(kOwnEndpointPrefix); },
        audioconf::kTypeHeadsetOutput, audioconf::kTypeOtherOutput);
}

std::vector<OfferedEndpoint> RankInputs(const std::vector<EndpointInfo>& sources)
{
    return Rank(
        sources, [](const EndpointInfo& e) { return !e.monitor && !e.name.starts_with(kOwnEndpointPrefix); },
        audioconf::kTypeMicrophone, audioconf::kTypeMicrophone);
}

std::string EqualiserArgument(const std::string& sink, const std::string& master, const Bands& bands)
{
    return "sink_name=" + sink + " sink_master=" + master + " plugin=" + std::string(kEqualiserPlugin) +
           " label=" + std::string(kEqualiserLabel) + " control=" + JoinBands(bands) +
           " sink_properties=\"device.description='Headset equaliser'\"";
}

std::string MonitorArgument(const std::string& source, const std::string& sink)
{
    return "source=" + source + " sink=" + sink +
           " source_dont_move=true sink_dont_move=true latency_msec=20 "
           "sink_input_properties=\"media.name='Microphone "
           "monitor' " +
           std::string(kMonitorRole) + "\"";
}

std::optional<std::string> ArgumentValue(std::string_view argument, std::string_view key)
{
    const std::string pattern = std::string(key) + "=";
    size_t at = 0;
    while ((at = argument.find(pattern, at)) != std::string_view::npos) {
        if (at == 0 || argument[at - 1] == ' ')
            break;
        at += pattern.size();
    }
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = argument.substr(at + pattern.size());
    if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
        const char quote = rest.front();
        rest.remove_prefix(1);
        return std::string(rest.substr(0, rest.find(quote)));
    }
    return std::string(rest.substr(0, rest.find(' ')));
}

std::optional<Bands> ParseBands(std::string_view controls)
{
    Bands bands{};
    size_t count = 0;
    while (!controls.empty()) {
        const size_t comma = controls.find(',');
        const std::string_view piece = controls.substr(0, comma);
        double value = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (error != std::errc() || end != piece.data() + piece.size() || count >= bands.size())
            return std::nullopt;
        bands[count++] = static_cast<int>(value);
        if (comma == std::string_view::npos)
            break;
        controls.remove_prefix(comma + 1);
    }
    if (count != bands.size())
        return std::nullopt;
    return bands;
}

std::string FeatureText(uint32_t features, int bands)
{
    // Pieces 0, 4 and 6 carry the features, the band count and the interface version.
    return std::to_string(features) + ",0,0,0," + std::to_string(bands) + ",0," +
           std::to_string(audioconf::kInterfaceVersion);
}

bool EqualiserPluginInstalled()
{
    return PluginInstalled({kEqualiserPlugin, kEqualiserLabel});
}

} // namespace osconf
