/*
 * Sends desktop notices from a worker thread of the notifier's own. Send appends to a capped queue
 * under queueLock_, starts the worker on first use and sets queued_. The worker then drains the
 * whole queue one notice at a time, connects its named bus connection when that is not connected,
 * and counts each notice as delivered or failed.
 */
#include "service/DesktopNotifications.h"

#include "platform/DebugOutput.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>

namespace {

constexpr uint32_t kReplyPollMs = 10;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

const QString kConnectionName = QStringLiteral("orvant-notices");

// The worker's own connection, so that the calls never share the UI thread's.
QDBusConnection Connect(const std::string& address)
{
    const QString& kName = kConnectionName;
    // Qt hands back an existing connection of the same name, so the old one is dropped first to
    // get a fresh one.
    QDBusConnection::disconnectFromBus(kName);
    return address.empty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, kName)
                           : QDBusConnection::connectToBus(Q(address), kName);
}

} // namespace

void CDesktopNotifier::Send(const DesktopNotice& notice)
{
    {
        std::lock_guard lock(queueLock_);
        queue_.push_back(notice);
        // With the limit of 16, a 17th waiting notice pushes out the oldest and counts it as
        // failed.
        while (queue_.size() > kQueueLimit) {
            queue_.pop_front();
            ++failed_;
        }
    }
    if (!worker_.IsRunning())
        worker_.Start([this](platform::Event& stop) { Run(stop); });
    // Several Sends before the worker wakes collapse into one wake of the auto-reset event, which
    // is why Run drains the whole queue each time.
    queued_.Set();
}

void CDesktopNotifier::Stop()
{
    if (worker_.IsRunning())
        worker_.Stop(platform::WorkerThread::kDefaultStopLimitMs);
}

void CDesktopNotifier::Run(platform::Event& stop)
{
    // This only refers to the named connection; the first notice finds it not connected and calls
    // Connect.
    QDBusConnection bus(kConnectionName);
    while (platform::WaitAny({&stop, &queued_}, platform::kInfinite) == 1) {
        for (;;) {
            DesktopNotice notice;
            {
                std::lock_guard lock(queueLock_);
                if (queue_.empty())
                    break;
                notice = std::move(queue_.front());
                queue_.pop_front();
            }
            if (stop.IsSet())
                return;
            // Reconnecting per notice lets a bus that comes up later serve the next notice.
            if (!bus.isConnected())
                bus = Connect(busAddress_);
            ++(Deliver(notice, bus, stop) ? delivered_ : failed_);
        }
    }
    QDBusConnection::disconnectFromBus(kConnectionName);
}

bool CDesktopNotifier::Deliver(const DesktopNotice& notice, QDBusConnection& bus, platform::Event& stop)
{
    if (!bus.isConnected()) {
        platform::DebugPrintf("desktop notice not shown: no session bus (%s)\n",
                              bus.lastError().message().toUtf8().constData());
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(notice.urgency)));
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry));
    // These are Notify's arguments under the notification spec: replaces id 0 asks for a new
    // notice, the action list is empty, and expiry -1 leaves the time to the server; urgency goes
    // as a byte.
    call << QString::fromLatin1(kAppName) << 0u << QString::fromLatin1(kIconName) << Q(notice.summary)
         << Q(notice.body) << QStringList() << hints << -1;
    QDBusPendingCall pending = bus.asyncCall(call, kCallTimeoutMs);
    // The answer is waited for here, on the worker, so that a stop cuts the wait short.
    while (!pending.isFinished()) {
        // A stop during the wait returns false, so Run counts the abandoned notice as failed.
        if (platform::WaitOne(stop, kReplyPollMs))
            return false;
    }
    const QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        platform::DebugPrintf("desktop notice not shown: %s: %s\n", reply.errorName().toUtf8().constData(),
                              reply.errorMessage().toUtf8().constData());
        return false;
    }
    platform::DebugPrintf("desktop notice shown: %s\n", notice.summary.c_str());
    return true;
}
