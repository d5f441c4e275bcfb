#include "update/SdkServerRow.h"

#include "dui/CheckBox.h"
#include "dui/PaintManager.h"

namespace {

dui::CCheckBoxUI* SwitchOf(dui::CPaintManagerUI* pm)
{
    dui::CControlUI* c = pm ? pm->FindControl(CSdkServerRow::kSwitch) : nullptr;
    return c ? static_cast<dui::CCheckBoxUI*>(c->GetInterface("CheckBox")) : nullptr;
}

} // namespace

void CSdkServerRow::Bind(dui::CPaintManagerUI& pm, SdkServerOption option)
{
    pm_ = &pm;
    option_ = std::move(option);
    if (dui::CCheckBoxUI* box = SwitchOf(pm_))
        box->SetCheck(option_.enabled, false);
    if (dui::CControlUI* edit = pm_->FindControl(kAddressEdit))
        edit->SetText(option_.address);
    ShowStatus(option_.status);
}

bool CSdkServerRow::Notify(dui::TNotifyUI& msg)
{
    if (!pm_ || !msg.pSender)
        return false;
    const std::string& name = msg.pSender->GetName();
    if (name == kSwitch && msg.sType == dui::DUI_MSGTYPE_SELECTCHANGED) {
        Apply();
        return true;
    }
    if (name == kAddressEdit &&
        (msg.sType == dui::DUI_MSGTYPE_KILLFOCUS || msg.sType == dui::DUI_MSGTYPE_RETURN)) {
        Apply();
        return true;
    }
    return false;
}

void CSdkServerRow::ShowStatus(const std::string& text)
{
    if (dui::CControlUI* status = pm_ ? pm_->FindControl(kStatus) : nullptr) {
        status->SetText(text);
        status->SetToolTip(text);
    }
}

void CSdkServerRow::Apply()
{
    dui::CCheckBoxUI* box = SwitchOf(pm_);
    dui::CControlUI* edit = pm_->FindControl(kAddressEdit);
    const bool enabled = box && box->GetCheck();
    const std::string address = edit ? edit->GetText() : option_.address;
    // A field that lost the focus unchanged changes nothing.
    if (enabled == option_.enabled && address == option_.address)
        return;
    option_.enabled = enabled;
    option_.address = address;
    if (option_.changed)
        option_.changed(enabled, address);
}
