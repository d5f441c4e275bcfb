#pragma once
// The names of the session bus service, shared by the service and its command-line client: the bus
// name, the object paths, the versioned interfaces and the error names of each refusal.

#include "service/bus/BusDevices.h"

namespace bus {

inline constexpr const char* kBusName = "org.orvant.X80Pro";
inline constexpr const char* kRootPath = "/org/orvant/X80Pro";

inline constexpr const char* kManagerInterface = "org.orvant.X80Pro.Manager1";
inline constexpr const char* kDeviceInterface = "org.orvant.X80Pro.Device1";
inline constexpr const char* kProfilesInterface = "org.orvant.X80Pro.Profiles1";
inline constexpr const char* kLightingInterface = "org.orvant.X80Pro.Lighting1";
inline constexpr const char* kKeysInterface = "org.orvant.X80Pro.Keys1";
inline constexpr const char* kMouseInterface = "org.orvant.X80Pro.Mouse1";
inline constexpr const char* kKeyboardInterface = "org.orvant.X80Pro.Keyboard1";
inline constexpr const char* kHeadsetInterface = "org.orvant.X80Pro.Headset1";

inline constexpr const char* kObjectManagerInterface = "org.freedesktop.DBus.ObjectManager";
inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
inline constexpr const char* kIntrospectableInterface = "org.freedesktop.DBus.Introspectable";
inline constexpr const char* kPeerInterface = "org.freedesktop.DBus.Peer";

// The D-Bus error name of a refusal.
inline const char* ErrorName(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::InvalidArgument:
        return "org.orvant.X80Pro.Error.InvalidArgument";
    case ErrorKind::NoDevice:
        return "org.orvant.X80Pro.Error.NoDevice";
    case ErrorKind::NameTaken:
        return "org.orvant.X80Pro.Error.NameTaken";
    case ErrorKind::NoProfile:
        return "org.orvant.X80Pro.Error.NoProfile";
    case ErrorKind::NotSupported:
        return "org.orvant.X80Pro.Error.NotSupported";
    case ErrorKind::Failed:
        break;
    }
    return "org.orvant.X80Pro.Error.Failed";
}

} // namespace bus
