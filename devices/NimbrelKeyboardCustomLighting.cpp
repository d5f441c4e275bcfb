// The keyboard's custom colour sets (per-key colours of the custom-colour mode) and audio colours, as
// the lighting panel edits them. UI thread; the writes to the keyboard run on the device worker.

#include "devices/NimbrelKeyboardDevice.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

constexpr uint8_t kFullBrightness = 255;

static_assert(sizeof(AudioZuvovIvudoz) == std::tuple_size_v<ILightPanelView::AudioRecord>);

} // namespace

int CNimbrelKeyboardDevice::GetCustomColourSet() const
{
    std::lock_guard lock(profileLock_);
    return const_cast<CKeyboardProfiledata&>(profile_).GetCustomLightGroup();
}

void CNimbrelKeyboardDevice::SelectCustomColourSet(int set)
{
    if (set < 0 || set >= kColourSets)
        return;
    {
        std::lock_guard lock(profileLock_);
        profile_.SetCustomLightGroup(set);
        // The keyboard is told the set in its lighting record; the live effect carries it there.
        LightInfoRecord info = profile_.GetLightInfo();
        info.CustomGroup = static_cast<uint8_t>(set);
        profile_.SetLightInfo(info);
    }
    CommitProfile();
    ApplyProfileLighting();
    PostDeviceWork("lighting-settings", [this](platform::Event&) { WriteLightingSettings(0, 0, 1); });
    SendCustomColours();
}

void CNimbrelKeyboardDevice::SendCustomColours()
{
    if (GetLightEffectRecord().mode != keyboard::kModeCustomColours)
        return;
    PostDeviceWork("custom-colours", [this](platform::Event&) { ApplyCustomColours(); });
}

void CNimbrelKeyboardDevice::ColourKeys(const std::vector<int>& positions, uint8_t red, uint8_t green,
                                        uint8_t blue)
{
    const CustomLightColor colour{red, green, blue, kFullBrightness};
    std::vector<int> taken;
    {
        std::lock_guard lock(profileLock_);
        const int set = profile_.GetCustomLightGroup();
        std::vector<CustomLightColor> colours = profile_.GetCustomLightColors(set, keyboard::kPositionCount);
        colours.resize(keyboard::kPositionCount, CustomLightColor{});
        for (const int p : positions) {
            if (p < 0 || p >= keyboard::kPositionCount)
                continue;
            colours[static_cast<size_t>(p)] = colour;
            taken.push_back(p);
        }
        if (taken.empty())
            return;
        profile_.SetCustomLightColors(colours, set);
    }
    CommitProfile();
    const uint32_t entry = PackFrameEntry(red, green, blue, kFullBrightness);
    {
        // The preview's custom colours too, or its next step would paint the keys back.
        std::lock_guard lock(lightingLock_);
        for (const int p : taken)
            if (static_cast<size_t>(p) < customFrame_.size())
                customFrame_[static_cast<size_t>(p)] = entry;
    }
    for (const int p : taken)
        SetLedColour(p, entry);
    ShowFramePreview();
    // The job sends the profile's colours as they are when it runs, so one waiting write serves every
    // change.
    PostDeviceWork("custom-colours-write", [this](platform::Event&) { WriteCustomColours(); });
}

ILightPanelView::AudioRecord CNimbrelKeyboardDevice::GetAudioLightRecord() const
{
    AudioZuvovIvudoz stored{};
    {
        std::lock_guard lock(profileLock_);
        stored = const_cast<CKeyboardProfiledata&>(profile_).GetAudioLight();
    }
    ILightPanelView::AudioRecord record{};
    std::memcpy(record.data(), &stored, record.size());
    return record;
}

void CNimbrelKeyboardDevice::SetAudioLightRecord(const ILightPanelView::AudioRecord& record)
{
    AudioZuvovIvudoz stored{};
    std::memcpy(&stored, record.data(), record.size());
    {
        std::lock_guard lock(profileLock_);
        profile_.SetAudioLight(stored);
    }
    CommitProfile();
}
