/*
 * Holds a device's memory as ten byte regions and answers command frames against them.
 * HandleCommand logs the request, copies its header into the reply and lets Execute do the work:
 * check the checksum, look the command up in a table of read and write commands, bounds-check the
 * chunk, then copy between payload and region. Lighting-frame writes also roll each completed
 * frame into a short history. Subclasses size the regions with LayOut and fill them with PutLe16
 * and FillKeyTable before any command arrives. SaveMemory and LoadMemory move the same hex form
 * that Dump shows.
 */
#include "tools/devsim/FirmwareModel.h"

#include "tools/devsim/HexText.h"

#include <algorithm>
#include <cstdio>

namespace devsim {

namespace {

enum class Access
{
    None,
    Read,
    Write
};

struct CommandEntry
{
    uint8_t command;
    Access access;
    Region region;
};

// Commands that move data, and where.
constexpr CommandEntry kCommands[] = {
    {0x03, Access::Read, Region::Info},      {0x05, Access::Read, Region::Settings},
    {0x06, Access::Write, Region::Settings}, {0x07, Access::Read, Region::KeyLayout},
    {0x09, Access::Write, Region::KeyTable}, {0x0B, Access::Write, Region::Colours},
    {0x12, Access::Write, Region::Frame},    {0x15, Access::Write, Region::Macro},
    {0x17, Access::Write, Region::Recoil},   {0x1A, Access::Read, Region::Status},
    {0x1B, Access::Read, Region::KeyLeds},
};
constexpr uint8_t kOpenTransfer = 0x01;
constexpr uint8_t kCloseTransfer = 0x02;
// Answered with success without touching memory or transfer state.
constexpr uint8_t kTakeLightingControl = 0x1C;
constexpr uint8_t kLightingFrame = 0x12;

// Indexed by Region's value, so the order must follow the enum; these strings are the keys of
// saved and dumped memory.
constexpr const char* kRegionNames[kRegionCount] = {"info",  "settings", "keyTable", "keyLeds", "colours",
                                                    "macro", "recoil",   "status",   "frame",   "keyLayout"};

} // namespace

const char* RegionName(Region region)
{
    return kRegionNames[static_cast<size_t>(region)];
}

std::optional<Region> RegionFromName(const std::string& name)
{
    // A linear match against the names; an unknown name gives nullopt, which LoadMemory refuses.
    for (size_t i = 0; i < kRegionCount; ++i)
        if (name == kRegionNames[i])
            return static_cast<Region>(i);
    return std::nullopt;
}

void CFirmwareModel::LayOut(const std::array<size_t, kRegionCount>& sizes)
{
    for (size_t i = 0; i < kRegionCount; ++i)
        memory_[i].assign(sizes[i], 0);
    // The KeyLayout size passed in is overridden: the layout always matches the key table byte for
    // byte, which FillKeyTable's whole-table copy relies on.
    Memory(Region::KeyLayout).assign(Memory(Region::KeyTable).size(), 0);
    auto& info = Memory(Region::Info);
    if (info.size() >= 2) {
        info[0] = 0xAA;
        info[1] = 0x55;
    }
}

void CFirmwareModel::PutLe16(Region region, size_t offset, uint16_t value)
{
    auto& m = Memory(region);
    // A value that does not fit is dropped silently; 0x1234 at offset 4 sets byte 4 to 0x34 and
    // byte 5 to 0x12.
    if (offset + 2 > m.size())
        return;
    m[offset] = static_cast<uint8_t>(value);
    m[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void CFirmwareModel::FillKeyTable(std::span<const std::array<uint8_t, 3>> keys)
{
    auto& table = Memory(Region::KeyTable);
    auto& layout = Memory(Region::KeyLayout);
    auto& leds = Memory(Region::KeyLeds);
    // Stops at whichever runs out first: the keys, room for a whole 3-byte entry, or an LED slot;
    // a 9-byte table takes keys 0 to 2 however many are given.
    for (size_t k = 0; k < keys.size() && k * 3 + 2 < table.size() && k < leds.size(); ++k) {
        std::copy(keys[k].begin(), keys[k].end(), table.begin() + static_cast<std::ptrdiff_t>(k * 3));
        leds[k] = static_cast<uint8_t>(k);
    }
    // The layout takes the whole table, including zeros beyond the filled keys.
    layout = table;
}

std::optional<CFirmwareModel::ProfileSwitch> CFirmwareModel::DecodeProfileSwitch(uint16_t eventCode) const
{
    const int high = eventCode >> 8;
    // For 0x1123: high byte 0x11, profile 3, value 2, with value. For 0x1005: profile 5, value 0,
    // without. The value is extracted in both forms, but only the 0x11 form marks it.
    const ProfileSwitch s{eventCode & 0x0F, (eventCode >> 4) & 0x0F, high == 0x11};
    if ((high != 0x10 && high != 0x11) || s.profile >= ProfileCount())
        return std::nullopt;
    return s;
}

void CFirmwareModel::SetBattery(uint8_t level, uint8_t chargingState)
{
    auto& status = Memory(Region::Status);
    // A status region shorter than the record is left unchanged.
    if (status.size() < kBatteryRecordSize)
        return;
    status[0] = level;
    status[1] = chargingState;
    // Byte 4 repeats the level; bytes 2, 3 and 5 keep what they held.
    status[4] = level;
}

int CFirmwareModel::CommandCount(uint8_t command) const
{
    auto it = commandCounts_.find(command);
    return it == commandCounts_.end() ? 0 : it->second;
}

uint8_t CFirmwareModel::CheckRange(Region region, size_t offset, size_t length) const
{
    const size_t size = Memory(region).size();
    // The offset is tested first so size - offset cannot wrap. With a 34-byte region, offset 30
    // and length 8 fail (8 > 4), while length 0 at offset 34 passes.
    if (length > kPayloadSize || offset > size || length > size - offset)
        return kStatusOutOfRange;
    return kStatusOk;
}

void CFirmwareModel::NoteRequest(const Frame& request)
{
    // Only the last kRequestHistory frames are kept, but the counts cover every request, valid or
    // not.
    if (requests_.size() >= kRequestHistory)
        requests_.pop_front();
    requests_.push_back(request);
    ++commandCounts_[FrameCommand(request)];
}

std::optional<Frame> CFirmwareModel::HandleCommand(const Frame& request)
{
    NoteRequest(request);
    Frame reply{};
    // Bytes 0-6, including the checksum in bytes 1-2, come back as sent; the payload stays zero
    // unless a read fills it.
    std::copy_n(request.begin(), 7, reply.begin());
    reply[7] = Execute(request, reply);
    return reply;
}

uint8_t CFirmwareModel::Execute(const Frame& request, Frame& reply)
{
    // Checked before anything else, so a damaged frame neither opens nor closes a transfer.
    if (FrameChecksum(request) != static_cast<uint16_t>(request[1] | request[2] << 8))
        return kStatusBadChecksum;
    const uint8_t command = FrameCommand(request);
    switch (command) {
    case kOpenTransfer:
        transferOpen_ = true;
        return kStatusOk;
    case kCloseTransfer:
        transferOpen_ = false;
        return kStatusOk;
    case kTakeLightingControl:
        return kStatusOk;
    default:
        break;
    }
    const auto* entry = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [&](const CommandEntry& e) { return e.command == command; });
    // Unknown commands share the out-of-range status.
    if (entry == std::end(kCommands))
        return kStatusOutOfRange;
    const size_t length = FrameLength(request);
    const size_t offset = FrameOffset(request);
    // Checked before any copy, so a refused read or write leaves both the reply payload and memory
    // untouched.
    if (const uint8_t status = CheckRange(entry->region, offset, length); status != kStatusOk)
        return status;
    auto& memory = Memory(entry->region);
    if (entry->access == Access::Read) {
        std::copy_n(memory.begin() + static_cast<std::ptrdiff_t>(offset), length,
                    reply.begin() + kPayloadOffset);
    } else {
        // Noted before the copy: at offset 0 the previous frame is saved while the region still
        // holds it, before the new chunk overwrites its start.
        if (command == kLightingFrame)
            NoteFrameChunk(static_cast<uint16_t>(offset));
        std::copy_n(request.begin() + kPayloadOffset, length,
                    memory.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return kStatusOk;
}

void CFirmwareModel::NoteFrameChunk(uint16_t offset)
{
    // A chunk at offset 0 starts a new frame; the previous one is complete.
    if (offset == 0 && frameStarted_) {
        // The very first chunk at offset 0 saves nothing, since frameStarted_ is still false;
        // chunks at other offsets only mark a frame as started. At most kFrameHistory frames are
        // kept, oldest dropped first.
        if (frames_.size() >= kFrameHistory)
            frames_.pop_front();
        frames_.push_back(Memory(Region::Frame));
    }
    frameStarted_ = true;
}

void CFirmwareModel::HandleOutputReport(std::span<const uint8_t> report)
{
    (void)report;
}

Json::Value CFirmwareModel::SaveMemory() const
{
    Json::Value saved(Json::objectValue);
    for (size_t i = 0; i < kRegionCount; ++i) {
        const auto region = static_cast<Region>(i);
        // The frame region is left out as a receiving buffer; LoadMemory refuses it likewise.
        if (region != Region::Frame && !Memory(region).empty())
            saved[RegionName(region)] = ToHex(Memory(region));
    }
    return saved;
}

bool CFirmwareModel::LoadMemory(const Json::Value& saved, std::string& error)
{
    if (!saved.isObject()) {
        error = "memory is not an object";
        return false;
    }
    // Every region is checked into this array first and copied in only when all pass, so one bad
    // entry leaves memory as it was; regions absent from the file keep their contents.
    std::array<std::optional<std::vector<uint8_t>>, kRegionCount> loaded;
    for (const std::string& name : saved.getMemberNames()) {
        const auto region = RegionFromName(name);
        if (!region || *region == Region::Frame || !saved[name].isString()) {
            error = "unknown memory region " + name;
            return false;
        }
        auto bytes = FromHex(saved[name].asString());
        // Sizes must equal the current ones, so the kind must have laid out its memory before
        // loading.
        if (!bytes || bytes->size() != Memory(*region).size()) {
            error = "region " + name + " has the wrong size or is not hexadecimal";
            return false;
        }
        loaded[static_cast<size_t>(*region)] = std::move(bytes);
    }
    for (size_t i = 0; i < kRegionCount; ++i)
        if (loaded[i])
            memory_[i] = std::move(*loaded[i]);
    return true;
}

Json::Value CFirmwareModel::Dump() const
{
    Json::Value dump(Json::objectValue);
    dump["kind"] = KindName();
    dump["memory"] = SaveMemory();
    dump["transferOpen"] = transferOpen_;
    Json::Value counts(Json::objectValue);
    for (const auto& [command, count] : commandCounts_) {
        char name[8];
        // Command 0x1b is listed as "0x1b"; eight bytes hold any two-digit form and its
        // terminator.
        snprintf(name, sizeof name, "0x%02x", command);
        counts[name] = count;
    }
    dump["commands"] = counts;
    Json::Value frames(Json::arrayValue);
    for (const auto& f : frames_)
        frames.append(ToHex(f));
    // The frame still being received comes last, after the completed ones.
    if (frameStarted_)
        frames.append(ToHex(Memory(Region::Frame)));
    dump["lastFrames"] = frames;
    Json::Value requests(Json::arrayValue);
    for (const auto& r : requests_)
        requests.append(ToHex(r));
    dump["lastRequests"] = requests;
    return dump;
}

} // namespace devsim
