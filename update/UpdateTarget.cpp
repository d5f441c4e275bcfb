#include "update/UpdateTarget.h"

#include "update/InstalledVersion.h"

#include <cstdio>

std::array<UpdateTarget, kUpdateTargetCount> BuiltInUpdateTargets()
{
    return {{
        {1, 1, 0, "ZENTOR", "TB40R17A", "MS", "MS", ""},
        {1, 1, 0, "ZENTOR", "TB40R28A", "ORVANT-X80-PRO", "ORVANT-X80-PRO", ""},
        {2, 1, 0, "ZENTOR", "TB40R09A_1", "Q60", "Q60", ""},
        {0, 1, 0, "ZENTOR", std::string(UpdateTarget::kApplicationModel), "ORVANT_X80_PRO", "AP",
         FormatVersionText(GetInstalledVersion(), false)},
    }};
}

std::string MakeAppKey(const UpdateTarget& target)
{
    if (target.version == 0) {
        return "NULL";
    }
    return target.customerCode + "_" + std::to_string(target.kind) + "_" + target.modelCode + "_" +
           target.productCode + "_" + std::to_string(target.second);
}

std::string FormatVersionText(int version, bool hex)
{
    char text[16];
    if (hex) {
        std::snprintf(text, sizeof text, "V%04x", static_cast<unsigned>(version));
    } else {
        std::snprintf(text, sizeof text, "V%d", version);
    }
    return text;
}

void FillTargetVersion(UpdateTarget& target, const TileFirmware& tile)
{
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
