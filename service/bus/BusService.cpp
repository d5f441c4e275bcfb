/*
 * Publishes the devices on the session bus as a virtual object tree. The root path carries the
 * manager and object-manager interfaces, and each device sits at the root path followed by its id.
 * handleMessage takes every method call and queues it to Handle on the object's thread, which
 * routes it to Peer, introspection, HandleRoot or HandleDevice. Method calls and property writes
 * are answered through Answer, which also schedules Refresh. Refresh compares the snapshot last
 * announced in told_ with the current devices and sends InterfacesRemoved, InterfacesAdded and
 * PropertiesChanged; Start must succeed before anything is served, and Stop undoes it.
 */
#include "service/bus/BusService.h"

#include "service/bus/BusInterfaces.h"
#include "service/bus/BusNames.h"

#include "platform/DebugOutput.h"

#include <QMetaObject>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>

#include <algorithm>

namespace bus {

namespace {

using InterfaceMap = QMap<QString, QVariantMap>;
using ObjectMap = QMap<QDBusObjectPath, InterfaceMap>;

// A single-shot timer with this delay gathers a burst of change notices into one Refresh.
constexpr int kRefreshDelayMs = 20;
// RequestName's flag and answers.
constexpr uint kDoNotQueue = 4;
// RequestName answers 1 for a new owner and 4 when this connection already owned the name; its
// other answers mean another connection holds it.
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

const QString kRoot = QString::fromLatin1(kRootPath);

// Id "d1", for example, gives the root path, a slash and "d1". A path is matched to a device only
// by rebuilding it this way.
QString PathOf(const std::string& id)
{
    return kRoot + QLatin1Char('/') + QString::fromStdString(id);
}

// Returns a map keyed by interface name, each with all its properties. GetManagedObjects and the
// InterfacesAdded and InterfacesRemoved signals all use it, so they list the same interfaces.
InterfaceMap InterfacesOf(const DeviceState& device)
{
    InterfaceMap map;
    for (const InterfaceEntry& iface : DeviceInterfaces())
        if (iface.has(device))
            map.insert(QString::fromLatin1(iface.name), PropertiesOf(iface, device));
    return map;
}

// The object-manager part is added only for the root object, the one that answers
// GetManagedObjects.
QString StandardInterfacesXml(bool objectManager)
{
    QString xml = QStringLiteral(
        "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
        "    <method name=\"Introspect\"><arg name=\"xml\" type=\"s\" direction=\"out\"/></method>\n"
        "  </interface>\n"
        "  <interface name=\"org.freedesktop.DBus.Peer\">\n"
        "    <method name=\"Ping\"/>\n"
        "    <method name=\"GetMachineId\"><arg name=\"id\" type=\"s\" direction=\"out\"/></method>\n"
        "  </interface>\n"
        "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
        "    <method name=\"Get\"><arg name=\"interface\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" "
        "direction=\"out\"/></method>\n"
        "    <method name=\"GetAll\"><arg name=\"interface\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"properties\" type=\"a{sv}\" direction=\"out\"/></method>\n"
        "    <method name=\"Set\"><arg name=\"interface\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" "
        "direction=\"in\"/></method>\n"
        "    <signal name=\"PropertiesChanged\"><arg name=\"interface\" type=\"s\"/>"
        "<arg name=\"changed\" type=\"a{sv}\"/><arg name=\"invalidated\" type=\"as\"/></signal>\n"
        "  </interface>\n");
    if (objectManager)
        xml += QStringLiteral("  <interface name=\"org.freedesktop.DBus.ObjectManager\">\n"
                              "    <method name=\"GetManagedObjects\"><arg name=\"objects\" "
                              "type=\"a{oa{sa{sv}}}\" direction=\"out\"/></method>\n"
                              "    <signal name=\"InterfacesAdded\"><arg name=\"object\" type=\"o\"/>"
                              "<arg name=\"interfaces\" type=\"a{sa{sv}}\"/></signal>\n"
                              "    <signal name=\"InterfacesRemoved\"><arg name=\"object\" type=\"o\"/>"
                              "<arg name=\"interfaces\" type=\"as\"/></signal>\n"
                              "  </interface>\n");
    return xml;
}

const char* const kDocType =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n";

} // namespace

// Types are registered before any message can arrive. The refresh timer is set up here, but only
// DevicesMayHaveChanged starts it.
CBusService::CBusService(IBusDevices& devices, QObject* parent)
    : QDBusVirtualObject(parent), devices_(devices), connection_(QDBusConnection::sessionBus())
{
    RegisterBusTypes();
    refresh_.setSingleShot(true);
    refresh_.setInterval(kRefreshDelayMs);
    connect(&refresh_, &QTimer::timeout, this, [this] { Refresh(); });
}

// Stop does nothing when the service never started or has already stopped.
CBusService::~CBusService()
{
    Stop();
}

// Returns true once the objects are registered, even though the name is still being asked for; if
// the name is lost later, running_ turns off again. A call while already running does nothing.
bool CBusService::Start(std::string& problem)
{
    if (running_)
        return true;
    connection_ = QDBusConnection::sessionBus();
    if (!connection_.isConnected()) {
        problem = "no session bus";
        return false;
    }
    // SubPath sends calls for the root and every path below it to handleMessage, so device objects
    // need no registration of their own.
    if (!connection_.registerVirtualObject(kRoot, this, QDBusConnection::SubPath)) {
        problem = "the objects could not be registered on the session bus";
        return false;
    }
    // The objects are there before the name: a client that sees the name finds them. The name is asked
    // for without waiting for the bus's answer.
    told_ = devices_.Devices();
    // Sets the baseline for Refresh: the devices and manager values present now count as already
    // announced, so the first Refresh reports only later changes.
    toldManager_ = ManagerProperties();
    running_ = true;
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << QString::fromLatin1(kBusName) << kDoNotQueue;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(request), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusReply<uint> reply = *call;
        // A Stop before the answer arrived has already cleaned up, so the answer is ignored.
        if (!running_)
            return;
        // A valid reply of 1 or 4 means this connection owns the name, and only then does Stop
        // release it.
        if (reply.isValid() && (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner)) {
            ownsName_ = true;
            platform::DebugPrintf("bus service: %s on the session bus\n", kBusName);
            return;
        }
        platform::DebugPrintf("bus service: not started: %s\n",
                              reply.isValid() ? "another program holds the bus name"
                                              : reply.error().message().toUtf8().constData());
        // Any other answer, or an error, stops serving and takes the objects off the bus, leaving
        // ownsName_ false.
        running_ = false;
        connection_.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    });
    return true;
}

void CBusService::Stop()
{
    if (!running_)
        return;
    // running_ goes false first, so a RequestName answer still pending is ignored and a Refresh
    // already queued does nothing.
    running_ = false;
    // Stopping the timer drops any pending Refresh.
    refresh_.stop();
    if (ownsName_) {
        // Given back without waiting for the bus's answer.
        QDBusMessage release = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        release << QString::fromLatin1(kBusName);
        connection_.send(release);
        ownsName_ = false;
    }
    // UnregisterTree removes the root and every path below it.
    connection_.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
}

// An already running timer is left alone, so further notices within the delay join the pending
// Refresh instead of pushing it back.
void CBusService::DevicesMayHaveChanged()
{
    if (running_ && !refresh_.isActive())
        refresh_.start();
}

// Qt is never asked for introspection data, because handleMessage takes Introspect calls like any
// other.
QString CBusService::introspect(const QString&) const
{
    return QString(); // Introspect calls are answered by Handle
}

// Only method calls are taken; returning true tells Qt the call is handled and a reply will
// follow.
bool CBusService::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // Qt's bus code may call from its own thread: the request is handled on this object's.
    QMetaObject::invokeMethod(
        this, [this, message] { Handle(message); }, Qt::QueuedConnection);
    return true;
}

// A Result holding an error becomes an error reply named by its kind through ErrorName; an empty
// Result becomes a reply carrying out. A refresh is scheduled either way.
void CBusService::Answer(const QDBusMessage& message, const Result& result, const QList<QVariant>& out)
{
    if (result)
        connection_.send(message.createErrorReply(QString::fromLatin1(ErrorName(result->kind)),
                                                  QString::fromStdString(result->message)));
    else
        connection_.send(message.createReply(out));
    // What the request changed goes out as signals after its answer.
    DevicesMayHaveChanged();
}

// Peer is answered before the device list is read. Only Ping succeeds; every other Peer member
// gets UnknownMethod.
void CBusService::Handle(const QDBusMessage& message)
{
    const QString path = message.path();
    const QString interface = message.interface();
    if (interface == QLatin1String(kPeerInterface)) {
        if (message.member() == QLatin1String("Ping"))
            connection_.send(message.createReply());
        else
            connection_.send(
                message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("Peer has Ping")));
        return;
    }
    // One snapshot serves the rest of this call.
    const std::vector<DeviceState> devices = devices_.Devices();
    if (interface == QLatin1String(kIntrospectableInterface) &&
        message.member() == QLatin1String("Introspect")) {
        QString xml;
        // Introspect is matched at any path before the root and device routes are tried.
        if (path == kRoot) {
            xml = IntrospectRoot(devices);
        } else {
            for (const DeviceState& device : devices)
                if (PathOf(device.id) == path)
                    xml = IntrospectDevice(device);
        }
        // A path with no matching device, including a path deeper than one level, leaves xml empty
        // and gets UnknownObject.
        if (xml.isEmpty())
            connection_.send(
                message.createErrorReply(QDBusError::UnknownObject,
                                         QStringLiteral("No object at %1: the device went away").arg(path)));
        else
            connection_.send(message.createReply(QString::fromLatin1(kDocType) + xml));
        return;
    }
    if (path == kRoot) {
        HandleRoot(message);
        return;
    }
    const auto device = std::find_if(devices.begin(), devices.end(),
                                     [&](const DeviceState& d) { return PathOf(d.id) == path; });
    if (device == devices.end()) {
        // Takes what follows the root and its slash as the id for the message: the root followed
        // by "/d9" names "d9".
        const QString id = path.mid(kRoot.size() + 1);
        Answer(message, Refuse(ErrorKind::NoDevice, "There is no device \"" + id.toStdString() +
                                                        "\": it is not attached, or it went away."));
        return;
    }
    HandleDevice(message, *device);
}

// Reads the values anew on each call, so Refresh can compare them with toldManager_.
QVariantMap CBusService::ManagerProperties()
{
    const IBusDevices::SdkServerState sdk = devices_.SdkServer();
    return {{QStringLiteral("SdkServerEnabled"), sdk.enabled},
            {QStringLiteral("SdkServerAddress"), QString::fromStdString(sdk.address)},
            {QStringLiteral("SdkServerStatus"), QString::fromStdString(sdk.status)}};
}

// The three manager properties are written from "name:type" pairs split at the colon. One child
// node per device lets introspecting tools walk down to each device.
QString CBusService::IntrospectRoot(const std::vector<DeviceState>& devices) const
{
    QString xml = QStringLiteral("<node>\n") + StandardInterfacesXml(true);
    xml += QStringLiteral("  <interface name=\"%1\">\n").arg(QLatin1String(kManagerInterface));
    for (const char* name : {"SdkServerEnabled:b", "SdkServerAddress:s", "SdkServerStatus:s"}) {
        const QStringList parts = QString::fromLatin1(name).split(QLatin1Char(':'));
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"read\"/>\n")
                   .arg(parts[0], parts[1]);
    }
    xml +=
        QStringLiteral("    <method name=\"SetSdkServer\"><arg name=\"enabled\" type=\"b\" direction=\"in\"/>"
                       "<arg name=\"address\" type=\"s\" direction=\"in\"/></method>\n  </interface>\n");
    for (const DeviceState& device : devices)
        xml += QStringLiteral("  <node name=\"%1\"/>\n").arg(QString::fromStdString(device.id));
    return xml + QStringLiteral("</node>\n");
}

QString CBusService::IntrospectDevice(const DeviceState& device) const
{
    QString xml = QStringLiteral("<node>\n") + StandardInterfacesXml(false);
    for (const InterfaceEntry& iface : DeviceInterfaces())
        if (iface.has(device))
            xml += IntrospectionOf(iface);
    return xml + QStringLiteral("</node>\n");
}

// GetManagedObjects reads the devices anew rather than reusing the snapshot taken in Handle.
void CBusService::HandleRoot(const QDBusMessage& message)
{
    const QString interface = message.interface();
    const QString member = message.member();
    const QString signature = message.signature();
    if (interface == QLatin1String(kObjectManagerInterface) && member == QLatin1String("GetManagedObjects")) {
        ObjectMap objects;
        for (const DeviceState& device : devices_.Devices())
            objects.insert(QDBusObjectPath(PathOf(device.id)), InterfacesOf(device));
        connection_.send(message.createReply(QVariant::fromValue(objects)));
        return;
    }
    // SetSdkServer is also accepted when no interface is named. It needs the signature "bs", so
    // both arguments exist when they are read.
    if ((interface.isEmpty() || interface == QLatin1String(kManagerInterface)) &&
        member == QLatin1String("SetSdkServer") && signature == QLatin1String("bs")) {
        const QList<QVariant> in = message.arguments();
        Answer(message, devices_.ChangeSdkServer(in.at(0).toBool(), in.at(1).toString().toStdString()));
        return;
    }
    if (interface == QLatin1String(kPropertiesInterface)) {
        const QList<QVariant> in = message.arguments();
        const QVariantMap properties = ManagerProperties();
        // ours is true only when the first argument names the manager interface. GetAll for any
        // other interface answers an empty map instead of an error.
        const bool ours = !in.isEmpty() && in.at(0).toString() == QLatin1String(kManagerInterface);
        if (member == QLatin1String("GetAll") && signature == QLatin1String("s")) {
            connection_.send(message.createReply(QVariant(ours ? properties : QVariantMap())));
            return;
        }
        // The signature test comes before in.at(1) is read, so a Get with one argument falls
        // through to UnknownProperty instead of indexing past the list.
        if (member == QLatin1String("Get") && signature == QLatin1String("ss") && ours &&
            properties.contains(in.at(1).toString())) {
            connection_.send(message.createReply(
                QVariant::fromValue(QDBusVariant(properties.value(in.at(1).toString())))));
            return;
        }
        // The manager's properties change only through SetSdkServer, so a Set on them is refused
        // as read-only.
        if (member == QLatin1String("Set") && ours) {
            connection_.send(message.createErrorReply(
                QDBusError::PropertyReadOnly, QStringLiteral("Switch the SDK server with SetSdkServer.")));
            return;
        }
        // Any other Properties call at the root, including a Get of an unknown name or a malformed
        // call, ends as UnknownProperty.
        connection_.send(
            message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No such property here.")));
        return;
    }
    connection_.send(message.createErrorReply(
        QDBusError::UnknownMethod,
        QStringLiteral("No method %1.%2 (%3) here").arg(interface, member, signature)));
}

// With no interface named, the first interface in table order that the device carries and that has
// a method of that name wins.
void CBusService::HandleDevice(const QDBusMessage& message, const DeviceState& device)
{
    const QString interface = message.interface();
    if (interface == QLatin1String(kPropertiesInterface)) {
        HandleProperties(message, device);
        return;
    }
    for (const InterfaceEntry& iface : DeviceInterfaces()) {
        if (!iface.has(device) || (!interface.isEmpty() && interface != QLatin1String(iface.name)))
            continue;
        for (const MethodEntry& method : iface.methods) {
            if (message.member() != QLatin1String(method.name))
                continue;
            // A call whose signature differs is refused here, which lets each method's run
            // function index and convert its arguments without checks.
            if (message.signature() != SignatureOf(method.in)) {
                connection_.send(message.createErrorReply(
                    QDBusError::InvalidArgs,
                    QStringLiteral("%1 takes arguments of type \"%2\", not \"%3\".")
                        .arg(message.member(), SignatureOf(method.in), message.signature())));
                return;
            }
            const Args in = message.arguments();
            // out collects the run function's answers, and Answer sends them only when the result
            // holds no error.
            MethodCall call{devices_, device, in, {}};
            const Result result = method.run(call);
            Answer(message, result, call.out);
            return;
        }
    }
    connection_.send(
        message.createErrorReply(QDBusError::UnknownMethod,
                                 QStringLiteral("The %1 has no method %2.%3")
                                     .arg(QString::fromStdString(device.kind), interface, message.member())));
}

void CBusService::HandleProperties(const QDBusMessage& message, const DeviceState& device)
{
    const QString member = message.member();
    const QString signature = message.signature();
    const Args in = message.arguments();
    // Matching the member together with its exact signature guarantees the arguments read below
    // exist: one for GetAll, two for Get and three for Set.
    const bool fits = (member == QLatin1String("GetAll") && signature == QLatin1String("s")) ||
                      (member == QLatin1String("Get") && signature == QLatin1String("ss")) ||
                      (member == QLatin1String("Set") && signature == QLatin1String("ssv"));
    if (!fits) {
        connection_.send(message.createErrorReply(
            QDBusError::InvalidArgs, QStringLiteral("Properties has Get(ss), GetAll(s) and Set(ssv).")));
        return;
    }
    const InterfaceEntry* iface = FindInterface(in.at(0).toString());
    // An interface the device does not carry reads as empty for GetAll, while Get and Set on it
    // are refused with UnknownInterface.
    if (!iface || !iface->has(device)) {
        if (member == QLatin1String("GetAll")) {
            connection_.send(message.createReply(QVariant(QVariantMap())));
            return;
        }
        connection_.send(
            message.createErrorReply(QDBusError::UnknownInterface,
                                     QStringLiteral("The %1 has no interface %2")
                                         .arg(QString::fromStdString(device.kind), in.at(0).toString())));
        return;
    }
    if (member == QLatin1String("GetAll")) {
        connection_.send(message.createReply(QVariant(PropertiesOf(*iface, device))));
        return;
    }
    const QString name = in.at(1).toString();
    const auto property = std::find_if(iface->properties.begin(), iface->properties.end(),
                                       [&](const PropertyEntry& p) { return name == QLatin1String(p.name); });
    if (property == iface->properties.end()) {
        connection_.send(message.createErrorReply(
            QDBusError::UnknownProperty,
            QStringLiteral("%1 has no property %2").arg(QLatin1String(iface->name), name)));
        return;
    }
    if (member == QLatin1String("Get")) {
        connection_.send(message.createReply(QVariant::fromValue(QDBusVariant(property->get(device)))));
        return;
    }
    // Read-only means the entry has no setter.
    if (!property->set) {
        connection_.send(message.createErrorReply(QDBusError::PropertyReadOnly,
                                                  QStringLiteral("%1 is read-only").arg(name)));
        return;
    }
    // The variant is unwrapped and handed to the setter, which checks its type itself; Answer then
    // schedules the PropertiesChanged that the write causes.
    Answer(message, property->set(devices_, device, in.at(2).value<QDBusVariant>().variant()));
}

// New values are always sent in full, so the invalidated list is empty.
void CBusService::SendPropertiesChanged(const QString& path, const QString& interface,
                                        const QVariantMap& changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, QString::fromLatin1(kPropertiesInterface),
                                                     QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList();
    connection_.send(signal);
}

// A device keeps its object only while its id and kind stay the same. A change of kind is
// announced as a removal followed by an addition at the same path.
void CBusService::Refresh()
{
    if (!running_)
        return;
    std::vector<DeviceState> now = devices_.Devices();
    const QString objectManager = QString::fromLatin1(kObjectManagerInterface);
    // Gone first, so that a device that came back under the same path is announced afresh.
    for (const DeviceState& before : told_) {
        const auto still =
            std::find_if(now.begin(), now.end(), [&](const DeviceState& d) { return d.id == before.id; });
        if (still != now.end() && still->kind == before.kind)
            continue;
        // The interfaces listed come from the old snapshot, because the device's current state may
        // be gone.
        QDBusMessage signal =
            QDBusMessage::createSignal(kRoot, objectManager, QStringLiteral("InterfacesRemoved"));
        signal << QVariant::fromValue(QDBusObjectPath(PathOf(before.id)))
               << QStringList(InterfacesOf(before).keys());
        connection_.send(signal);
    }
    for (const DeviceState& device : now) {
        const auto before =
            std::find_if(told_.begin(), told_.end(), [&](const DeviceState& d) { return d.id == device.id; });
        // A new device, or one whose kind changed, is announced with all its interfaces and
        // properties, and no PropertiesChanged follows for it.
        if (before == told_.end() || before->kind != device.kind) {
            QDBusMessage signal =
                QDBusMessage::createSignal(kRoot, objectManager, QStringLiteral("InterfacesAdded"));
            signal << QVariant::fromValue(QDBusObjectPath(PathOf(device.id)))
                   << QVariant::fromValue(InterfacesOf(device));
            connection_.send(signal);
            continue;
        }
        // Equal snapshots skip the property walk entirely.
        if (*before == device)
            continue;
        for (const InterfaceEntry& iface : DeviceInterfaces()) {
            if (!iface.has(device))
                continue;
            // An interface the device did not carry before is compared with an empty map, so every
            // one of its properties goes out as changed.
            const QVariantMap old = iface.has(*before) ? PropertiesOf(iface, *before) : QVariantMap();
            QVariantMap changed;
            for (const PropertyEntry& property : iface.properties) {
                const QVariant value = property.get(device);
                // Only differing values are sent: if brightness went from 3 to 5 and nothing else
                // changed, the lighting signal carries just Brightness = 5.
                if (old.value(QString::fromLatin1(property.name)) != value)
                    changed.insert(QString::fromLatin1(property.name), value);
            }
            if (!changed.isEmpty())
                SendPropertiesChanged(PathOf(device.id), QString::fromLatin1(iface.name), changed);
        }
    }
    // The new snapshot becomes the baseline only after every signal for it has been sent.
    told_ = std::move(now);
    const QVariantMap manager = ManagerProperties();
    // Manager values are compared the same way, key by key, against what was last announced.
    if (manager != toldManager_) {
        QVariantMap changed;
        for (auto it = manager.begin(); it != manager.end(); ++it)
            if (toldManager_.value(it.key()) != it.value())
                changed.insert(it.key(), it.value());
        SendPropertiesChanged(kRoot, QString::fromLatin1(kManagerInterface), changed);
        toldManager_ = manager;
    }
}

} // namespace bus
