/*
 * Sends blocking method calls to the service's bus name on the session bus, and turns each reply
 * into either its arguments or a Failure carrying an exit code. The public methods Devices, Call,
 * SetProperty and GetAll only build an object path with PathOf and an interface and method pair,
 * then all go through Send. Send checks the connection, takes its timeout from TimeoutMs and maps
 * error replies through ExitOfError. TimeoutMs keeps ownerAsked_ as state shared across calls, so
 * only the first call of a client asks the bus whether the name has an owner. Devices and GetAll
 * convert the returned arguments to JSON with JsonOf.
 */
#include "tools/ctl/BusClient.h"

#include "service/bus/BusNames.h"
#include "tools/ctl/BusJson.h"

#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>

#include <utility>

namespace ctl {

namespace {

// How long an answer of the running program may take.
constexpr int kCallTimeoutMs = 25000;
// How long the first call may take when no program holds the name: the bus starts one (its start and
// first scan of the devices come before the answer). The session bus itself waits up to two minutes.
constexpr int kStartTimeoutMs = 60000;

// Checks the error name in a fixed order: no-device names (including an unknown object path, as
// when a device went away), then the service's generic failure, then refusals (the service's error
// prefix or standard argument, method and property errors), and anything else becomes
// kExitNoService. The NoDevice and Failed names are tested before the prefix check, so they keep
// their own codes even if they begin with that prefix.
int ExitOfError(const QString& name)
{
    const std::string error = name.toStdString();
    if (error == bus::ErrorName(bus::ErrorKind::NoDevice) ||
        error == "org.freedesktop.DBus.Error.UnknownObject")
        return kExitNoDevice;
    if (error == bus::ErrorName(bus::ErrorKind::Failed))
        return kExitFailed;
    if (error.starts_with("org.orvant.X80Pro.Error.") || error == "org.freedesktop.DBus.Error.InvalidArgs" ||
        error == "org.freedesktop.DBus.Error.UnknownMethod" ||
        error == "org.freedesktop.DBus.Error.UnknownInterface" ||
        error == "org.freedesktop.DBus.Error.PropertyReadOnly")
        return kExitRefused;
    return kExitNoService; // no reply, the name unknown, the activation failed, no bus
}

// Text starting with '/' is used unchanged as a full path; otherwise it is an id under kRootPath,
// e.g. "mouse" gives kRootPath + "/mouse", and an empty string gives kRootPath itself.
QString PathOf(const std::string& object)
{
    if (object.starts_with("/"))
        return QString::fromStdString(object);
    return QString::fromLatin1(bus::kRootPath) +
           (object.empty() ? QString() : QStringLiteral("/") + QString::fromStdString(object));
}

} // namespace

// Whether the connection is actually up is checked on each Send, not here.
CBusClient::CBusClient() : connection_(QDBusConnection::sessionBus()) {}

std::optional<Failure> CBusClient::Send(const QString& path, const QString& interface, const QString& method,
                                        const QList<QVariant>& in, QList<QVariant>* out)
{
    // Without a bus there is no error reply to map, so the failure carries no error name.
    if (!connection_.isConnected())
        return Failure{kExitNoService, {}, "there is no session bus to reach the program on"};
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(bus::kBusName), path, interface, method);
    message.setArguments(in);
    // Blocks until a reply, an error or the timeout; a timeout arrives as an error message whose
    // name is not listed in ExitOfError, so it ends as kExitNoService.
    const QDBusMessage reply = connection_.call(message, QDBus::Block, TimeoutMs());
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const int exit = ExitOfError(reply.errorName());
        std::string text = reply.errorMessage().toStdString();
        // Only unreachable-service failures get extra wording; other failures keep the service's
        // own sentence unchanged.
        if (exit == kExitNoService)
            text = "the program cannot be reached on the session bus (" + text + ")";
        return Failure{exit, reply.errorName().toStdString(), text};
    }
    // Any other message type, such as an invalid one when nothing could be sent, counts as no
    // answer.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Failure{kExitNoService, {}, "the program did not answer"};
    // out may be null when the caller needs no answer, as SetProperty passes.
    if (out)
        *out = reply.arguments();
    return std::nullopt;
}

// std::exchange sets ownerAsked_ and returns its old value, so only a client's first call asks the
// bus; later calls use kCallTimeoutMs. The longer start timeout is used only when the query
// succeeds and reports no owner; a failed query falls back to the normal timeout.
int CBusClient::TimeoutMs()
{
    if (std::exchange(ownerAsked_, true))
        return kCallTimeoutMs;
    const QDBusReply<bool> owned =
        connection_.interface()->isServiceRegistered(QString::fromLatin1(bus::kBusName));
    return owned.isValid() && !owned.value() ? kStartTimeoutMs : kCallTimeoutMs;
}

// GetManagedObjects answers with a dictionary from object path to interface to properties. Each
// path under kRootPath + "/" is kept under the rest of the path, with the full path added as
// "path", so kRootPath + "/mouse" becomes devices["mouse"]. The root object and other paths are
// skipped, and an empty answer leaves devices as an empty object.
std::optional<Failure> CBusClient::Devices(Json::Value& devices)
{
    QList<QVariant> out;
    if (auto failure = Send(PathOf(""), QString::fromLatin1(bus::kObjectManagerInterface),
                            QStringLiteral("GetManagedObjects"), {}, &out))
        return failure;
    devices = Json::Value(Json::objectValue);
    const Json::Value objects = out.isEmpty() ? Json::Value() : JsonOf(out.front());
    const std::string prefix = std::string(bus::kRootPath) + "/";
    for (const std::string& path : objects.getMemberNames()) {
        if (!path.starts_with(prefix))
            continue;
        Json::Value device = objects[path];
        device["path"] = path;
        devices[path.substr(prefix.size())] = device;
    }
    return std::nullopt;
}

std::optional<Failure> CBusClient::Call(const std::string& object, const char* interface, const char* method,
                                        const QList<QVariant>& in, QList<QVariant>* out)
{
    return Send(PathOf(object), QString::fromLatin1(interface), QString::fromLatin1(method), in, out);
}

std::optional<Failure> CBusClient::SetProperty(const std::string& object, const char* interface,
                                               const char* name, const QVariant& value)
{
    // Properties.Set expects its value as a variant on the wire, so the value is wrapped in a
    // QDBusVariant; no answer arguments are wanted.
    return Send(
        PathOf(object), QString::fromLatin1(bus::kPropertiesInterface), QStringLiteral("Set"),
        {QString::fromLatin1(interface), QString::fromLatin1(name), QVariant::fromValue(QDBusVariant(value))},
        nullptr);
}

std::optional<Failure> CBusClient::GetAll(const std::string& object, const char* interface,
                                          Json::Value& properties)
{
    QList<QVariant> out;
    if (auto failure = Send(PathOf(object), QString::fromLatin1(bus::kPropertiesInterface),
                            QStringLiteral("GetAll"), {QString::fromLatin1(interface)}, &out))
        return failure;
    // An answer without arguments becomes an empty object rather than null, so callers can still
    // iterate over it.
    properties = out.isEmpty() ? Json::Value(Json::objectValue) : JsonOf(out.front());
    return std::nullopt;
}

} // namespace ctl
