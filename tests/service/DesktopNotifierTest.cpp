// The desktop notices on a private bus of their own: a bus without a notification service costs the
// caller nothing and is counted (and logged) as not shown; a service gets the call the desktop's
// notification specification fixes, with the notice's texts and urgency.

#include "service/DesktopNotifications.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <mutex>

namespace {

// A bus daemon of the test's own, ended with the fixture.
class NoticeBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_service";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        QProcess daemon;
        daemon.start("dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1"});
        ASSERT_TRUE(daemon.waitForFinished(10000)) << "dbus-daemon did not start";
        const QStringList lines =
            QString::fromUtf8(daemon.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2);
        address_ = lines[0].trimmed().toStdString();
        pid_ = static_cast<pid_t>(lines[1].trimmed().toLong());
    }
    void TearDown() override
    {
        if (pid_ > 0)
            kill(pid_, SIGTERM);
    }

    // Pumps the test thread's events until the condition holds (at most 10 s).
    static bool WaitFor(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    std::string address_;
    pid_t pid_ = 0;
};

// The notification service's object: keeps each Notify call's arguments and answers an id.
class FakeNotificationService : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Notify"))
            return false;
        {
            std::lock_guard lock(lock_);
            calls_.push_back(message.arguments());
        }
        connection.send(message.createReply(QVariantList{7u}));
        return true;
    }
    std::vector<QVariantList> Calls()
    {
        std::lock_guard lock(lock_);
        return calls_;
    }

private:
    std::mutex lock_; // owner: the service; the bus may call from its own thread
    std::vector<QVariantList> calls_;
};

TEST_F(NoticeBusTest, WithoutAServiceANoticeIsDroppedWithoutWaiting)
{
    CDesktopNotifier notifier(address_);
    const auto before = std::chrono::steady_clock::now();
    notifier.Send({"Mouse", "Battery low: 9 %", DesktopNotice::Urgency::Critical});
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100))
        << "sending waited for the bus";
    ASSERT_TRUE(WaitFor([&] { return notifier.Failed() == 1; }));
    EXPECT_EQ(notifier.Delivered(), 0);
}

TEST_F(NoticeBusTest, WithoutABusANoticeIsDropped)
{
    CDesktopNotifier notifier("unix:path=/nonexistent/bus-socket");
    notifier.Send({"Mouse", "Fully charged", DesktopNotice::Urgency::Normal});
    ASSERT_TRUE(WaitFor([&] { return notifier.Failed() == 1; }));
}

TEST_F(NoticeBusTest, TheServiceGetsTheNoticeAsTheSpecificationFixesIt)
{
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromStdString(address_), "fake-notices");
    ASSERT_TRUE(service.isConnected());
    FakeNotificationService object;
    ASSERT_TRUE(service.registerVirtualObject(CDesktopNotifier::kPath, &object));
    ASSERT_TRUE(service.registerService(CDesktopNotifier::kService));

    CDesktopNotifier notifier(address_);
    notifier.Send({"Mouse", "Battery low: 9 %", DesktopNotice::Urgency::Critical});
    notifier.Send({"Keyboard", "Fully charged", DesktopNotice::Urgency::Normal});
    ASSERT_TRUE(WaitFor([&] { return notifier.Delivered() == 2; })) << "failed: " << notifier.Failed();

    const std::vector<QVariantList> calls = object.Calls();
    ASSERT_EQ(calls.size(), 2u);
    const QVariantList& low = calls[0];
    ASSERT_EQ(low.size(),
              8); // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    EXPECT_EQ(low[0].toString(), CDesktopNotifier::kAppName);
    EXPECT_EQ(low[1].toUInt(), 0u);
    EXPECT_EQ(low[3].toString(), "Mouse");
    EXPECT_EQ(low[4].toString(), "Battery low: 9 %");
    EXPECT_EQ(calls[1][3].toString(), "Keyboard");
    // Hints arrive as a{sv}; the urgency is a byte.
    const QDBusArgument hints = low[6].value<QDBusArgument>();
    QVariantMap map;
    hints >> map;
    ASSERT_TRUE(map.contains("urgency"));
    EXPECT_EQ(map["urgency"].userType(), QMetaType::UChar);
    EXPECT_EQ(map["urgency"].value<uchar>(), 2);
    service.unregisterService(CDesktopNotifier::kService);
    service.unregisterObject(CDesktopNotifier::kPath);
    QDBusConnection::disconnectFromBus("fake-notices");
}

} // namespace
