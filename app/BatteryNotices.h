#pragma once
// CBatteryNotices: the main window's battery notices. It hears every battery record the device pages
// show, lets CBatteryWatch decide, and sends the notices through the desktop's notification service
// (CDesktopNotifier unless told otherwise); the tray icon's tool tip names the device with the lowest
// battery. The level below which a wireless device is warned about is the user's setting (kSettingsKey),
// chosen in the settings window.
//
// UI thread only; the sender never makes it wait.

#include "app/DevicePages.h"
#include "service/BatteryWatch.h"
#include "service/DesktopNotifications.h"
#include "update/BatteryNoticeRow.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CNimbrelUSBDevice;
namespace dui {
class CTrayIcon;
} // namespace dui

class CBatteryNotices
{
public:
    static constexpr const char* kSettingsKey = "SOFTWARE\\ORVANT X80 PRO\\BatteryNotices";
    static constexpr const char* kLevelValue = "LowLevel";
    // Language keys: the notices' texts and the tool tip's line.
    static constexpr const char* kLowText = "battery_low_notice";
    static constexpr const char* kChargedText = "battery_charged_notice";
    static constexpr const char* kLowestText = "battery_lowest_tip";

    // The level comes from the settings (battery::kDefaultLowLevel when none is kept). The tool tip is the
    // title, with the lowest battery on a line below it.
    CBatteryNotices(dui::CTrayIcon& tray, std::string title,
                    std::unique_ptr<INoticeSender> sender = std::make_unique<CDesktopNotifier>());

    // Hooks the pages' battery records and hidden tiles to this object.
    void Bind(CDevicePages::Hooks& hooks);
    void OnRecord(const CNimbrelUSBDevice& device, const uint8_t* bytes, size_t length);
    void OnDeviceHidden(const CNimbrelUSBDevice& device);

    // The settings window's row: the level now, and where a new choice goes.
    BatteryNoticeOption Option();
    int LowLevel() const { return watch_.LowLevel(); }
    // Takes and keeps the level; false when the settings could not be written (it holds for this run).
    bool SetLowLevel(int level);
    std::string TooltipText() const;
    // The interface language changed: the tool tip is composed again in the new one.
    void LanguageChanged();
    // Ends the sender's work (before the window goes).
    void Stop();

private:
    void ShowTooltip();

    dui::CTrayIcon& tray_;
    std::string title_;
    std::unique_ptr<INoticeSender> sender_;
    battery::CBatteryWatch watch_;
};
