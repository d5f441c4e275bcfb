// The messages of the desktop reporters that run inside compositors this machine cannot run: the KWin
// script (the text built into the program) and the GNOME Shell extension (as shipped), each run under
// node against stand-ins of the compositor's objects, must call exactly this program's bus object with
// four strings; those calls, sent over a private session bus, reach the receiver as the programs they
// name.

#include "service/DesktopFocusBackends.h"
#include "service/DesktopFocusReport.h"
#include "service/FocusBusReceiver.h"
#include "service/ProcessNames.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

// The reporters' first window is of this process.
const std::string kPid = std::to_string(getpid());

using Call = std::vector<std::string>;

const std::string kFixtures = std::string(ORVANT_TEST_SOURCE_DIR) + "/fixtures/";

// The program's output lines, each a JSON array of strings.
std::vector<Call> CallsPrintedBy(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::vector<Call> calls;
    std::istringstream lines(process.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(lines, line);) {
        Json::Value array;
        EXPECT_TRUE(Json::Reader().parse(line, array)) << line;
        Call call;
        for (const Json::Value& item : array) {
            EXPECT_TRUE(item.isString()) << line;
            call.push_back(item.asString());
        }
        calls.push_back(call);
    }
    return calls;
}

// A call's destination and its four arguments (after the signature, where the caller gives one).
void ExpectFocusCall(const Call& call, size_t argumentsAt)
{
    ASSERT_EQ(call.size(), argumentsAt + 4);
    EXPECT_EQ(call[0], focusreport::kBusName);
    EXPECT_EQ(call[1], focusreport::kPath);
    EXPECT_EQ(call[2], focusreport::kInterface);
    EXPECT_EQ(call[3], focusreport::kMethod);
}

std::vector<Call> KWinScriptCalls(const std::string& version)
{
    char file[] = "/tmp/kwin-script-XXXXXX";
    const int fd = mkstemp(file);
    EXPECT_GE(fd, 0);
    close(fd);
    std::ofstream(file) << CKWinFocusBackend::ScriptText();
    auto calls = CallsPrintedBy("node", {QString::fromStdString(kFixtures + "kwin-harness.js"), file,
                                         QString::fromStdString(version), QString::fromStdString(kPid)});
    std::remove(file);
    return calls;
}

std::vector<Call> GnomeExtensionCalls()
{
    const std::string extension = std::string(ORVANT_SOURCE_DIR) + "/service/gnome-shell/" +
                                  CGnomeFocusBackend::kExtensionUuid + "/extension.js";
    return CallsPrintedBy("node", {"--no-warnings", "--loader",
                                   QString::fromStdString(kFixtures + "gnome-loader.mjs"),
                                   QString::fromStdString(kFixtures + "gnome-harness.mjs"),
                                   QString::fromStdString(extension), QString::fromStdString(kPid)});
}

TEST(DesktopReportersTest, TheKWinScriptReportsEveryActivationToTheProgram)
{
    for (const std::string version : {"6", "5"}) {
        SCOPED_TRACE("KWin " + version);
        const std::vector<Call> calls = KWinScriptCalls(version);
        ASSERT_EQ(calls.size(), 4u);
        for (const Call& call : calls)
            ExpectFocusCall(call, 4);
        // The window active when it starts, then the activations: a window, one without a process
        // number or an instance, and none.
        EXPECT_EQ(Call(calls[0].begin() + 4, calls[0].end()), (Call{"0", "steam", "", "Steam"}));
        EXPECT_EQ(Call(calls[1].begin() + 4, calls[1].end()), (Call{kPid, "XTerm", "xterm", "a terminal"}));
        EXPECT_EQ(Call(calls[3].begin() + 4, calls[3].end()), (Call{"0", "", "", ""}));
    }
}

TEST(DesktopReportersTest, TheShellExtensionReportsFocusChangesUntilDisabled)
{
    const std::vector<Call> calls = GnomeExtensionCalls();
    ASSERT_EQ(calls.size(), 3u) << "nothing after disable";
    for (const Call& call : calls) {
        ExpectFocusCall(call, 5);
        EXPECT_EQ(call[4], "(ssss)");
    }
    EXPECT_EQ(Call(calls[0].begin() + 5, calls[0].end()), (Call{kPid, "XTerm", "xterm", "a terminal"}));
    // A sandboxed application's id stands for its instance.
    EXPECT_EQ(Call(calls[1].begin() + 5, calls[1].end()),
              (Call{"0", "steam", "com.valvesoftware.Steam", "Steam"}));
    EXPECT_EQ(Call(calls[2].begin() + 5, calls[2].end()), (Call{"0", "", "", ""}));
}

// A private session bus for the receiver, and the event loop its calls arrive through. Both are made
// once per process (Qt's session bus connection and application live to its end, so a repeated run
// finds them as they were); the bus daemon is ended when the process ends.
pid_t g_busDaemon = 0;

void EndBusDaemon()
{
    if (g_busDaemon > 0)
        kill(g_busDaemon, SIGTERM);
}

class PrivateBusTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (g_busDaemon == 0) {
            QProcess daemon;
            daemon.start("dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1"});
            ASSERT_TRUE(daemon.waitForFinished(10000)) << "dbus-daemon did not start";
            const QStringList lines =
                QString::fromUtf8(daemon.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 2) << "dbus-daemon said: " << lines.join(" | ").toStdString();
            setenv("DBUS_SESSION_BUS_ADDRESS", lines[0].trimmed().toUtf8().constData(), 1);
            g_busDaemon = static_cast<pid_t>(lines[1].trimmed().toLong());
            std::atexit(EndBusDaemon);
        }
        static int argc = 1;
        static char name[] = "test_service";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

TEST_F(PrivateBusTest, TheReportersCallsReachTheReceiverAsPrograms)
{
    std::vector<FocusedProgram> reports;
    CFocusBusReceiver receiver([&](const FocusedProgram& p) { reports.push_back(p); });
    std::string problem;
    ASSERT_TRUE(receiver.Register(problem)) << problem;
    CFocusBusReceiver second([](const FocusedProgram&) {});
    EXPECT_FALSE(second.Register(problem)) << "the name is one program's";

    std::vector<Call> arguments;
    for (const Call& call : KWinScriptCalls("6"))
        arguments.emplace_back(call.begin() + 4, call.end());
    for (const Call& call : GnomeExtensionCalls())
        arguments.emplace_back(call.begin() + 5, call.end());
    ASSERT_EQ(arguments.size(), 7u);
    // The bus keeps the order of one sender's calls only, and every dbus-send is a sender of its own: each
    // waits for its reply, which the receiver sends from this thread's event loop once it has taken the
    // call, so the next call goes out after the last one arrived.
    for (const Call& a : arguments) {
        QStringList send = {
            "--session",          "--print-reply",
            "--type=method_call", QString("--dest=") + focusreport::kBusName,
            focusreport::kPath,   QString(focusreport::kInterface) + "." + focusreport::kMethod};
        for (const std::string& value : a)
            send << QString::fromStdString("string:" + value);
        QProcess sender;
        sender.start("dbus-send", send);
        ASSERT_TRUE(sender.waitForStarted(10000));
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (sender.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < limit)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_EQ(sender.state(), QProcess::NotRunning) << "dbus-send got no reply";
        ASSERT_EQ(sender.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(sender.exitCode(), 0) << sender.readAllStandardError().toStdString();
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (reports.size() < arguments.size() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_EQ(reports.size(), arguments.size());
    const std::string self = ExecutableNameOf(getpid());
    EXPECT_EQ(reports[0].names, (std::vector<std::string>{"steam"}));
    EXPECT_EQ(reports[1].names, (std::vector<std::string>{self, "XTerm"}));
    EXPECT_EQ(reports[1].title, "a terminal");
    EXPECT_TRUE(reports[3].names.empty());
    EXPECT_EQ(reports[5].names, (std::vector<std::string>{"steam", "com.valvesoftware.Steam"}));
    EXPECT_TRUE(reports[6].names.empty());
}

// KWin's scripting object and the Shell's extension service as the back ends use them, on a
// connection of their own: the calls are recorded; loadScript answers 7, GetExtensionInfo the state set.
class FakeDesktop : public QDBusVirtualObject
{
public:
    explicit FakeDesktop(double extensionState) : state_(extensionState)
    {
        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromUtf8(std::getenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("fake-desktop")));
        EXPECT_TRUE(bus_->registerVirtualObject("/Scripting", this, QDBusConnection::SubPath));
        EXPECT_TRUE(bus_->registerVirtualObject("/org/gnome/Shell/Extensions", this));
        EXPECT_TRUE(bus_->registerService("org.kde.KWin"));
        EXPECT_TRUE(bus_->registerService("org.gnome.Shell.Extensions"));
    }
    ~FakeDesktop() override
    {
        bus_->unregisterService("org.kde.KWin");
        bus_->unregisterService("org.gnome.Shell.Extensions");
        bus_->unregisterObject("/Scripting");
        bus_->unregisterObject("/org/gnome/Shell/Extensions");
        bus_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-desktop"));
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        std::string call = message.path().toStdString() + " " + message.member().toStdString();
        for (const QVariant& argument : message.arguments())
            call += " " + argument.toString().toStdString();
        calls.push_back(call);
        QDBusMessage reply = message.createReply();
        if (message.member() == "loadScript")
            reply << 7;
        else if (message.member() == "unloadScript")
            reply << true;
        else if (message.member() == "GetExtensionInfo")
            reply << QVariantMap{{QStringLiteral("state"), state_}};
        connection.send(reply);
        return true;
    }
    std::vector<std::string> calls;

private:
    std::unique_ptr<QDBusConnection> bus_;
    double state_;
};

// Runs the event loop until the condition holds (10 s at most).
template <class Condition>
bool Until(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return condition();
}

TEST_F(PrivateBusTest, KWinLoadsRunsAndUnloadsTheScript)
{
    FakeDesktop kwin(0);
    {
        CKWinFocusBackend backend;
        ASSERT_TRUE(backend.Start([](const FocusedProgram&) {}));
        EXPECT_FALSE(backend.Problem().empty()) << "not following until the script runs";
        ASSERT_TRUE(Until([&] { return backend.Problem().empty(); })) << backend.Problem();
        ASSERT_EQ(kwin.calls.size(), 3u);
        EXPECT_EQ(kwin.calls[0], std::string("/Scripting unloadScript ") + CKWinFocusBackend::kPluginName);
        // The script file it loads is the built-in text.
        const std::string load = kwin.calls[1];
        ASSERT_TRUE(load.starts_with("/Scripting loadScript /")) << load;
        const std::string file = load.substr(std::string("/Scripting loadScript ").size(),
                                             load.rfind(' ') - std::string("/Scripting loadScript ").size());
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), CKWinFocusBackend::ScriptText());
        EXPECT_EQ(kwin.calls[2], "/Scripting/Script7 run");
    }
    ASSERT_TRUE(Until([&] { return kwin.calls.size() == 4; }));
    EXPECT_EQ(kwin.calls[3], std::string("/Scripting unloadScript ") + CKWinFocusBackend::kPluginName)
        << "stopping unloads it";
}

TEST_F(PrivateBusTest, TheGnomeBackEndSaysWhileTheExtensionIsNotEnabled)
{
    struct Case
    {
        double state;
        bool enabled;
    };
    for (const Case c : {Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(c.state);
        FakeDesktop shell(c.state);
        CGnomeFocusBackend backend;
        ASSERT_TRUE(backend.Start([](const FocusedProgram&) {}));
        EXPECT_NE(backend.Problem().find(CGnomeFocusBackend::kExtensionUuid), std::string::npos);
        ASSERT_TRUE(Until([&] { return backend.ExtensionStateKnown(); }));
        ASSERT_EQ(shell.calls.size(), 1u);
        EXPECT_EQ(shell.calls[0], std::string("/org/gnome/Shell/Extensions GetExtensionInfo ") +
                                      CGnomeFocusBackend::kExtensionUuid);
        EXPECT_EQ(backend.Problem().empty(), c.enabled) << backend.Problem();
    }
}

} // namespace
