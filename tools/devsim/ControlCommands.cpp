/*
 * Turns one text line into a call on the device simulator and a one-line answer. Execute splits
 * the line into whitespace-separated words, takes off an optional "@" tag and passes the rest to
 * Run. Run matches the first word against each command, checks the word count and the numbers, and
 * calls the matching CDeviceSimulator method. Most branches turn that method's bool into "ok" or
 * "error: " and the simulator's last error through Result. Numbers go through Number, and the
 * option pairs after a fault's kind go through ParseFaultOptions.
 */
#include "tools/devsim/ControlCommands.h"

#include "tools/devsim/HexText.h"

#include <cerrno>
#include <cstdlib>
#include <json/writer.h>
#include <optional>
#include <sstream>
#include <vector>

namespace devsim {

namespace {

// Accepts only a whole word that is an unsigned number no greater than max. Base 0 lets strtoul
// read "0x1F" as 31, and also "010" as octal 8. Trailing text ("12a"), overflow (errno set) and a
// leading minus are refused; strtoul would otherwise wrap "-1" to a huge value.
std::optional<unsigned long> Number(const std::string& text, unsigned long max)
{
    // Without this, strtoul would read "" as 0 with end already at the terminator, and the check
    // below would accept it.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // Cleared first so that an errno left by an earlier call is not taken for an overflow here.
    errno = 0;
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (*end != '\0' || errno != 0 || v > max || text[0] == '-')
        return std::nullopt;
    return v;
}

// Must be called right after the simulator call, since the message is whatever that call left in
// LastError.
std::string Result(bool ok, const CDeviceSimulator& sim)
{
    return ok ? "ok" : "error: " + sim.LastError();
}

std::string OneLine(const Json::Value& v)
{
    Json::StreamWriterBuilder builder;
    // No indentation keeps the JSON free of line breaks, so a dump stays one answer line.
    builder["indentation"] = "";
    return Json::writeString(builder, v);
}

// Fills the options after the fault's own value; false on an unknown or bad option.
bool ParseFaultOptions(const std::vector<std::string>& w, size_t from, Fault& f, std::string& error)
{
    // Options come as key and value word pairs starting at from; "fault mouse drop cmd 0x21 count
    // 3" read from index 3 gives the pairs (cmd, 0x21) and (count, 3). A key left without a value
    // word is refused.
    for (size_t i = from; i < w.size(); i += 2) {
        if (i + 1 >= w.size()) {
            error = "option " + w[i] + " needs a value";
            return false;
        }
        const std::string& key = w[i];
        // Every value is first bounded to 32 bits; each key's own range is checked below.
        const auto value = Number(w[i + 1], 0xFFFFFFFFul);
        if (!value) {
            error = "bad number " + w[i + 1];
            return false;
        }
        // A key with a value outside its range ("cmd 0x100", "times 3") gets the same bad-option
        // error as an unknown key.
        if (key == "cmd" && *value <= 0xFF)
            f.command = static_cast<uint8_t>(*value);
        else if (key == "offset" && *value <= 0xFFFF)
            f.offset = static_cast<uint16_t>(*value);
        else if (key == "skip")
            f.skip = static_cast<uint32_t>(*value);
        else if (key == "count")
            f.count = static_cast<uint32_t>(*value);
        else if (key == "times" && *value >= 1 && *value <= 2)
            f.repeats = static_cast<uint8_t>(*value);
        else {
            error = "bad option " + key + " " + w[i + 1];
            return false;
        }
    }
    return true;
}

} // namespace

// A first word of "@" alone is not a tag, so it reaches Run as a command word and is answered as
// an unknown command. "@7 list" answers "@7 " and then the list. A tag with no command gets the
// usage error, still under its tag.
std::string CControlCommands::Execute(const std::string& line, bool& quit)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;)
        w.push_back(word);
    if (w.empty() || w[0].size() < 2 || w[0][0] != '@')
        return Run(w, quit);
    const std::string tag = w[0];
    w.erase(w.begin());
    return tag + " " + (w.empty() ? std::string("error: usage: @TAG COMMAND") : Run(w, quit));
}

std::string CControlCommands::Run(const std::vector<std::string>& w, bool& quit)
{
    // A blank line answers with the empty string.
    if (w.empty())
        return "";
    const std::string& verb = w[0];
    const size_t n = w.size();
    auto usage = [](const char* text) { return std::string("error: usage: ") + text; };

    if (verb == "quit") {
        quit = true;
        return "ok";
    }
    if (verb == "help") {
        std::string text =
            "commands: list plug unplug link online press battery fault clear dump memory poke "
            "save load quit; faults:";
        for (const char* kind : FaultKindNames())
            text += std::string(" ") + kind;
        return text;
    }
    if (verb == "list") {
        std::string text;
        // Answers, for example, "keyboard=plugged mouse=unplugged", or "(none)" when no product
        // was added.
        for (const std::string& name : sim_.DeviceNames())
            text += (text.empty() ? "" : " ") + name + (sim_.IsPlugged(name) ? "=plugged" : "=unplugged");
        return text.empty() ? "(none)" : text;
    }
    if (verb == "plug" || verb == "unplug") {
        if (n != 2)
            return usage("plug|unplug NAME");
        return Result(verb == "plug" ? sim_.Plug(w[1]) : sim_.Unplug(w[1]), sim_);
    }
    if (verb == "link") {
        if (n != 3 || (w[2] != "cable" && w[2] != "receiver"))
            return usage("link NAME cable|receiver");
        return Result(sim_.SwitchLink(w[1], w[2] == "cable" ? LinkChoice::Cable : LinkChoice::Receiver),
                      sim_);
    }
    if (verb == "online") {
        if (n != 3 || (w[2] != "on" && w[2] != "off"))
            return usage("online RECEIVER on|off");
        return Result(sim_.SetOnline(w[1], w[2] == "on"), sim_);
    }
    if (verb == "press") {
        // A wrong word count also yields nullopt, so one usage answer covers both a bad count and
        // a bad code.
        const auto code = n == 3 ? Number(w[2], 0xFFFF) : std::nullopt;
        if (!code)
            return usage("press NAME CODE");
        return Result(sim_.PressButton(w[1], static_cast<uint16_t>(*code)), sim_);
    }
    if (verb == "battery") {
        const auto level = n >= 3 && n <= 4 ? Number(w[2], 100) : std::nullopt;
        // STATE defaults to 2 when left out; LEVEL is bounded to 0..100 and STATE to 0..2.
        const auto state = n == 4 ? Number(w[3], 2) : std::optional<unsigned long>(2);
        if (!level || !state)
            return usage("battery NAME LEVEL(0-100) [STATE(0-2)]");
        return Result(sim_.SetBattery(w[1], static_cast<uint8_t>(*level), static_cast<uint8_t>(*state)),
                      sim_);
    }
    if (verb == "fault") {
        const auto kind = n >= 3 ? FaultKindFromName(w[2]) : std::nullopt;
        if (!kind)
            return usage("fault NAME delay MS|drop|other BYTE|status BYTE|vanish|checksum [cmd C] [offset N] "
                         "[skip N] [count N]");
        Fault f;
        f.kind = *kind;
        size_t options = 3;
        // Only these kinds take a value word at index 3, so their options start at 4 instead of 3.
        // "fault mouse delay 250 skip 1" sets delayMs to 250 and reads (skip, 1); delay is capped
        // at 600000, the others at one byte.
        if (*kind == FaultKind::Delay || *kind == FaultKind::OtherCommand || *kind == FaultKind::Status) {
            const auto value =
                n >= 4 ? Number(w[3], *kind == FaultKind::Delay ? 600000 : 0xFF) : std::nullopt;
            if (!value)
                return usage("fault NAME delay MS | other BYTE | status BYTE");
            if (*kind == FaultKind::Delay)
                f.delayMs = static_cast<uint32_t>(*value);
            else
                f.value = static_cast<uint8_t>(*value);
            options = 4;
        }
        std::string error;
        if (!ParseFaultOptions(w, options, f, error))
            return "error: " + error;
        return Result(sim_.AddFault(w[1], f), sim_);
    }
    if (verb == "clear") {
        if (n != 2)
            return usage("clear NAME");
        return Result(sim_.ClearFaults(w[1]), sim_);
    }
    if (verb == "dump") {
        if (n != 2)
            return usage("dump NAME");
        const Json::Value dump = sim_.Dump(w[1]);
        // A null value from Dump stands for an unknown device.
        return dump.isNull() ? "error: unknown device " + w[1] : OneLine(dump);
    }
    if (verb == "memory" || verb == "poke") {
        const auto region = n >= 3 ? RegionFromName(w[2]) : std::nullopt;
        // The region is checked before the device so that a bad region name gets the usage answer.
        if (!region || (verb == "memory" && n != 3) || (verb == "poke" && n != 5))
            return usage("memory NAME REGION | poke NAME REGION OFFSET HEX");
        // Checked separately because ReadMemory answers an empty vector for an unknown device,
        // which would print like an empty region.
        if (!sim_.HasDevice(w[1]))
            return "error: unknown device " + w[1];
        if (verb == "memory")
            return ToHex(sim_.ReadMemory(w[1], *region));
        const auto offset = Number(w[3], 0xFFFF);
        const auto bytes = FromHex(w[4]);
        if (!offset || !bytes)
            return usage("poke NAME REGION OFFSET HEX");
        // OFFSET is bounded to 0xFFFF here; WriteMemory checks that the bytes fit in the region.
        return Result(sim_.WriteMemory(w[1], *region, *offset, *bytes), sim_);
    }
    if (verb == "save" || verb == "load") {
        if (n != 2)
            return usage("save|load FILE");
        return Result(verb == "save" ? sim_.SaveState(w[1]) : sim_.LoadState(w[1]), sim_);
    }
    return "error: unknown command " + verb;
}

} // namespace devsim
