// The settings window's state machine without a window: what a check leaves, what the user's choices
// start, how downloads and updater reports move the rows, and when the window may close.

#include "update/UpdateFlow.h"

#include <gtest/gtest.h>

namespace {

// A firmware row (0x0105) and the application row (1000).
std::vector<UpdateTarget> Targets()
{
    std::vector<UpdateTarget> targets;
    UpdateTarget firmware = BuiltInUpdateTargets()[0];
    // The version 0x0105 is the one the query tests show formatting as "V0105", so rows that get
    // no usable answer are expected to show "V0105" as their installed text.
    firmware.version = 0x0105;
    UpdateTarget app = BuiltInUpdateTargets()[kApplicationTargetRow];
    app.version = 1000;
    targets.push_back(firmware);
    targets.push_back(app);
    return targets;
}

// The default name "x" is not empty; the cases below show that a status-1 answer with an empty
// name counts as no answer. A deviceId of UpdateInfo::kApplicationPackage makes the row's download
// an application package.
UpdateInfo Answer(int status, std::string name = "x", int deviceId = 0)
{
    UpdateInfo info;
    info.status = status;
    info.name = std::move(name);
    info.latestVersion = "V0106";
    info.currentVersion = "V0105";
    info.downloadUrl = "https://h/f";
    info.deviceId = deviceId;
    return info;
}

// A flow whose check answered the firmware row with an update and the application with nothing new.
CUpdateFlow CheckedWithUpdate()
{
    // BeginCheck has to come first and OnCheckDone last; between them the window stays in
    // kWndChecking, as the first test checks.
    CUpdateFlow flow(Targets(), "/cache/");
    flow.BeginCheck();
    flow.OnCheckResult(0, Answer(kUpdateAvailable));
    flow.OnCheckResult(1, Answer(kUpdateNothingToDo));
    flow.OnCheckDone();
    return flow;
}

TEST(UpdateFlowTest, ACheckLeavesRowsAndWindowState)
{
    // Statuses here are raw numbers: 1 is a newer version and 7 is up to date, as the reply tests
    // read them. A status of 0 stands for an answer that is missing or can't be read.
    struct Case
    {
        const char* what;
        UpdateInfo firmware;
        UpdateInfo app;
        // A nameless "newer" answer still leaves the window up to date, because the row counts as
        // unanswered and the application row answered 7.
        int window;
        int firmwareState;
        bool firmwareTicked;
        // True when the row got no usable answer, so it shows placeholders instead of the
        // service's versions.
        bool unanswered;
    } cases[] = {
        {"up to date", Answer(7), Answer(7), kWndUpToDate, 7, false, false},
        {"firmware update", Answer(1), Answer(7), kWndUpdatesFound, 1, true, false},
        {"no link anywhere", Answer(0, "NO_LINK_SERVER"), Answer(0, "NO_LINK_SERVER"), kWndNoAnswer, 7, false,
         true},
        {"unreadable anywhere", Answer(0, ""), Answer(0, ""), kWndNoAnswer, 7, false, true},
        {"newer but nameless", Answer(1, ""), Answer(7), kWndUpToDate, 7, false, true},
    };
    // Each case builds a fresh flow, so no state carries over from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUpdateFlow flow(Targets(), "/cache/");
        flow.BeginCheck();
        EXPECT_EQ(flow.WindowState(), kWndChecking);
        flow.OnCheckResult(0, c.firmware);
        flow.OnCheckResult(1, c.app);
        flow.OnCheckDone();
        EXPECT_EQ(flow.WindowState(), c.window);
        const UpdateRow& row = flow.Rows()[0];
        EXPECT_EQ(row.State(), c.firmwareState);
        EXPECT_EQ(row.ticked, c.firmwareTicked);
        // After a check, a row's box is enabled exactly when the row is ticked, which means only
        // rows with an update can be chosen.
        EXPECT_EQ(row.checkEnabled, c.firmwareTicked);
        EXPECT_EQ(row.unanswered, c.unanswered);
        // The application never has an update in these cases, so the button depends on the
        // firmware row alone.
        EXPECT_EQ(flow.IsUpdateButtonEnabled(), c.firmwareTicked);
        // Rows carry the target's display name; placeholders the installed version.
        EXPECT_EQ(row.info.name, "MS");
        EXPECT_EQ(flow.Rows()[1].info.name, "AP");
        // The answer said "V0106", but an unanswered row keeps the installed "V0105" and shows no
        // latest version.
        if (c.unanswered) {
            EXPECT_EQ(row.info.currentVersion, "V0105");
            EXPECT_TRUE(row.info.latestVersion.empty());
        }
    }
}

TEST(UpdateFlowTest, TheUpdateButtonFollowsTheTicks)
{
    CUpdateFlow flow = CheckedWithUpdate();
    flow.SetTicked(0, false);
    EXPECT_FALSE(flow.IsUpdateButtonEnabled());
    flow.SetTicked(0, true);
    EXPECT_TRUE(flow.IsUpdateButtonEnabled());
}

TEST(UpdateFlowTest, AFirmwareUpdateRunsFromDownloadToSuccess)
{
    CUpdateFlow flow = CheckedWithUpdate();
    // Only ticked rows become jobs. The file name is the cache folder plus the row's display name,
    // with ".run" for firmware. The row moves to waiting and the button turns off.
    const std::vector<DownloadJob> jobs = flow.StartDownloads();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].url, "https://h/f");
    EXPECT_EQ(jobs[0].file, "/cache/MS.run");
    EXPECT_EQ(flow.Rows()[0].State(), kUpdateWaiting);
    EXPECT_FALSE(flow.IsUpdateButtonEnabled());
    EXPECT_TRUE(flow.StartDownloads().empty()) << "a row is handed over once";

    // The window becomes kWndUpdating when the first download starts, not when the jobs are handed
    // out.
    flow.OnDownloadStarted(0);
    EXPECT_EQ(flow.WindowState(), kWndUpdating);
    flow.OnDownloadProgress(0, 37);
    EXPECT_EQ(flow.Rows()[0].percent, 37);
    InstallJob install;
    // The call returns true on success and fills the install job. The row becomes downloaded but
    // stays busy until its install finishes.
    ASSERT_TRUE(flow.OnDownloadFinished(0, true, install));
    EXPECT_EQ(flow.Rows()[0].State(), kUpdateDownloaded);
    EXPECT_EQ(flow.Rows()[0].percent, 0) << "a new state starts at 0%";
    EXPECT_FALSE(install.applicationPackage);
    EXPECT_TRUE(flow.IsBusy());

    // Starting the install makes this row the current one, and the installer state moves to 1
    // while the firmware updater runs.
    flow.OnInstallStarted(0);
    EXPECT_EQ(flow.Rows()[0].State(), kUpdateInstalling);
    EXPECT_EQ(flow.CurrentRow(), 0);
    EXPECT_EQ(flow.InstallerState(), 1);
    flow.OnUpdaterReport(CUpdateFlow::kReportProgress, 42);
    EXPECT_EQ(flow.Rows()[0].percent, 42);
    // On success the old latest version becomes the installed one and the latest text is cleared.
    // The row is unticked and the installer returns to 0, so the window shows up to date again.
    flow.OnUpdaterReport(CUpdateFlow::kReportSuccess, 0);
    const UpdateRow& row = flow.Rows()[0];
    EXPECT_EQ(row.State(), kUpdateNothingToDo);
    EXPECT_EQ(row.info.currentVersion, "V0106");
    EXPECT_TRUE(row.info.latestVersion.empty());
    EXPECT_FALSE(row.ticked);
    EXPECT_EQ(flow.InstallerState(), 0);
    EXPECT_EQ(flow.WindowState(), kWndUpToDate);
    EXPECT_FALSE(flow.IsBusy());
    flow.OnUpdaterReport(CUpdateFlow::kReportSuccess, 0);
    EXPECT_EQ(flow.Rows()[0].info.currentVersion, "V0106") << "a repeated report changes nothing";
}

TEST(UpdateFlowTest, FailuresLeaveTheRowReadyForAnotherTry)
{
    CUpdateFlow flow = CheckedWithUpdate();
    flow.StartDownloads();
    flow.OnDownloadStarted(0);
    InstallJob install;
    // A failed download returns false and leaves no install job. The row stays ticked and its box
    // stays enabled, and the window falls back to kWndUpdatesFound.
    EXPECT_FALSE(flow.OnDownloadFinished(0, false, install));
    EXPECT_EQ(flow.Rows()[0].State(), kUpdateFailed);
    EXPECT_TRUE(flow.Rows()[0].checkEnabled);
    EXPECT_EQ(flow.WindowState(), kWndUpdatesFound);
    EXPECT_FALSE(flow.IsBusy());
    // Still ticked: the next start downloads it again.
    ASSERT_EQ(flow.StartDownloads().size(), 1u);

    flow.OnDownloadStarted(0);
    ASSERT_TRUE(flow.OnDownloadFinished(0, true, install));
    flow.OnInstallStarted(0);
    // A failure report from the updater sets the installer state to -1. OnUpdaterEnded then
    // refuses a rerun.
    flow.OnUpdaterReport(CUpdateFlow::kReportFailure, 0);
    EXPECT_EQ(flow.Rows()[0].State(), kUpdateFailed);
    EXPECT_EQ(flow.InstallerState(), -1);
    EXPECT_FALSE(flow.OnUpdaterEnded(0)) << "a failed updater is not run again";
}

TEST(UpdateFlowTest, AnUpdaterThatNeverReportsIsRunAgainThenFails)
{
    CUpdateFlow flow = CheckedWithUpdate();
    flow.StartDownloads();
    flow.OnDownloadStarted(0);
    InstallJob install;
    flow.OnDownloadFinished(0, true, install);
    int runs = 0;
    // Each pass plays one updater run that ends with no report. OnUpdaterEnded returns true while
    // another run is allowed, so the loop counts the runs up to kMaxUpdaterRuns.
    do {
        flow.OnInstallStarted(0);
        ++runs;
    } while (flow.OnUpdaterEnded(0));
    EXPECT_EQ(runs, CUpdateFlow::kMaxUpdaterRuns);
    EXPECT_EQ(flow.Rows()[0].State(), kUpdateFailed);
}

TEST(UpdateFlowTest, AnApplicationPackageIsHandedToTheDesktop)
{
    CUpdateFlow flow(Targets(), "/cache/");
    flow.BeginCheck();
    flow.OnCheckResult(0, Answer(kUpdateNothingToDo));
    // This deviceId marks the application row's download as a package, which the install job
    // reports and names with ".deb".
    flow.OnCheckResult(1, Answer(kUpdateAvailable, "AP", UpdateInfo::kApplicationPackage));
    flow.OnCheckDone();
    ASSERT_EQ(flow.StartDownloads().size(), 1u);
    flow.OnDownloadStarted(1);
    InstallJob install;
    ASSERT_TRUE(flow.OnDownloadFinished(1, true, install));
    EXPECT_TRUE(install.applicationPackage);
    EXPECT_EQ(install.file, "/cache/AP.deb");
    // No firmware updater runs for a package, so the installer state stays 0. The flow counts as
    // busy only until OnPackageHandedOff, and the window stays in kWndUpdating.
    flow.OnInstallStarted(1);
    EXPECT_EQ(flow.InstallerState(), 0) << "no firmware updater runs";
    EXPECT_TRUE(flow.IsBusy());
    flow.OnPackageHandedOff(1);
    EXPECT_FALSE(flow.IsBusy()) << "the desktop follows it from here";
    EXPECT_EQ(flow.WindowState(), kWndUpdating);
}

TEST(UpdateFlowTest, UntickedRowsLoseTheirCheckBoxOnStart)
{
    CUpdateFlow flow(Targets(), "/cache/");
    flow.BeginCheck();
    flow.OnCheckResult(0, Answer(kUpdateAvailable));
    // The deviceId of 1 is not the package marker. The row has an update but is unticked before
    // the start.
    flow.OnCheckResult(1, Answer(kUpdateAvailable, "AP", 1));
    flow.OnCheckDone();
    flow.SetTicked(1, false);
    // Only the ticked firmware row produces a job. The unticked row keeps its available state but
    // loses its check box.
    EXPECT_EQ(flow.StartDownloads().size(), 1u);
    EXPECT_EQ(flow.Rows()[1].State(), kUpdateAvailable);
    EXPECT_FALSE(flow.Rows()[1].checkEnabled);
}

TEST(UpdateFlowTest, WithoutAServiceTheWindowSaysSo)
{
    CUpdateFlow flow(Targets(), "/cache/");
    // When there is no service, the window shows no answer and the application row shows the
    // target's fixed version text.
    flow.NoService();
    EXPECT_EQ(flow.WindowState(), kWndNoAnswer);
    EXPECT_TRUE(flow.IsServiceMissing());
    EXPECT_EQ(flow.Rows()[1].info.currentVersion, Targets()[1].fixedVersionText);
    EXPECT_FALSE(flow.IsBusy());
}

} // namespace
