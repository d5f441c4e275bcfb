#pragma once
// CHeadsetAudio: a headset's use of the audio configuration library (COsConfLibrary): choosing the
// playback and microphone endpoints, making sure the properties the program uses exist, reading the
// microphone, monitor and voice-changer state, and the property writes behind the headset's audio
// operations. It holds no settings of its own beyond the last mute states: the headset object keeps
// the settings copy and the profile in step with what these calls report.
//
// The two endpoint records are process-wide, shared by every headset and chosen again by each
// Initialise; recordsLock_ (owner: this class) guards them. One object is used from one thread at a
// time (the headset's audio worker); the library itself is thread-safe.

#include "devices/AudioConfAbi.h"
#include "profiles/ProfileRecords.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IAudioConfLibrary;

class CHeadsetAudio
{
public:
    // An endpoint: the library's record and the three feature numbers of its "GetSupportFeature".
    struct Endpoint
    {
        audioconf::DeviceRecord record{};
        std::array<int32_t, 3> features{};
        // "GetUnavailableReason" of each filter the features leave out, by feature bit.
        std::map<uint32_t, std::string> reasons;
    };
    // What the chosen endpoints offer; the panels disable what is missing.
    struct Features
    {
        bool loaded = false;
        bool microphone = false;
        bool monitor = false;
        bool equaliser = false;
        bool voiceChanger = false;
        bool noiseCancel = false;
        bool reverb = false;
        bool surround = false;
        // What the library says of a missing filter (empty when it is there or says nothing).
        std::string voiceChangerReason;
        std::string noiseCancelReason;
        std::string reverbReason;
        std::string surroundReason;
    };
    // The settings the library reported; members it could not read are empty.
    struct AudioState
    {
        std::optional<int32_t> micInSelect;
        std::optional<int32_t> micInValue;
        std::optional<int32_t> monitorSelect;
        std::optional<int32_t> monitorValue;
        std::optional<int32_t> magicEnable;
        std::optional<int32_t> magicType;
        // Writes the members read over the settings.
        void ApplyTo(HeadsetSettingsRecord& settings) const;
    };

    static constexpr const char* kInitFailedText = "ConfLibInit called failed!";
    static constexpr const char* kFeaturesFailedText = "UpdateAPOAvailable failed!";
    static constexpr int kNoParameter = 0x7FFFFFFF;

    explicit CHeadsetAudio(IAudioConfLibrary& library);
    // Another library from now on (tests).
    void SetLibrary(IAudioConfLibrary& library) { library_ = &library; }

    // The endpoints chosen last (by any headset).
    static Endpoint Playback();
    static Endpoint Microphone();
    // Forgets the chosen endpoints (tests start from a clean process state).
    static void ResetEndpoints();

    // Loads the library when needed, initialises it and, when it reports devices, chooses the
    // endpoints, makes sure the properties exist and reads the state. False when the library is not
    // loaded (then every other call does nothing and fails).
    bool Initialise(AudioState& state);
    bool IsLoaded() const;
    Features GetFeatures() const;
    // Lists the endpoints again and chooses them anew (a headset's sound device may appear after its
    // HID interface); nothing when the library is not loaded.
    void ChooseEndpointsAgain();

    // The state of the microphone, monitor and voice changer.
    AudioState ReadAudioState();

    // The operations' property writes; true when the library took them.
    // Level 0-100 of the microphone or the monitor; on success reads the volume back as the operation
    // does. Muting records the new state even when the write fails.
    struct LevelProperties;
    static const LevelProperties kMicIn;
    static const LevelProperties kMonitor;
    bool SetLevel(const LevelProperties& which, int level);
    bool SetMuted(const LevelProperties& which, bool muted);
    // "Enable_EQ_GFX" 1 before equaliser changes, then band 0-9.
    bool EnableEqualiser();
    bool SetEqBand(int band, int value);
    bool SetMagicVoice(bool on);
    // Effect 1-4.
    bool SetMagicVoiceType(int effect);
    // The sound effects. The reverb's environment and room size are written before its switch, so that
    // switching it on loads it once with them.
    bool SetNoiseCancel(bool on);
    bool SetReverb(bool on, int environment, int roomSize);
    bool SetSurround(bool on);
    // Writes each effect the features offer as the record has it (the settings restored at start).
    void ApplyEffects(const HeadsetEffectsRecord& effects, const Features& features);

    // The message box texts of the library's failures since the last call ("ConfLibInit called
    // failed!", "UpdateAPOAvailable failed!").
    std::vector<std::string> TakeMessages();

    // The last mute states read or written.
    bool IsMicInMuted() const { return micInMuted_; }
    bool IsMonitorMuted() const { return monitorMuted_; }

    // Property access on an endpoint (parameter kNoParameter: none given).
    std::optional<double> Read(const Endpoint& endpoint, const char* name, int parameter = kNoParameter);
    bool WriteInt(const Endpoint& endpoint, const char* name, int32_t value, int parameter = kNoParameter);
    bool WriteFloat(const Endpoint& endpoint, const char* name, float value, int parameter);

private:
    void SelectAudioDevices();
    // Splits "GetSupportFeature" into the endpoint's feature numbers; false (message) below 7 pieces.
    void QueryAudioFeatures(Endpoint& endpoint);
    void EnsureAudioProperties();
    // Reads a property, and writes value 0 (with the same parameter) when the read fails.
    void Ensure(const Endpoint& endpoint, const char* name, int parameter = kNoParameter);
    void ShowMessage(std::string_view text);
    bool Call(const audioconf::DeviceRecord& record, const char* name, const int32_t* parameters,
              size_t parameterCount, int direction);

    IAudioConfLibrary* library_;
    // Value to write, parameter to write, value read, parameter read.
    std::array<char, audioconf::kPropertyBufferSize> valueOut_{};
    std::array<char, audioconf::kPropertyBufferSize> parameterOut_{};
    std::array<char, audioconf::kPropertyBufferSize> valueIn_{};
    std::array<char, audioconf::kPropertyBufferSize> parameterIn_{};
    std::vector<std::string> messages_;
    bool micInMuted_ = false;
    bool monitorMuted_ = true;
};
