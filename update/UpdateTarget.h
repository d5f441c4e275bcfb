#pragma once
// The things the update service knows about: the firmware of each kind of device (mouse, keyboard,
// mouse pad, headset) and the application itself. A device is asked about with its own kind's target,
// whichever selector tile it sits on. Each target's query key is made from its codes; the version it
// is asked about is filled in when the settings window opens.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UpdateTarget
{
    // 0: the application (decimal versions); 1 or 2: device firmware (hexadecimal versions).
    int kind = 0;
    // 1; -1 while the device reports its version through its alternate version field.
    int second = 1;
    // The installed version; 0 when the target is not present.
    int version = 0;
    std::string customerCode;
    std::string modelCode; // "ALL" marks the application
    std::string productCode;
    std::string displayName;
    std::string fixedVersionText; // the application's version text ("V" + the installed version)
    // The device kinds whose firmware this target is (cable and receiver kinds); none for the
    // application.
    int deviceKind = 0;
    int receiverKind = 0;

    bool IsApplication() const { return modelCode == kApplicationModel; }
    // Firmware versions are hexadecimal numbers.
    bool IsHexVersion() const { return kind != 0; }
    bool IsForDeviceKind(int device) const;

    static constexpr std::string_view kApplicationModel = "ALL";
};

// The built-in targets in their fixed order: the mouse's, the keyboard's, the mouse pad's and the
// headset's firmware, then the application. The update list names a row by its display name through
// the language key "update_name_" + display name.
inline constexpr int kUpdateTargetCount = 5;
inline constexpr int kApplicationTargetRow = 4;
std::array<UpdateTarget, kUpdateTargetCount> BuiltInUpdateTargets();
// The row of the target of a device kind's firmware; -1 for a kind without one.
int UpdateTargetRowOfKind(int deviceKind);

// The query key: customer code, kind, model code, product code and second number joined with '_'
// ("ZENTOR_1_TB40R17A_MS_1"); "NULL" for a target whose version is 0.
std::string MakeAppKey(const UpdateTarget& target);

// "V" + the version: at least four lower-case hexadecimal digits for firmware ("V0105"), decimal for
// the application ("V1003").
std::string FormatVersionText(int version, bool hex);

// What a device tile tells about its device's firmware when the versions are filled in.
struct TileFirmware
{
    bool open = false;      // the tile has a device object whose command link is open
    bool visible = false;   // the tile is shown
    bool alternate = false; // the device reports its version through its alternate field
    uint16_t version = 0;   // the firmware version word
    uint16_t alternateVersion = 0;
    int deviceKind = 0; // the kind of the tile's device (DeviceKind); 0 without one
};

// Fills a device row's version from its tile: 0 when the device is absent or not open, the firmware
// word while the alternate flag is clear; while it is set, the alternate word with second number -1 on
// a shown tile, 0 on a hidden one.
void FillTargetVersion(UpdateTarget& target, const TileFirmware& tile);

// The targets to hand over, in the built-in order: each device target with its version filled in from
// the first tile whose device is of its kind and open, in whichever order the tiles stand, the application
// with installedVersion; those whose version stays 0 are left out.
std::vector<UpdateTarget> CollectUpdateTargets(const std::vector<TileFirmware>& tiles, int installedVersion);
