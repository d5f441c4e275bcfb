#include "dui/SkinWindow.h"

#include "dui/Control.h"
#include "dui/WindowMessages.h"

namespace dui {

CSkinWindow::CSkinWindow() = default;

CSkinWindow::~CSkinWindow()
{
    CResourceManager::GetInstance()->RemoveTextQueryInterface(this);
    m_pm.RemoveNotifier(this);
    m_pm.RemoveMessageFilter(this);
}

void CSkinWindow::Notify(TNotifyUI& msg)
{
    if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender) {
        static const struct
        {
            const char* name;
            WPARAM command;
        } kCaption[] = {{"closebtn", SC_CLOSE},
                        {"minbtn", SC_MINIMIZE},
                        {"maxbtn", SC_MAXIMIZE},
                        {"restorebtn", SC_RESTORE}};
        std::string name = msg.pSender->GetName();
        for (const auto& button : kCaption) {
            if (name != button.name)
                continue;
            if (button.command == SC_CLOSE)
                Close(0);
            else
                SendMessage(WM_SYSCOMMAND, button.command, 0);
            return;
        }
    }
    NotifyPump(msg);
}

std::string CSkinWindow::QueryControlText(std::string_view, std::string_view)
{
    return {};
}

LRESULT CSkinWindow::MessageHandler(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CSkinWindow::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

LRESULT CSkinWindow::OnCreate()
{
    // A window above another (pop-ups, dialogs) takes its scale.
    CWindowWnd* owner = WindowFromHandle(GetOwnerHWND());
    if (CPaintManagerUI* ownerPm = owner ? owner->GetPaintManager() : nullptr)
        m_pm.SetDPI(ownerPm->GetDPI());
    m_pm.Init(GetHWND(), GetWindowClassName());
    m_pm.AddNotifier(this);
    m_pm.AddMessageFilter(this);
    CControlUI* root = CreateRoot();
    m_bSkinLoaded = root != nullptr;
    if (root)
        m_pm.AttachDialog(root);
    InitWindow();
    return 0;
}

bool CSkinWindow::CloseByEscape()
{
    // Only a window above another (a dialog); the main window stays.
    if (!GetOwnerHWND())
        return false;
    // As the close button would, with what its click does in this window.
    CControlUI* close = m_pm.FindControl("closebtn");
    if (close && close->IsVisible() && close->IsEnabled())
        close->Activate();
    else
        Close(0);
    m_pm.ProcessAsyncNotify();
    return true;
}

void CSkinWindow::OnSysCommand(WPARAM command)
{
    if (command != SC_MAXIMIZE && command != SC_RESTORE)
        return;
    bool maximised = command == SC_MAXIMIZE;
    if (CControlUI* max = m_pm.FindControl("maxbtn"))
        max->SetVisible(!maximised);
    if (CControlUI* restore = m_pm.FindControl("restorebtn"))
        restore->SetVisible(maximised);
}

LRESULT CSkinWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE)
        return OnCreate();
    bool handled = false;
    LRESULT r = HandleCustomMessage(msg, wParam, lParam, handled);
    if (handled)
        return r;
    if (msg == WM_KEYDOWN && wParam == static_cast<WPARAM>(VK_ESCAPE) && CloseByEscape())
        return 0;
    if (m_pm.MessageHandler(msg, wParam, lParam, r))
        return r;
    r = CWindowWnd::HandleMessage(msg, wParam, lParam);
    if (msg == WM_SYSCOMMAND)
        OnSysCommand(wParam);
    return r;
}

void CSkinWindow::OnFinalMessage(HWND)
{
    m_pm.RemoveNotifier(this);
    m_pm.RemoveMessageFilter(this);
}

} // namespace dui
