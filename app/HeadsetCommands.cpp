#include "app/HeadsetCommands.h"

#include "app/MsgWnd.h"
#include "devices/NimbrelHS6533Device.h"

void RunHeadsetAction(CNimbrelUSBDevice* device, HeadsetAction action, int argument,
                      const HeadsetMessageFn& message)
{
    auto* headset =
        device ? static_cast<CNimbrelHS6533Device*>(device->GetInterface(CNimbrelHS6533Device::kClassName))
               : nullptr;
    if (!headset)
        return;
    switch (action) {
    case HeadsetAction::EqPreset:
        headset->ApplyEqPreset(argument);
        break;
    case HeadsetAction::EqBand:
        headset->SetEqBand(argument);
        break;
    case HeadsetAction::CustomEq:
        headset->ApplyCustomEq();
        break;
    case HeadsetAction::SaveCustomEq: {
        // Every refusal is told: a save that does nothing would look like one that worked.
        const int result = headset->SaveCustomEq();
        const std::string_view key = result == CNimbrelHS6533Device::kEqNameTaken  ? kCustomEqNameTakenKey
                                     : result == CNimbrelHS6533Device::kEqNoName   ? kCustomEqNoNameKey
                                     : result == CNimbrelHS6533Device::kEqListFull ? kCustomEqListFullKey
                                                                                   : std::string_view();
        if (!key.empty() && message)
            message(key, true, CMsgWnd::kConfirmOnly);
        break;
    }
    case HeadsetAction::DeleteCustomEq:
        // A saved equaliser goes with its bands: asked first, as a profile's delete is; with none
        // chosen the user is told what to choose instead of nothing happening.
        if (headset->ChosenCustomEq() < 0) {
            if (message)
                message(kCustomEqNoneChosenKey, true, CMsgWnd::kConfirmOnly);
        } else if (!message || message(kCustomEqDeleteKey, true, CMsgWnd::kConfirmCancel) == 1) {
            headset->DeleteCustomEq();
        }
        break;
    case HeadsetAction::MicInMute:
        headset->ToggleMicInMute();
        break;
    case HeadsetAction::MicInLevel:
        headset->SetMicInVolume();
        break;
    case HeadsetAction::MonitorMute:
        headset->ToggleMonitorMute();
        break;
    case HeadsetAction::MonitorLevel:
        headset->SetMonitorVolume();
        break;
    case HeadsetAction::MagicVoice:
        headset->ToggleMagicVoice();
        break;
    case HeadsetAction::MagicEffect:
        headset->SetMagicVoiceType(argument);
        break;
    case HeadsetAction::Surround:
        headset->ToggleEffect(HeadsetEffect::Surround);
        break;
    case HeadsetAction::Reverb:
        headset->ToggleEffect(HeadsetEffect::Reverb);
        break;
    case HeadsetAction::NoiseCancel:
        headset->ToggleEffect(HeadsetEffect::NoiseCancel);
        break;
    case HeadsetAction::ReverbSetting:
        headset->SetReverbSetting();
        break;
    }
}
