#include "app/SdkServerHost.h"

#include "platform/WindowMessages.h"
#include "dui/ResourceManager.h"
#include "dui/WindowMessages.h"
#include "platform/DebugOutput.h"
#include "platform/SettingsStore.h"
#include "service/sdk/SdkProtocol.h"

#include <cerrno>
#include <cstdio>

namespace {

std::string Text(const char* key)
{
    return dui::CResourceManager::GetInstance()->GetText(key, "text");
}

std::string AddressText(const sdk::ServerAddress& a)
{
    return a.host + ":" + std::to_string(a.port);
}

} // namespace

CSdkServerHost::CSdkServerHost(std::function<void(bool held)> holdChanged) : bridge_(std::move(holdChanged))
{
    platform::SettingsStore store;
    enabled_ = store.GetInt(kSettingsKey, kEnabledValue).value_or(0) != 0;
    address_ = store.GetString(kSettingsKey, kAddressValue).value_or(std::to_string(sdk::kDefaultPort));
}

CSdkServerHost::~CSdkServerHost()
{
    Stop();
}

bool CSdkServerHost::TakeCommandLineOption(std::string_view argument, std::optional<std::string>& address)
{
    const std::string_view option = kCommandLineOption;
    if (argument == option) {
        address = std::string();
        return true;
    }
    if (!argument.starts_with(option) || argument.size() <= option.size() || argument[option.size()] != '=')
        return false;
    const std::string text(argument.substr(option.size() + 1));
    if (!ParseUserAddress(text)) {
        std::fprintf(stderr, "orvant-x80-pro: %s: not a port or ADDRESS:PORT (IPv4)\n", text.c_str());
        return true;
    }
    address = text;
    return true;
}

std::optional<sdk::ServerAddress> CSdkServerHost::ParseUserAddress(const std::string& text)
{
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
        return sdk::ParseServerAddress(":" + text);
    return sdk::ParseServerAddress(text);
}

void CSdkServerHost::Start(dui::HWND window)
{
    window_ = window;
    server_.SetStatusCallback(
        [window](const sdk::ServerState&) { dui::PostMessage(window, UM_SDK_SERVER_STATE); });
    if (commandLine_) {
        // The command line switches the server on for this run, at its address or the saved one.
        const std::string text = commandLine_->empty() ? address_ : *commandLine_;
        if (const auto address = ParseUserAddress(text))
            Restart(*address);
        return;
    }
    if (enabled_)
        if (const auto address = ParseUserAddress(address_))
            Restart(*address);
}

void CSdkServerHost::Stop()
{
    server_.Stop();
}

void CSdkServerHost::Restart(const sdk::ServerAddress& address)
{
    failureReported_ = false;
    problem_.clear();
    if (!server_.Start(address))
        platform::DebugOutput("sdk server: its thread did not start\n");
}

void CSdkServerHost::DevicesChanged(const std::vector<CNimbrelUSBDevice*>& devices)
{
    bridge_.SetDevices(devices);
    server_.DevicesChanged();
}

SdkServerOption
CSdkServerHost::Option(std::function<void(bool enabled, const std::string& address)> changed) const
{
    SdkServerOption option;
    option.enabled = enabled_ || commandLine_.has_value();
    // A run started with an address of its own shows it; a change here then replaces it.
    option.address = commandLine_ && !commandLine_->empty() ? *commandLine_ : address_;
    option.status = StatusText();
    option.changed = std::move(changed);
    return option;
}

void CSdkServerHost::Change(bool enabled, const std::string& address)
{
    const std::optional<sdk::ServerAddress> parsed = ParseUserAddress(address);
    if (!parsed) {
        problem_ = Text(kBadAddressText);
        return;
    }
    enabled_ = enabled;
    address_ = address;
    commandLine_.reset();
    platform::SettingsStore store;
    if (!store.SetInt(kSettingsKey, kEnabledValue, enabled ? 1 : 0) ||
        !store.SetString(kSettingsKey, kAddressValue, address))
        platform::DebugOutput("sdk server: the setting could not be saved\n");
    platform::DebugPrintf("sdk server %s at %s\n", enabled ? "on" : "off", address.c_str());
    if (enabled) {
        Restart(*parsed);
    } else {
        problem_.clear();
        server_.Stop();
    }
}

std::string CSdkServerHost::StatusText() const
{
    if (!problem_.empty())
        return problem_;
    const sdk::ServerState state = server_.State();
    switch (state.kind) {
    case sdk::ServerState::kListening:
        return Text(kListeningText) + " " + AddressText(state.address);
    case sdk::ServerState::kFailed:
        if (state.errorCode == EADDRINUSE)
            return Text(kPortTakenText) + " " + AddressText(state.address);
        return Text(kFailedText) + " " + AddressText(state.address) + " (" + state.error + ")";
    default:
        return Text(kOffText);
    }
}

bool CSdkServerHost::TakeFailureToReport()
{
    if (failureReported_ || server_.State().kind != sdk::ServerState::kFailed)
        return false;
    failureReported_ = true;
    return true;
}
