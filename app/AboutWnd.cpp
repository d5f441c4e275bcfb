#include "app/AboutWnd.h"

#include "dui/Control.h"
#include "platform/WindowMessages.h"

void CAboutWnd::SetVersion(std::string_view version)
{
    version_ = version;
    dui::CControlUI* probe = m_pm.FindControl("text_test");
    dui::CControlUI* label = m_pm.FindControl("software_ver_label");
    if (!probe || !label) {
        return;
    }
    // The hidden control turns the key into the current language's text.
    probe->SetResourceText(true);
    probe->SetText(kVersionKey);
    label->SetResourceText(false);
    label->SetText(probe->GetText() + version_);
}

dui::LRESULT CAboutWnd::HandleCustomMessage(dui::UINT msg, dui::WPARAM, dui::LPARAM, bool& handled)
{
    if (msg == UM_LANGUAGE_CHANGED) {
        SetVersion(std::string(version_));
        m_pm.NeedUpdate();
        handled = true;
    }
    return 0;
}

void CAboutWnd::Notify(dui::TNotifyUI& msg)
{
    // "homepage_btn" and "menubtn" have no action; the caption buttons are the base's.
    WindowImplBase::Notify(msg);
}
