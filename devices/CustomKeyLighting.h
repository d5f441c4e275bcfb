#pragma once
// ICustomKeyLighting: what a device with per-key colours and audio colours (the keyboard) offers the
// lighting panel's commands. The device answers GetInterface(kInterfaceName) with it.
//
// UI thread: every operation stores into the profile and saves it at once, shows the change on the page,
// and leaves what goes to the device to the device worker.

#include "devices/DevicePageViews.h"

#include <cstdint>
#include <string_view>
#include <vector>

class ICustomKeyLighting
{
public:
    static constexpr std::string_view kInterfaceName = "CustomKeyLighting";
    static constexpr int kColourSets = 4;

    // The custom colour set that the custom-colour mode shows.
    virtual int GetCustomColourSet() const = 0;
    // Makes the set current (0 to kColourSets - 1; others are ignored), loads its colours into the
    // preview and writes them to the device.
    virtual void SelectCustomColourSet(int set) = 0;
    // Loads the current set into the preview and writes it to the device (custom-colour mode only).
    virtual void SendCustomColours() = 0;
    // The keys at these positions take the colour in the current set (positions out of range are
    // skipped).
    virtual void ColourKeys(const std::vector<int>& positions, uint8_t red, uint8_t green, uint8_t blue) = 0;
    // Whether selected keys take the lit colour (true) or go dark.
    virtual void SetCustomPaintLit(bool lit) = 0;
    virtual bool IsCustomPaintLit() const = 0;

    // The audio colours of the music mode.
    virtual ILightPanelView::AudioRecord GetAudioLightRecord() const = 0;
    virtual void SetAudioLightRecord(const ILightPanelView::AudioRecord& record) = 0;

protected:
    ~ICustomKeyLighting() = default;
};
