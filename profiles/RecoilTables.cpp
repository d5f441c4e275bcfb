/*
 * Reads, checks and writes per-gun recoil tables: JSON documents whose "Events" array holds six
 * macro events per bullet, shaped by kBulletShape. A bullet is a button-1 press and release, then
 * a horizontal and a vertical pull, then two zero moves. Each pull keeps its distance in "Button"
 * and its direction ("down" or "up") in "Action". ReadBullet and WriteBullet map a Bullet onto
 * those events, and CheckTable tells whether a document fits the shape. The file functions copy
 * whole tables between folders, writing atomically, and TableEvents with BuildRecoilBlock turns
 * tables into one device block.
 */
#include "profiles/RecoilTables.h"

#include "platform/AtomicFile.h"
#include "profiles/JsonFields.h"
#include "profiles/StorageHelpers.h"

#include <json/reader.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace recoil {

namespace {

namespace pj = profiles::json;

constexpr const char* kEvents = "Events";
constexpr const char* kDown = "down";
constexpr const char* kUp = "up";
// A table file is a few tens of kilobytes; anything far larger is not one.
constexpr uintmax_t kMaxFileBytes = 1u << 20;

// The shape of a bullet's six events: the type, the action when it is fixed (nullptr: either), and
// the button when it is fixed (-1: a distance).
struct EventShape
{
    uint8_t type;
    const char* action;
    int button;
    int delay; // the delay written (-1: the bullet's own)
};
// Slots 4 and 5 are moves of distance 0 with delay 0. The vertical pull carries the bullet's own
// delay, which ReadBullet reads back from it.
constexpr EventShape kBulletShape[kEventsPerBullet] = {
    {MacroEvent::kMouseButton, kDown, 1, kPressDelay},      {MacroEvent::kMouseButton, kUp, 1, 0},
    {MacroEvent::kMoveHorizontal, nullptr, -1, kPullDelay}, {MacroEvent::kMoveVertical, nullptr, -1, -1},
    {MacroEvent::kMoveHorizontal, nullptr, 0, 0},           {MacroEvent::kMoveVertical, nullptr, 0, 0},
};
constexpr int kHorizontalPull = 2;
constexpr int kVerticalPull = 3;

const Json::Value& EventAt(const Json::Value& table, int index)
{
    return pj::Element(pj::Member(table, kEvents), index);
}

// Case is ignored here, so "Down" reads as down, while FitsShape compares fixed actions exactly.
bool IsDownText(const Json::Value& action)
{
    std::string text = pj::ToString(action);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text == kDown;
}

// A number or decimal text below zero.
bool IsNegative(const Json::Value& value)
{
    // Text counts as negative when its first non-space character is '-', whatever follows it.
    if (value.isString()) {
        const std::string text = value.asString();
        const size_t start = text.find_first_not_of(' ');
        return start != std::string::npos && text[start] == '-';
    }
    return value.isNumeric() && value.asDouble() < 0;
}

bool FitsShape(const Json::Value& event, const EventShape& shape)
{
    if (!IsMacroEvent(event) || pj::ToInteger(pj::Member(event, "Type")) != shape.type)
        return false;
    if (shape.action && pj::ToString(pj::Member(event, "Action")) != shape.action)
        return false;
    // A shape button of -1 leaves the button free, because pull slots hold their distance there.
    return shape.button < 0 || pj::ToInteger(pj::Member(event, "Button")) == shape.button;
}

void WriteEvent(Json::Value& events, int index, const EventShape& shape, bool down, int button, int delay)
{
    Json::Value* event = pj::ElementSlot(events, index);
    // With no slot, nothing is written for this event, but the bullet's other events still are.
    if (!event)
        return;
    (*event)["Type"] = shape.type;
    (*event)["Action"] = shape.action ? shape.action : (down ? kDown : kUp);
    (*event)["Button"] = shape.button >= 0 ? shape.button : button;
    (*event)["Delay"] = shape.delay >= 0 ? shape.delay : delay;
}

// The bytes of a file; nothing when it cannot be read.
std::optional<std::string> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end sets eof and fail, which is expected; only bad marks a failed read.
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// A file that may be a table: not far larger than one.
std::optional<std::string> ReadTableBytes(const std::string& path)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    // The size is checked first, so a missing file or one over 1 MiB is never read into memory.
    return error || size > kMaxFileBytes ? std::nullopt : ReadBytes(path);
}

Json::Value ParseTable(const std::string& bytes)
{
    Json::Value document;
    Json::Reader reader;
    // A parse failure gives a null value, which CheckTable reports as NotATable because it is not
    // an object.
    if (!reader.parse(bytes, document, false))
        return Json::Value();
    return document;
}

bool IsGun(int gun)
{
    return gun >= 0 && gun < kGunCount;
}

} // namespace

std::string GunFileName(int gun)
{
    return "ShootData_" + std::to_string(gun) + ".Shoot";
}

Bullet ReadBullet(const Json::Value& table, int bullet)
{
    // With six events per bullet, bullet 2 reads events 14 and 15.
    const Json::Value& horizontal = EventAt(table, bullet * kEventsPerBullet + kHorizontalPull);
    const Json::Value& vertical = EventAt(table, bullet * kEventsPerBullet + kVerticalPull);
    Bullet b;
    b.left = IsDownText(pj::Member(horizontal, "Action"));
    b.x = static_cast<int>(pj::ToInteger(pj::Member(horizontal, "Button")));
    b.up = IsDownText(pj::Member(vertical, "Action"));
    b.y = static_cast<int>(pj::ToInteger(pj::Member(vertical, "Button")));
    b.delay = ReadMacroEvent(vertical).delayMs;
    return b;
}

bool WriteBullet(Json::Value& table, int bullet, const Bullet& value)
{
    if (bullet < 0 || bullet >= kBulletCount)
        return false;
    Json::Value& events = pj::MemberSlot(table, kEvents);
    // Out-of-range values are clamped, not refused: an x of -5 is written as 0, and a delay above
    // kMaxDelay is written as kMaxDelay.
    const int x = std::clamp(value.x, 0, kMaxPull);
    const int y = std::clamp(value.y, 0, kMaxPull);
    const int delay = std::clamp(value.delay, 0, kMaxDelay);
    // The first two entries go unused because those slots have fixed actions. The zero moves
    // repeat the pull directions.
    const bool down[kEventsPerBullet] = {true, false, value.left, value.up, value.left, value.up};
    // Only the pull slots take a distance; the other slots take their fixed button from
    // kBulletShape.
    const int button[kEventsPerBullet] = {0, 0, x, y, 0, 0};
    for (int e = 0; e < kEventsPerBullet; ++e)
        WriteEvent(events, bullet * kEventsPerBullet + e, kBulletShape[e], down[e], button[e], delay);
    return true;
}

TableCheck CheckTable(const Json::Value& table)
{
    const Json::Value& events = pj::Member(table, kEvents);
    // The checks run in order and the first failure is the answer, so a short table that also has
    // a negative delay reports WrongEventCount.
    if (!table.isObject() || !events.isArray())
        return TableCheck::NotATable;
    if (events.size() != static_cast<Json::ArrayIndex>(kEventsPerTable))
        return TableCheck::WrongEventCount;
    for (const Json::Value& event : events)
        if (IsNegative(pj::Member(event, "Button")) || IsNegative(pj::Member(event, "Delay")))
            return TableCheck::NegativeValue;
    for (int i = 0; i < kEventsPerTable; ++i)
        if (!FitsShape(events[static_cast<Json::ArrayIndex>(i)], kBulletShape[i % kEventsPerBullet]))
            return TableCheck::NotRecoilPattern;
    return TableCheck::Ok;
}

TableCheck CheckTableFile(const std::string& path)
{
    const std::optional<std::string> bytes = ReadTableBytes(path);
    return bytes ? CheckTable(ParseTable(*bytes)) : TableCheck::NotATable;
}

bool ResetTableFile(const std::string& defaultFolder, const std::string& dataFolder, int gun)
{
    if (!IsGun(gun))
        return false;
    const std::optional<std::string> bytes = ReadBytes(defaultFolder + GunFileName(gun));
    // The default bytes are copied without a check. When the default file cannot be read, empty
    // content is written.
    return platform::WriteFileAtomically(dataFolder + GunFileName(gun), bytes ? *bytes : std::string());
}

TableCheck ImportTableFile(const std::string& path, const std::string& dataFolder, int gun)
{
    if (!IsGun(gun))
        return TableCheck::NotATable;
    const std::optional<std::string> bytes = ReadTableBytes(path);
    if (!bytes)
        return TableCheck::NotATable;
    // What is checked is what is written: the file is read once.
    const TableCheck check = CheckTable(ParseTable(*bytes));
    if (check != TableCheck::Ok)
        return check;
    // A failed write is also reported as NotATable.
    return platform::WriteFileAtomically(dataFolder + GunFileName(gun), *bytes) ? TableCheck::Ok
                                                                                : TableCheck::NotATable;
}

bool ExportTableFile(const std::string& dataFolder, int gun, const std::string& path)
{
    if (!IsGun(gun) || path.empty())
        return false;
    // The data folder's own file is read without the size limit that imports and checks apply.
    const std::optional<std::string> bytes = ReadBytes(dataFolder + GunFileName(gun));
    return bytes && platform::WriteFileAtomically(path, *bytes);
}

std::vector<MacroEvent> TableEvents(const Json::Value& table)
{
    std::vector<MacroEvent> list;
    const Json::Value& events = pj::Member(table, kEvents);
    if (!events.isArray())
        return list;
    for (const Json::Value& event : events)
        list.push_back(event.isObject() ? ReadMacroEvent(event) : MacroEvent{false, 0, 0, 0});
    return list;
}

std::vector<uint8_t> BuildRecoilBlock(const std::array<std::vector<MacroEvent>, kGunCount>& guns)
{
    // The tables are passed as one list per gun, in gun order.
    return BuildEventBlock(std::vector<std::vector<MacroEvent>>(guns.begin(), guns.end()));
}

} // namespace recoil
