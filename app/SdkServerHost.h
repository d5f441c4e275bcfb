#pragma once
// CSdkServerHost: the main window's OpenRGB SDK server: whether it runs and where (the settings, or the
// command line's --sdk-server[=ADDRESS:PORT] for this run), the device bridge it serves, and what the
// user is told. Off unless switched on; on the loopback address unless an address is given. A server that
// cannot listen (its port taken, say by another SDK server) is reported to the user once per start, and
// the program goes on without it.
//
// UI thread, but for the server's status callback, which only posts UM_SDK_SERVER_STATE to the window.

#include "app/SdkDeviceBridge.h"
#include "service/sdk/SdkServer.h"
#include "update/SdkServerRow.h"

#include "dui/UIDefine.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CNimbrelUSBDevice;

class CSdkServerHost
{
public:
    static constexpr const char* kSettingsKey = "SOFTWARE\\ORVANT X80 PRO\\SdkServer";
    static constexpr const char* kEnabledValue = "Enabled";
    static constexpr const char* kAddressValue = "Address";
    static constexpr const char* kCommandLineOption = "--sdk-server";
    // Language keys of what the user is told.
    static constexpr const char* kOffText = "sdk_server_off";
    static constexpr const char* kListeningText = "sdk_server_listening";
    static constexpr const char* kPortTakenText = "sdk_server_port_taken";
    static constexpr const char* kFailedText = "sdk_server_failed";
    static constexpr const char* kBadAddressText = "sdk_server_bad_address";
    static constexpr const char* kPortTakenMessage = "sdk_server_port_taken_message";

    // holdChanged: an outside program started or stopped holding some device's lighting (UI thread).
    CSdkServerHost(std::function<void(bool held)> holdChanged);
    ~CSdkServerHost();

    // The command line's option, when given: "--sdk-server" or "--sdk-server=ADDRESS:PORT". False for
    // an argument that is not the option; a malformed address is reported on standard error and leaves
    // the server as the settings say.
    static bool TakeCommandLineOption(std::string_view argument, std::optional<std::string>& address);
    void SetCommandLine(std::optional<std::string> address) { commandLine_ = std::move(address); }

    // Starts the server when the command line or the settings ask for it; window gets the state messages.
    void Start(dui::HWND window);
    void Stop();
    void DevicesChanged(const std::vector<CNimbrelUSBDevice*>& devices);
    bool IsHeld() const { return bridge_.IsHeld(); }
    void TakeBack() { bridge_.TakeBack(); }
    CSdkDeviceBridge& Bridge() { return bridge_; }
    const sdk::CSdkServer& Server() const { return server_; }

    // The settings window's row, and the user's change from it: saved, the server restarted or stopped.
    SdkServerOption Option(std::function<void(bool enabled, const std::string& address)> changed) const;
    void Change(bool enabled, const std::string& address);
    // UM_SDK_SERVER_STATE: the status line's text; true when the user should be told of a failure now
    // (once per start).
    std::string StatusText() const;
    bool TakeFailureToReport();

    // "PORT", "ADDRESS" or "ADDRESS:PORT" as an address; nothing when malformed.
    static std::optional<sdk::ServerAddress> ParseUserAddress(const std::string& text);

private:
    void Restart(const sdk::ServerAddress& address);

    CSdkDeviceBridge bridge_;
    sdk::CSdkServer server_{bridge_};
    dui::HWND window_ = nullptr;
    std::optional<std::string> commandLine_;
    bool enabled_ = false;
    std::string address_; // as the user wrote it
    std::string problem_; // the last change the user made that could not be taken
    bool failureReported_ = false;
};
