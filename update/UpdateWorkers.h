#pragma once
// CUpdateWorkers: the settings window's three worker threads and their reports. The check worker asks
// the service about each target once; the download worker fetches the files it is handed, one at a
// time; the install worker starts the installers it is handed, one at a time: an application package
// goes to the desktop (xdg-open), a firmware updater is run and waited for. Every wait inside them ends
// when Stop sets their stop events; a running updater is left to finish on its own (it may be writing
// a device's firmware).
//
// The workers never touch the window: they queue reports and call the notify function (on their own
// thread) when the queue was empty, and the window takes the reports on its own thread.
//
// Threads: Start, Queue*, TakeReports and Stop on the owner's (UI) thread. Locks: lock_ (owner: this
// object) guards the job queues and the reports; nothing is called while it is held.

#include "update/FileDownload.h"
#include "update/UpdateFlow.h"
#include "update/UpdateQuery.h"

#include "platform/Event.h"
#include "platform/WorkerThread.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

struct UpdateReport
{
    enum class Kind
    {
        CheckResult, // row, info
        CheckDone,
        DownloadStarted,  // row
        DownloadProgress, // row, value = percent
        DownloadFinished, // row, value = 1 whole, 0 failed
        InstallStarted,   // row
        PackageOpened,    // row, value = 1 handed to the desktop, 0 not
        UpdaterEnded,     // row, value = exit code
        UpdaterNotStarted // row
    };
    Kind kind = Kind::CheckDone;
    int row = -1;
    int value = 0;
    UpdateInfo info;
};

class CUpdateWorkers
{
public:
    static constexpr uint32_t kStopLimitMs = 500;
    // Pause between a download and its installer, so the row shows "downloaded".
    static constexpr uint32_t kInstallDelayMs = 1000;
    // An updater's reports arrive through the bus and may trail its exit: its end is told this much later.
    static constexpr uint32_t kReportGraceMs = 1000;

    CUpdateWorkers(UpdateEndpoint endpoint, std::function<void()> notify, DownloadLimits limits = {});
    ~CUpdateWorkers();
    CUpdateWorkers(const CUpdateWorkers&) = delete;
    CUpdateWorkers& operator=(const CUpdateWorkers&) = delete;

    // Starts the download and install workers, and the check worker on the targets (none: no check).
    void Start(std::vector<UpdateTarget> targets);
    void QueueDownloads(std::vector<DownloadJob> jobs);
    void QueueInstall(InstallJob job);
    // Stops the three workers (each within kStopLimitMs unless a call of libcurl overruns it).
    void Stop();
    bool IsRunning() const;

    std::vector<UpdateReport> TakeReports();

private:
    void Report(UpdateReport report);
    // The first job of the queue, taken out; false when it is empty.
    template <class Job>
    bool TakeNext(std::deque<Job>& queue, Job& job);
    void Check(std::vector<UpdateTarget> targets, platform::Event& stop);
    void Download(platform::Event& stop);
    void Install(platform::Event& stop);
    void RunInstaller(const InstallJob& job, platform::Event& stop);

    UpdateEndpoint endpoint_;
    std::function<void()> notify_;
    DownloadLimits limits_;

    std::mutex lock_;
    std::deque<DownloadJob> downloads_; // guarded by lock_
    std::deque<InstallJob> installs_;   // guarded by lock_
    std::vector<UpdateReport> reports_; // guarded by lock_
    platform::Event downloadsReady_{platform::Event::Kind::AutoReset};
    platform::Event installsReady_{platform::Event::Kind::AutoReset};

    platform::WorkerThread checkThread_;
    platform::WorkerThread downloadThread_;
    platform::WorkerThread installThread_;
};
