/*
 * Shows one device's battery record as a progress bar, a percentage, a wireless logo, a charge
 * status picture and, for the mouse pad, a phone picture. A left-button release inside the panel
 * becomes a "selectchanged" notification. The device page sets the kind first, because the kind
 * decides whether the wireless logo and the phone picture are touched. ShowBatteryRecord then
 * draws the record and hands the same bytes to the record listener.
 */
#include "panels/MpDevicePowerUI.h"

#include "dui/PaintManager.h"
#include "dui/Progress.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kKindMouse = 2;
constexpr int kKindMousePad = 3;

// Charging state → whether the bar shows and the status picture; wireless charging has its own.
struct ChargeLook
{
    bool progressVisible;
    const char* image;
};
constexpr ChargeLook kCharged{true, "file='power/powered.png'"};
constexpr ChargeLook kChargingWired{true, "file='power/powering.png'"};
constexpr ChargeLook kChargingWireless{false, "file='power/wuxian_powering.png'"};
constexpr ChargeLook kOnBattery{true, "file='power/power.png'"};

// Phone on the mouse pad (byte 5): tool tip key and picture; the last row for anything else.
struct PhoneLook
{
    const char* tip;
    const char* image;
};
constexpr std::array<PhoneLook, 4> kPhones{{
    {"Phone_type_no_device", "file='power/Phone_type_no_device.png'"},
    {"Phone_type_iphone", "file='power/Phone_type_iphone.png'"},
    {"Phone_type_samsung", "file='power/Phone_type_samsung.png'"},
    {"Phone_type_other", "file='power/Phone_type_other.png'"},
}};

} // namespace

std::string CMpDevicePowerUI::GetClass() const
{
    return std::string(kClassName);
}

void* CMpDevicePowerUI::GetInterface(std::string_view name)
{
    if (name == kClassName)
        return this;
    if (name == IBatteryDisplayView::kInterfaceName)
        return static_cast<IBatteryDisplayView*>(this);
    return CVerticalLayoutUI::GetInterface(name);
}

void CMpDevicePowerUI::DoEvent(dui::TEventUI& event)
{
    // The release is consumed here and not passed to the base layout.
    if (event.Type == dui::UIEVENT_BUTTONUP && IsEnabled() && GetManager() &&
        dui::PtInRect(GetPos(), event.ptMouse)) {
        GetManager()->SendNotify(this, "selectchanged");
        return;
    }
    CVerticalLayoutUI::DoEvent(event);
}

dui::CControlUI* CMpDevicePowerUI::Find(std::string_view name)
{
    return FindSubControl(name);
}

void CMpDevicePowerUI::SetBatteryPowered(bool powered)
{
    if (dui::CControlUI* layout = Find("device_power_Layout"))
        layout->SetVisible(powered);
}

void CMpDevicePowerUI::SetDeviceKind(int kind, int role)
{
    kind_ = kind;
    role_ = role;
}

void CMpDevicePowerUI::ShowBatteryRecord(const uint8_t* bytes, size_t length)
{
    ShowRecord(bytes, length);
    // The listener runs even when ShowRecord drew nothing, and it gets the caller's bytes and
    // length rather than the truncated copy.
    if (listener_)
        listener_(bytes, length);
}

void CMpDevicePowerUI::ShowRecord(const uint8_t* bytes, size_t length)
{
    // The record is copied into a zeroed 64-byte buffer, so a short or null record reads as zeros
    // past its end. For example, with length 2, byte 3 is 0 and the device counts as wired.
    std::array<uint8_t, kRecordLimit> record{};
    if (bytes)
        std::memcpy(record.data(), bytes, std::min(length, record.size()));
    dui::CControlUI* progressControl = Find("device_Power_progress");
    dui::CControlUI* value = Find("device_power_value");
    dui::CControlUI* wirelessLogo = Find("device_wuxian_logo");
    dui::CControlUI* status = Find("device_power_status");
    dui::CControlUI* phone = Find("device_phone_type");
    auto* progress =
        progressControl ? static_cast<dui::CProgressUI*>(progressControl->GetInterface("Progress")) : nullptr;
    // If any of the five controls is missing, nothing is drawn and wireless_ is not updated.
    if (!progress || !value || !wirelessLogo || !status || !phone)
        return;

    // The bar gets the complement of the level: a level of 80 percent sets the value 20.
    progress->SetValue(100 - record[0]);
    char text[16];
    std::snprintf(text, sizeof text, "%d%s", record[0], "%");
    value->SetText(text);

    // wireless_ is updated for every kind, but only a mouse has its logo shown or hidden.
    wireless_ = record[3] != 0;
    if (kind_ == kKindMouse)
        wirelessLogo->SetVisible(wireless_);

    const ChargeLook* look = nullptr;
    switch (record[1]) {
    case 0:
        look = &kCharged;
        break;
    case 1:
        look = wireless_ ? &kChargingWireless : &kChargingWired;
        break;
    case 2:
        look = &kOnBattery;
        break;
    // Any other charging state leaves the bar's visibility and the status picture as they were.
    default:
        break;
    }
    if (look) {
        progress->SetVisible(look->progressVisible);
        status->SetBkImage(look->image);
    }

    if (kind_ == kKindMousePad) {
        // Phone bytes 0 to 3 pick their own row; a byte of 4 or more falls back to row 0, the
        // no-device picture.
        const PhoneLook& p = kPhones[record[5] < kPhones.size() ? record[5] : 0];
        phone->SetToolTip(p.tip);
        phone->SetBkImage(p.image);
    }
}
