// The bus bridge's kind settings: key assignments, the mouse's DPI stages and report rate, the
// keyboard's options and the headset's equaliser and microphone.

#include "app/BusDeviceBridge.h"

using bus::ErrorKind;
using bus::Refuse;

bus::Result CBusDeviceBridge::AssignKey(const std::string& id, const std::string&, const std::string&)
{
    return Refuse(ErrorKind::NotSupported,
                  "The " + id + "'s keys cannot be assigned from outside the window.");
}

bus::Result CBusDeviceBridge::ChangeMouse(const std::string& id, const bus::MouseChange&)
{
    return Refuse(ErrorKind::NotSupported, "The " + id + " has no mouse settings.");
}

bus::Result CBusDeviceBridge::ChangeKeyboardOption(const std::string& id, const std::string&, bool)
{
    return Refuse(ErrorKind::NotSupported, "The " + id + " has no keyboard options.");
}

bus::Result CBusDeviceBridge::ChangeHeadset(const std::string& id, const bus::HeadsetChange&)
{
    return Refuse(ErrorKind::NotSupported, "The " + id + " has no headset settings.");
}
