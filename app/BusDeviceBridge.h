#pragma once
// CBusDeviceBridge: the program's devices as the session bus service sees them (bus::IBusDevices), over
// the device objects of the pages. Each open device is one bus object named after its kind
// ("keyboard", "mouse", "mousepad", "headset"; a second open one of a kind gets "_2"). Its snapshot is read
// from the device and its profile panel; a change goes the way the window's own controls take it: the
// record changed and the profile saved (ChangeLightEffect and the kinds' Change* operations), the
// device written from its worker, the page shown again. A profile is chosen in the device's profile
// panel and applied by the window's own apply (Hooks::applyChosen); rename, delete, import and export
// work on the profile list file, which the panel then reads again.
//
// UI thread only (the service calls from there); nothing here waits on a device.

#include "service/bus/BusDevices.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CNimbrelUSBDevice;
class CDeviceProfileUI;
class CProfileList;

class CBusDeviceBridge final : public bus::IBusDevices
{
public:
    struct Hooks
    {
        // The profile chosen in the device's panel is applied, as when the user chose it there.
        std::function<void(CNimbrelUSBDevice&)> applyChosen;
        // The device's current profile is applied again (after its keys were saved in it).
        std::function<void(CNimbrelUSBDevice&)> applyCurrent;
        // Lighting in step: the device's effect given to all devices in step, or the device leaves it.
        std::function<bool(CNimbrelUSBDevice&)> joinInStep;
        std::function<void(CNimbrelUSBDevice&)> leaveInStep;
        // The OpenRGB SDK server's state, and the user's change of it (a refusal as a sentence).
        std::function<SdkServerState()> sdkServer;
        std::function<bus::Result(bool enabled, const std::string& address)> changeSdkServer;
    };

    explicit CBusDeviceBridge(Hooks hooks) : hooks_(std::move(hooks)) {}

    // The devices of every family (whenever a list changes).
    void SetDevices(const std::vector<CNimbrelUSBDevice*>& devices);

    // bus::IBusDevices.
    std::vector<bus::DeviceState> Devices() override;
    bus::Result ChangeLighting(const std::string& id, const bus::LightingChange& change) override;
    bus::Result ColourKeys(const std::string& id,
                           const std::vector<std::pair<std::string, uint32_t>>& keys) override;
    bus::Result ApplyProfile(const std::string& id, const std::string& profile) override;
    bus::Result RenameProfile(const std::string& id, const std::string& profile,
                              const std::string& name) override;
    bus::Result DeleteProfile(const std::string& id, const std::string& profile) override;
    bus::Result ImportProfile(const std::string& id, const std::string& file, std::string& name) override;
    bus::Result ExportProfile(const std::string& id, const std::string& profile,
                              const std::string& file) override;
    bus::Result AssignKey(const std::string& id, const std::string& key,
                          const std::string& function) override;
    bus::Result ChangeMouse(const std::string& id, const bus::MouseChange& change) override;
    bus::Result ChangeKeyboardOption(const std::string& id, const std::string& option, bool on) override;
    bus::Result ChangeHeadset(const std::string& id, const bus::HeadsetChange& change) override;
    SdkServerState SdkServer() override;
    bus::Result ChangeSdkServer(bool enabled, const std::string& address) override;

private:
    struct Entry
    {
        CNimbrelUSBDevice* device = nullptr;
        std::string id; // empty while the device is not open
        std::string kind;
        std::vector<std::pair<std::string, int>> effects; // the device's own effects: name, code
    };
    // Gives the open devices their names (ids), the closed ones none.
    void NameOpenDevices();
    // The open device of that id, or the refusal.
    Entry* Find(const std::string& id, bus::Result& refusal);
    static CDeviceProfileUI* PanelOf(CNimbrelUSBDevice& device);
    // The position of the profile of that name in the device's list, or the refusal.
    static int ProfilePosition(CDeviceProfileUI& panel, const std::string& profile, bus::Result& refusal);
    // A device with its profile panel and, when a profile is named, that profile's position.
    struct ProfileTarget
    {
        CNimbrelUSBDevice* device = nullptr;
        CDeviceProfileUI* panel = nullptr;
        int position = -1;
    };
    // The open device of that id with its profile panel (and the named profile), or the refusal.
    std::optional<ProfileTarget> FindProfiles(const std::string& id, const std::string* profile,
                                              bus::Result& refusal);
    // Loads the device's list file into list.
    static void LoadListFile(CProfileList& list, const ProfileTarget& target);
    bus::DeviceState Describe(const Entry& entry) const;
    // The kind's own settings (mouse, keyboard) into the snapshot.
    static void DescribeKind(CNimbrelUSBDevice& device, bus::DeviceState& state);
    // Key positions of the keyboard by the names its page shows (and by number).
    static int KeyPosition(CNimbrelUSBDevice& device, const std::string& key);

    Hooks hooks_;
    std::vector<Entry> entries_;
};
