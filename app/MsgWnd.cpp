#include "app/MsgWnd.h"

#include "dui/Control.h"
#include "dui/ResourceManager.h"
#include "dui/WindowMessages.h"
#include "dui/WindowWnd.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kAllowedScales[] = {48, 72, 96, 120, 144, 168, 192};
constexpr dui::DWORD kWsClipChildren = 0x02000000;

CMsgWnd::Presenter& TestPresenter()
{
    static CMsgWnd::Presenter presenter;
    return presenter;
}

} // namespace

void CMsgWnd::SetPresenter(Presenter presenter)
{
    TestPresenter() = std::move(presenter);
}

std::string CMsgWnd::ResolveText(std::string_view key)
{
    return dui::CResourceManager::GetInstance()->GetText(key, "text");
}

int CMsgWnd::ShowMessage(dui::HWND owner, std::string_view title, std::string_view text, int scale,
                         bool textIsKey, int buttons)
{
    if (TestPresenter())
        return TestPresenter()(text, textIsKey, buttons);
    auto* box = new CMsgWnd;
    if (!box->Create(owner, kTitle, dui::WS_POPUP | kWsClipChildren, dui::WS_EX_TOOLWINDOW)) {
        delete box;
        return 0;
    }
    dui::CPaintManagerUI& pm = box->GetPaintManagerUI();
    if (dui::CControlUI* label = pm.FindControl("MessageTitle"); label && !title.empty())
        label->SetText(title);
    if (dui::CControlUI* label = pm.FindControl("MessageText"); label && !text.empty()) {
        label->SetResourceText(textIsKey);
        label->SetText(text);
    }
    if (std::find(std::begin(kAllowedScales), std::end(kAllowedScales), scale) == std::end(kAllowedScales)) {
        platform::DebugOutput("MSG_WND DPI SET ERROR");
        scale = 96;
    }
    pm.SetDPI(scale);
    dui::CControlUI* confirm = pm.FindControl("confirm_btn");
    dui::CControlUI* cancel = pm.FindControl("cancel_btn");
    if (buttons == kConfirmOnly || buttons == kConfirmCancel) {
        if (confirm)
            confirm->SetVisible(true);
        if (cancel)
            cancel->SetVisible(buttons == kConfirmCancel);
    }
    box->CenterWindow();
    return static_cast<int>(box->ShowModal());
}

void CMsgWnd::Notify(dui::TNotifyUI& msg)
{
    if (msg.sType == dui::DUI_MSGTYPE_CLICK && msg.pSender) {
        const std::string& name = msg.pSender->GetName();
        if (name == "confirm_btn") {
            Close(1);
            return;
        }
        if (name == "cancel_btn") {
            Close(0);
            return;
        }
        if (name == "menubtn") {
            return;
        }
    }
    WindowImplBase::Notify(msg);
}

dui::LRESULT CMsgWnd::HandleCustomMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam,
                                          bool& handled)
{
    if (msg == dui::WM_DPICHANGED) {
        // Rescaled, and moved to where the system suggests.
        if (m_pm.SetDPI(static_cast<int>(wParam & 0xFFFF))) {
            m_pm.ResetDPIAssets();
            if (const auto* suggested = reinterpret_cast<const dui::RECT*>(lParam)) {
                MoveWindow(suggested->left, suggested->top);
            }
        }
        handled = true;
    }
    return 0;
}

void CMsgWnd::OnFinalMessage(dui::HWND hWnd)
{
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;
}
