/*
 * Runs the update list's state machine over one row per target, fed by the window with check
 * results, ticks and worker reports. StartDownloads turns ticked rows into jobs, and download and
 * install reports move each row on. Settle recomputes check boxes, the update button and the
 * window state once no row is busy. Updater reports go to currentRow_, which the last
 * OnInstallStarted sets.
 */
#include "update/UpdateFlow.h"

#include "update/HttpClient.h"
#include "update/UpdateService.h"

#include <algorithm>

namespace {

// State 0 counts as busy: a row as built before BeginCheck, or one whose answer came back with
// status 0.
bool IsBusyState(int state)
{
    return state == kUpdateNone || state == kUpdateWaiting || state == kUpdateDownloading ||
           state == kUpdateDownloaded || state == kUpdateInstalling;
}

// The check box is the user's in these states.
bool IsChoosableState(int state)
{
    return state == kUpdateAvailable || state == kUpdateAvailableAlt || state == kUpdateFailed;
}

} // namespace

CUpdateFlow::CUpdateFlow(std::vector<UpdateTarget> targets, std::string downloadFolder)
    : downloadFolder_(std::move(downloadFolder))
{
    for (UpdateTarget& target : targets) {
        UpdateRow row;
        row.target = std::move(target);
        rows_.push_back(std::move(row));
    }
}

void CUpdateFlow::MakePlaceholder(UpdateRow& row) const
{
    const UpdateTarget& target = row.target;
    row.info = UpdateInfo{};
    row.info.name = target.displayName;
    row.info.currentVersion =
        target.IsHexVersion() ? FormatVersionText(target.version, true) : target.fixedVersionText;
    row.info.status = kUpdateNothingToDo;
    row.percent = 0;
    row.checkEnabled = false;
}

void CUpdateFlow::BeginCheck()
{
    windowState_ = kWndChecking;
    for (UpdateRow& row : rows_) {
        MakePlaceholder(row);
    }
}

void CUpdateFlow::NoService()
{
    BeginCheck();
    noService_ = true;
    for (UpdateRow& row : rows_) {
        row.unanswered = true;
    }
    windowState_ = kWndNoAnswer;
}

void CUpdateFlow::OnCheckResult(int index, UpdateInfo info)
{
    if (!Valid(index)) {
        return;
    }
    UpdateRow& row = rows_[index];
    // An empty name or the no-link marker means the service was not reached; the row then keeps a
    // placeholder in state 7, marked unanswered.
    row.unanswered = info.name.empty() || info.name == CHttpClient::kNoLinkServer;
    if (row.unanswered) {
        MakePlaceholder(row);
        return;
    }
    // The reply's name is replaced by the target's display name, which also picks the local file
    // name in the download folder.
    info.name = row.target.displayName;
    info.localFile = downloadFolder_ + UpdateFileName(info.name, info.IsApplicationPackage());
    row.info = std::move(info);
    row.percent = 0;
    row.checkEnabled = false;
}

void CUpdateFlow::OnCheckDone()
{
    bool found = false;
    for (UpdateRow& row : rows_) {
        // Rows in 7 or 0 are not offered; every other state gets an enabled, ticked box, and an
        // earlier tick is never cleared here. Example: rows in 7, 1, 7 give window state 1. All
        // rows unanswered give state 2, and so do no rows at all, since all_of is then true.
        const bool available = row.State() != kUpdateNothingToDo && row.State() != kUpdateNone;
        row.checkEnabled = available;
        row.ticked = row.ticked || available;
        found = found || available;
    }
    updateButton_ = found;
    const bool noAnswer =
        std::all_of(rows_.begin(), rows_.end(), [](const UpdateRow& r) { return r.unanswered; });
    windowState_ = found ? kWndUpdatesFound : noAnswer ? kWndNoAnswer : kWndUpToDate;
}

void CUpdateFlow::SetTicked(int index, bool ticked)
{
    if (!Valid(index)) {
        return;
    }
    rows_[index].ticked = ticked;
    updateButton_ = std::any_of(rows_.begin(), rows_.end(), [](const UpdateRow& r) { return r.ticked; });
}

void CUpdateFlow::SetState(int index, int state)
{
    UpdateRow& row = rows_[index];
    // No bounds check here: callers validate the index. An unchanged state returns early, so the
    // percentage is kept.
    if (row.State() == state) {
        return;
    }
    row.info.status = state;
    row.percent = 0;
    row.checkEnabled = IsChoosableState(state);
}

std::vector<DownloadJob> CUpdateFlow::StartDownloads()
{
    std::vector<DownloadJob> jobs;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        UpdateRow& row = rows_[i];
        const int state = row.State();
        // Unticked rows still offering an update lose their check box for this run; Settle gives
        // it back.
        if (!row.ticked) {
            if (state == kUpdateAvailable || state == kUpdateAvailableAlt) {
                row.checkEnabled = false;
            }
            continue;
        }
        // A queued row is skipped, so a second press starts no second download. Ticked rows in 1,
        // 2 or 8 become 3, and a row in 3 is queued again without a state change.
        if (row.queued || !(IsChoosableState(state) || state == kUpdateWaiting)) {
            continue;
        }
        SetState(i, kUpdateWaiting);
        row.queued = true;
        jobs.push_back({i, row.info.downloadUrl, row.info.localFile, row.info.size, row.info.sha256});
    }
    updateButton_ = false;
    return jobs;
}

void CUpdateFlow::OnDownloadStarted(int index)
{
    if (!Valid(index)) {
        return;
    }
    SetState(index, kUpdateDownloading);
    windowState_ = kWndUpdating;
}

void CUpdateFlow::OnDownloadProgress(int index, int percent)
{
    if (Valid(index) && rows_[index].State() == kUpdateDownloading) {
        rows_[index].percent = std::clamp(percent, 0, 100);
    }
}

bool CUpdateFlow::OnDownloadFinished(int index, bool whole, InstallJob& install)
{
    if (!Valid(index)) {
        return false;
    }
    UpdateRow& row = rows_[index];
    // The download is over either way, so the row may be queued again; the InstallJob is filled
    // only for a whole download.
    row.queued = false;
    if (!whole) {
        SetState(index, kUpdateFailed);
        Settle();
        return false;
    }
    SetState(index, kUpdateDownloaded);
    install = {index, row.info.localFile, row.info.IsApplicationPackage()};
    return true;
}

void CUpdateFlow::OnInstallStarted(int index)
{
    if (!Valid(index)) {
        return;
    }
    UpdateRow& row = rows_[index];
    SetState(index, kUpdateInstalling);
    windowState_ = kWndUpdating;
    currentRow_ = index;
    // Counts runs for OnUpdaterEnded; only firmware updaters set installerState_ to 1, since
    // packages are not waited for.
    ++row.updaterRuns;
    if (!row.info.IsApplicationPackage()) {
        installerState_ = 1;
    }
}

void CUpdateFlow::OnPackageHandedOff(int index)
{
    if (Valid(index) && rows_[index].State() == kUpdateInstalling) {
        rows_[index].handedOff = true;
        Settle();
    }
}

bool CUpdateFlow::OnUpdaterEnded(int index)
{
    // Only the current firmware row, still installing with no report yet, is considered. With
    // kMaxUpdaterRuns 3, it answers true after runs 1 and 2 so the caller restarts, and fails the
    // row after the third.
    if (!Valid(index) || index != currentRow_ || rows_[index].State() != kUpdateInstalling ||
        installerState_ != 1) {
        return false;
    }
    if (rows_[index].updaterRuns < kMaxUpdaterRuns) {
        return true;
    }
    // It never said how it went: taken as a failure rather than run for ever.
    installerState_ = -1;
    SetState(index, kUpdateFailed);
    Settle();
    return false;
}

void CUpdateFlow::OnInstallerNotStarted(int index)
{
    if (!Valid(index)) {
        return;
    }
    if (index == currentRow_) {
        installerState_ = -1;
    }
    SetState(index, kUpdateFailed);
    Settle();
}

void CUpdateFlow::OnUpdaterReport(int code, int value)
{
    if (!Valid(currentRow_)) {
        return;
    }
    UpdateRow& row = rows_[currentRow_];
    switch (code) {
    case kReportSuccess:
        row.info.currentVersion = row.info.latestVersion;
        row.info.latestVersion.clear();
        SetState(currentRow_, kUpdateNothingToDo);
        row.ticked = false;
        row.handedOff = false;
        installerState_ = 0;
        currentRow_ = -1; // a repeated report changes nothing more
        Settle();
        break;
    case kReportLate:
        // A late report fails the row only after a failure (-1); it is ignored while a firmware
        // updater runs or after success.
        if (installerState_ != 0 && installerState_ != 1) {
            SetState(currentRow_, kUpdateFailed);
        }
        break;
    case kReportFailure:
        installerState_ = -1;
        SetState(currentRow_, kUpdateFailed);
        Settle();
        break;
    case kReportProgress:
        row.percent = std::clamp(value, 0, 100);
        break;
    default:
        break;
    }
}

bool CUpdateFlow::IsBusy() const
{
    // A handed-off package no longer blocks, though its state stays 6.
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const UpdateRow& r) { return IsBusyState(r.State()) && !r.handedOff; });
}

void CUpdateFlow::Settle()
{
    if (IsBusy()) {
        return;
    }
    bool remaining = false;
    bool handedOff = false;
    // Example: rows in 7, 8 and a handed-off 6 give state 1; rows in 7 and a handed-off 6 give
    // state 3; all in 7 give state 4.
    for (UpdateRow& row : rows_) {
        if (row.handedOff) {
            handedOff = true;
        } else if (row.State() != kUpdateNothingToDo) {
            row.checkEnabled = true;
            remaining = true;
        }
    }
    updateButton_ = std::any_of(rows_.begin(), rows_.end(),
                                [](const UpdateRow& r) { return r.ticked && r.checkEnabled; });
    // A package the desktop installs keeps the window at "updating" until its installer reports.
    windowState_ = remaining ? kWndUpdatesFound : handedOff ? kWndUpdating : kWndUpToDate;
}
