#include "tools/osconflib/EffectRules.h"

#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace osconf {

namespace {

constexpr const char* kDefaultLadspaFolders[] = {"/usr/lib/ladspa", "/usr/local/lib/ladspa",
                                                 "/usr/lib/x86_64-linux-gnu/ladspa", "/usr/lib64/ladspa"};

// Controls, in the plug-ins' port order (analyseplugin shows them).
// swh ringmod_1i1o1l: depth (2 = ring modulation), frequency, sine, triangle, sawtooth, square levels.
// swh amPitchshift: the pitch factor and its buffer size (a time-domain shifter: it starts at once,
// where the FFT-based pitchScale spends a quarter of a second planning its transform on every load).
// swh tapeDelay: tape speed 1 inch/s, dry 0 dB, four taps (distance in inches = seconds, level in dB).
const VoiceEffect kVoiceTable[kVoiceEffects] = {
    {"robot", {"ringmod_1188", "ringmod_1i1o1l"}, "2,70,1,0,0,0"},
    {"deep", {"am_pitchshift_1433", "amPitchshift"}, "0.75,4"},
    {"child", {"am_pitchshift_1433", "amPitchshift"}, "1.5,4"},
    {"echo", {"tape_delay_1211", "tapeDelay"}, "1,0,0.25,-6,0.5,-12,0.75,-18,1,-90"},
};

// The Reverberator's room size: 0 is a small room, 100 a hall (its decay in ms).
constexpr int kShortestDecayMs = 300;
constexpr int kDecayMsPerStep = 57;
// Dry 0 dB, wet -4 dB, comb, allpass and band-pass filters and the enhanced stereo on.
constexpr const char* kReverbFixed = "0,-4,1,1,1,1";

// The webrtc engine's noise suppression alone: no gain control or echo cancellation of its own that
// would pump the voice. PulseAudio takes the engine's switches, PipeWire its webrtc properties.
constexpr const char* kNoiseArgsPulse = "noise_suppression=1 analog_gain_control=0 digital_gain_control=0 "
                                        "high_pass_filter=1 voice_detection=0 extended_filter=0";
constexpr const char* kNoiseArgsPipeWire = "webrtc.noise_suppression=true webrtc.gain_control=false "
                                           "webrtc.high_pass_filter=true webrtc.extended_filter=false";

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The folders of a colon-separated list (LADSPA_PATH, PATH).
std::vector<std::string> Folders(const char* list)
{
    std::vector<std::string> folders;
    std::string_view rest(list ? list : "");
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        if (colon != 0)
            folders.emplace_back(rest.substr(0, colon));
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return folders;
}

bool InAnyFolder(const std::vector<std::string>& folders, const std::string& file)
{
    std::error_code error;
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        return std::filesystem::exists(std::filesystem::path(folder) / file, error);
    });
}

std::optional<std::vector<double>> Numbers(std::string_view text)
{
    std::vector<double> numbers;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        double value = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (error != std::errc() || end != piece.data() + piece.size())
            return std::nullopt;
        numbers.push_back(value);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return numbers;
}

// The folder of this library's file.
std::filesystem::path LibraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&FindHrir), &info) == 0 || !info.dli_fname)
        return {};
    return std::filesystem::path(info.dli_fname).parent_path();
}

bool ProgramOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    return InAnyFolder(Folders(path ? path : "/usr/bin:/bin"), program);
}

} // namespace

ServerKind KindOfServer(std::string_view serverName)
{
    return serverName.find("PipeWire") != std::string_view::npos ? ServerKind::PipeWire
                                                                 : ServerKind::PulseAudio;
}

bool PluginInstalled(const Plugin& plugin)
{
    std::vector<std::string> folders = Folders(std::getenv("LADSPA_PATH"));
    folders.insert(folders.end(), std::begin(kDefaultLadspaFolders), std::end(kDefaultLadspaFolders));
    return InAnyFolder(folders, std::string(plugin.file) + ".so");
}

const VoiceEffect& VoiceEffectAt(int selection)
{
    return kVoiceTable[std::clamp(selection, 0, kVoiceEffects - 1)];
}

int ClampEnvironment(int environment)
{
    return std::clamp(environment, 0, kEnvironments - 1);
}

int ClampRoomSize(int roomSize)
{
    return std::clamp(roomSize, 0, 100);
}

std::string ReverbControls(int environment, int roomSize)
{
    const int decay = kShortestDecayMs + ClampRoomSize(roomSize) * kDecayMsPerStep;
    return std::to_string(decay) + "," + kReverbFixed + "," + std::to_string(ClampEnvironment(environment));
}

std::optional<std::array<int, 2>> ParseReverbControls(std::string_view controls)
{
    const auto numbers = Numbers(controls);
    if (!numbers || numbers->size() != 8)
        return std::nullopt;
    const int roomSize = static_cast<int>(((*numbers)[0] - kShortestDecayMs) / kDecayMsPerStep + 0.5);
    return std::array<int, 2>{ClampEnvironment(static_cast<int>((*numbers)[7])), ClampRoomSize(roomSize)};
}

std::string ReverbArgument(const std::string& sink, const std::string& master, int environment, int roomSize)
{
    return "sink_name=" + sink + " sink_master=" + master + " plugin=" + std::string(kReverbPlugin.file) +
           " label=" + std::string(kReverbPlugin.label) +
           " control=" + ReverbControls(environment, roomSize) +
           " sink_properties=\"device.description='Headset reverb'\"";
}

std::string SurroundArgument(const std::string& sink, const std::string& master, const std::string& hrir)
{
    return "sink_name=" + sink + " sink_master=" + master + " hrir=" + hrir +
           " sink_properties=\"device.description='Headset virtual surround'\"";
}

std::string NoiseArgument(ServerKind kind, const std::string& source, const std::string& microphone,
                          const std::string& output)
{
    const bool pipewire = kind == ServerKind::PipeWire;
    return "source_name=" + source + " sink_name=" + source + "_reference source_master=" + microphone +
           " sink_master=" + output +
           " aec_method=webrtc aec_args=" + Quoted(pipewire ? kNoiseArgsPipeWire : kNoiseArgsPulse) +
           (pipewire ? std::string() : std::string(" rate=48000 channels=1")) +
           " source_properties=\"device.description='Headset microphone (noise cancelled)'\"";
}

std::string VoiceArgument(ServerKind kind, const std::string& name, const std::string& master, int selection)
{
    const VoiceEffect& effect = VoiceEffectAt(selection);
    const std::string plugin = " plugin=" + std::string(effect.plugin.file) +
                               " label=" + std::string(effect.plugin.label) + " control=" + effect.controls;
    if (kind == ServerKind::PipeWire)
        return "source_name=" + name + " source_master=" + master + " channels=1" + plugin +
               " source_properties=\"device.description='Headset voice changer'\"";
    return "sink_name=" + name + " sink_master=" + master + " channels=1" + plugin +
           " sink_properties=\"device.description='Headset voice changer'\"";
}

std::optional<int> VoiceSelectionOf(std::string_view label, std::string_view controls)
{
    for (int n = 0; n < kVoiceEffects; ++n)
        if (kVoiceTable[n].plugin.label == label && kVoiceTable[n].controls == controls)
            return n;
    return std::nullopt;
}

std::string MicMixArgument()
{
    return "sink_name=" + std::string(kMicMix) +
           " channels=1 rate=48000 sink_properties=\"device.description='Headset microphone effects mix'\"";
}

std::string MicEffectsSourceArgument()
{
    return "master=" + std::string(kMicMix) + ".monitor source_name=" + std::string(kMicEffectsSource) +
           " channels=1 source_properties=\"device.description='Headset microphone (effects)'\"";
}

std::string MicFeedArgument(const std::string& source, const std::string& sink)
{
    return "source=" + source + " sink=" + sink +
           " latency_msec=20 sink_input_properties=\"media.name='Microphone effects' " +
           std::string(kMicFeedRole) + "\" source_output_properties=\"media.name='Microphone effects' " +
           std::string(kMicFeedRole) + "\"";
}

std::string SurroundFilterChainConfig(const std::string& node, const std::string& master,
                                      const std::string& hrir)
{
    // One copy node per input channel feeds two convolvers: the left ear hears channel c of the head
    // model, the right ear the mirrored channel (the model is symmetric).
    static constexpr const char* kChannels[] = {"FL", "FR", "FC", "LFE", "RL", "RR", "SL", "SR"};
    static constexpr int kMirror[] = {1, 0, 2, 3, 5, 4, 7, 6};
    std::string nodes;
    std::string links;
    std::string inputs;
    for (int c = 0; c < 8; ++c) {
        const std::string ch = kChannels[c];
        nodes += "          { type = builtin label = copy name = copy" + ch + " }\n";
        for (const char* ear : {"L", "R"}) {
            const int channel = ear[0] == 'L' ? c : kMirror[c];
            nodes += "          { type = builtin label = convolver name = conv" + ch + ear +
                     " config = { filename = " + Quoted(hrir) + " channel = " + std::to_string(channel) +
                     " } }\n";
            links += "          { output = \"copy" + ch + ":Out\" input = \"conv" + ch + ear + ":In\" }\n";
            links += "          { output = \"conv" + ch + ear + ":Out\" input = \"mix" + ear + ":In " +
                     std::to_string(c + 1) + "\" }\n";
        }
        inputs += " \"copy" + ch + ":In\"";
    }
    nodes += "          { type = builtin label = mixer name = mixL }\n";
    nodes += "          { type = builtin label = mixer name = mixR }\n";
    return "context.properties = { log.level = 0 }\n"
           "context.spa-libs = {\n"
           "  audio.convert.* = audioconvert/libspa-audioconvert\n"
           "  support.* = support/libspa-support\n"
           "}\n"
           "context.modules = [\n"
           "  { name = libpipewire-module-rt args = { } flags = [ ifexists nofail ] }\n"
           "  { name = libpipewire-module-protocol-native }\n"
           "  { name = libpipewire-module-client-node }\n"
           "  { name = libpipewire-module-adapter }\n"
           "  { name = libpipewire-module-filter-chain\n"
           "    args = {\n"
           "      node.description = \"Headset virtual surround\"\n"
           "      media.name = \"Headset virtual surround\"\n"
           "      filter.graph = {\n"
           "        nodes = [\n" +
           nodes +
           "        ]\n"
           "        links = [\n" +
           links + "        ]\n" + "        inputs = [" + inputs +
           " ]\n"
           "        outputs = [ \"mixL:Out\" \"mixR:Out\" ]\n"
           "      }\n"
           "      capture.props = {\n"
           "        node.name = " +
           Quoted(node) +
           "\n"
           "        media.class = Audio/Sink\n"
           "        audio.channels = 8\n"
           "        audio.position = [ FL FR FC LFE RL RR SL SR ]\n"
           "      }\n"
           "      playback.props = {\n"
           "        node.name = " +
           Quoted(node + "_output") +
           "\n"
           "        node.passive = true\n"
           "        audio.channels = 2\n"
           "        audio.position = [ FL FR ]\n"
           "        stream.dont-remix = true\n"
           "        target.object = " +
           Quoted(master) +
           "\n"
           "      }\n"
           "    }\n"
           "  }\n"
           "]\n";
}

std::string FindHrir()
{
    std::error_code error;
    if (const char* given = std::getenv("ORVANT_HRIR"))
        return std::filesystem::exists(given, error) ? given : "";
    const std::filesystem::path folder = LibraryFolder();
    if (folder.empty())
        return {};
    // bin/SDK/x64/vista/ -> bin/SDK/hrir/; PREFIX/lib/orvant-x80-pro/SDK/x64/vista/ -> PREFIX/share/...
    const std::filesystem::path candidates[] = {
        folder / "../../hrir" / kHrirFile,
        folder / "../../../../../share/orvant-x80-pro/hrir" / kHrirFile,
    };
    for (const auto& candidate : candidates)
        if (std::filesystem::exists(candidate, error))
            return std::filesystem::weakly_canonical(candidate, error).string();
    return {};
}

Reasons MissingReasons(ServerKind kind, const std::string& hrir)
{
    Reasons r;
    for (const VoiceEffect& effect : kVoiceTable)
        if (!PluginInstalled(effect.plugin))
            r.voice =
                "the LADSPA plug-in " + std::string(effect.plugin.file) + " (swh-plugins) is not installed";
    if (!PluginInstalled(kReverbPlugin))
        r.reverb = "the LADSPA Reverberator (tap-plugins) is not installed";
    if (hrir.empty())
        r.surround = "the head model file " + std::string(kHrirFile) + " is missing";
    else if (kind == ServerKind::PipeWire && !ProgramOnPath("pipewire"))
        r.surround = "PipeWire's filter-chain (the pipewire program) is not installed";
    return r;
}

} // namespace osconf
