/*
 * Runs the update window's check, download and install workers and hands their results back as
 * reports. Jobs and reports pass through queues under lock_. The download and install threads
 * sleep on auto-reset events that the Queue methods set, and each wake-up drains its whole queue.
 * Report calls notify only when it adds to an empty queue, so the window is woken once per batch
 * it has not yet taken with TakeReports.
 */
#include "update/UpdateWorkers.h"

#include "platform/DebugOutput.h"
#include "platform/ProcessLauncher.h"

#include <cmath>
#include <sys/stat.h>
#include <utility>

CUpdateWorkers::CUpdateWorkers(UpdateEndpoint endpoint, std::function<void()> notify, DownloadLimits limits)
    : endpoint_(std::move(endpoint)), notify_(std::move(notify)), limits_(limits)
{
}

CUpdateWorkers::~CUpdateWorkers()
{
    // Stopping here keeps the threads, whose lambdas capture this, from outliving the object.
    Stop();
}

void CUpdateWorkers::Start(std::vector<UpdateTarget> targets)
{
    // With no targets the check thread never starts, so no CheckDone report comes.
    if (!targets.empty()) {
        checkThread_.Start([this, targets = std::move(targets)](platform::Event& stop) mutable {
            Check(std::move(targets), stop);
        });
    }
    downloadThread_.Start([this](platform::Event& stop) { Download(stop); });
    installThread_.Start([this](platform::Event& stop) { Install(stop); });
}

void CUpdateWorkers::QueueDownloads(std::vector<DownloadJob> jobs)
{
    {
        std::lock_guard guard(lock_);
        for (DownloadJob& job : jobs) {
            downloads_.push_back(std::move(job));
        }
    }
    // The event is set after the lock is released. The worker empties the queue on each wake-up,
    // so jobs added while it is busy are taken in that same loop or on the next wake.
    downloadsReady_.Set();
}

void CUpdateWorkers::QueueInstall(InstallJob job)
{
    {
        std::lock_guard guard(lock_);
        installs_.push_back(std::move(job));
    }
    installsReady_.Set();
}

void CUpdateWorkers::Stop()
{
    // Every stop event is set before any thread is waited for, so the three wind down at the same
    // time.
    for (platform::WorkerThread* worker : {&checkThread_, &downloadThread_, &installThread_}) {
        worker->StopEvent().Set();
    }
    for (platform::WorkerThread* worker : {&checkThread_, &downloadThread_, &installThread_}) {
        // A thread that never started, or that already ended, is not waited for.
        if (worker->IsRunning()) {
            worker->Stop(kStopLimitMs);
        }
    }
}

bool CUpdateWorkers::IsRunning() const
{
    return downloadThread_.IsRunning() || installThread_.IsRunning() || checkThread_.IsRunning();
}

std::vector<UpdateReport> CUpdateWorkers::TakeReports()
{
    std::lock_guard guard(lock_);
    // The reports are swapped out under the lock, leaving an empty queue, so the next Report calls
    // notify again.
    return std::exchange(reports_, {});
}

void CUpdateWorkers::Report(UpdateReport report)
{
    bool first = false;
    {
        std::lock_guard guard(lock_);
        // Emptiness is judged under the lock; notify is called after the lock is released.
        first = reports_.empty();
        reports_.push_back(std::move(report));
    }
    if (first && notify_) {
        notify_();
    }
}

template <class Job>
bool CUpdateWorkers::TakeNext(std::deque<Job>& queue, Job& job)
{
    std::lock_guard guard(lock_);
    if (queue.empty()) {
        return false;
    }
    job = std::move(queue.front());
    queue.pop_front();
    return true;
}

void CUpdateWorkers::Check(std::vector<UpdateTarget> targets, platform::Event& stop)
{
    platform::DebugOutput("update check started\n");
    // The row is an index into the vector handed to Start, and every report uses it.
    for (int row = 0; row < static_cast<int>(targets.size()) && !stop.IsSet(); ++row) {
        const UpdateTarget& target = targets[row];
        UpdateInfo info =
            CheckUpdate(endpoint_, MakeAppKey(target), target.version, target.IsHexVersion(), &stop);
        // A check cut short by stop reports nothing for that target, and CheckDone is sent only
        // after every target has been checked.
        if (stop.IsSet()) {
            return;
        }
        Report({UpdateReport::Kind::CheckResult, row, 0, std::move(info)});
    }
    if (!stop.IsSet()) {
        Report({UpdateReport::Kind::CheckDone, -1, 0, {}});
    }
}

void CUpdateWorkers::Download(platform::Event& stop)
{
    // Index 1 is downloadsReady_; any other result, including stop, ends the thread.
    while (platform::WaitAny({&stop, &downloadsReady_}, platform::kInfinite) == 1) {
        for (DownloadJob job; TakeNext(downloads_, job);) {
            if (stop.IsSet()) {
                return;
            }
            Report({UpdateReport::Kind::DownloadStarted, job.row, 0, {}});
            // Starting at -1 makes the first known percentage always reported. Example: total 200,
            // received 50 gives 25, and only changes are reported; with total 0 nothing is
            // reported.
            int shown = -1;
            const auto progress = [&](double total, double received) {
                const int percent = total > 0 ? static_cast<int>(std::floor(received * 100 / total)) : 0;
                if (total > 0 && percent != shown) {
                    shown = percent;
                    Report({UpdateReport::Kind::DownloadProgress, job.row, percent, {}});
                }
            };
            const bool whole =
                DownloadFile(endpoint_, job.url, job.file, progress, &stop, limits_, {job.size, job.sha256});
            platform::DebugPrintf("update download %d %s\n", job.row, whole ? "whole" : "failed");
            // A download ended by stop reports nothing more, not even a failure.
            if (stop.IsSet()) {
                return;
            }
            Report({UpdateReport::Kind::DownloadFinished, job.row, whole ? 1 : 0, {}});
        }
    }
}

void CUpdateWorkers::Install(platform::Event& stop)
{
    while (platform::WaitAny({&stop, &installsReady_}, platform::kInfinite) == 1) {
        for (InstallJob job; TakeNext(installs_, job);) {
            // WaitOne is true when stop was set during the delay, and the job is then dropped.
            if (platform::WaitOne(stop, kInstallDelayMs)) {
                return;
            }
            RunInstaller(job, stop);
            if (stop.IsSet()) {
                return;
            }
        }
    }
}

void CUpdateWorkers::RunInstaller(const InstallJob& job, platform::Event& stop)
{
    Report({UpdateReport::Kind::InstallStarted, job.row, 0, {}});
    // A package is handed to the desktop and not waited for; the report only tells whether that
    // hand-over succeeded.
    if (job.applicationPackage) {
        const platform::LaunchResult opened = platform::OpenDocument(job.file);
        platform::DebugPrintf("update package %s %s\n", job.file.c_str(),
                              opened.Ok() ? "opened" : "not opened");
        Report({UpdateReport::Kind::PackageOpened, job.row, opened.Ok() ? 1 : 0, {}});
        return;
    }
    platform::ChildProcess updater;
    // The file is made executable for the owner alone. If either chmod or the start fails,
    // UpdaterNotStarted is reported.
    const bool started =
        ::chmod(job.file.c_str(), 0700) == 0 && platform::SpawnProgram(job.file, {}, updater).Ok();
    if (!started) {
        platform::DebugPrintf("update updater %s not started\n", job.file.c_str());
        Report({UpdateReport::Kind::UpdaterNotStarted, job.row, 0, {}});
        return;
    }
    if (updater.Wait(platform::kInfinite, &stop) != platform::WaitResult::Ended) {
        return; // stopped: the updater goes on by itself
    }
    // When no exit code is available, -1 is reported.
    const int code = updater.ExitCode().value_or(-1);
    platform::DebugPrintf("update updater ended with %d\n", code);
    // If stop comes during the grace wait, the end is not reported.
    if (!platform::WaitOne(stop, kReportGraceMs)) {
        Report({UpdateReport::Kind::UpdaterEnded, job.row, code, {}});
    }
}
