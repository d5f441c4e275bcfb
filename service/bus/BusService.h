#pragma once
// CBusService: the program's session bus service. It owns the bus name org.orvant.X80Pro and the
// objects under /org/orvant/X80Pro: the root carries the standard object manager (devices coming and
// going) and the program's own settings (Manager1); each attached device is one object,
// /org/orvant/X80Pro/<id>, carrying the interfaces of BusInterfaces.h. Properties, their change
// signal and introspection are the standard interfaces'.
//
// The service knows the devices only through IBusDevices. It keeps what it last told the bus; whenever
// the devices may have changed (DevicesMayHaveChanged, any number of times) it compares, soon and once,
// and sends InterfacesAdded, InterfacesRemoved and PropertiesChanged for what differs.
//
// Threads: every call here and every bus request is handled on the thread the service lives on (the
// UI thread); Qt's bus thread does the socket I/O, so nothing here waits on the bus or on a device.

#include "service/bus/BusDevices.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <string>
#include <vector>

namespace bus {

struct InterfaceEntry;

class CBusService : public QDBusVirtualObject
{
    Q_OBJECT
public:
    explicit CBusService(IBusDevices& devices, QObject* parent = nullptr);
    ~CBusService() override;

    // Registers the objects and asks for the bus name on the session bus; false (with the reason) when
    // there is no session bus. The bus's answer comes later: "bus service: org.orvant.X80Pro on the
    // session bus" in the debug output, or the service stops when another program holds the name.
    bool Start(std::string& problem);
    void Stop();
    bool IsRunning() const { return running_; }

    // The devices may have changed (attached, removed, or a setting changed by the window or a device).
    void DevicesMayHaveChanged();

    // QDBusVirtualObject (Qt's bus code; requests are handed to this object's thread).
    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void Handle(const QDBusMessage& message);
    void HandleRoot(const QDBusMessage& message);
    void HandleDevice(const QDBusMessage& message, const DeviceState& device);
    void HandleProperties(const QDBusMessage& message, const DeviceState& device);
    QString IntrospectRoot(const std::vector<DeviceState>& devices) const;
    QString IntrospectDevice(const DeviceState& device) const;
    QVariantMap ManagerProperties();
    // Sends the reply, or the refusal when there is one.
    void Answer(const QDBusMessage& message, const Result& result, const QList<QVariant>& out = {});
    void Refresh();
    void SendPropertiesChanged(const QString& path, const QString& interface, const QVariantMap& changed);

    IBusDevices& devices_;
    QDBusConnection connection_;
    bool running_ = false;
    bool ownsName_ = false;
    QTimer refresh_;
    std::vector<DeviceState> told_; // the devices as the bus was last told of them
    QVariantMap toldManager_;
};

} // namespace bus
