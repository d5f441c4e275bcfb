#pragma once
// CSdkServerRow: the settings window's row for the OpenRGB SDK server: its switch
// ("sdk_server_switch"), the port field ("sdk_server_port_edit": a port, or ADDRESS:PORT to listen on
// an address other than the loopback one) and the status line ("sdk_server_status"). A change of the
// switch, or of the field once it loses the focus or takes Return, goes to the owner, which checks the
// address and answers with the status to show (ShowStatus).
//
// UI thread only.

#include "dui/UIDefine.h"

#include <functional>
#include <string>

namespace dui {
class CPaintManagerUI;
} // namespace dui

struct SdkServerOption
{
    bool enabled = false;
    std::string address; // "PORT" or "ADDRESS:PORT"
    std::string status;  // ready to show
    // The user switched the server or changed the address text; the owner answers with ShowStatus.
    std::function<void(bool enabled, const std::string& address)> changed;
};

class CSdkServerRow
{
public:
    static constexpr const char* kSwitch = "sdk_server_switch";
    static constexpr const char* kAddressEdit = "sdk_server_port_edit";
    static constexpr const char* kStatus = "sdk_server_status";

    // Shows the option in the window's row (nothing when the layout has none).
    void Bind(dui::CPaintManagerUI& pm, SdkServerOption option);
    // A notification of the window; true when it was the row's.
    bool Notify(dui::TNotifyUI& msg);
    void ShowStatus(const std::string& text);

private:
    void Apply();

    dui::CPaintManagerUI* pm_ = nullptr;
    SdkServerOption option_;
};
