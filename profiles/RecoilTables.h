#pragma once
// The mouse's recoil tables: one ".Shoot" file per gun ("ShootData_<n>.Shoot" in the mouse's folder),
// each a macro file whose "Events" hold six events per bullet, so that the mouse plays a table like a
// macro: a left-button press and release, the horizontal pull, the vertical pull with the wait after
// the shot, and two movements of 0 that end the pull. A direction "down" means left (horizontal) or
// upwards (vertical). The four tables travel to the mouse as one block of the macro block's layout.
//
// Files are outside input: reading never fails (missing members read as 0), and an import is checked
// whole (CheckTable) before it replaces anything. No locking; the recoil panel serialises its files.

#include "profiles/MacroLibrary.h"

#include <array>
#include <cstdint>
#include <json/value.h>
#include <string>
#include <vector>

namespace recoil {

inline constexpr int kGunCount = 4;
inline constexpr int kBulletCount = 30;
inline constexpr int kEventsPerBullet = 6;
inline constexpr int kEventsPerTable = kBulletCount * kEventsPerBullet;
// A pull is one movement event's distance; the wait after a shot one event's delay.
inline constexpr int kMaxPull = 0xFF;
inline constexpr int kMaxDelay = 0xFFFF;
// The fixed events of a bullet: the press waits before the release, the horizontal pull before the
// vertical one.
inline constexpr int kPressDelay = 10;
inline constexpr int kPullDelay = 5;

// "ShootData_" + gun + ".Shoot".
std::string GunFileName(int gun);

// One bullet as the panel shows it.
struct Bullet
{
    bool left = false; // horizontal pull to the left ("down"), else to the right
    int x = 0;         // horizontal distance
    bool up = false;   // vertical pull upwards ("down"), else downwards
    int y = 0;         // vertical distance
    int delay = 0;     // wait after the shot
    bool operator==(const Bullet&) const = default;
};

// The bullet's values from its events (missing members 0 or "up").
Bullet ReadBullet(const Json::Value& table, int bullet);
// Writes the six events of the bullet member by member: other members of the document and events of
// other bullets stay; a document without "Events" gets one (earlier positions null). Distances and the
// delay are limited to their ranges. False (nothing written) for a bullet outside 0-29.
bool WriteBullet(Json::Value& table, int bullet, const Bullet& value);

// What an import check found.
enum class TableCheck
{
    Ok,
    NotATable,        // not a JSON object with an "Events" array of events
    WrongEventCount,  // not 30 bullets of six events
    NegativeValue,    // a negative pull or delay
    NotRecoilPattern, // events that are not a bullet's six
};
TableCheck CheckTable(const Json::Value& table);
// The file read whole (files larger than a table could be are not read).
TableCheck CheckTableFile(const std::string& path);

// Table files, copied byte for byte and written whole (a temporary file renamed over the old one).
// Reset: the shipped default over the gun's file; a missing default leaves the file empty.
bool ResetTableFile(const std::string& defaultFolder, const std::string& dataFolder, int gun);
// Import: the chosen file over the gun's file, only when it is a table (CheckTableFile); anything else
// changes nothing.
TableCheck ImportTableFile(const std::string& path, const std::string& dataFolder, int gun);
// Export: the gun's file to the chosen path; false when it is missing or cannot be written.
bool ExportTableFile(const std::string& dataFolder, int gun, const std::string& path);

// Every event of a table in file order (null elements read as empty events).
std::vector<MacroEvent> TableEvents(const Json::Value& table);
// The recoil block of the four guns' events; empty when it does not fit its 16-bit size.
std::vector<uint8_t> BuildRecoilBlock(const std::array<std::vector<MacroEvent>, kGunCount>& guns);

} // namespace recoil
