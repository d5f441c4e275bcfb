/*
 * Builds the table of interfaces a device object can carry, and the helpers the bus service reads
 * it with. Each InterfaceEntry pairs a predicate on the device snapshot with property getters,
 * optional setters and method runners. Setters and runners check a bus value's type and range,
 * turn it into a change request for IBusDevices and return its Result. Every lighting write,
 * whether through Set or through one property, goes through LightingChangeOf. DeviceInterfaces
 * builds the table once, and RegisterBusTypes must run before any container value here is sent or
 * read; the service's constructor calls it.
 */
#include "service/bus/BusInterfaces.h"

#include "service/bus/BusNames.h"
#include "service/bus/BusValues.h"

#include <QMap>
#include <QStringList>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusVariant>

#include <mutex>

namespace bus {

namespace {

using UIntList = QList<uint>;
using BoolMap = QMap<QString, bool>;
using TextMap = QMap<QString, QString>;

// Uses QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Keeps the list's order; an empty vector gives an empty QStringList, which is sent as an empty
// "as".
QStringList Texts(const std::vector<std::string>& list)
{
    QStringList out;
    for (const std::string& text : list)
        out << Q(text);
    return out;
}

// Wraps the list as QList<uint> so that, once RegisterBusTypes has run, the variant marshals as
// "au" rather than as an unknown type.
QVariant UInts(const std::vector<uint32_t>& list)
{
    UIntList out;
    for (const uint32_t value : list)
        out << value;
    return QVariant::fromValue(out);
}

// The value of a variant as the signature it carries on the bus.
QString SignatureOfValue(const QVariant& value)
{
    // A value that arrived nested, such as inside a variant map, can still be an undemarshalled
    // QDBusArgument; its own signature is read so the checks below see what the caller sent.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return value.value<QDBusArgument>().currentSignature();
    // For a plain type the signature comes from Qt's registry; an unregistered type has none and
    // yields an empty string, which no Take function accepts.
    const char* signature = QDBusMetaType::typeToSignature(value.metaType());
    return signature ? QString::fromLatin1(signature) : QString();
}

// Builds the refusal text: WrongType("Brightness", "u", a string value) gives "Brightness takes a
// value of type u, not s.".
Error WrongType(const char* name, const char* wanted, const QVariant& value)
{
    return Refuse(ErrorKind::InvalidArgument, std::string(name) + " takes a value of type " + wanted +
                                                  ", not " + SignatureOfValue(value).toStdString() + ".");
}

// Values from a variant, any integer type for a number; false when the type does not fit.
bool TakeUInt(const QVariant& value, uint32_t& out)
{
    // Accepts only the one-letter integer signatures: byte, and signed and unsigned 16-, 32- and
    // 64-bit. Booleans, doubles and strings are turned away rather than converted.
    const QString signature = SignatureOfValue(value);
    if (signature.size() != 1 || !QStringLiteral("ynqiuxt").contains(signature))
        return false;
    const qlonglong number = value.toLongLong();
    // Checks the range after widening: an "i" of -1 or a "t" of 5000000000 fails, while an "x" of
    // 70000 becomes 70000.
    if (number < 0 || number > 0xFFFFFFFFll)
        return false;
    out = static_cast<uint32_t>(number);
    return true;
}
bool TakeText(const QVariant& value, std::string& out)
{
    // Takes only a plain string; an object path, or a number that could be converted, is refused.
    if (SignatureOfValue(value) != QLatin1String("s"))
        return false;
    out = value.toString().toStdString();
    return true;
}
bool TakeBool(const QVariant& value, bool& out)
{
    // Only a real boolean counts; an integer 1 is refused.
    if (SignatureOfValue(value) != QLatin1String("b"))
        return false;
    out = value.toBool();
    return true;
}
bool TakeUInts(const QVariant& value, std::vector<uint32_t>& out)
{
    // Only an array of unsigned 32-bit integers passes. The output is cleared first, so a reused
    // vector holds just the new list, which may be empty.
    if (SignatureOfValue(value) != QLatin1String("au"))
        return false;
    out.clear();
    for (const uint entry : qdbus_cast<UIntList>(value))
        out.push_back(entry);
    return true;
}

// ---- lighting: one change from named values, for Set and for each writable property ----

Checked<LightingChange> LightingChangeOf(const DeviceState& device, const QVariantMap& values)
{
    // Folds each key with FoldName and compares it with the lower-case names below, so both
    // spellings of colour are accepted. The first key that is unknown or has a bad value refuses
    // the whole map, and nothing is changed. Fields the map leaves out stay unset in the change,
    // and an empty map yields an empty change.
    const LightingState& now = device.lighting;
    LightingChange change;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const std::string key = FoldName(it.key().toStdString());
        const QVariant& value = it.value();
        std::string text;
        uint32_t number = 0;
        bool flag = false;
        if (key == "effect") {
            if (!TakeText(value, text))
                return WrongType("Effect", "s", value);
            // The text must match one of the device's own effects through MatchName, and the name
            // MatchName returns is the one stored.
            auto name = MatchName(text, now.effects, "effect");
            if (auto* error = std::get_if<Error>(&name))
                return *error;
            change.effect = std::get<std::string>(name);
        } else if (key == "colour" || key == "color") {
            if (!TakeText(value, text))
                return WrongType("Colour", "s", value);
            auto colour = ParseColour(text);
            if (auto* error = std::get_if<Error>(&colour))
                return *error;
            change.colour = std::get<uint32_t>(colour);
        } else if (key == "brightness" || key == "speed") {
            if (!TakeUInt(value, number))
                return WrongType(key == "speed" ? "Speed" : "Brightness", "u", value);
            // Both levels run from 0 to the device's levelMax, the same bound the LevelMax
            // property shows; with a levelMax of 10, 11 is refused.
            if (Result error = CheckLevel(number, 0, now.levelMax, key))
                return *error;
            (key == "speed" ? change.speed : change.brightness) = number;
        } else if (key == "direction") {
            if (!TakeText(value, text))
                return WrongType("Direction", "s", value);
            auto direction = ParseDirection(text);
            if (auto* error = std::get_if<Error>(&direction))
                return *error;
            change.direction = std::get<std::string>(direction);
        } else if (key == "colourful" || key == "colorful" || key == "instep") {
            if (!TakeBool(value, flag))
                return WrongType(key == "instep" ? "InStep" : "Colourful", "b", value);
            (key == "instep" ? change.inStep : change.colourful) = flag;
        } else {
            // A name outside this list refuses the whole map; the message quotes the key as the
            // caller spelled it.
            return Refuse(
                ErrorKind::InvalidArgument,
                "The lighting has no setting \"" + it.key().toStdString() +
                    "\"; it has Effect, Colour, Brightness, Speed, Direction, Colourful and InStep.");
        }
    }
    return change;
}

// A refusal from checking comes back before the devices are asked, so any change that reaches
// ChangeLighting has passed every check.
Result ChangeLighting(IBusDevices& devices, const DeviceState& device, const QVariantMap& values)
{
    auto change = LightingChangeOf(device, values);
    if (auto* error = std::get_if<Error>(&change))
        return *error;
    return devices.ChangeLighting(device.id, std::get<LightingChange>(change));
}

// Gives one setter per writable lighting property. The template argument is the property's name,
// and the write is handled as a one-entry Set map, so a property write and Set refuse the same
// values with the same messages.
template <const char* Name>
Result SetLightingProperty(IBusDevices& devices, const DeviceState& device, const QVariant& value)
{
    return ChangeLighting(devices, device, QVariantMap{{QString::fromLatin1(Name), value}});
}

// These are arrays with static storage because a pointer template argument must name an object
// with linkage; a string literal cannot be used there.
constexpr char kEffect[] = "Effect";
constexpr char kColour[] = "Colour";
constexpr char kBrightness[] = "Brightness";
constexpr char kSpeed[] = "Speed";
constexpr char kDirection[] = "Direction";
constexpr char kColourful[] = "Colourful";
constexpr char kInStep[] = "InStep";

// Argument 0 is present and of type a{sv}, because HandleDevice compares the call's signature with
// the method's before running it.
Result RunLightingSet(MethodCall& call)
{
    return ChangeLighting(call.devices, call.device, qdbus_cast<QVariantMap>(call.in.at(0)));
}

// ---- profiles ----

std::string Text(const MethodCall& call, int index)
{
    // The index and the string type hold because the call's signature was matched against the
    // method's "s" arguments before the method runs.
    return call.in.at(index).toString().toStdString();
}

// Writing Current applies the named profile, the same request the Apply method makes.
Result SetCurrentProfile(IBusDevices& devices, const DeviceState& device, const QVariant& value)
{
    std::string name;
    if (!TakeText(value, name))
        return WrongType("Current", "s", value);
    return devices.ApplyProfile(device.id, name);
}

Result RunApply(MethodCall& call)
{
    return call.devices.ApplyProfile(call.device.id, Text(call, 0));
}
Result RunRename(MethodCall& call)
{
    return call.devices.RenameProfile(call.device.id, Text(call, 0), Text(call, 1));
}
Result RunDelete(MethodCall& call)
{
    return call.devices.DeleteProfile(call.device.id, Text(call, 0));
}
Result RunImport(MethodCall& call)
{
    std::string name;
    // The devices fill name with the imported profile's name. It becomes the single out argument
    // only on success; a refusal sends no out values.
    Result result = call.devices.ImportProfile(call.device.id, Text(call, 0), name);
    if (!result)
        call.out << Q(name);
    return result;
}
Result RunExport(MethodCall& call)
{
    return call.devices.ExportProfile(call.device.id, Text(call, 0), Text(call, 1));
}

// ---- mouse, keyboard, headset ----

Result RunAssign(MethodCall& call)
{
    return call.devices.AssignKey(call.device.id, Text(call, 0), Text(call, 1));
}

// Sends the whole list as given, including an empty one, leaving the devices to decide which lists
// they accept.
Result SetDpiStages(IBusDevices& devices, const DeviceState& device, const QVariant& value)
{
    MouseChange change;
    std::vector<uint32_t> stages;
    if (!TakeUInts(value, stages))
        return WrongType("DpiStages", "au", value);
    change.dpiStages = stages;
    return devices.ChangeMouse(device.id, change);
}
Result SetDpiStage(IBusDevices& devices, const DeviceState& device, const QVariant& value)
{
    MouseChange change;
    uint32_t stage = 0;
    if (!TakeUInt(value, stage))
        return WrongType("DpiStage", "u", value);
    // Stages count from 1: with four stages, 1 to 4 pass and 0 or 5 are refused. device.mouse is
    // present because the service checks the Mouse entry's has() before calling any of its
    // setters.
    if (Result error =
            CheckLevel(stage, 1, static_cast<uint32_t>(device.mouse->dpiStages.size()), "DPI stage"))
        return error;
    change.dpiStage = stage;
    return devices.ChangeMouse(device.id, change);
}
Result SetReportRate(IBusDevices& devices, const DeviceState& device, const QVariant& value)
{
    MouseChange change;
    uint32_t rate = 0;
    if (!TakeUInt(value, rate))
        return WrongType("ReportRate", "u", value);
    const std::vector<uint32_t>& rates = device.mouse->reportRates;
    // The rate must equal one of the listed rates, with no rounding. With rates 125, 500 and 1000,
    // a request for 250 is refused with "it takes 125, 500, 1000.".
    if (std::find(rates.begin(), rates.end(), rate) == rates.end()) {
        std::string offered;
        for (const uint32_t r : rates)
            offered += (offered.empty() ? "" : ", ") + std::to_string(r);
        return Refuse(ErrorKind::InvalidArgument, "The mouse cannot report " + std::to_string(rate) +
                                                      " times a second; it takes " + offered + ".");
    }
    change.reportRate = rate;
    return devices.ChangeMouse(device.id, change);
}

Result RunSetOption(MethodCall& call)
{
    std::vector<std::string> names;
    // The names come from the keyboard's option map, so only an option the device lists can match;
    // MatchName returns the name to use.
    for (const auto& [name, on] : call.device.keyboard->options)
        names.push_back(name);
    auto option = MatchName(Text(call, 0), names, "keyboard option");
    if (auto* error = std::get_if<Error>(&option))
        return *error;
    return call.devices.ChangeKeyboardOption(call.device.id, std::get<std::string>(option),
                                             call.in.at(1).toBool());
}
Result RunSetKeyColours(MethodCall& call)
{
    std::vector<std::pair<std::string, uint32_t>> keys;
    // Parses every colour before anything is sent, so one bad colour refuses the whole map. Key
    // names pass through unchecked here and are judged by ColourKeys.
    const TextMap map = qdbus_cast<TextMap>(call.in.at(0));
    for (auto it = map.begin(); it != map.end(); ++it) {
        auto colour = ParseColour(it.value().toStdString());
        if (auto* error = std::get_if<Error>(&colour))
            return *error;
        keys.emplace_back(it.key().toStdString(), std::get<uint32_t>(colour));
    }
    // An empty map is refused here rather than sent on as a request that changes nothing.
    if (keys.empty())
        return Refuse(ErrorKind::InvalidArgument, "No keys were given to colour.");
    return call.devices.ColourKeys(call.device.id, keys);
}

Result SetEqualiser(IBusDevices& devices, const DeviceState& device, const QVariant& value)
{
    std::string text;
    if (!TakeText(value, text))
        return WrongType("Equaliser", "s", value);
    // Only a preset from the headset's own list can be chosen.
    auto name = MatchName(text, device.headset->equalisers, "equaliser preset");
    if (auto* error = std::get_if<Error>(&name))
        return *error;
    HeadsetChange change;
    change.equaliser = std::get<std::string>(name);
    return devices.ChangeHeadset(device.id, change);
}
Result SetMicrophoneLevel(IBusDevices& devices, const DeviceState& device, const QVariant& value)
{
    uint32_t level = 0;
    if (!TakeUInt(value, level))
        return WrongType("MicrophoneLevel", "u", value);
    // The microphone level is a percentage from 0 to 100 inclusive.
    if (Result error = CheckLevel(level, 0, 100, "microphone level"))
        return error;
    HeadsetChange change;
    change.microphoneLevel = level;
    return devices.ChangeHeadset(device.id, change);
}
Result SetMicrophoneMute(IBusDevices& devices, const DeviceState& device, const QVariant& value)
{
    bool mute = false;
    if (!TakeBool(value, mute))
        return WrongType("MicrophoneMute", "b", value);
    HeadsetChange change;
    change.microphoneMute = mute;
    return devices.ChangeHeadset(device.id, change);
}

// Builds the a{sb} value, which can only be marshalled once RegisterBusTypes has registered
// BoolMap.
QVariant Options(const DeviceState& d)
{
    BoolMap map;
    for (const auto& [name, on] : d.keyboard->options)
        map.insert(Q(name), on);
    return QVariant::fromValue(map);
}

// The predicate for interfaces that every device object carries.
bool Always(const DeviceState&)
{
    return true;
}

// The order of the entries sets the order of interfaces in introspection, GetManagedObjects and
// change signals. It also decides which interface matches first when a method call names no
// interface. Getters that dereference mouse, keyboard or headset belong to entries gated on that
// optional, and the service checks has() before calling them.
std::vector<InterfaceEntry> MakeInterfaces()
{
    std::vector<InterfaceEntry> table;
    table.push_back({kDeviceInterface,
                     Always,
                     {
                         {"Kind", "s", [](const DeviceState& d) { return QVariant(Q(d.kind)); }},
                         {"Name", "s", [](const DeviceState& d) { return QVariant(Q(d.name)); }},
                         {"Link", "s", [](const DeviceState& d) { return QVariant(Q(d.link)); }},
                         {"Battery", "i", [](const DeviceState& d) { return QVariant(int(d.battery)); }},
                         {"Charging", "b", [](const DeviceState& d) { return QVariant(d.charging); }},
                         {"Firmware", "s", [](const DeviceState& d) { return QVariant(Q(d.firmware)); }},
                     },
                     {}});
    // Current is writable and Profiles read-only; Import answers with the new profile's name as
    // its out argument.
    table.push_back({kProfilesInterface,
                     Always,
                     {
                         {"Profiles", "as", [](const DeviceState& d) { return QVariant(Texts(d.profiles)); }},
                         {"Current", "s", [](const DeviceState& d) { return QVariant(Q(d.currentProfile)); },
                          SetCurrentProfile},
                     },
                     {
                         {"Apply", {{"profile", "s"}}, {}, RunApply},
                         {"Rename", {{"profile", "s"}, {"name", "s"}}, {}, RunRename},
                         {"Delete", {{"profile", "s"}}, {}, RunDelete},
                         {"Import", {{"file", "s"}}, {{"profile", "s"}}, RunImport},
                         {"Export", {{"profile", "s"}, {"file", "s"}}, {}, RunExport},
                     }});
    // Every writable property here goes through LightingChangeOf; Effects and LevelMax only
    // describe what the writable ones accept.
    table.push_back(
        {kLightingInterface,
         Always,
         {
             {"Effect", "s", [](const DeviceState& d) { return QVariant(Q(d.lighting.effect)); },
              SetLightingProperty<kEffect>},
             {"Effects", "as", [](const DeviceState& d) { return QVariant(Texts(d.lighting.effects)); }},
             {"Colour", "s", [](const DeviceState& d) { return QVariant(Q(ColourText(d.lighting.colour))); },
              SetLightingProperty<kColour>},
             {"Brightness", "u", [](const DeviceState& d) { return QVariant(uint(d.lighting.brightness)); },
              SetLightingProperty<kBrightness>},
             {"Speed", "u", [](const DeviceState& d) { return QVariant(uint(d.lighting.speed)); },
              SetLightingProperty<kSpeed>},
             {"Direction", "s", [](const DeviceState& d) { return QVariant(Q(d.lighting.direction)); },
              SetLightingProperty<kDirection>},
             {"Colourful", "b", [](const DeviceState& d) { return QVariant(d.lighting.colourful); },
              SetLightingProperty<kColourful>},
             {"InStep", "b", [](const DeviceState& d) { return QVariant(d.lighting.inStep); },
              SetLightingProperty<kInStep>},
             {"LevelMax", "u", [](const DeviceState& d) { return QVariant(uint(d.lighting.levelMax)); }},
         },
         {{"Set", {{"settings", "a{sv}"}}, {}, RunLightingSet}}});
    // The keys interface has no properties, and a device carries it only when assignableKeys is
    // true.
    table.push_back({kKeysInterface,
                     [](const DeviceState& d) { return d.assignableKeys; },
                     {},
                     {{"Assign", {{"key", "s"}, {"function", "s"}}, {}, RunAssign}}});
    table.push_back(
        {kMouseInterface,
         [](const DeviceState& d) { return d.mouse.has_value(); },
         {
             {"DpiStages", "au", [](const DeviceState& d) { return UInts(d.mouse->dpiStages); },
              SetDpiStages},
             {"DpiStage", "u", [](const DeviceState& d) { return QVariant(uint(d.mouse->dpiStage)); },
              SetDpiStage},
             {"ReportRate", "u", [](const DeviceState& d) { return QVariant(uint(d.mouse->reportRate)); },
              SetReportRate},
             {"ReportRates", "au", [](const DeviceState& d) { return UInts(d.mouse->reportRates); }},
         },
         {}});
    // Options is read-only; options change one at a time through SetOption.
    table.push_back({kKeyboardInterface,
                     [](const DeviceState& d) { return d.keyboard.has_value(); },
                     {{"Options", "a{sb}", Options}},
                     {
                         {"SetOption", {{"option", "s"}, {"on", "b"}}, {}, RunSetOption},
                         {"SetKeyColours", {{"colours", "a{ss}"}}, {}, RunSetKeyColours},
                     }});
    table.push_back(
        {kHeadsetInterface,
         [](const DeviceState& d) { return d.headset.has_value(); },
         {
             {"Equaliser", "s", [](const DeviceState& d) { return QVariant(Q(d.headset->equaliser)); },
              SetEqualiser},
             {"Equalisers", "as",
              [](const DeviceState& d) { return QVariant(Texts(d.headset->equalisers)); }},
             {"MicrophoneLevel", "u",
              [](const DeviceState& d) { return QVariant(uint(d.headset->microphoneLevel)); },
              SetMicrophoneLevel},
             {"MicrophoneMute", "b", [](const DeviceState& d) { return QVariant(d.headset->microphoneMute); },
              SetMicrophoneMute},
             {"MicrophoneAvailable", "b",
              [](const DeviceState& d) { return QVariant(d.headset->microphone); }},
             {"EqualiserAvailable", "b",
              [](const DeviceState& d) { return QVariant(d.headset->equaliserAvailable); }},
         },
         {}});
    return table;
}

} // namespace

// Builds the table on the first call. C++ runs the static's initialisation once even across
// threads, and the table lives until the program ends, so pointers into it stay valid.
const std::vector<InterfaceEntry>& DeviceInterfaces()
{
    static const std::vector<InterfaceEntry> table = MakeInterfaces();
    return table;
}

// Does an exact, case-sensitive linear search and returns nullptr for an unknown name. Whether the
// device carries the interface is left to the caller.
const InterfaceEntry* FindInterface(const QString& name)
{
    for (const InterfaceEntry& iface : DeviceInterfaces())
        if (name == QLatin1String(iface.name))
            return &iface;
    return nullptr;
}

// Reads every property through its getter, whether it is writable or not.
QVariantMap PropertiesOf(const InterfaceEntry& iface, const DeviceState& device)
{
    QVariantMap map;
    for (const PropertyEntry& property : iface.properties)
        map.insert(QString::fromLatin1(property.name), property.get(device));
    return map;
}

// The Rename arguments (s, s), for example, give "ss". No arguments give an empty string, which
// matches a call with no body.
QString SignatureOf(const std::vector<ArgEntry>& args)
{
    QString signature;
    for (const ArgEntry& arg : args)
        signature += QLatin1String(arg.signature);
    return signature;
}

QString IntrospectionOf(const InterfaceEntry& iface)
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(QLatin1String(iface.name));
    for (const PropertyEntry& p : iface.properties) {
        // A property is marked readwrite exactly when it has a setter.
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\">\n")
                   .arg(QLatin1String(p.name), QLatin1String(p.signature),
                        QLatin1String(p.set ? "readwrite" : "read"));
        // Every property declares that it emits PropertiesChanged with its value, which the
        // service's Refresh sends for each difference it finds.
        xml += QStringLiteral("      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" "
                              "value=\"true\"/>\n    </property>\n");
    }
    for (const MethodEntry& m : iface.methods) {
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(QLatin1String(m.name));
        for (const ArgEntry& a : m.in)
            xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"in\"/>\n")
                       .arg(QLatin1String(a.name), QLatin1String(a.signature));
        for (const ArgEntry& a : m.out)
            xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"out\"/>\n")
                       .arg(QLatin1String(a.name), QLatin1String(a.signature));
        xml += QStringLiteral("    </method>\n");
    }
    return xml + QStringLiteral("  </interface>\n");
}

// These containers must be registered before any of them is marshalled. call_once makes every call
// after the first, from any thread, do nothing.
void RegisterBusTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<UIntList>();
        qDBusRegisterMetaType<BoolMap>();
        qDBusRegisterMetaType<TextMap>();
        qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
        qDBusRegisterMetaType<QMap<QDBusObjectPath, QMap<QString, QVariantMap>>>();
    });
}

} // namespace bus
