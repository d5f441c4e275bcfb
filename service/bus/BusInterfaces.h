#pragma once
// The interfaces of a device object on the session bus, as one table: each interface's properties (how
// each is read from the device's snapshot and, when writable, what a new value changes) and methods
// (their arguments and what they ask of the devices). The service dispatches calls, writes its
// introspection data and finds what changed between two snapshots from this table alone.

#include "service/bus/BusDevices.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <string>
#include <vector>

namespace bus {

using Args = QList<QVariant>;

struct PropertyEntry
{
    const char* name;
    const char* signature;
    QVariant (*get)(const DeviceState&);
    // nullptr: read-only.
    Result (*set)(IBusDevices&, const DeviceState&, const QVariant&) = nullptr;
};

struct ArgEntry
{
    const char* name;
    const char* signature;
};

// A method call: its arguments (already of the method's signature) and its answers.
struct MethodCall
{
    IBusDevices& devices;
    const DeviceState& device;
    const Args& in;
    Args out;
};

struct MethodEntry
{
    const char* name;
    std::vector<ArgEntry> in;
    std::vector<ArgEntry> out;
    Result (*run)(MethodCall&);
};

struct InterfaceEntry
{
    const char* name;
    bool (*has)(const DeviceState&); // whether a device carries the interface
    std::vector<PropertyEntry> properties;
    std::vector<MethodEntry> methods;
};

// Every interface a device object may carry, in the order they are shown.
const std::vector<InterfaceEntry>& DeviceInterfaces();
const InterfaceEntry* FindInterface(const QString& name);

// The interface's properties of the device, by name.
QVariantMap PropertiesOf(const InterfaceEntry& iface, const DeviceState& device);
// The interface's introspection element.
QString IntrospectionOf(const InterfaceEntry& iface);
// The concatenated signature of a list of arguments.
QString SignatureOf(const std::vector<ArgEntry>& args);

// Registers the container types the interfaces use with Qt's D-Bus type system (once, any thread).
void RegisterBusTypes();

} // namespace bus
