#pragma once
// CUpdateFlow: the settings window's update list and its state machine, without the window. The
// window feeds it what the user does and what its workers report, and shows what it holds; the flow
// says which downloads and installs to start.
//
// A row moves 7 (nothing to do) or 1 (update available) -> 3 (chosen, waiting for its download) -> 4
// (downloading) -> 5 (downloaded) or 8 (failed) -> 6 (its updater runs) -> 7 (done) or 8 (failed); a
// ticked row in 8 is downloaded again on the next start. The window moves 0 (checking) -> 1 (updates
// found), 2 (the service gave no answer) or 4 (up to date) -> 3 (downloading or updating) -> 1 or 4.
//
// Updater reports (the updater's messages, wParam 1-4) apply to the current row, the one whose
// installer ran last: 1 success, 2 (a late report after a failure), 3 failure, 4 progress in percent.
// A firmware updater that ends without a report is run again, at most kMaxUpdaterRuns times.
//
// UI thread only; no locks.

#include "update/UpdateInfo.h"
#include "update/UpdateTarget.h"

#include <string>
#include <vector>

// Window states.
enum SetWndState : int
{
    kWndChecking = 0,
    kWndUpdatesFound = 1,
    kWndNoAnswer = 2,
    kWndUpdating = 3,
    kWndUpToDate = 4,
};

struct UpdateRow
{
    UpdateTarget target;
    UpdateInfo info; // info.status is the row's state
    int percent = 0;
    bool ticked = false;
    bool checkEnabled = false;
    bool unanswered = false; // the service gave no readable answer for this target
    bool queued = false;     // handed to the download worker and not finished
    bool handedOff = false;  // an application package the desktop's installer has taken over
    int updaterRuns = 0;

    int State() const { return info.status; }
};

// A download the window's worker is to run.
struct DownloadJob
{
    int row = -1;
    std::string url;
    std::string file;
    int64_t size = 0;   // as the service announced it; 0 when it did not
    std::string sha256; // as the service announced it; empty when it did not
};

// An installer the window's worker is to start.
struct InstallJob
{
    int row = -1;
    std::string file;
    bool applicationPackage = false; // handed to the desktop, not waited for
};

class CUpdateFlow
{
public:
    static constexpr int kMaxUpdaterRuns = 3;
    // Updater reports.
    static constexpr int kReportSuccess = 1;
    static constexpr int kReportLate = 2;
    static constexpr int kReportFailure = 3;
    static constexpr int kReportProgress = 4;

    // The targets to query, in row order, and the folder downloads go to (ending in '/').
    CUpdateFlow(std::vector<UpdateTarget> targets, std::string downloadFolder);

    // The check: placeholders first (window state 0), then one result per row, then the end.
    void BeginCheck();
    void OnCheckResult(int row, UpdateInfo info);
    void OnCheckDone();
    // No service configured: placeholders, window state 2, no query.
    void NoService();

    // The user ticks or unticks a row's check box.
    void SetTicked(int row, bool ticked);
    // "update_OK_btn": ticked rows in 1 or 2 wait (3), unticked ones lose their check box; answers the
    // downloads to start now (ticked rows in 3 or 8 not yet handed over).
    std::vector<DownloadJob> StartDownloads();

    // Worker reports.
    void OnDownloadStarted(int row);
    void OnDownloadProgress(int row, int percent);
    // Answers the installer to start when the download is whole (the row is then in 5).
    bool OnDownloadFinished(int row, bool whole, InstallJob& install);
    void OnInstallStarted(int row);
    // An application package was handed to the desktop, which follows it from here.
    void OnPackageHandedOff(int row);
    // A firmware updater ended; answers true when it is to be run again (no report yet).
    bool OnUpdaterEnded(int row);
    // An installer could not be started: the row fails.
    void OnInstallerNotStarted(int row);
    // The updater's message (wParam, lParam).
    void OnUpdaterReport(int code, int value);

    // True while a row is checking, waiting, downloading, downloaded or updating (but for a package
    // the desktop took over): the window then refuses to close.
    bool IsBusy() const;

    const std::vector<UpdateRow>& Rows() const { return rows_; }
    int WindowState() const { return windowState_; }
    bool IsServiceMissing() const { return noService_; }
    // "update_fw_and_ap": enabled and shown while at least one row is ticked (and nothing runs).
    bool IsUpdateButtonEnabled() const { return updateButton_; }
    int CurrentRow() const { return currentRow_; }
    int InstallerState() const { return installerState_; }

private:
    bool Valid(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }
    // Sets a row's state; a change resets its percentage and gives the check box the state's default.
    void SetState(int row, int state);
    void MakePlaceholder(UpdateRow& row) const;
    // Once nothing is busy: rows with something to do get their check box back, and the window shows
    // whether updates remain.
    void Settle();

    std::vector<UpdateRow> rows_;
    std::string downloadFolder_;
    int windowState_ = kWndChecking;
    bool noService_ = false;
    bool updateButton_ = false;
    int currentRow_ = -1;
    int installerState_ = 0; // 1 while a firmware updater is to run; 0 after success; -1 after failure
};
