#include "app/BatteryNotices.h"

#include "devices/NimbrelUSBDevice.h"
#include "dui/ResourceManager.h"
#include "dui/TrayIcon.h"
#include "platform/DebugOutput.h"
#include "platform/SettingsStore.h"

namespace {

std::string Text(std::string_view key)
{
    return dui::CResourceManager::GetInstance()->GetText(key, "text");
}

std::string Percent(int level)
{
    return std::to_string(level) + " %";
}

battery::CBatteryWatch::DeviceId IdOf(const CNimbrelUSBDevice& device)
{
    return reinterpret_cast<battery::CBatteryWatch::DeviceId>(&device);
}

} // namespace

CBatteryNotices::CBatteryNotices(dui::CTrayIcon& tray, std::string title,
                                 std::unique_ptr<INoticeSender> sender)
    : tray_(tray), title_(std::move(title)), sender_(std::move(sender))
{
    const std::optional<uint32_t> kept = platform::SettingsStore().GetInt(kSettingsKey, kLevelValue);
    watch_.SetLowLevel(kept ? static_cast<int>(std::min<uint32_t>(*kept, battery::kMaxLowLevel))
                            : battery::kDefaultLowLevel);
}

void CBatteryNotices::Bind(CDevicePages::Hooks& hooks)
{
    hooks.batteryRecord = [this](const CNimbrelUSBDevice& device, const uint8_t* bytes, size_t length) {
        OnRecord(device, bytes, length);
    };
    hooks.deviceHidden = [this](const CNimbrelUSBDevice& device) { OnDeviceHidden(device); };
}

void CBatteryNotices::OnRecord(const CNimbrelUSBDevice& device, const uint8_t* bytes, size_t length)
{
    const std::optional<battery::Reading> reading = battery::ReadingOf(bytes, length);
    if (!reading)
        return;
    // The watch keeps the name's language key: the tool tip is composed in the language of its time.
    const battery::Notice notice = watch_.Update(IdOf(device), device.GetTypeName(), *reading);
    const std::string name = Text(device.GetTypeName());
    ShowTooltip();
    if (notice == battery::Notice::None || !sender_)
        return;
    DesktopNotice shown;
    shown.summary = name;
    if (notice == battery::Notice::Low) {
        shown.body = Text(kLowText) + " " + Percent(reading->level);
        shown.urgency = DesktopNotice::Urgency::Critical;
    } else {
        shown.body = Text(kChargedText);
    }
    platform::DebugPrintf("battery notice: %s: %s\n", shown.summary.c_str(), shown.body.c_str());
    sender_->Send(shown);
}

void CBatteryNotices::OnDeviceHidden(const CNimbrelUSBDevice& device)
{
    watch_.Forget(IdOf(device));
    ShowTooltip();
}

BatteryNoticeOption CBatteryNotices::Option()
{
    return BatteryNoticeOption{watch_.LowLevel(), [this](int level) { SetLowLevel(level); }};
}

bool CBatteryNotices::SetLowLevel(int level)
{
    watch_.SetLowLevel(level);
    const bool kept =
        platform::SettingsStore().SetInt(kSettingsKey, kLevelValue, static_cast<uint32_t>(watch_.LowLevel()));
    if (!kept)
        platform::DebugOutput("the battery notices' level could not be saved\n");
    return kept;
}

std::string CBatteryNotices::TooltipText() const
{
    const std::optional<battery::CBatteryWatch::Lowest> lowest = watch_.LowestBattery();
    if (!lowest)
        return title_;
    return title_ + "\n" + Text(kLowestText) + " " + Text(lowest->name) + " " + Percent(lowest->level);
}

void CBatteryNotices::LanguageChanged()
{
    ShowTooltip();
}

void CBatteryNotices::ShowTooltip()
{
    const std::string text = TooltipText();
    if (text != tray_.GetTooltipText())
        tray_.SetTooltipText(text);
}

void CBatteryNotices::Stop()
{
    if (sender_)
        sender_->Stop();
}
