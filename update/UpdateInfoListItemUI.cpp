/*
 * Renders one UpdateRow in the update list. Show binds the row's sub-controls once by name, then
 * pushes state, name, versions, percentage and check box into them, touching a control only when
 * its value differs. The per-state look comes from a table indexed by state, with a separate look
 * for unanswered targets; ReloadTexts reapplies the last look after a language change.
 */
#include "update/UpdateInfoListItemUI.h"

#include "update/UpdateTexts.h"

#include "dui/CheckBox.h"
#include "dui/Progress.h"
#include "dui/ResourceManager.h"

#include <cstdio>

namespace {

// The first pair colours quiet rows (states 0 and 7, and unanswered ones), the second all others;
// each pair is normal, then disabled.
constexpr dui::DWORD kQuiet = 0xFFFFFFFF;
constexpr dui::DWORD kQuietDisabled = 0xFF666666;
constexpr dui::DWORD kActive = 0xFF0099FF;
constexpr dui::DWORD kActiveDisabled = 0xFF0078C8;

using Look = CUpdateInfoListItemUI::StateLook;
// By state 0-8.
constexpr Look kLooks[] = {
    {"LessUpdateText", false, false, kQuiet, kQuietDisabled},
    {"NeedUpdateText", false, false, kActive, kActiveDisabled},
    {"NeedUpdateText", false, false, kActive, kActiveDisabled},
    {"DownloadWaitText", false, false, kActive, kActiveDisabled},
    {"DownloadIngText", true, false, kActive, kActiveDisabled},
    {"DownloadOkText", false, true, kActive, kActiveDisabled},
    {"UpdateIngText", true, false, kActive, kActiveDisabled},
    {"UpdateOkText", false, false, kQuiet, kQuietDisabled},
    {"UpdateFailText", false, false, kActive, kActiveDisabled},
};
// A target the service did not answer for: nothing to do, said as it is.
constexpr Look kNoAnswerLook = {"UpdateNoAnswerText", false, false, kQuiet, kQuietDisabled};

std::string ColourText(dui::DWORD colour)
{
    // "#%08X" writes '#', eight hex digits and the terminator, 10 bytes within the 12; e.g.
    // 0xFF0099FF becomes "#FF0099FF".
    char text[12];
    std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(colour));
    return text;
}

void SetShown(dui::CControlUI* control, bool shown)
{
    if (control && control->IsVisible() != shown) {
        control->SetVisible(shown);
    }
}

void SetPlainText(dui::CControlUI* control, const std::string& text)
{
    if (control) {
        // Marks the text as literal, undoing the language-key mode SetNameText may have set for an
        // earlier name.
        control->SetResourceText(false);
        if (control->GetRawText() != text) {
            control->SetText(text);
        }
    }
}

// A row's name: the user's word for the target where the language table has one ("update_name_" and the
// target's name: "Mouse" for "MS"), shown as a language key so it follows a language switch; else the
// name as it is.
void SetNameText(dui::CControlUI* control, const std::string& name)
{
    const std::string key = "update_name_" + name;
    if (control && dui::CResourceManager::GetInstance()->GetText(key, "text") != key) {
        control->SetResourceText(true);
        if (control->GetRawText() != key)
            control->SetText(key);
        return;
    }
    SetPlainText(control, name);
}

} // namespace

const CUpdateInfoListItemUI::StateLook& CUpdateInfoListItemUI::LookOf(int state)
{
    // Out-of-range states fall back to the look for state 7.
    return state >= 0 && state < static_cast<int>(std::size(kLooks)) ? kLooks[state]
                                                                     : kLooks[kUpdateNothingToDo];
}

std::string CUpdateInfoListItemUI::GetClass() const
{
    return std::string(kClassName);
}

void* CUpdateInfoListItemUI::GetInterface(std::string_view name)
{
    if (name == kClassName) {
        return this;
    }
    return CListContainerElementUI::GetInterface(name);
}

void CUpdateInfoListItemUI::Bind()
{
    // Sub-controls are looked up only once per item; a missing one, or one of another type, stays
    // null, and every use checks for null.
    if (bound_) {
        return;
    }
    bound_ = true;
    dui::CControlUI* check = FindSubControl(kCheckName);
    check_ = check ? static_cast<dui::CCheckBoxUI*>(check->GetInterface("CheckBox")) : nullptr;
    newVersion_ = FindSubControl(kNewVersionName);
    oldVersion_ = FindSubControl(kOldVersionName);
    status_ = FindSubControl(kStatusName);
    dui::CControlUI* busy = FindSubControl(kBusyName);
    busy_ = busy ? static_cast<dui::CProgressUI*>(busy->GetInterface("Progress")) : nullptr;
    percent_ = FindSubControl(kPercentName);
    done_ = FindSubControl(kDoneName);
}

void CUpdateInfoListItemUI::ApplyLook(int state, bool unanswered)
{
    // Only an unanswered row in state 7 gets the no-answer look; an unanswered row in another
    // state uses the table.
    const StateLook& look = unanswered && state == kUpdateNothingToDo ? kNoAnswerLook : LookOf(state);
    ShowUpdateText(status_, look.textId);
    SetShown(busy_, look.busy);
    SetShown(percent_, look.busy);
    SetShown(done_, look.done);
    if (check_) {
        check_->SetTextColor(look.textColour);
        check_->SetDisabledTextColor(look.disabledTextColour);
        // This colour is set through an attribute string, so it is passed as the "#%08X" text of
        // the same value.
        check_->SetAttribute("selectedtextcolor", ColourText(look.textColour));
    }
    if (status_) {
        status_->SetTextColor(look.textColour);
    }
}

void CUpdateInfoListItemUI::Show(const UpdateRow& row)
{
    Bind();
    SetFixedHeight(kHeight);
    SetUserData(row.info.downloadUrl);
    // A repeated state is ignored (ReloadTexts shows its text again after a language change).
    if (row.State() != shownState_ || row.unanswered != shownUnanswered_) {
        shownState_ = row.State();
        shownUnanswered_ = row.unanswered;
        ApplyLook(row.State(), row.unanswered);
    }
    SetNameText(check_, row.info.name);
    // The new version is hidden once the row is in 7 (up to date, unanswered or done).
    const std::string latest = row.State() == kUpdateNothingToDo ? std::string() : row.info.latestVersion;
    SetPlainText(newVersion_, latest);
    SetShown(newVersion_, !latest.empty());
    SetPlainText(oldVersion_, row.info.currentVersion);
    SetPlainText(percent_, std::to_string(row.percent) + "%");
    if (busy_) {
        busy_->SetValue(row.percent);
    }
    if (check_) {
        if (check_->GetCheck() != row.ticked) {
            check_->SetCheck(row.ticked, false);
        }
        // The box follows the flow's checkEnabled, so the user can tick only rows the flow lets
        // them choose.
        if (check_->IsEnabled() != row.checkEnabled) {
            check_->SetEnabled(row.checkEnabled);
        }
    }
}

void CUpdateInfoListItemUI::ReloadTexts()
{
    // A shownState_ below 0 means Show has not run yet, so there is no look to reapply.
    if (shownState_ >= 0) {
        ApplyLook(shownState_, shownUnanswered_);
    }
}
