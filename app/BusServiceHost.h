#pragma once
// CBusServiceHost: the program's session bus service (org.orvant.X80Pro, service/bus/) with the device
// bridge it serves. One start and one stop; the owner tells it when the device lists change and when a
// setting may have changed (a notification of the window, a device's completed work), and the service
// sends the bus what differs. A service that cannot start (no session bus, the name held by another
// program) is logged and the program goes on without it.
//
// UI thread.

#include "app/BusDeviceBridge.h"

#include <memory>
#include <vector>

class CFocusProfiles;
class CNimbrelUSBDevice;
class CProfileCommands;
class CSdkServerHost;
class CSyncLighting;
namespace bus {
class CBusService;
}

class CBusServiceHost
{
public:
    explicit CBusServiceHost(CBusDeviceBridge::Hooks hooks);
    ~CBusServiceHost();

    // The bridge's hooks in the main window: a profile applied as the panel applies it (and the focus
    // switcher told it was chosen by hand), lighting in step, and the SDK server.
    static CBusDeviceBridge::Hooks WindowHooks(CProfileCommands& profiles, CFocusProfiles& focus,
                                               CSyncLighting& sync, CSdkServerHost& sdk);
    // The bridge's hooks for the SDK server of the program: its state, and a change from the bus (an
    // address that is not one is refused; switching off keeps the address).
    static void AddSdkServerHooks(CBusDeviceBridge::Hooks& hooks, CSdkServerHost& sdk);

    bool Start();
    void Stop();
    bool IsRunning() const;
    void DevicesChanged(const std::vector<CNimbrelUSBDevice*>& devices);
    void SettingsMayHaveChanged();
    CBusDeviceBridge& Bridge() { return bridge_; }

private:
    CBusDeviceBridge bridge_;
    std::unique_ptr<bus::CBusService> service_; // made on Start: it needs the event loop's application
};
