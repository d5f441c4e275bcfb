/*
 * Defines the five built-in update targets and how each one gets its query key, version text and
 * installed version. Every call to BuiltInUpdateTargets builds a fresh array, and the application
 * row reads the installed version at that moment. CollectUpdateTargets fills each device row from
 * the device tiles through FillTargetVersion and keeps only the rows whose version is not 0.
 */
#include "update/UpdateTarget.h"

#include "devices/DeviceKinds.h"
#include "update/InstalledVersion.h"

#include <cstdio>

// Fields per row: kind, second, version (0 until filled), customer, model, product, display name,
// fixed version text, device kind, receiver kind. The mouse pad has no receiver kind.
std::array<UpdateTarget, kUpdateTargetCount> BuiltInUpdateTargets()
{
    // The headset's key is made like the mouse pad's, from its model and its type word.
    return {{
        {1, 1, 0, "ZENTOR", "TB40R17A", "MS", "MS", "", kKindMouse, kKindMouseReceiver},
        {1, 1, 0, "ZENTOR", "TB40R28A", "ORVANT-X80-PRO", "ORVANT-X80-PRO", "", kKindKeyboard,
         kKindKeyboardReceiver},
        {2, 1, 0, "ZENTOR", "TB40R09A_1", "Q60", "Q60", "", kKindMousePad, kKindNone},
        {2, 1, 0, "ZENTOR", "HS6533", "HD", "HD", "", kKindHeadset, kKindHeadsetTile},
        {0, 1, 0, "ZENTOR", std::string(UpdateTarget::kApplicationModel), "ORVANT_X80_PRO", "AP",
         FormatVersionText(GetInstalledVersion(), false), kKindNone, kKindNone},
    }};
}

bool UpdateTarget::IsForDeviceKind(int device) const
{
    // kKindNone never matches, so a row with receiver kind kKindNone matches only its cable kind,
    // and the application row matches nothing.
    return device != kKindNone && (device == deviceKind || device == receiverKind);
}

int UpdateTargetRowOfKind(int deviceKind)
{
    // The whole target list is rebuilt on each call, and the first matching row wins.
    const auto targets = BuiltInUpdateTargets();
    for (int row = 0; row < kUpdateTargetCount; ++row) {
        if (targets[static_cast<size_t>(row)].IsForDeviceKind(deviceKind)) {
            return row;
        }
    }
    return -1;
}

std::string MakeAppKey(const UpdateTarget& target)
{
    if (target.version == 0) {
        return "NULL";
    }
    // Mouse firmware with second -1 gives "ZENTOR_1_TB40R17A_MS_-1".
    return target.customerCode + "_" + std::to_string(target.kind) + "_" + target.modelCode + "_" +
           target.productCode + "_" + std::to_string(target.second);
}

std::string FormatVersionText(int version, bool hex)
{
    char text[16];
    if (hex) {
        // 0x105 gives "V0105"; 0x12345 keeps all five digits, "V12345".
        std::snprintf(text, sizeof text, "V%04x", static_cast<unsigned>(version));
    } else {
        std::snprintf(text, sizeof text, "V%d", version);
    }
    return text;
}

void FillTargetVersion(UpdateTarget& target, const TileFirmware& tile)
{
    // Resetting first means an absent tile leaves version 0 and second 1.
    target.version = 0;
    target.second = 1;
    if (!tile.open) {
        return;
    }
    if (!tile.alternate) {
        target.version = tile.version;
    } else if (tile.visible) {
        target.version = tile.alternateVersion;
        target.second = -1;
    }
}

std::vector<UpdateTarget> CollectUpdateTargets(const std::vector<TileFirmware>& tiles, int installedVersion)
{
    std::vector<UpdateTarget> present;
    for (UpdateTarget& target : BuiltInUpdateTargets()) {
        if (target.IsApplication()) {
            target.version = installedVersion;
        } else {
            // With no open tile of the row's kind, this default (not open) tile gives version 0.
            // Skipping closed tiles lets a later open tile of the same kind count.
            TileFirmware firmware;
            for (const TileFirmware& tile : tiles) {
                if (tile.open && target.IsForDeviceKind(tile.deviceKind)) {
                    firmware = tile;
                    break;
                }
            }
            FillTargetVersion(target, firmware);
        }
        if (target.version != 0) {
            present.push_back(std::move(target));
        }
    }
    return present;
}
