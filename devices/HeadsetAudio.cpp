/*
 * Drives the audio configuration library for a headset. SelectAudioDevices picks a playback and a
 * microphone record, stores them in two process-wide endpoints under recordsLock, then fills in
 * their feature numbers and unavailable-filter reasons. Initialise runs this selection, then
 * EnsureAudioProperties, then ReadAudioState, in that order, because the later steps read the
 * chosen endpoints and their features. Every property access goes through Call, which uses the
 * object's four fixed buffers. This makes read results (text in valueIn_) and values to write
 * (bytes in valueOut_) shared state between Call and the Read and Write helpers. Library failures
 * are collected as deduplicated message texts until TakeMessages.
 */
#include "devices/HeadsetAudio.h"

#include "devices/AudioConfLibrary.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using audioconf::DeviceRecord;

// Property names for the equaliser bands, indexed by band 0-9 as SetEqBand, EnsureAudioProperties
// and ReadAudioState use them.
constexpr const char* kBandNames[audioconf::kBandCount] = {
    "EQ_Slider1", "EQ_Slider2", "EQ_Slider3", "EQ_Slider4", "EQ_Slider5",
    "EQ_Slider6", "EQ_Slider7", "EQ_Slider8", "EQ_Slider9", "EQ_Slider10",
};
// Playback device types in the order they are looked for, each with the flag set.
constexpr uint32_t kPlaybackTypes[] = {1, 12, 7, 4};
constexpr int kVolumeParameter = -1;
constexpr int kMonitorParameter = 0;
constexpr int kMonitorReadBackParameter = 1;
constexpr int32_t kSurroundBlock[] = {4, -1, 0};
constexpr uint32_t kMagicVoiceFeature = audioconf::kFeatureVoiceChanger;

// The filters a panel switches, each on its endpoint, with what the features say of it.
struct FilterFeature
{
    // A filter's feature bit, whether it lives on the microphone or the playback endpoint, and
    // member pointers that GetFeatures uses to fill the matching flag and reason.
    uint32_t bit;
    bool onMicrophone;
    bool CHeadsetAudio::Features::*offered;
    std::string CHeadsetAudio::Features::*reason;
};
using F = CHeadsetAudio::Features;
constexpr FilterFeature kFilterFeatures[] = {
    {audioconf::kFeatureVoiceChanger, true, &F::voiceChanger, &F::voiceChangerReason},
    {audioconf::kFeatureNoiseCancel, true, &F::noiseCancel, &F::noiseCancelReason},
    {audioconf::kFeatureReverb, false, &F::reverb, &F::reverbReason},
    {audioconf::kFeatureSurround, false, &F::surround, &F::surroundReason},
};

// Guards the two process-wide endpoints below, which every CHeadsetAudio instance reads and
// replaces.
std::mutex recordsLock;
CHeadsetAudio::Endpoint playback;
CHeadsetAudio::Endpoint microphone;

// A zero-initialised record, as after ResetEndpoints or before any selection, counts as not
// chosen, so GetFeatures then offers nothing on that endpoint.
bool IsChosen(const CHeadsetAudio::Endpoint& e)
{
    return e.record.flag != 0 || e.record.type != 0;
}

// A percentage from a scalar level, cut to an integer.
int32_t Percent(double scalar)
{
    // The small bias keeps levels stored just under an integer from losing a point: 0.29 gives
    // 28.999999999999996, plus 1e-6 becomes 29 rather than 28.
    return static_cast<int32_t>(scalar * 100.0 + 1e-6);
}

} // namespace

CHeadsetAudio::CHeadsetAudio(IAudioConfLibrary& library) : library_(&library) {}

void CHeadsetAudio::ShowMessage(std::string_view text)
{
    // Every failure is printed, but only the first of identical texts is kept for the message
    // boxes.
    platform::DebugPrintf("%.*s\n", static_cast<int>(text.size()), text.data());
    // Both endpoints may fail the same way: one box says it.
    if (std::find(messages_.begin(), messages_.end(), text) == messages_.end())
        messages_.emplace_back(text);
}

std::vector<std::string> CHeadsetAudio::TakeMessages()
{
    // Hands the texts over and leaves the list empty for the next batch.
    return std::exchange(messages_, {});
}

CHeadsetAudio::Endpoint CHeadsetAudio::Playback()
{
    std::lock_guard lock(recordsLock);
    // Returns a copy taken under the lock, so callers work on a snapshot that a later selection
    // does not change.
    return playback;
}

CHeadsetAudio::Endpoint CHeadsetAudio::Microphone()
{
    std::lock_guard lock(recordsLock);
    return microphone;
}

void CHeadsetAudio::ResetEndpoints()
{
    std::lock_guard lock(recordsLock);
    playback = {};
    microphone = {};
}

bool CHeadsetAudio::IsLoaded() const
{
    return library_->IsLoaded();
}

// Initialisation ----------------------------------------------------------------------------------------

void CHeadsetAudio::AudioState::ApplyTo(HeadsetSettingsRecord& settings) const
{
    // Pairs each optional with the settings field it overrides, so only the members that were
    // actually read replace stored settings.
    const std::pair<const std::optional<int32_t>*, int32_t*> members[] = {
        {&micInSelect, &settings.MicInSelect},        {&micInValue, &settings.MicInValue},
        {&monitorSelect, &settings.MicMoniterSelect}, {&monitorValue, &settings.MicMoniterValue},
        {&magicEnable, &settings.MagicEnable},        {&magicType, &settings.MagicType},
    };
    for (const auto& [read, member] : members)
        if (*read)
            *member = **read;
}

bool CHeadsetAudio::Initialise(AudioState& state)
{
    // Only a failed load makes Initialise fail. A nonzero ConfLibInit result just queues a message
    // and initialisation goes on.
    if (!library_->LoadDefault())
        return false;
    if (library_->ConfLibInit() != 0)
        ShowMessage(kInitFailedText);
    library_->CreateDeviceList();
    uint32_t count = 0;
    library_->GetDeviceCount(audioconf::kClassPlayback, &count);
    // With no playback devices, true is returned with the endpoints unchosen and state left as the
    // caller passed it.
    if (count == 0)
        return true;
    SelectAudioDevices();
    EnsureAudioProperties();
    state = ReadAudioState();
    return true;
}

void CHeadsetAudio::ChooseEndpointsAgain()
{
    // Unlike Initialise, a failing CreateDeviceList here stops the rechoosing.
    if (!IsLoaded() || library_->CreateDeviceList() != 0)
        return;
    uint32_t count = 0;
    library_->GetDeviceCount(audioconf::kClassPlayback, &count);
    if (count > 0)
        SelectAudioDevices();
}

void CHeadsetAudio::SelectAudioDevices()
{
    uint32_t outputs = 0;
    library_->GetDeviceCount(audioconf::kClassPlayback, &outputs);
    std::optional<DeviceRecord> chosenPlayback;
    // Types form the outer loop, so a device of an earlier type in kPlaybackTypes wins even if a
    // device of a later type is listed first. Only records with flag 1 qualify.
    for (uint32_t type : kPlaybackTypes) {
        for (uint32_t i = 0; i < outputs && !chosenPlayback; ++i) {
            DeviceRecord r{};
            library_->GetDeviceById(audioconf::kClassPlayback, static_cast<int>(i), &r);
            if (r.type == type && r.flag == 1)
                chosenPlayback = r;
        }
        if (chosenPlayback)
            break;
    }
    uint32_t inputs = 0;
    library_->GetDeviceCount(audioconf::kClassCapture, &inputs);
    std::optional<DeviceRecord> chosenMicrophone;
    for (uint32_t i = 0; i < inputs && !chosenMicrophone; ++i) {
        DeviceRecord r{};
        library_->GetDeviceById(audioconf::kClassCapture, static_cast<int>(i), &r);
        if (r.type == audioconf::kTypeMicrophone)
            chosenMicrophone = r;
    }
    Endpoint mic;
    Endpoint out;
    {
        std::lock_guard lock(recordsLock);
        // When nothing matches, the previously chosen record stays in place.
        if (chosenPlayback)
            playback.record = *chosenPlayback;
        if (chosenMicrophone)
            microphone.record = *chosenMicrophone;
        mic = microphone;
        out = playback;
    }
    // Features and reasons are queried on local copies without holding recordsLock, and only those
    // fields are written back at the end.
    QueryAudioFeatures(mic);
    QueryAudioFeatures(out);
    // Why each filter left out is missing, asked of its endpoint.
    mic.reasons.clear();
    out.reasons.clear();
    for (const FilterFeature& filter : kFilterFeatures) {
        Endpoint& endpoint = filter.onMicrophone ? mic : out;
        const int32_t parameter[] = {static_cast<int32_t>(filter.bit)};
        // The reason is asked only for filters whose bit is missing from the first feature number,
        // with the bit as the single parameter. Call leaves the reply text terminated in valueIn_.
        if ((static_cast<uint32_t>(endpoint.features[0]) & filter.bit) == 0 &&
            Call(endpoint.record, audioconf::kUnavailableReason, parameter, std::size(parameter),
                 audioconf::kRead))
            endpoint.reasons[filter.bit] = valueIn_.data();
    }
    std::lock_guard lock(recordsLock);
    microphone.features = mic.features;
    microphone.reasons = mic.reasons;
    playback.features = out.features;
    playback.reasons = out.reasons;
}

void CHeadsetAudio::QueryAudioFeatures(Endpoint& endpoint)
{
    valueIn_.fill(0);
    void* value = valueIn_.data();
    // The library receives the address of a pointer to valueIn_. On failure the endpoint's feature
    // numbers stay as they were.
    if (library_->PropertyControl(endpoint.record, "GetSupportFeature", &value, nullptr, audioconf::kRead) !=
        0)
        return;
    // Forces a terminator so the text view never runs past the buffer.
    valueIn_.back() = 0;
    std::vector<std::string_view> pieces;
    std::string_view text(valueIn_.data());
    // Splits on commas and drops empty pieces, so "1,,2" yields two pieces and later indices
    // shift.
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        if (!piece.empty())
            pieces.push_back(piece);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    // Too few pieces keeps the old features and queues the message.
    if (pieces.size() < audioconf::kFeaturePieces) {
        ShowMessage(kFeaturesFailedText);
        return;
    }
    constexpr size_t kUsed[] = {0, 4, 6};
    // Pieces 0, 4 and 6 become features 0-2. strtol with base 0 accepts decimal or 0x-prefixed hex
    // text, and gives 0 for text that is not a number.
    for (size_t i = 0; i < std::size(kUsed); ++i)
        endpoint.features[i] =
            static_cast<int32_t>(std::strtol(std::string(pieces[kUsed[i]]).c_str(), nullptr, 0));
}

void CHeadsetAudio::Ensure(const Endpoint& endpoint, const char* name, int parameter)
{
    if (!Read(endpoint, name, parameter))
        WriteInt(endpoint, name, 0, parameter);
}

void CHeadsetAudio::EnsureAudioProperties()
{
    const Endpoint out = Playback();
    const Endpoint mic = Microphone();
    // Surround is probed with the same parameter block as SetSurround. If the read fails, an
    // all-zero value is written with that block.
    if (!Call(out.record, "VirtualSurroundEffectControl", kSurroundBlock, std::size(kSurroundBlock),
              audioconf::kRead)) {
        valueOut_.fill(0);
        Call(out.record, "VirtualSurroundEffectControl", kSurroundBlock, std::size(kSurroundBlock),
             audioconf::kWrite);
    }
    Ensure(mic, "Enable_ENC_LFX");
    Ensure(mic, "VolumeControl", kVolumeParameter);
    Ensure(out, "Enable_EQ_GFX");
    for (const char* band : kBandNames)
        Ensure(out, band);
    Ensure(out, "Enable_RFX_GFX");
    Ensure(out, "RFX_ENVIRONMENT");
    Ensure(out, "RFX_ROOMSIZE");
    Ensure(mic, "MuteControl");
    Ensure(mic, "VolumeScalarControl", kVolumeParameter);
    Ensure(mic, "AAVolumeControl", kMonitorParameter);
    Ensure(mic, "AAMuteControl");
    Ensure(mic, "AAVolumeScalarControl", kMonitorParameter);
    Ensure(mic, "Enable_MAGICVOICE");
    Ensure(mic, "MagicVoice_Selection");
}

CHeadsetAudio::AudioState CHeadsetAudio::ReadAudioState()
{
    AudioState state;
    if (!IsLoaded())
        return state;
    const Endpoint mic = Microphone();
    const Endpoint out = Playback();
    // The results of these reads are discarded; only the calls themselves are made.
    Read(mic, "GetMaxVol");
    Read(mic, "GetMinVol");
    Read(mic, "GetVolStep");
    Read(mic, "VolumeControl", kVolumeParameter);
    // A mute reading of 0 gives micInSelect 1; any nonzero reading gives 0 and records the muted
    // state.
    if (const auto muted = Read(mic, "MuteControl")) {
        micInMuted_ = *muted != 0;
        state.micInSelect = micInMuted_ ? 0 : 1;
    }
    if (const auto level = Read(mic, "VolumeScalarControl", kVolumeParameter))
        state.micInValue = Percent(*level);
    // The monitor properties and the band reads are only attempted when "GetAAMaxVol" can be read.
    if (Read(mic, "GetAAMaxVol")) {
        Read(mic, "GetAAMinVol");
        Read(mic, "GetAAVolStep");
        Read(mic, "AAVolumeControl", kMonitorParameter);
        if (const auto muted = Read(mic, "AAMuteControl")) {
            monitorMuted_ = *muted != 0;
            state.monitorSelect = monitorMuted_ ? 0 : 1;
        }
        if (const auto level = Read(mic, "AAVolumeScalarControl", kMonitorParameter))
            state.monitorValue = Percent(*level);
        for (const char* band : kBandNames)
            Read(out, band);
    }
    // The voice changer switch is reported only when its read succeeds and the microphone's first
    // feature number has the voice-changer bit.
    if (const auto on = Read(mic, "Enable_MAGICVOICE");
        on && (static_cast<uint32_t>(mic.features[0]) & kMagicVoiceFeature) != 0)
        state.magicEnable = *on != 0 ? 1 : 0;
    if (const auto effect = Read(mic, "MagicVoice_Selection")) {
        const int n = static_cast<int>(*effect);
        // Only whole values 0-3 are accepted and shifted to 1-4: 2.0 gives magicType 3, while 2.5
        // is rejected because n is 2.
        if (n >= 0 && n <= 3 && *effect == n)
            state.magicType = n + 1;
    }
    return state;
}

CHeadsetAudio::Features CHeadsetAudio::GetFeatures() const
{
    Features f;
    f.loaded = IsLoaded();
    if (!f.loaded)
        return f;
    const Endpoint mic = Microphone();
    const Endpoint out = Playback();
    const auto micFeatures = static_cast<uint32_t>(mic.features[0]);
    const auto outFeatures = static_cast<uint32_t>(out.features[0]);
    const uint32_t micBasics = audioconf::kFeatureVolume | audioconf::kFeatureMute;
    // The microphone counts only when both the volume and the mute bits are present.
    f.microphone = IsChosen(mic) && (micFeatures & micBasics) == micBasics;
    f.monitor = IsChosen(mic) && (micFeatures & audioconf::kFeatureMonitor) != 0;
    for (const FilterFeature& filter : kFilterFeatures) {
        const Endpoint& endpoint = filter.onMicrophone ? mic : out;
        const bool offered =
            IsChosen(endpoint) && (static_cast<uint32_t>(endpoint.features[0]) & filter.bit) != 0;
        // Member pointers from kFilterFeatures select which flag and reason field each filter
        // fills.
        f.*filter.offered = offered;
        const auto reason = endpoint.reasons.find(filter.bit);
        // A reason is copied only for a filter that is not offered and that has a reason stored.
        if (!offered && reason != endpoint.reasons.end())
            f.*filter.reason = reason->second;
    }
    f.equaliser = IsChosen(out) && (outFeatures & audioconf::kFeatureEqualiser) != 0;
    return f;
}

// Operations ---------------------------------------------------------------------------------------------

// The microphone's and the monitor's level and mute properties.
struct CHeadsetAudio::LevelProperties
{
    const char* scalar;
    int parameter;
    const char* readBack;
    int readBackParameter;
    const char* mute;
    bool CHeadsetAudio::*muted;
};
const CHeadsetAudio::LevelProperties CHeadsetAudio::kMicIn = {
    "VolumeScalarControl", kVolumeParameter, "VolumeControl",
    kVolumeParameter,      "MuteControl",    &CHeadsetAudio::micInMuted_};
// The monitor reads its volume back with a different parameter than the one its scalar write uses.
const CHeadsetAudio::LevelProperties CHeadsetAudio::kMonitor = {
    "AAVolumeScalarControl",   kMonitorParameter, "AAVolumeControl",
    kMonitorReadBackParameter, "AAMuteControl",   &CHeadsetAudio::monitorMuted_};

bool CHeadsetAudio::SetLevel(const LevelProperties& p, int level)
{
    const Endpoint mic = Microphone();
    // Level 50 is written as the float 0.5. The read-back's result is ignored, and the read-back
    // is skipped when the write fails.
    if (!WriteFloat(mic, p.scalar, static_cast<float>(level) / 100.0f, p.parameter))
        return false;
    Read(mic, p.readBack, p.readBackParameter);
    return true;
}

bool CHeadsetAudio::SetMuted(const LevelProperties& p, bool muted)
{
    // The mute state is recorded before the write, so it holds even when the write fails.
    this->*p.muted = muted;
    return WriteInt(Microphone(), p.mute, muted ? 1 : 0);
}

bool CHeadsetAudio::EnableEqualiser()
{
    return WriteInt(Playback(), "Enable_EQ_GFX", 1);
}

bool CHeadsetAudio::SetEqBand(int band, int value)
{
    // Bands outside 0-9 are refused without any library call.
    if (band < 0 || band >= audioconf::kBandCount)
        return false;
    return WriteInt(Playback(), kBandNames[band], value);
}

bool CHeadsetAudio::SetMagicVoice(bool on)
{
    const Endpoint mic = Microphone();
    // Only the switch write decides the result. Switching on also writes "Enable_MICECHO" 0, and
    // that write's outcome is ignored.
    const bool ok = WriteInt(mic, "Enable_MAGICVOICE", on ? 1 : 0);
    if (on)
        WriteInt(mic, "Enable_MICECHO", 0);
    return ok;
}

bool CHeadsetAudio::SetMagicVoiceType(int effect)
{
    // The inverse of ReadAudioState's shift: effect 1 is written as 0.
    return WriteInt(Microphone(), "MagicVoice_Selection", effect - 1);
}

bool CHeadsetAudio::SetNoiseCancel(bool on)
{
    return WriteInt(Microphone(), "Enable_ENC_LFX", on ? 1 : 0);
}

bool CHeadsetAudio::SetReverb(bool on, int environment, int roomSize)
{
    const Endpoint out = Playback();
    // Both values are written, even if one fails, before the switch. The result is true only if
    // all three writes are taken.
    const bool environmentTaken = WriteInt(out, "RFX_ENVIRONMENT", environment);
    const bool roomTaken = WriteInt(out, "RFX_ROOMSIZE", roomSize);
    return WriteInt(out, "Enable_RFX_GFX", on ? 1 : 0) && environmentTaken && roomTaken;
}

bool CHeadsetAudio::SetSurround(bool on)
{
    valueOut_.fill(0);
    const int32_t value = on ? 1 : 0;
    // The flag fills the first four bytes of a zeroed value buffer.
    std::memcpy(valueOut_.data(), &value, sizeof value);
    return Call(Playback().record, "VirtualSurroundEffectControl", kSurroundBlock, std::size(kSurroundBlock),
                audioconf::kWrite);
}

void CHeadsetAudio::ApplyEffects(const HeadsetEffectsRecord& effects, const Features& features)
{
    // Effects the features do not offer are left untouched.
    if (features.noiseCancel)
        SetNoiseCancel(effects.NoiseEnable != 0);
    if (features.reverb)
        SetReverb(effects.ReverbEnable != 0, effects.ReverbEnvironment, effects.ReverbRoomSize);
    if (features.surround)
        SetSurround(effects.SurroundEnable != 0);
}

// Property calls -----------------------------------------------------------------------------------------

bool CHeadsetAudio::Call(const DeviceRecord& record, const char* name, const int32_t* parameters,
                         size_t parameterCount, int direction)
{
    // When the library is not loaded, false is returned before any buffer is touched.
    if (!IsLoaded())
        return false;
    const bool reading = direction == audioconf::kRead;
    // Reads and writes use separate parameter buffers. Only a read clears valueIn_; a write sends
    // whatever valueOut_ was prepared with.
    auto& parameterBuffer = reading ? parameterIn_ : parameterOut_;
    parameterBuffer.fill(0);
    if (parameters)
        std::memcpy(parameterBuffer.data(), parameters, parameterCount * sizeof(int32_t));
    if (reading)
        valueIn_.fill(0);
    void* value = reading ? valueIn_.data() : valueOut_.data();
    void* parameter = parameterBuffer.data();
    // The library receives addresses of pointer variables. Without parameters it gets a null
    // parameter pointer.
    const int result =
        library_->PropertyControl(record, name, &value, parameters ? &parameter : nullptr, direction);
    // valueIn_ stays terminated after every call, writes included, so Read and the reason copy can
    // treat it as text.
    valueIn_.back() = 0;
    return result == 0;
}

std::optional<double> CHeadsetAudio::Read(const Endpoint& endpoint, const char* name, int parameter)
{
    // kNoParameter means no parameter is passed at all, not a parameter with that value.
    const bool given = parameter != kNoParameter;
    if (!Call(endpoint.record, name, given ? &parameter : nullptr, given ? 1 : 0, audioconf::kRead))
        return std::nullopt;
    const char* text = valueIn_.data();
    char* end = nullptr;
    // Only the leading number counts: "12abc" gives 12. Text with no leading number gives nullopt.
    const double value = std::strtod(text, &end);
    if (end == text)
        return std::nullopt;
    return value;
}

bool CHeadsetAudio::WriteInt(const Endpoint& endpoint, const char* name, int32_t value, int parameter)
{
    valueOut_.fill(0);
    // The integer's bytes go into the start of a zeroed buffer, which Call then passes for
    // writing.
    std::memcpy(valueOut_.data(), &value, sizeof value);
    const bool given = parameter != kNoParameter;
    return Call(endpoint.record, name, given ? &parameter : nullptr, given ? 1 : 0, audioconf::kWrite);
}

bool CHeadsetAudio::WriteFloat(const Endpoint& endpoint, const char* name, float value, int parameter)
{
    valueOut_.fill(0);
    std::memcpy(valueOut_.data(), &value, sizeof value);
    return Call(endpoint.record, name, &parameter, 1, audioconf::kWrite);
}
