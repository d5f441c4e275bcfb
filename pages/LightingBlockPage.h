#pragma once
// The pages of the lighting-only kinds, owning their controllers: CLightingBlockPageUI shows the
// device's picture with its LEDs, the profile panel and the lighting panel with the modes of the kind's
// model; the mouse pad's page is one ("NimbrelMousePadDevice" in the layouts), and the headset's
// ("NimbrelHS6533Device") adds the audio and voice-changer panels, which drive the controller through
// their views. UI thread only.

#include "devices/LightingBlockDevice.h"
#include "devices/NimbrelHS6533Device.h"
#include "pages/DevicePageUI.h"

#include <memory>
#include <string>
#include <string_view>

class CLightingBlockPageUI : public CDevicePageUI
{
public:
    // picture: the name of the picture panel whose "DeviceKeyButton" children are the LEDs.
    CLightingBlockPageUI(std::unique_ptr<CLightingBlockDevice> device, std::string_view picture);

    CLightingBlockDevice& Block() { return static_cast<CLightingBlockDevice&>(Device()); }

    // Gives a fresh device folder the shipped light library and binds the picture and the panels.
    void InitPage() override;
    void RefreshPage() override;
    // Paints the LED buttons with the frame (FrameReady asks for it when it changed).
    void ShowFramePreview() override;

protected:
    // Binds the lighting panel when needed and shows it the modes of this kind and the live effect.
    void ShowLightingPanel();

private:
    std::string picture_;
};

class CNimbrelMousePadPageUI : public CLightingBlockPageUI
{
public:
    static constexpr std::string_view kPictureName = "mousepad_device_key_light";
    CNimbrelMousePadPageUI();
};

class CNimbrelHS6533PageUI : public CLightingBlockPageUI
{
public:
    static constexpr std::string_view kPictureName = "hs6533_device_key_light";
    static constexpr std::string_view kAudioPanelName = "Voice6533ControlItem";
    static constexpr std::string_view kVoicePanelName = "MagicControlItem";
    static constexpr std::string_view kEffectsPanelName = "HeadsetEffectsItem";

    CNimbrelHS6533PageUI();

    CNimbrelHS6533Device& Headset() { return static_cast<CNimbrelHS6533Device&>(Device()); }

    // Binds the picture and the panels, hands the controller the audio panels' views, then starts the
    // audio library (before any link of the headset is open).
    void InitPage() override;
    void RefreshPage() override;
};
