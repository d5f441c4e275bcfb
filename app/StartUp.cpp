#include "app/StartUp.h"

#include "app/ControlRegistry.h"
#include "dui/PaintManager.h"
#include "dui/ResourceManager.h"
#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "platform/MessageBus.h"
#include "platform/StopRequest.h"
#include "platform/WindowMessages.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int CStartUp::Run()
{
    // First, so that a stop request during start-up ends the run in order too.
    m_signals.Start();
    LoadFonts();
    // COM and OLE are Windows services with no counterpart here: nothing to initialise or release.
    if (!RegisterInstanceMessage() || !AcquireInstance()) {
        TearDown();
        return m_exitCode;
    }
    RemoveUnfinishedWrites();
    SetUpResources();
    RegisterGuidMessages();
    if (!CreateMainWindow()) {
        TearDown();
        return 0;
    }
    MessageLoop();
    TearDown();
    return 0;
}

int CStartUp::LoadFonts()
{
    int loaded = 0;
    for (size_t i = 0; i < kFontFiles.size(); ++i) {
        loaded += m_fonts[i].Load(kFontFiles[i]) ? 1 : 0;
    }
    return loaded;
}

bool CStartUp::RegisterInstanceMessage()
{
    bool ok = RegisterWindowMessages(WindowMessageGroup::Instance);
    platform::DebugPrintf("软件标示：%d\n", static_cast<int>(UWM_INSTANCE_MSG));
    return ok;
}

bool CStartUp::SessionHasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return true;
        }
    }
    return false;
}

bool CStartUp::AcquireInstance()
{
    switch (m_instance.TryAcquire()) {
    case platform::InstanceLock::Acquired:
        NoteHowThisRuns();
        return true;
    case platform::InstanceLock::Unavailable:
        // Only a lock that another instance holds makes this one the second.
        platform::DebugPrintf("single-instance lock %s cannot be made (%s); going on as the first instance\n",
                              m_instance.LockPath().c_str(), std::strerror(m_instance.LastError()));
        return true;
    case platform::InstanceLock::HeldElsewhere:
        break;
    }
    const bool takeOver = m_hasDisplay && !m_headless && m_instance.Note() == kNoDisplayNote;
    if (std::optional<platform::BusMessage> wake = platform::MakeRegisteredMessage(
            UWM_INSTANCE_MSG, 0, takeOver ? CMainWnd::kInstanceTakeOver : 1)) {
        platform::BusBroadcast(*wake);
    }
    return takeOver && TakeOver();
}

void CStartUp::NoteHowThisRuns()
{
    // A note a program without a display left behind (it ended without tidying) is replaced.
    const bool noDisplay = m_headless && !m_hasDisplay;
    if (!m_instance.SetNote(noDisplay ? kNoDisplayNote : std::string_view())) {
        platform::DebugPrintf("the lock file %s takes no note\n", m_instance.LockPath().c_str());
    }
}

bool CStartUp::TakeOver()
{
    platform::DebugOutput("the running program has no display: asking it to hand over\n");
    constexpr auto kStep = std::chrono::milliseconds(50);
    for (auto waited = std::chrono::milliseconds(0); waited < std::chrono::milliseconds(kTakeOverMs);
         waited += kStep) {
        if (platform::StopRequested()) {
            return false;
        }
        std::this_thread::sleep_for(kStep);
        if (m_instance.TryAcquire() == platform::InstanceLock::Acquired) {
            platform::DebugOutput("took over from the program without a display\n");
            NoteHowThisRuns();
            return true;
        }
    }
    std::fprintf(stderr,
                 "orvant-x80-pro: the program already runs without a display (started before the desktop) "
                 "and did not hand over within %d seconds; end it (systemctl --user stop orvant-x80-pro, "
                 "or kill its process) and start again.\n",
                 kTakeOverMs / 1000);
    m_exitCode = 1;
    return false;
}

void CStartUp::RemoveUnfinishedWrites()
{
    // This instance alone writes the user's files, and nothing is written yet.
    if (!m_instance.IsHeld()) {
        return;
    }
    const int removed = platform::RemoveStaleTemporaryFiles(platform::ProductDataFolder(), 1) +
                        platform::RemoveStaleTemporaryFiles(platform::SettingsFolder(), 0);
    if (removed > 0) {
        platform::DebugPrintf("removed %d temporary files of writes cut short\n", removed);
    }
}

void CStartUp::SetUpResources()
{
    // Module handles have no meaning here: resources are plain files.
    dui::CPaintManagerUI::SetResourceType(dui::CPaintManagerUI::UILIB_FILE);
    dui::CPaintManagerUI::SetResourcePath(platform::ProgramFilesFolder() + "skin/");
    dui::CResourceManager::GetInstance()->LoadResource("res.xml");
    dui::CWindowWnd::RegisterIconResource(CMainWnd::kIconResource, "Images/logo.png");
    RegisterControlClasses();
}

bool CStartUp::RegisterGuidMessages()
{
    return RegisterWindowMessages(WindowMessageGroup::Guid);
}

bool CStartUp::CreateMainWindow()
{
    m_mainWnd = std::make_unique<CMainWnd>();
    m_mainWnd->SetStartHidden(m_startHidden);
    m_mainWnd->SetHeadless(m_headless);
    m_mainWnd->SetWithoutDisplay(m_headless && !m_hasDisplay);
    m_mainWnd->SetSdkServerCommandLine(m_sdkServer);
    if (!m_mainWnd->Create(nullptr, CMainWnd::kTitle, CMainWnd::kStyle, 0, 0, 0, kMainWindowWidth,
                           kMainWindowHeight)) {
        m_mainWnd.reset();
        return false;
    }
    m_mainWnd->CenterWindow();
    m_signals.SetWindow(m_mainWnd->GetHWND());
    return true;
}

int CStartUp::MessageLoop()
{
    return dui::CPaintManagerUI::MessageLoop();
}

void CStartUp::TearDown()
{
    m_signals.Stop();
    m_mainWnd.reset();
    dui::CResourceManager::GetInstance()->ResetResourceMap();
    m_instance.Release();
    for (size_t i = m_fonts.size(); i-- > 0;) {
        m_fonts[i].Release();
    }
}
