#pragma once
// CBusClient: orvantctl's end of the session bus service org.orvant.X80Pro. Every call waits for its
// answer, for a bounded time (the bus starts the program when it is not running, by its activation). A
// refusal keeps the service's sentence and maps to an exit code that tells failures apart.

#include <QList>
#include <QString>
#include <QVariant>
#include <QtDBus/QDBusConnection>
#include <json/value.h>

#include <optional>
#include <string>

namespace ctl {

// The exit codes (the manual page lists them).
enum Exit : int
{
    kExitOk = 0,
    kExitRefused = 1,   // the service refused the value (unknown effect, out of range, name taken, ...)
    kExitUsage = 2,     // the command line is wrong
    kExitNoDevice = 3,  // no such device attached, or it went away
    kExitNoService = 4, // the service cannot be reached (no session bus, the program not there)
    kExitFailed = 5     // the device or a file could not do it
};

struct Failure
{
    int exit = kExitFailed;
    std::string name; // the D-Bus error name, when the service answered with one
    std::string message;
};

class CBusClient
{
public:
    CBusClient();

    // Every device object: {"<id>": {"path": ..., "<interface>": {"<property>": value}}}.
    std::optional<Failure> Devices(Json::Value& devices);
    // A method of the object at path (an id or a full path); out gets the answer's arguments.
    std::optional<Failure> Call(const std::string& object, const char* interface, const char* method,
                                const QList<QVariant>& in, QList<QVariant>* out = nullptr);
    std::optional<Failure> SetProperty(const std::string& object, const char* interface, const char* name,
                                       const QVariant& value);
    std::optional<Failure> GetAll(const std::string& object, const char* interface, Json::Value& properties);

private:
    std::optional<Failure> Send(const QString& path, const QString& interface, const QString& method,
                                const QList<QVariant>& in, QList<QVariant>* out);

    // The first call's timeout is longer when the bus has to start the program.
    int TimeoutMs();

    QDBusConnection connection_;
    bool ownerAsked_ = false;
};

} // namespace ctl
