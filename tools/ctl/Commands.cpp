/*
 * Implements the tool's commands on top of CBusClient. Each Run function receives an Invocation
 * holding the positionals, options, json flag and client, and returns an exit code. Most commands
 * resolve the device argument against the list from Devices and then make one bus call or property
 * set. Many then read the affected interface back with GetAll, so the output shows the state after
 * the change. Failures go through Report and wrong command lines through UsageError. Commands()
 * pairs each command word with its usage text and handler, and TakesValue says whether an option
 * name takes a value.
 */
#include "tools/ctl/Commands.h"

#include "service/bus/BusNames.h"
#include "service/bus/BusValues.h"
#include "tools/ctl/BusJson.h"

#include <QStringList>
#include <QVariantMap>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>
#include <json/writer.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace ctl {

namespace {

using TextMap = QMap<QString, QString>;
using UIntList = QList<uint>;

// ---- printing ----

void PrintJson(const Json::Value& value)
{
    // writeString adds no trailing newline, which is why one is written after it.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    std::cout << Json::writeString(builder, value) << "\n";
}

// Renders JSON for the text output. Booleans become yes or no, and arrays and objects become
// comma-separated lists, with each object entry written as "key value" and nested values rendered
// recursively. An empty array or object prints "none", and for example [800, 1600] gives "800,
// 1600".
std::string Text(const Json::Value& value)
{
    if (value.isBool())
        return value.asBool() ? "yes" : "no";
    if (value.isArray()) {
        std::string out;
        for (const Json::Value& entry : value)
            out += (out.empty() ? "" : ", ") + Text(entry);
        return out.empty() ? "none" : out;
    }
    if (value.isObject()) {
        std::string out;
        for (const std::string& key : value.getMemberNames())
            out += (out.empty() ? "" : ", ") + key + " " + Text(value[key]);
        return out.empty() ? "none" : out;
    }
    return value.asString();
}

// The properties one per line, "name: value".
void PrintProperties(const Json::Value& properties)
{
    for (const std::string& name : properties.getMemberNames())
        std::printf("%s: %s\n", name.c_str(), Text(properties[name]).c_str());
}

std::string BatteryText(const Json::Value& device)
{
    // A negative Battery means no level is known: behind a receiver it is shown as not read yet,
    // otherwise as no battery. Other levels print as e.g. "80 %", plus " (charging)" while
    // Charging is true.
    const int level = device[bus::kDeviceInterface]["Battery"].asInt();
    if (level < 0)
        return device[bus::kDeviceInterface]["Link"].asString() == "receiver" ? "battery not read yet"
                                                                              : "no battery";
    return std::to_string(level) + " %" +
           (device[bus::kDeviceInterface]["Charging"].asBool() ? " (charging)" : "");
}

// A device's summary as the devices and battery commands give it in JSON.
Json::Value Summary(const std::string& id, const Json::Value& device)
{
    const Json::Value& d = device[bus::kDeviceInterface];
    Json::Value out(Json::objectValue);
    out["id"] = id;
    // The bus property names are capitalised and the JSON keys start in lower case, so "Firmware"
    // becomes "firmware".
    for (const char* name : {"Kind", "Name", "Link", "Firmware", "Charging"}) {
        std::string key = name;
        key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
        out[key] = d[name];
    }
    // A negative level becomes null, so JSON readers do not take it for a charge.
    out["battery"] = d["Battery"].asInt() < 0 ? Json::Value() : d["Battery"];
    out["profile"] = device[bus::kProfilesInterface]["Current"];
    return out;
}

// ---- arguments ----

std::optional<uint32_t> Number(const std::string& text)
{
    // Accepts only a whole unsigned 32-bit decimal number. Empty text, a sign, trailing characters
    // as in "10x", or a value above the 32-bit range all give nullopt.
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<bool> OnOff(const std::string& text)
{
    // The folded text must equal one of four words for each state; anything else gives nullopt, so
    // the caller reports a usage error.
    const std::string folded = bus::FoldName(text);
    if (folded == "on" || folded == "yes" || folded == "true" || folded == "1")
        return true;
    if (folded == "off" || folded == "no" || folded == "false" || folded == "0")
        return false;
    return std::nullopt;
}

// The id of the device the user named (its id, or its kind), from the attached ones.
std::optional<Failure> ResolveDevice(Invocation& call, const std::string& named, std::string& id,
                                     Json::Value& device)
{
    Json::Value devices;
    // Each attached id is compared with the name after folding both with FoldName, and the first
    // match in getMemberNames order wins; the ids are collected along the way so a failure can
    // list them.
    if (auto failure = call.client.Devices(devices))
        return failure;
    std::string attached;
    for (const std::string& candidate : devices.getMemberNames()) {
        attached += (attached.empty() ? "" : ", ") + candidate;
        if (bus::FoldName(candidate) == bus::FoldName(named)) {
            id = candidate;
            device = devices[candidate];
            return std::nullopt;
        }
    }
    return Failure{kExitNoDevice,
                   {},
                   "no device \"" + named + "\" is attached" +
                       (attached.empty() ? "" : " (attached: " + attached + ")")};
}

// The first positional argument as a device; false after reporting what is wrong.
bool TakeDevice(Invocation& call, std::string& id, Json::Value& device, int& exit)
{
    // Problems are reported here and their exit code left in exit, so callers only return it. The
    // device stays the first positional, and later arguments start at index 1.
    if (call.positionals.empty()) {
        exit = UsageError("name the device (keyboard, mouse, mousepad or headset)");
        return false;
    }
    if (auto failure = ResolveDevice(call, call.positionals.front(), id, device)) {
        exit = Report(*failure, call.json);
        return false;
    }
    return true;
}

// Shows one interface of a device after a change, or as asked.
int ShowInterface(Invocation& call, const std::string& id, const char* interface)
{
    Json::Value properties;
    // Reads the properties fresh from the service instead of the earlier Devices snapshot, so a
    // change just made is shown.
    if (auto failure = call.client.GetAll(id, interface, properties))
        return Report(*failure, call.json);
    if (call.json)
        PrintJson(properties);
    else
        PrintProperties(properties);
    return kExitOk;
}

// ---- commands ----

int RunDevices(Invocation& call)
{
    Json::Value devices;
    if (auto failure = call.client.Devices(devices))
        return Report(*failure, call.json);
    Json::Value list(Json::arrayValue);
    // In text mode each device's line is printed as it is reached, while summaries are collected
    // for the JSON output at the end.
    for (const std::string& id : devices.getMemberNames()) {
        const Json::Value& d = devices[id][bus::kDeviceInterface];
        list.append(Summary(id, devices[id]));
        if (!call.json)
            std::printf("%s: %s, %s, %s, firmware %s, profile \"%s\"\n", id.c_str(), d["Name"].asCString(),
                        d["Link"].asString() == "receiver" ? "through its receiver" : "by cable",
                        BatteryText(devices[id]).c_str(), d["Firmware"].asCString(),
                        devices[id][bus::kProfilesInterface]["Current"].asCString());
    }
    // JSON mode prints an empty array when nothing is attached; the "no devices attached" line is
    // only for text mode.
    if (call.json)
        PrintJson(list);
    else if (list.empty())
        std::printf("no devices attached\n");
    return kExitOk;
}

int RunBattery(Invocation& call)
{
    Json::Value devices;
    if (auto failure = call.client.Devices(devices))
        return Report(*failure, call.json);
    Json::Value list(Json::arrayValue);
    // With no device named, every device counts, so found starts true; with one named, only ids
    // equal to it after folding are listed, and found records whether any matched.
    bool found = call.positionals.empty();
    for (const std::string& id : devices.getMemberNames()) {
        if (!call.positionals.empty() && bus::FoldName(id) != bus::FoldName(call.positionals.front()))
            continue;
        found = true;
        const Json::Value summary = Summary(id, devices[id]);
        Json::Value entry(Json::objectValue);
        for (const char* key : {"id", "kind", "name", "link", "battery", "charging"})
            entry[key] = summary[key];
        list.append(entry);
        if (!call.json)
            std::printf("%s: %s\n", id.c_str(), BatteryText(devices[id]).c_str());
    }
    // A named device that is not attached gives kExitNoDevice, and in text mode nothing goes to
    // stdout.
    if (!found)
        return Report(
            Failure{kExitNoDevice, {}, "no device \"" + call.positionals.front() + "\" is attached"},
            call.json);
    if (call.json)
        PrintJson(list);
    return kExitOk;
}

int RunInfo(Invocation& call)
{
    std::string id;
    Json::Value device;
    int exit = kExitOk;
    if (!TakeDevice(call, id, device, exit))
        return exit;
    // JSON output is the whole device object, including its "path" member; text output prints each
    // interface as a [section] and skips "path".
    if (call.json) {
        PrintJson(device);
        return kExitOk;
    }
    for (const std::string& interface : device.getMemberNames()) {
        if (interface == "path")
            continue;
        std::printf("[%s]\n", interface.c_str());
        PrintProperties(device[interface]);
    }
    return kExitOk;
}

int RunLighting(Invocation& call)
{
    std::string id;
    Json::Value device;
    int exit = kExitOk;
    if (!TakeDevice(call, id, device, exit))
        return exit;
    QVariantMap settings;
    // effect, colour or color, and direction are sent as text under the option's own name.
    // brightness and speed are sent as unsigned numbers, and colourful, colorful and in-step as
    // booleans under Colourful and InStep.
    for (const auto& [option, value] : call.options) {
        if (option == "effect" || option == "colour" || option == "color" || option == "direction") {
            settings.insert(QString::fromStdString(option), QString::fromStdString(value));
        } else if (option == "brightness" || option == "speed") {
            const auto number = Number(value);
            if (!number)
                return UsageError("--" + option + " takes a whole number, not \"" + value + "\"");
            settings.insert(QString::fromStdString(option), uint(*number));
        } else if (option == "colourful" || option == "colorful" || option == "in-step") {
            const auto on = OnOff(value);
            if (!on)
                return UsageError("--" + option + " takes on or off, not \"" + value + "\"");
            settings.insert(option == "in-step" ? QStringLiteral("InStep") : QStringLiteral("Colourful"),
                            *on);
        } else {
            return UsageError("lighting takes no option --" + option);
        }
    }
    // Without options nothing is sent and only the current lighting is shown; otherwise all
    // settings travel together in one Set call.
    if (!settings.isEmpty())
        if (auto failure = call.client.Call(id, bus::kLightingInterface, "Set", {settings}))
            return Report(*failure, call.json);
    return ShowInterface(call, id, bus::kLightingInterface);
}

int RunKeyColours(Invocation& call)
{
    std::string id;
    Json::Value device;
    int exit = kExitOk;
    if (!TakeDevice(call, id, device, exit))
        return exit;
    TextMap colours;
    for (size_t i = 1; i < call.positionals.size(); ++i) {
        const std::string& pair = call.positionals[i];
        // Splitting at the last '=' lets the key itself contain '=', e.g. "==red" gives key "="
        // and colour "red". A pair without '=' or with an empty key is refused, while an empty
        // colour is passed on.
        const size_t equals = pair.rfind('=');
        if (equals == std::string::npos || equals == 0)
            return UsageError("write each key as KEY=COLOUR, not \"" + pair + "\"");
        // QMap::insert replaces an existing entry, so a key given twice keeps its last colour.
        colours.insert(QString::fromStdString(pair.substr(0, equals)),
                       QString::fromStdString(pair.substr(equals + 1)));
    }
    if (colours.isEmpty())
        return UsageError("name the keys to colour, as KEY=COLOUR");
    if (auto failure =
            call.client.Call(id, bus::kKeyboardInterface, "SetKeyColours", {QVariant::fromValue(colours)}))
        return Report(*failure, call.json);
    return ShowInterface(call, id, bus::kLightingInterface);
}

int RunProfile(Invocation& call)
{
    // Maps each action to the Profiles method it calls and the number of arguments after the
    // device, e.g. rename needs old and new names. list has no method and reads the Devices
    // snapshot instead.
    static const std::map<std::string, std::pair<const char*, size_t>> actions = {
        {"list", {nullptr, 0}},    {"apply", {"Apply", 1}},   {"rename", {"Rename", 2}},
        {"delete", {"Delete", 1}}, {"import", {"Import", 1}}, {"export", {"Export", 2}}};
    if (call.positionals.empty() || !actions.contains(call.positionals.front()))
        return UsageError("profile takes list, apply, rename, delete, import or export");
    const auto [method, arguments] = actions.at(call.positionals.front());
    // Removing the action word puts the device first, where TakeDevice expects it, as in the other
    // commands.
    call.positionals.erase(call.positionals.begin());
    std::string id;
    Json::Value device;
    int exit = kExitOk;
    if (!TakeDevice(call, id, device, exit))
        return exit;
    if (!method) {
        const Json::Value& profiles = device[bus::kProfilesInterface];
        if (call.json) {
            PrintJson(profiles);
        } else {
            for (const Json::Value& name : profiles["Profiles"])
                std::printf("%s %s\n", name == profiles["Current"] ? "*" : " ", name.asCString());
        }
        return kExitOk;
    }
    // The positionals now hold the device plus the action's arguments, hence arguments + 1.
    if (call.positionals.size() != arguments + 1)
        return UsageError("profile " + std::string(method) + " takes the device and " +
                          std::to_string(arguments) + (arguments == 1 ? " argument" : " arguments"));
    QList<QVariant> in;
    for (size_t i = 1; i < call.positionals.size(); ++i) {
        std::string argument = call.positionals[i];
        // Files are named for the program, which may run in another folder.
        const bool isFile =
            (std::string(method) == "Import" && i == 1) || (std::string(method) == "Export" && i == 2);
        if (isFile && !argument.starts_with("/")) {
            char cwd[4096];
            // If getcwd fails, for example because the path is longer than the buffer, the
            // relative name is sent as it is.
            if (getcwd(cwd, sizeof cwd))
                argument = std::string(cwd) + "/" + argument;
        }
        in << QString::fromStdString(argument);
    }
    QList<QVariant> out;
    if (auto failure = call.client.Call(id, bus::kProfilesInterface, method, in, &out))
        return Report(*failure, call.json);
    Json::Value profiles;
    if (auto failure = call.client.GetAll(id, bus::kProfilesInterface, profiles))
        return Report(*failure, call.json);
    // The first answer argument, if the method gave one, is shown under Imported next to the
    // refreshed properties.
    if (!out.isEmpty())
        profiles["Imported"] = out.front().toString().toStdString();
    if (call.json)
        PrintJson(profiles);
    else
        PrintProperties(profiles);
    return kExitOk;
}

int RunAssign(Invocation& call)
{
    std::string id;
    Json::Value device;
    int exit = kExitOk;
    if (!TakeDevice(call, id, device, exit))
        return exit;
    // The device is resolved first, so a device that is not attached is reported before a wrong
    // argument count.
    if (call.positionals.size() != 3)
        return UsageError(
            "assign takes the device, the key and its function (default, key:NAME, button:NAME, dpi:NAME, "
            "media:NAME, system:NAME or combination:NAME)");
    if (auto failure = call.client.Call(
            id, bus::kKeysInterface, "Assign",
            {QString::fromStdString(call.positionals[1]), QString::fromStdString(call.positionals[2])}))
        return Report(*failure, call.json);
    // Nothing is printed in text mode; with --json an empty object signals success.
    if (call.json)
        PrintJson(Json::Value(Json::objectValue));
    return kExitOk;
}

// Settings given as options that each set one property of the interface; then the interface shown.
struct PropertyOption
{
    // The command-line option name, without the leading dashes.
    const char* option;
    // The bus property the option sets on the interface.
    const char* property;
    char type; // 'u' number, 'b' on/off, 's' text, 'l' comma-separated numbers
};

// Sets one property per option in the order of call.options, stopping at the first bad value or
// refusal, so settings made before that stay applied. With no options it only shows the interface.
int SetProperties(Invocation& call, const char* interface, const std::vector<PropertyOption>& table)
{
    std::string id;
    Json::Value device;
    int exit = kExitOk;
    if (!TakeDevice(call, id, device, exit))
        return exit;
    for (const auto& [option, value] : call.options) {
        const auto setting = std::find_if(table.begin(), table.end(),
                                          [&](const PropertyOption& p) { return option == p.option; });
        if (setting == table.end())
            return UsageError(call.positionals.empty() ? "unknown option --" + option
                                                       : "no option --" + option + " here");
        QVariant variant;
        if (setting->type == 'u') {
            const auto number = Number(value);
            if (!number)
                return UsageError("--" + option + " takes a whole number, not \"" + value + "\"");
            variant = uint(*number);
        } else if (setting->type == 'b') {
            const auto on = OnOff(value);
            if (!on)
                return UsageError("--" + option + " takes on or off, not \"" + value + "\"");
            variant = *on;
        } else if (setting->type == 'l') {
            UIntList numbers;
            // Each comma-separated part is trimmed before parsing, so "800, 1600,3200" gives [800,
            // 1600, 3200]; an empty part, as from a trailing comma, fails Number.
            for (const QString& part : QString::fromStdString(value).split(QLatin1Char(','))) {
                const auto number = Number(part.trimmed().toStdString());
                if (!number)
                    return UsageError("--" + option + " takes numbers separated by commas, not \"" + value +
                                      "\"");
                numbers << *number;
            }
            variant = QVariant::fromValue(numbers);
        } else {
            variant = QString::fromStdString(value);
        }
        // A device whose Devices entry lacks the interface, e.g. a mouse given headset settings,
        // is refused before any Set is sent.
        if (!device.isMember(interface))
            return Report(Failure{kExitRefused, {}, "the " + id + " has no such setting"}, call.json);
        if (auto failure = call.client.SetProperty(id, interface, setting->property, variant))
            return Report(*failure, call.json);
    }
    return ShowInterface(call, id, interface);
}

int RunMouse(Invocation& call)
{
    return SetProperties(
        call, bus::kMouseInterface,
        {{"stages", "DpiStages", 'l'}, {"stage", "DpiStage", 'u'}, {"rate", "ReportRate", 'u'}});
}

int RunHeadset(Invocation& call)
{
    // Both spellings of the equaliser option set the same property.
    return SetProperties(call, bus::kHeadsetInterface,
                         {{"equaliser", "Equaliser", 's'},
                          {"equalizer", "Equaliser", 's'},
                          {"mic-level", "MicrophoneLevel", 'u'},
                          {"mic-mute", "MicrophoneMute", 'b'}});
}

int RunKeyboard(Invocation& call)
{
    std::string id;
    Json::Value device;
    int exit = kExitOk;
    if (!TakeDevice(call, id, device, exit))
        return exit;
    // Exactly two words after the device switch one keyboard option through SetOption; the device
    // alone only shows the interface, and any other count is a usage error.
    if (call.positionals.size() == 3) {
        const auto on = OnOff(call.positionals[2]);
        if (!on)
            return UsageError("an option is switched on or off, not \"" + call.positionals[2] + "\"");
        if (auto failure = call.client.Call(id, bus::kKeyboardInterface, "SetOption",
                                            {QString::fromStdString(call.positionals[1]), *on}))
            return Report(*failure, call.json);
    } else if (call.positionals.size() != 1) {
        return UsageError("keyboard takes the device, then an option and on or off");
    }
    return ShowInterface(call, id, bus::kKeyboardInterface);
}

int RunSdkServer(Invocation& call)
{
    // on or off switches the server through the manager on the root object, sending an empty
    // address when --address is missing; options without on or off are refused. In every case that
    // reaches the end, the manager's properties are then read and printed.
    if (!call.positionals.empty()) {
        const auto on = OnOff(call.positionals.front());
        if (!on || call.positionals.size() > 1)
            return UsageError("sdk-server takes on or off, and --address ADDRESS:PORT");
        const auto address = call.options.find("address");
        if (auto failure = call.client.Call(
                "", bus::kManagerInterface, "SetSdkServer",
                {*on, QString::fromStdString(address == call.options.end() ? "" : address->second)}))
            return Report(*failure, call.json);
    } else if (!call.options.empty()) {
        return UsageError("sdk-server takes on or off before --address");
    }
    Json::Value properties;
    if (auto failure = call.client.GetAll("", bus::kManagerInterface, properties))
        return Report(*failure, call.json);
    if (call.json)
        PrintJson(properties);
    else
        std::printf("SDK server %s at %s: %s\n", properties["SdkServerEnabled"].asBool() ? "on" : "off",
                    properties["SdkServerAddress"].asCString(), properties["SdkServerStatus"].asCString());
    return kExitOk;
}

} // namespace

const std::vector<Command>& Commands()
{
    // Built once on first use; each entry holds the command word, its usage text and its handler.
    static const std::vector<Command> commands = {
        {"devices", "", RunDevices},
        {"battery", "[DEVICE]", RunBattery},
        {"info", "DEVICE", RunInfo},
        {"lighting",
         "DEVICE [--effect NAME] [--colour COLOUR] [--brightness N] [--speed N] [--direction left|right] "
         "[--colourful on|off] [--in-step on|off]",
         RunLighting},
        {"key-colours", "DEVICE KEY=COLOUR...", RunKeyColours},
        {"profile", "list|apply|rename|delete|import|export DEVICE [NAME] [NEW-NAME|FILE]", RunProfile},
        {"assign", "DEVICE KEY default|key:NAME|CATEGORY:NAME", RunAssign},
        {"mouse", "DEVICE [--stages DPI,DPI,...] [--stage N] [--rate N]", RunMouse},
        {"keyboard", "DEVICE [OPTION on|off]", RunKeyboard},
        {"headset", "DEVICE [--equaliser NAME] [--mic-level N] [--mic-mute on|off]", RunHeadset},
        {"sdk-server", "[on|off] [--address ADDRESS:PORT]", RunSdkServer},
    };
    return commands;
}

bool TakesValue(const std::string& option)
{
    // These are exactly the option names the commands above read as --NAME VALUE.
    static const std::vector<std::string> options = {
        "effect",    "colour",    "color",     "brightness", "speed",  "direction",
        "colourful", "colorful",  "in-step",   "stages",     "stage",  "rate",
        "equaliser", "equalizer", "mic-level", "mic-mute",   "address"};
    return std::find(options.begin(), options.end(), option) != options.end();
}

int Report(const Failure& failure, bool json)
{
    // The message always goes to stderr. With --json, an object with the error name (null when
    // there is none), the message and the exit code also goes to stdout, so scripts reading stdout
    // get a result either way.
    std::fprintf(stderr, "orvantctl: %s\n", failure.message.c_str());
    if (json) {
        Json::Value error(Json::objectValue);
        error["error"] = failure.name.empty() ? Json::Value() : Json::Value(failure.name);
        error["message"] = failure.message;
        error["exit"] = failure.exit;
        PrintJson(error);
    }
    return failure.exit;
}

int UsageError(const std::string& text)
{
    // Writes to stderr only, never JSON, and always returns kExitUsage.
    std::fprintf(stderr, "orvantctl: %s (see orvantctl --help)\n", text.c_str());
    return kExitUsage;
}

} // namespace ctl
