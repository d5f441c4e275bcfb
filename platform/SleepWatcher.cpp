#include "platform/SleepWatcher.h"

#include "platform/DebugOutput.h"

#include <QObject>
#include <QString>
#include <QtDBus/QDBusConnection>

#include <atomic>
#include <cstdlib>

namespace platform {

namespace {
constexpr const char* kDefaultSystemBus = "unix:path=/run/dbus/system_bus_socket";
std::atomic<int> g_connections{0};
} // namespace

namespace sleepwatch {

// The receiver of the bus signal; the bus finds its slot by name.
class SleepSignalReceiver : public QObject
{
    Q_OBJECT
public:
    explicit SleepSignalReceiver(CSleepWatcher::Handler handler) : handler_(std::move(handler)) {}

public slots:
    void PrepareForSleep(bool suspending)
    {
        if (handler_)
            handler_(suspending);
    }

private:
    CSleepWatcher::Handler handler_;
};

} // namespace sleepwatch

struct CSleepWatcher::Impl
{
    QString name;
    std::unique_ptr<sleepwatch::SleepSignalReceiver> receiver;
    bool listening = false;
};

CSleepWatcher::CSleepWatcher() : impl_(std::make_unique<Impl>()) {}

CSleepWatcher::~CSleepWatcher()
{
    Stop();
}

bool CSleepWatcher::Start(Handler handler)
{
    Stop();
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // A connection of its own, made afresh each time, so that it follows the address it is given.
    impl_->name = QStringLiteral("orvant-sleep-%1").arg(++g_connections);
    QDBusConnection bus = QDBusConnection::connectToBus(
        QString::fromUtf8(address && *address ? address : kDefaultSystemBus), impl_->name);
    if (!bus.isConnected()) {
        DebugOutput("no system bus: suspend and resume are not followed\n");
        QDBusConnection::disconnectFromBus(impl_->name);
        return false;
    }
    impl_->receiver = std::make_unique<sleepwatch::SleepSignalReceiver>(std::move(handler));
    impl_->listening =
        bus.connect(QString::fromUtf8(kService), QString::fromUtf8(kPath), QString::fromUtf8(kInterface),
                    QString::fromUtf8(kSignal), impl_->receiver.get(), SLOT(PrepareForSleep(bool)));
    if (!impl_->listening)
        DebugOutput("the login manager's sleep signal cannot be followed\n");
    return impl_->listening;
}

void CSleepWatcher::Stop()
{
    if (impl_->name.isEmpty())
        return;
    // The receiver goes first, while the connection lives: its destruction takes its hooks out of the
    // connection under the connection's lock. Closed first, the connection's own thread may still be
    // unhooking the receiver while it is freed.
    impl_->receiver.reset();
    QDBusConnection::disconnectFromBus(impl_->name);
    impl_->listening = false;
    impl_->name.clear();
}

bool CSleepWatcher::IsListening() const
{
    return impl_->listening;
}

} // namespace platform

#include "SleepWatcher.moc"
