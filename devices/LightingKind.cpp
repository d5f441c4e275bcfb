#include "devices/LightingKind.h"

#include "devices/DeviceKinds.h"
#include "devices/SupportedDevices.h"

std::optional<lighting::Kind> LightingKindOf(int deviceKind)
{
    const DeviceFamilyEntry* family = FindFamily(deviceKind);
    switch (family ? family->wiredKind : deviceKind) {
    case kKindKeyboard:
        return lighting::Kind::Keyboard;
    case kKindMouse:
        return lighting::Kind::Mouse;
    case kKindMousePad:
        return lighting::Kind::MousePad;
    case kKindHeadset:
        return lighting::Kind::Headset;
    default:
        return std::nullopt;
    }
}
