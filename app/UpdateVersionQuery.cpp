#include "app/UpdateVersionQuery.h"

#include "devices/NimbrelUSBDevice.h"
#include "pages/DeviceOptionUI.h"
#include "update/InstalledVersion.h"

#include <optional>

void CUpdateVersionQuery::Start(const std::vector<CDeviceOptionUI*>& tiles, Done done)
{
    const unsigned generation = ++generation_;
    done_ = std::move(done);
    tiles_.assign(tiles.size(), TileFirmware{});
    waiting_ = 0;
    for (int k = 0; k < static_cast<int>(tiles.size()); ++k) {
        CNimbrelUSBDevice* device = tiles[k] ? tiles[k]->GetDevice() : nullptr;
        if (!device || UpdateTargetRowOfKind(device->GetKind()) < 0 || !device->CommandLink().IsOpen()) {
            continue;
        }
        tiles_[k].visible = tiles[k]->IsShown();
        tiles_[k].deviceKind = device->GetKind();
        ++waiting_;
        const bool asked = device->AskDevice(
            key_,
            [device](platform::Event&) -> std::optional<uint16_t> {
                uint16_t version = 0;
                if (device->CommandLink().ReadDeviceInfo(nullptr, &version) != kLinkOk) {
                    return std::nullopt;
                }
                return version;
            },
            [this, generation, k](std::optional<uint16_t> version) {
                TileFirmware firmware;
                firmware.open = version.has_value();
                firmware.version = version.value_or(0);
                Answer(generation, k, firmware);
            });
        if (!asked) {
            --waiting_;
        }
    }
    if (waiting_ == 0) {
        Finish();
    }
}

void CUpdateVersionQuery::Answer(unsigned generation, int tile, TileFirmware firmware)
{
    if (generation != generation_ || !done_) {
        return;
    }
    firmware.visible = tiles_[tile].visible;
    firmware.deviceKind = tiles_[tile].deviceKind;
    tiles_[tile] = firmware;
    if (--waiting_ == 0) {
        Finish();
    }
}

void CUpdateVersionQuery::Finish()
{
    if (!done_) {
        return;
    }
    Done done = std::move(done_);
    done_ = nullptr;
    done(CollectUpdateTargets(tiles_, GetInstalledVersion()));
}
