/*
 * Drives the two compositor-side focus reporters over the session bus without ever blocking the UI
 * thread. Each Start first makes a CFocusBusReceiver own the report name, then chains asynchronous
 * calls through CallLater. For KWin that is an unload, a write of the script to a file, a load
 * that answers an id, and a run; for GNOME it is one question about the extension's state. The
 * receiver is the context of every pending call, so resetting it in Stop also drops answers still
 * on their way.
 */
#include "service/DesktopFocusBackends.h"

#include "platform/DebugOutput.h"
#include "service/FocusBusReceiver.h"

#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

#include <cstdlib>
#include <fstream>

namespace {

constexpr const char* kKWinService = "org.kde.KWin";
constexpr const char* kScriptingPath = "/Scripting";
constexpr const char* kScriptingInterface = "org.kde.kwin.Scripting";
constexpr const char* kScriptInterface = "org.kde.kwin.Script";
constexpr const char* kShellService = "org.gnome.Shell.Extensions";
constexpr const char* kShellPath = "/org/gnome/Shell/Extensions";
constexpr const char* kShellInterface = "org.gnome.Shell.Extensions";

constexpr const char kKWinScript[] =
#include "kwin-focus-reporter.inc"
    ;

QString Q(const char* text)
{
    return QString::fromUtf8(text);
}

// Calls the method without waiting; then gets the reply on the UI thread (or nothing without a bus).
template <class Then>
void CallLater(const QDBusMessage& message, QObject* context, Then then)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The watcher is a child of the context object, so destroying the context (a back end's
    // receiver at Stop) deletes the watcher and its connection; the lambda of a stopped back end
    // then never runs.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, then](QDBusPendingCallWatcher*) {
                         then(watcher->reply());
                         watcher->deleteLater();
                     });
}

std::string RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    return runtime && *runtime ? runtime : tmp && *tmp ? tmp : "/tmp";
}

} // namespace

// KWin -------------------------------------------------------------------------------------------------

CKWinFocusBackend::CKWinFocusBackend() = default;

CKWinFocusBackend::~CKWinFocusBackend()
{
    Stop();
}

std::string CKWinFocusBackend::ScriptText()
{
    return kKWinScript;
}

bool CKWinFocusBackend::Start(Report report)
{
    // Stop comes first so that a second Start drops the earlier receiver (freeing the bus name)
    // and unloads a script it had run.
    Stop();
    receiver_ = std::make_unique<CFocusBusReceiver>(std::move(report));
    if (!receiver_->Register(problem_)) {
        receiver_.reset();
        return false;
    }
    // This message stays the answer of Problem until RunScript succeeds or the first report
    // arrives.
    problem_ = "KWin has not run the focus script yet";
    // A script of an earlier run that ended without unloading it would keep the name: unload first.
    QDBusMessage unload = QDBusMessage::createMethodCall(Q(kKWinService), Q(kScriptingPath),
                                                         Q(kScriptingInterface), Q("unloadScript"));
    unload << Q(kPluginName);
    // The unload's answer is ignored: an error (no script of that name) and a success both go on
    // to loading.
    CallLater(unload, receiver_.get(), [this](const QDBusMessage&) { LoadScript(); });
    return true;
}

void CKWinFocusBackend::LoadScript()
{
    const std::string file = RuntimeFolder() + "/" + kPluginName + ".js";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << kKWinScript;
        if (!out) {
            problem_ = "the focus script could not be written to " + file;
            return;
        }
    }
    QDBusMessage load = QDBusMessage::createMethodCall(Q(kKWinService), Q(kScriptingPath),
                                                       Q(kScriptingInterface), Q("loadScript"));
    load << QString::fromStdString(file) << Q(kPluginName);
    CallLater(load, receiver_.get(), [this](const QDBusMessage& reply) {
        // loadScript answers the script's id; an error reply or an answer without arguments
        // becomes -1.
        const int id = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                           ? reply.arguments().first().toInt()
                           : -1;
        if (id < 0) {
            problem_ = "KWin did not load the focus script";
            platform::DebugOutput("focus watcher: KWin did not load the focus script\n");
            return;
        }
        RunScript(id);
    });
}

void CKWinFocusBackend::RunScript(int id)
{
    // KWin 6 keeps scripts under /Scripting/Script<id>, KWin 5 under /<id>.
    const QString paths[] = {QStringLiteral("/Scripting/Script%1").arg(id), QStringLiteral("/%1").arg(id)};
    QDBusMessage run =
        QDBusMessage::createMethodCall(Q(kKWinService), paths[0], Q(kScriptInterface), Q("run"));
    // The older path is tried only when the first path's run fails, and then that second answer
    // alone decides loaded_ and the message.
    CallLater(run, receiver_.get(), [this, older = paths[1]](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage) {
            loaded_ = true;
            problem_.clear();
            return;
        }
        QDBusMessage again =
            QDBusMessage::createMethodCall(Q(kKWinService), older, Q(kScriptInterface), Q("run"));
        CallLater(again, receiver_.get(), [this](const QDBusMessage& second) {
            loaded_ = second.type() == QDBusMessage::ReplyMessage;
            problem_ = loaded_ ? "" : "KWin did not run the focus script";
        });
    });
}

void CKWinFocusBackend::Stop()
{
    // Only a script this back end ran is unloaded; NoBlock sends the call without waiting for
    // KWin's answer.
    if (loaded_) {
        QDBusMessage unload = QDBusMessage::createMethodCall(Q(kKWinService), Q(kScriptingPath),
                                                             Q(kScriptingInterface), Q("unloadScript"));
        unload << Q(kPluginName);
        QDBusConnection::sessionBus().call(unload, QDBus::NoBlock);
    }
    loaded_ = false;
    // Destroying the receiver unregisters the bus name and drops the pending calls whose context
    // it is.
    receiver_.reset();
}

std::string CKWinFocusBackend::Problem() const
{
    // Any report at all shows that the script works, whatever problem_ still says.
    return receiver_ && receiver_->Reports() > 0 ? std::string() : problem_;
}

// GNOME ------------------------------------------------------------------------------------------------

CGnomeFocusBackend::CGnomeFocusBackend() = default;

CGnomeFocusBackend::~CGnomeFocusBackend()
{
    Stop();
}

bool CGnomeFocusBackend::Start(Report report)
{
    Stop();
    receiver_ = std::make_unique<CFocusBusReceiver>(std::move(report));
    if (!receiver_->Register(problem_)) {
        receiver_.reset();
        return false;
    }
    // These are the instructions for the user; Problem hides them once the Shell says the
    // extension is enabled or a report arrives.
    problem_ = std::string("the GNOME Shell extension \"") + kExtensionUuid +
               "\" is not enabled: turn it on in the Extensions application";
    AskExtensionState();
    return true;
}

void CGnomeFocusBackend::AskExtensionState()
{
    // Without a receiver (before Start or after Stop) there is no context for the call, so nothing
    // is asked.
    if (!receiver_)
        return;
    QDBusMessage ask = QDBusMessage::createMethodCall(Q(kShellService), Q(kShellPath), Q(kShellInterface),
                                                      Q("GetExtensionInfo"));
    ask << Q(kExtensionUuid);
    CallLater(ask, receiver_.get(), [this](const QDBusMessage& reply) {
        // An error reply or an empty answer leaves both flags as they were.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        const QVariantMap info = qdbus_cast<QVariantMap>(reply.arguments().first());
        stateKnown_ = true;
        // An extension the Shell does not know gives an empty map, so its state reads as 0 and
        // counts as not enabled.
        enabled_ = info.value(QStringLiteral("state")).toInt() == kStateEnabled;
        platform::DebugPrintf("focus watcher: the GNOME Shell extension is %s\n", enabled_ ? "enabled"
                                                                                  : info.isEmpty()
                                                                                      ? "not installed"
                                                                                      : "not enabled");
    });
}

void CGnomeFocusBackend::Stop()
{
    // The extension is the user's to turn off, so Stop unloads nothing; clearing the flags makes
    // the next Start ask anew.
    receiver_.reset();
    enabled_ = false;
    stateKnown_ = false;
}

std::string CGnomeFocusBackend::Problem() const
{
    return enabled_ || (receiver_ && receiver_->Reports() > 0) ? std::string() : problem_;
}
