#include "dui/WindowMessages.h"

#include "platform/DebugOutput.h"
#include "platform/Event.h"

#include <QApplication>
#include <QThread>
#include <QThreadPool>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace dui {

namespace {

struct SendWait
{
    platform::Event done{platform::Event::Kind::ManualReset};
    LRESULT result = 0;
};

struct Pending
{
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<SendWait> wait; // set for a message sent from another thread
};

struct Record
{
    CWindowWnd* window;
    IWindowTarget* target; // the same window
    std::deque<Pending> queue;
};

std::mutex g_lock; // owner: the window table, the queues, the woken windows and the message name table
std::map<uintptr_t, Record> g_windows;
// The windows to drain, one entry for each call posted to the UI thread, in the order they were posted.
// The window travels here rather than in the posted call, so that everything the UI thread takes over
// from another thread passes through g_lock.
std::deque<uintptr_t> g_woken;
uintptr_t g_nextHandle = 1;
std::map<std::string, UINT, std::less<>> g_messageNames;
platform::Event g_loopEnded{platform::Event::Kind::ManualReset};
// The message loop runs; a quit came while it did not (it then ends at once); the code of the last quit.
// Guarded by g_lock.
bool g_loopRunning = false;
bool g_quitPending = false;
int g_quitCode = 0;

uintptr_t Key(HWND h)
{
    return reinterpret_cast<uintptr_t>(h);
}

void Release(std::deque<Pending>& queue)
{
    for (Pending& p : queue) {
        if (p.wait)
            p.wait->done.Set();
    }
    queue.clear();
}

void Drain(HWND hWnd)
{
    for (;;) {
        Pending p;
        IWindowTarget* window;
        {
            std::lock_guard lock(g_lock);
            auto it = g_windows.find(Key(hWnd));
            if (it == g_windows.end() || it->second.queue.empty())
                return;
            p = std::move(it->second.queue.front());
            it->second.queue.pop_front();
            window = it->second.target;
        }
        LRESULT result = window->DeliverMessage(p.msg, p.wParam, p.lParam);
        if (p.wait) {
            p.wait->result = result;
            p.wait->done.Set();
        }
    }
}

void DrainNextWoken()
{
    uintptr_t id = 0;
    {
        std::lock_guard lock(g_lock);
        if (g_woken.empty())
            return;
        id = g_woken.front();
        g_woken.pop_front();
    }
    Drain(reinterpret_cast<HWND>(id));
}

// The call that wakes the UI thread carries nothing and is posted under g_lock, and its first step takes
// g_lock: whatever Qt makes for the call on the posting thread then reaches the UI thread through our own
// lock, a hand-over the thread sanitizer sees (Qt's own queue lock it cannot). The window travels in
// g_woken.
bool Wake(HWND hWnd)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    std::lock_guard lock(g_lock);
    g_woken.push_back(Key(hWnd));
    if (QMetaObject::invokeMethod(
            app, [] { DrainNextWoken(); }, Qt::QueuedConnection))
        return true;
    g_woken.pop_back();
    return false;
}

} // namespace

bool IsUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

HWND detail::RegisterWindowHandle(CWindowWnd* window, IWindowTarget* target)
{
    std::lock_guard lock(g_lock);
    uintptr_t id = g_nextHandle++;
    g_windows[id] = Record{window, target, {}};
    return reinterpret_cast<HWND>(id);
}

void detail::UnregisterWindowHandle(HWND hWnd)
{
    std::lock_guard lock(g_lock);
    auto it = g_windows.find(Key(hWnd));
    if (it == g_windows.end())
        return;
    Release(it->second.queue);
    g_windows.erase(it);
}

bool IsWindow(HWND hWnd)
{
    std::lock_guard lock(g_lock);
    return g_windows.count(Key(hWnd)) != 0;
}

CWindowWnd* WindowFromHandle(HWND hWnd)
{
    std::lock_guard lock(g_lock);
    auto it = g_windows.find(Key(hWnd));
    return it == g_windows.end() ? nullptr : it->second.window;
}

IWindowTarget* WindowTargetFromHandle(HWND hWnd)
{
    std::lock_guard lock(g_lock);
    auto it = g_windows.find(Key(hWnd));
    return it == g_windows.end() ? nullptr : it->second.target;
}

HWND FindWindowByTitle(std::string_view title)
{
    std::vector<std::pair<uintptr_t, IWindowTarget*>> windows;
    {
        std::lock_guard lock(g_lock);
        for (const auto& [id, record] : g_windows)
            windows.emplace_back(id, record.target);
    }
    for (const auto& [id, window] : windows) {
        if (window && window->GetTitle() == title)
            return reinterpret_cast<HWND>(id);
    }
    return nullptr;
}

bool PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard lock(g_lock);
        auto it = g_windows.find(Key(hWnd));
        if (it == g_windows.end())
            return false;
        it->second.queue.push_back({msg, wParam, lParam, nullptr});
    }
    return Wake(hWnd);
}

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (IsUiThread() || !QCoreApplication::instance()) {
        IWindowTarget* window = WindowTargetFromHandle(hWnd);
        return window ? window->DeliverMessage(msg, wParam, lParam) : 0;
    }
    auto wait = std::make_shared<SendWait>();
    {
        std::lock_guard lock(g_lock);
        auto it = g_windows.find(Key(hWnd));
        if (it == g_windows.end() || g_loopEnded.IsSet())
            return 0;
        it->second.queue.push_back({msg, wParam, lParam, wait});
    }
    if (!Wake(hWnd))
        return 0;
    platform::WaitAny({&wait->done, &g_loopEnded}, platform::kInfinite);
    return wait->done.IsSet() ? wait->result : 0;
}

UINT RegisterWindowMessage(std::string_view name)
{
    if (name.empty())
        return 0;
    std::lock_guard lock(g_lock);
    auto it = g_messageNames.find(name);
    if (it != g_messageNames.end())
        return it->second;
    UINT number = 0xC000 + static_cast<UINT>(g_messageNames.size());
    if (number > 0xFFFF)
        return 0;
    g_messageNames.emplace(std::string(name), number);
    return number;
}

void PostQuitMessage(int code)
{
    // Posted like a wake: nothing carried, under g_lock, which the call takes first.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    std::lock_guard lock(g_lock);
    g_quitCode = code;
    QMetaObject::invokeMethod(
        app,
        [] {
            int code = 0;
            {
                std::lock_guard lock(g_lock);
                code = g_quitCode;
                // Only the message loop is ended. Outside it (before it runs, or where none runs, as in
                // tests) Qt's exit would instead end every event loop started later, modal runs included;
                // the message loop then ends as soon as it starts.
                if (!g_loopRunning) {
                    g_quitPending = true;
                    return;
                }
            }
            QCoreApplication::exit(code);
        },
        Qt::QueuedConnection);
}

void InitApplication(int& argc, char** argv)
{
    if (!QCoreApplication::instance()) {
        new QApplication(argc, argv);
        // Qt splits the painting of large images over its shared thread pool. One helper, kept once made,
        // is enough for the windows' painting; the program then keeps a steady number of threads rather
        // than helpers that come and go with what it paints (a live preview paints continuously).
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->setExpiryTimeout(-1);
    }
}

void SetDesktopEntryId(std::string_view id)
{
    QGuiApplication::setDesktopFileName(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
}

int RunMessageLoop()
{
    if (!QCoreApplication::instance()) {
        platform::DebugOutput("dui: no application for the message loop\n");
        return -1;
    }
    g_loopEnded.Reset();
    {
        std::lock_guard lock(g_lock);
        if (std::exchange(g_quitPending, false)) {
            g_loopEnded.Set();
            return g_quitCode;
        }
        g_loopRunning = true;
    }
    int code = QCoreApplication::exec();
    g_loopEnded.Set();
    std::lock_guard lock(g_lock);
    g_loopRunning = false;
    for (auto& [id, record] : g_windows)
        Release(record.queue);
    return code;
}

} // namespace dui
