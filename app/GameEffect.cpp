#include "app/GameEffect.h"

#include "devices/NimbrelUSBDevice.h"
#include "lighting/LightEffect.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <array>

bool CGameEffect::Start(CNimbrelUSBDevice* device, uintptr_t wParam, intptr_t lParam)
{
    if (!device)
        return false;
    // A later message for another device leaves the earlier one with its game effect: restore it now.
    if (device_ && device_ != device)
        Restore();
    device_ = device;
    WriteMode(*device, static_cast<uint8_t>(lParam & 0xFF), wParam == 0);
    platform::DebugPrintf("game effect %d (%u)\n", static_cast<int>(lParam & 0xFF),
                          static_cast<unsigned>(wParam));
    return true;
}

bool CGameEffect::Restore()
{
    CNimbrelUSBDevice* device = device_;
    device_ = nullptr;
    if (!device)
        return false;
    const uint8_t saved = device->GetLightEffect()[kSavedModeByte];
    WriteMode(*device, saved, false);
    platform::DebugPrintf("game effect over: mode %d again\n", saved);
    return true;
}

void CGameEffect::WriteMode(CNimbrelUSBDevice& device, uint8_t mode, bool keepCurrent)
{
    device.SetSynchronised(false);
    if (show_)
        show_(device, mode);
    std::array<uint8_t, 16> record = device.GetLightEffect();
    if (keepCurrent) {
        const uint8_t current = record[kModeByte];
        record[kSavedModeByte] = current == 0 || current > kHighestSavedMode ? 1 : current;
    }
    record[kModeByte] = mode;
    LightEffect effect;
    std::copy(record.begin(), record.end(), effect.Bytes());
    device.SetLightEffect(effect.ToWords());
    device.CommitProfile();
    device.ApplyProfileLighting();
    if (IDevicePage* page = device.GetPage()) {
        page->RefreshPage();
        page->ShowLightRecord();
    }
    device.PostDeviceWork("lighting-settings",
                          [&device](platform::Event&) { device.WriteLightingSettings(0, 0, 1); });
}
