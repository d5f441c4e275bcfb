#include "update/SetWnd.h"

#include "update/LanguageChoices.h"
#include "update/UpdateCheckDate.h"
#include "update/UpdateInfoListItemUI.h"
#include "update/UpdateTexts.h"

#include "dui/Combo.h"
#include "dui/DialogBuilder.h"
#include "dui/List.h"
#include "dui/ListElement.h"
#include "dui/TabLayout.h"
#include "dui/WindowMessages.h"
#include "platform/DebugOutput.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <utility>

namespace {

// Controls of the layout.
constexpr std::string_view kLanguageCombo = "Language_combox_info";
constexpr std::string_view kUpdateList = "device_update_list_info";
constexpr std::string_view kUpdateButton = "update_fw_and_ap";
constexpr std::string_view kConfirmButton = "update_OK_btn";
constexpr std::string_view kTabs = "get_update_tab_layout";
constexpr std::string_view kNotice = "update_tishi_layout";
constexpr std::string_view kNoticeButton = "set_in_update_wnd_btn";
constexpr std::string_view kRing = "update_status_ring";
constexpr std::string_view kStatusText = "Update_Status_text";
constexpr std::string_view kStatusImage = "update_status_image";

// The status text of each window state (state 2 without a service has its own).
constexpr std::string_view kWindowTexts[] = {"GetUpdateInfoText", "HaveUpdateInfoText", "NoUpdateInfoText",
                                             "ISUpdateINGText", "UpdateIsLastText"};
constexpr std::string_view kNoServiceText = "NoUpdateServiceText";
// The mark beside the state line, by window state: a tick where the check came through, a warning where
// no answer came (no service, or it did not answer).
constexpr std::string_view kStateMarks[] = {"common/update/status.png", "common/update/status.png",
                                            "common/update/warning.png", "common/update/status.png",
                                            "common/update/status.png"};

void SelectPage(dui::CControlUI* control, int page)
{
    if (auto* tabs =
            control ? static_cast<dui::CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr) {
        tabs->SelectItem(page);
    }
}

} // namespace

CSetWnd::CSetWnd(Setup setup) : setup_(std::move(setup)), flow_(setup_.targets, setup_.downloadFolder) {}

CSetWnd::~CSetWnd()
{
    StopWorkers();
    if (GetHWND()) {
        DestroyWindow();
    }
}

dui::HWND CSetWnd::CreateAt(int x, int y)
{
    if (!Create(setup_.parent, kTitle, dui::WS_POPUP | dui::WS_VISIBLE, dui::WS_EX_TOOLWINDOW, x, y, kWidth,
                kHeight)) {
        return nullptr;
    }
    if (!m_pm.SetDPI(setup_.dpi)) {
        platform::DebugOutput("SET_WND DPI SET ERROR\n");
        m_pm.SetDPI(96);
    }
    return GetHWND();
}

bool CSetWnd::CanClose() const
{
    return !(flow_.IsBusy() && workers_ && workers_->IsRunning());
}

dui::CControlUI* CSetWnd::Find(std::string_view name) const
{
    return m_pm.FindControl(name);
}

dui::CControlUI* CSetWnd::CreateControl(std::string_view className)
{
    if (dui::EqualsNoCase(className, "UpdateInfoListItem") ||
        dui::EqualsNoCase(className, "CUpdateInfoListItemUI")) {
        return new CUpdateInfoListItemUI;
    }
    return nullptr;
}

// ---- initialisation ----

void CSetWnd::OnWindowInit()
{
    if (initialised_) {
        return;
    }
    initialised_ = true;
    FillLanguages();
    if (dui::CControlUI* focus = m_pm.FindControl("focus_watcher_text")) {
        focus->SetText(setup_.focusStatus);
        focus->SetToolTip(setup_.focusStatus);
    }
    sdkRow_.Bind(m_pm, setup_.sdkServer);
    batteryRow_.Bind(m_pm, setup_.batteryNotices);
    lastCheckDate_ = ReadLastCheckDate(setup_.dataFolder);
    const bool service = !setup_.endpoint.baseUrl.empty();
    if (service) {
        flow_.BeginCheck();
    } else {
        flow_.NoService();
    }
    for (size_t i = 0; i < flow_.Rows().size(); ++i) {
        AddRow();
    }
    const dui::HWND self = GetHWND();
    workers_ = std::make_unique<CUpdateWorkers>(
        setup_.endpoint, [self] { dui::PostMessage(self, kReportMessage); }, setup_.limits);
    workers_->Start(service ? setup_.targets : std::vector<UpdateTarget>{});
    Render();
}

void CSetWnd::FillLanguages()
{
    auto* combo = Find(kLanguageCombo)
                      ? static_cast<dui::CComboUI*>(Find(kLanguageCombo)->GetInterface("Combo"))
                      : nullptr;
    if (!combo) {
        return;
    }
    const LanguageChoices choices = ReadLanguageChoices(setup_.defaultDataFolder);
    if (!choices.fromFile) {
        platform::DebugOutput("no language list: English only\n");
    }
    combo->RemoveAll();
    for (const std::string& name : choices.names) {
        auto* item = new dui::CListLabelElementUI;
        item->SetResourceText(false);
        item->SetText(name);
        item->SetFixedHeight(28);
        combo->Add(item);
    }
    const int count = static_cast<int>(choices.names.size());
    const int index = setup_.languageIndex;
    combo->SelectItem(index >= 0 && index < count ? index : (choices.fromFile ? -1 : 0), false, false);
}

void CSetWnd::AddRow()
{
    auto* list =
        Find(kUpdateList) ? static_cast<dui::CListUI*>(Find(kUpdateList)->GetInterface("List")) : nullptr;
    dui::CDialogBuilder builder;
    dui::CControlUI* built = builder.Create(CUpdateInfoListItemUI::kLayout, {}, this, &m_pm);
    auto* row =
        built ? static_cast<CUpdateInfoListItemUI*>(built->GetInterface(CUpdateInfoListItemUI::kClassName))
              : nullptr;
    if (!row) {
        platform::DebugPrintf("update row layout did not build: %s\n", builder.GetLastError().c_str());
        delete built;
        row = new CUpdateInfoListItemUI;
    }
    if (!list || !list->Add(row)) {
        delete row;
        row = nullptr;
    }
    rows_.push_back(row);
}

// ---- notifications ----

void CSetWnd::Notify(dui::TNotifyUI& msg)
{
    const std::string name = msg.pSender ? msg.pSender->GetName() : std::string();
    if (msg.sType == dui::DUI_MSGTYPE_WINDOWINIT) {
        OnWindowInit();
    } else if (sdkRow_.Notify(msg) || batteryRow_.Notify(msg)) {
        return;
    } else if (msg.sType == dui::DUI_MSGTYPE_CLICK) {
        if (dui::EqualsNoCase(name, "closebtn") || dui::EqualsNoCase(name, "laterbtn")) {
            StopWorkers();
            Close(0);
            return;
        }
        if (dui::EqualsNoCase(name, "menubtn") || dui::EqualsNoCase(name, "homepage_btn")) {
            return;
        }
        OnClick(name);
    } else if (msg.sType == dui::DUI_MSGTYPE_SELECTCHANGED &&
               dui::EqualsNoCase(name, CUpdateInfoListItemUI::kCheckName)) {
        OnRowTicked(msg.pSender);
        return;
    } else if (msg.sType == dui::DUI_MSGTYPE_ITEMSELECT && dui::EqualsNoCase(name, kLanguageCombo)) {
        setup_.languageIndex = static_cast<int>(msg.wParam);
        dui::PostMessage(setup_.parent, UM_LANGUAGE_CHANGED, msg.wParam, 0);
        return;
    }
    WindowImplBase::Notify(msg);
}

void CSetWnd::OnClick(const std::string& name)
{
    if (dui::EqualsNoCase(name, kNoticeButton)) {
        // The list takes the notice's room; the window keeps its size (at its scale).
        if (dui::CControlUI* notice = Find(kNotice)) {
            notice->SetVisible(false);
        }
    } else if (dui::EqualsNoCase(name, kUpdateButton)) {
        SelectPage(Find(kTabs), 1);
    } else if (dui::EqualsNoCase(name, kConfirmButton)) {
        std::vector<DownloadJob> jobs = flow_.StartDownloads();
        if (workers_ && !jobs.empty()) {
            workers_->QueueDownloads(std::move(jobs));
        }
        SelectPage(Find(kTabs), 0);
        Render();
    }
}

void CSetWnd::OnRowTicked(dui::CControlUI* checkBox)
{
    for (dui::CControlUI* c = checkBox; c; c = c->GetParent()) {
        if (c->GetInterface(CUpdateInfoListItemUI::kClassName)) {
            const auto at = std::find(rows_.begin(), rows_.end(), static_cast<CUpdateInfoListItemUI*>(c));
            if (at != rows_.end()) {
                flow_.SetTicked(static_cast<int>(at - rows_.begin()), checkBox->IsSelected());
                Render();
            }
            return;
        }
    }
}

// ---- messages ----

dui::LRESULT CSetWnd::HandleCustomMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam,
                                          bool& handled)
{
    if (msg == kReportMessage) {
        OnReports();
        handled = true;
        return 0;
    }
    if (UWM_UPDATE_PROGRESS_MSG != 0 && msg == UWM_UPDATE_PROGRESS_MSG) {
        OnUpdaterMessage(wParam, lParam);
        handled = true;
        return 0;
    }
    switch (msg) {
    case dui::WM_CLOSE:
        if (!CanClose()) {
            platform::DebugOutput("settings window stays open: an update runs\n");
            handled = true;
            return 0;
        }
        StopWorkers();
        return 0; // on to the library, which closes the window
    case dui::WM_SYSCOMMAND:
        if (wParam == dui::SC_CLOSE) {
            StopWorkers();
            Close(0);
            handled = true;
        }
        return 0;
    case dui::WM_DPICHANGED:
        if (m_pm.SetDPI(static_cast<int>(wParam & 0xFFFF))) {
            m_pm.ResetDPIAssets();
        }
        handled = true;
        return 0;
    case UM_LANGUAGE_CHANGED:
        ReloadTexts();
        m_pm.NeedUpdate();
        handled = true;
        return 0;
    default:
        return 0;
    }
}

void CSetWnd::OnUpdaterMessage(dui::WPARAM code, dui::LPARAM value)
{
    platform::DebugPrintf("update progress %d %d\n", static_cast<int>(code), static_cast<int>(value));
    flow_.OnUpdaterReport(static_cast<int>(code), static_cast<int>(value));
    Render();
}

void CSetWnd::OnReports()
{
    if (!workers_) {
        return;
    }
    using Kind = UpdateReport::Kind;
    for (UpdateReport& r : workers_->TakeReports()) {
        switch (r.kind) {
        case Kind::CheckResult:
            flow_.OnCheckResult(r.row, std::move(r.info));
            if (r.row >= 0 && r.row < static_cast<int>(flow_.Rows().size()) &&
                !flow_.Rows()[r.row].unanswered) {
                WriteLastCheckDate(setup_.dataFolder);
            }
            break;
        case Kind::CheckDone:
            flow_.OnCheckDone();
            break;
        case Kind::DownloadStarted:
            flow_.OnDownloadStarted(r.row);
            break;
        case Kind::DownloadProgress:
            flow_.OnDownloadProgress(r.row, r.value);
            break;
        case Kind::DownloadFinished: {
            InstallJob install;
            if (flow_.OnDownloadFinished(r.row, r.value != 0, install)) {
                workers_->QueueInstall(std::move(install));
            }
            break;
        }
        case Kind::InstallStarted:
            flow_.OnInstallStarted(r.row);
            break;
        case Kind::PackageOpened:
            if (r.value != 0) {
                flow_.OnPackageHandedOff(r.row);
            } else {
                flow_.OnInstallerNotStarted(r.row);
                pendingMessages_.emplace_back(kUpdateFailedText);
            }
            break;
        case Kind::UpdaterEnded:
            if (flow_.OnUpdaterEnded(r.row)) {
                const UpdateRow& row = flow_.Rows()[r.row];
                workers_->QueueInstall({r.row, row.info.localFile, false});
            }
            break;
        case Kind::UpdaterNotStarted:
            flow_.OnInstallerNotStarted(r.row);
            pendingMessages_.emplace_back(kUpdateFailedText);
            break;
        }
    }
    Render();
    // Shown last: a message box runs its own loop, in which further reports may arrive.
    for (const std::string& text : std::exchange(pendingMessages_, {})) {
        if (setup_.message) {
            setup_.message(text);
        } else {
            platform::DebugPrintf("%s\n", text.c_str());
        }
    }
}

void CSetWnd::StopWorkers()
{
    if (workers_) {
        workers_->Stop();
    }
}

// ---- showing ----

void CSetWnd::Render()
{
    const std::vector<UpdateRow>& rows = flow_.Rows();
    for (size_t i = 0; i < rows.size() && i < rows_.size(); ++i) {
        if (rows_[i]) {
            if (rows_[i]->ShownState() != rows[i].State()) {
                platform::DebugPrintf("update row %d state %d\n", static_cast<int>(i), rows[i].State());
            }
            rows_[i]->Show(rows[i]);
        }
    }
    if (dui::CControlUI* button = Find(kUpdateButton)) {
        button->SetEnabled(flow_.IsUpdateButtonEnabled());
        button->SetVisible(flow_.IsUpdateButtonEnabled());
    }
    if (flow_.WindowState() != shownWindowState_) {
        shownWindowState_ = flow_.WindowState();
        platform::DebugPrintf("settings window state %d\n", shownWindowState_);
        ShowWindowState();
        if (shownWindowState_ == kWndUpToDate) {
            dui::PostMessage(setup_.parent, UM_CLEAR_UPDATE_BADGE);
        }
    }
}

void CSetWnd::ShowWindowState()
{
    const int state = flow_.WindowState();
    if (dui::CControlUI* ring = Find(kRing)) {
        ring->SetVisible(state == kWndChecking);
    }
    if (dui::CControlUI* image = Find(kStatusImage)) {
        image->SetVisible(state != kWndChecking);
        if (state >= 0 && state < static_cast<int>(std::size(kStateMarks)))
            image->SetBkImage(kStateMarks[state]);
    }
    dui::CControlUI* text = Find(kStatusText);
    if (!text || state < 0 || state >= static_cast<int>(std::size(kWindowTexts))) {
        return;
    }
    if (state == kWndUpToDate) {
        text->SetResourceText(false);
        text->SetText(ResolveUpdateText(kWindowTexts[state]) + lastCheckDate_);
    } else {
        ShowUpdateText(text, state == kWndNoAnswer && flow_.IsServiceMissing() ? kNoServiceText
                                                                               : kWindowTexts[state]);
    }
}

void CSetWnd::ReloadTexts()
{
    for (CUpdateInfoListItemUI* row : rows_) {
        if (row) {
            row->ReloadTexts();
        }
    }
    ShowWindowState();
}
