#pragma once
// The rules of the headset's effect chains that need no sound server: which server the library talks
// to and the route each feature takes on it, the LADSPA plug-ins and their controls (the voice
// changer's four effects, the reverb's environment and room size), the modules' arguments, where the
// surround's head model (HRIR) lies, and why a feature is not offered.
//
// Routes:
// - PulseAudio: microphone filters through a null output ("orvant_mic_mix") fed by a loopback, with a
//   LADSPA output in front of it for the voice and module-remap-source of its monitor as the input
//   programs record from; surround through module-virtual-surround-sink.
// - PipeWire's pulse server: the voice as module-ladspa-source on the microphone, the same mix and
//   visible input; surround through a filter-chain convolver, run as a PipeWire client process of its
//   own (the pulse server has no surround module).
// Both: noise cancellation through the server's echo-cancel module with webrtc noise suppression, the
// equaliser and the reverb as module-ladspa-sink outputs in one chain in front of the headset.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace osconf {

enum class ServerKind
{
    PulseAudio,
    PipeWire,
};
// From the server's own name ("pulseaudio", or "PulseAudio (on PipeWire 0.3.65)").
ServerKind KindOfServer(std::string_view serverName);

// A LADSPA plug-in: its file (without ".so") and label.
struct Plugin
{
    std::string_view file;
    std::string_view label;
};
bool PluginInstalled(const Plugin& plugin);

inline constexpr Plugin kReverbPlugin{"tap_reverb", "tap_reverb"};

// The voice changer's effects, "MagicVoice_Selection" 0-3 (the panel's robot, deep, child, echo).
struct VoiceEffect
{
    const char* name;
    Plugin plugin;
    const char* controls;
};
inline constexpr int kVoiceEffects = 4;
const VoiceEffect& VoiceEffectAt(int selection);
// What each effect does to a tone: the pitch factor (deep, child), the ring modulator's frequency
// (robot: a tone f becomes f - m and f + m), the echo's first repeat.
inline constexpr double kDeepPitch = 0.75;
inline constexpr double kChildPitch = 1.5;
inline constexpr double kRobotHz = 70;
inline constexpr double kEchoSeconds = 0.25;

// "RFX_ENVIRONMENT" picks the Reverberator's room type (0-42), "RFX_ROOMSIZE" 0-100 its decay.
inline constexpr int kEnvironments = 43;
int ClampEnvironment(int environment);
int ClampRoomSize(int roomSize);
std::string ReverbControls(int environment, int roomSize);
// The environment and room size back from a reverb module's controls, when they are ours.
std::optional<std::array<int, 2>> ParseReverbControls(std::string_view controls);

// Names of what the chains make; endpoints whose name starts with kOwnPrefix are not offered.
inline constexpr std::string_view kOwnPrefix = "orvant_";
inline constexpr std::string_view kReverbSinkPrefix = "orvant_headset_reverb_";
inline constexpr std::string_view kSurroundSinkPrefix = "orvant_headset_surround_";
inline constexpr std::string_view kMicMix = "orvant_mic_mix";
inline constexpr std::string_view kMicEffectsSource = "orvant_headset_mic_effects";
inline constexpr std::string_view kNoiseSourcePrefix = "orvant_mic_denoise_";
inline constexpr std::string_view kVoicePrefix = "orvant_mic_voice_";
// The loopback that feeds the microphone chain carries this property.
inline constexpr std::string_view kMicFeedRole = "orvant.role=micfeed";

// Module arguments.
std::string ReverbArgument(const std::string& sink, const std::string& master, int environment, int roomSize);
std::string SurroundArgument(const std::string& sink, const std::string& master, const std::string& hrir);
std::string NoiseArgument(ServerKind kind, const std::string& source, const std::string& microphone,
                          const std::string& output);
// The voice effect: an output in front of the mix (PulseAudio) or an input over master (PipeWire).
std::string VoiceArgument(ServerKind kind, const std::string& name, const std::string& master, int selection);
std::string MicMixArgument();
std::string MicEffectsSourceArgument();
std::string MicFeedArgument(const std::string& source, const std::string& sink);
// The selection back from a voice module's label and controls.
std::optional<int> VoiceSelectionOf(std::string_view label, std::string_view controls);

// PipeWire's filter-chain configuration for the surround: a 7.1 input convolved with the head model
// into two channels that play to master.
std::string SurroundFilterChainConfig(const std::string& node, const std::string& master,
                                      const std::string& hrir);

// The head model beside the library (the build tree's bin/SDK/hrir/, or the installed share folder), or
// ORVANT_HRIR when set; empty when there is none.
inline constexpr std::string_view kHrirFile = "headset-hrir-7.1.wav";
std::string FindHrir();

// Why a feature is not offered on this machine; empty when it is.
struct Reasons
{
    std::string voice;
    std::string noise;
    std::string reverb;
    std::string surround;
};
Reasons MissingReasons(ServerKind kind, const std::string& hrir);

} // namespace osconf
