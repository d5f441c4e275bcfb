/*
 * Builds the device bridge's hooks from the main window's helpers and owns the bus service that
 * serves the bridge. The service is made on the first Start and kept, so a later Start reuses it;
 * Stop and the destructor only stop it. A device list change reaches the bridge first and only
 * then prompts the service, so the service compares against the new list.
 */
#include "app/BusServiceHost.h"

#include "app/FocusProfiles.h"
#include "app/ProfileCommands.h"
#include "app/SdkServerHost.h"
#include "app/SyncLighting.h"
#include "platform/DebugOutput.h"
#include "service/bus/BusService.h"

CBusServiceHost::CBusServiceHost(CBusDeviceBridge::Hooks hooks) : bridge_(std::move(hooks)) {}

CBusServiceHost::~CBusServiceHost()
{
    Stop();
}

CBusDeviceBridge::Hooks CBusServiceHost::WindowHooks(CProfileCommands& profiles, CFocusProfiles& focus,
                                                     CSyncLighting& sync, CSdkServerHost& sdk)
{
    CBusDeviceBridge::Hooks hooks;
    // The lambdas hold references, so profiles, focus, sync and sdk must outlive the hooks and the
    // bridge that keeps them. The chosen profile is applied before the focus switcher is told.
    hooks.applyChosen = [&profiles, &focus](CNimbrelUSBDevice& device) {
        profiles.ApplyChosen(&device);
        focus.HandChosen(&device);
    };
    hooks.applyCurrent = [&profiles](CNimbrelUSBDevice& device) { profiles.Apply(&device); };
    hooks.joinInStep = [&sync](CNimbrelUSBDevice& device) { return sync.CopyFrom(device); };
    hooks.leaveInStep = [&sync](CNimbrelUSBDevice& device) { sync.Leave(device); };
    AddSdkServerHooks(hooks, sdk);
    return hooks;
}

void CBusServiceHost::AddSdkServerHooks(CBusDeviceBridge::Hooks& hooks, CSdkServerHost& sdk)
{
    hooks.sdkServer = [&sdk] {
        const SdkServerOption option = sdk.Option({});
        return bus::IBusDevices::SdkServerState{option.enabled, option.address, sdk.StatusText()};
    };
    hooks.changeSdkServer = [&sdk](bool enabled, const std::string& address) -> bus::Result {
        // An empty address keeps the configured one, so a bus call that only switches the server
        // off keeps the address; the address is checked before anything changes.
        const std::string wanted = address.empty() ? sdk.Option({}).address : address;
        if (!CSdkServerHost::ParseUserAddress(wanted))
            return bus::Refuse(bus::ErrorKind::InvalidArgument,
                               "\"" + wanted +
                                   "\" is not an address for the SDK server: give a port, or ADDRESS:PORT.");
        sdk.Change(enabled, wanted);
        return std::nullopt;
    };
}

bool CBusServiceHost::Start()
{
    if (!service_)
        service_ = std::make_unique<bus::CBusService>(bridge_);
    std::string problem;
    if (!service_->Start(problem)) {
        platform::DebugPrintf("bus service: not started: %s\n", problem.c_str());
        return false;
    }
    return true;
}

void CBusServiceHost::Stop()
{
    if (service_)
        service_->Stop();
}

bool CBusServiceHost::IsRunning() const
{
    return service_ && service_->IsRunning();
}

void CBusServiceHost::DevicesChanged(const std::vector<CNimbrelUSBDevice*>& devices)
{
    // The bridge takes the new list before the service is asked to compare, so the comparison sees
    // it.
    bridge_.SetDevices(devices);
    SettingsMayHaveChanged();
}

void CBusServiceHost::SettingsMayHaveChanged()
{
    if (service_)
        service_->DevicesMayHaveChanged();
}
