// The mouse's settings as the user changes them: DPI stages and their colours, the report rate, the
// sensor correction, the pointer and wheel settings. UI thread; what the mouse holds is written from the
// worker.

#include "devices/NimbrelMouseDevice.h"

#include <algorithm>
#include <mutex>

namespace {

bool IsStage(int n)
{
    return n >= 0 && n < mouse::kStageCount;
}

} // namespace

// Invalid stages are ignored. Unlike ChangeActiveStage, this does not check that the stage is
// enabled or has a record.
void CNimbrelMouseDevice::SetActiveStage(int n)
{
    if (!IsStage(n))
        return;
    std::lock_guard lock(profileLock_);
    activeStage_ = n;
    profile_.SetActiveStage(n);
}

// Returns a copy of the profile's correction list, taken under the lock.
std::vector<CorrectEntry> CNimbrelMouseDevice::GetCorrections()
{
    std::lock_guard lock(profileLock_);
    return profile_.GetCorrectList();
}

void CNimbrelMouseDevice::SetScreenSize(int width, int height)
{
    screenWidth_ = width;
    screenHeight_ = height;
}

// Does nothing without a page.
void CNimbrelMouseDevice::ShowKeyAssignments()
{
    if (page_)
        page_->ShowKeyAssignments();
}

void CNimbrelMouseDevice::SaveAndSendSettings()
{
    CommitProfile();
    // One waiting write carries every change made before it runs.
    PostDeviceWork("settings", [this](platform::Event&) { WriteLightingSettings(0, 0, 1); });
}

// Returns -1 for an invalid stage or one with no record; otherwise it returns the step actually
// stored after clamping, so the caller can show it, e.g. -5 gives 0.
int CNimbrelMouseDevice::ChangeDpiStep(int n, int step)
{
    {
        std::lock_guard lock(profileLock_);
        if (!IsStage(n) || n >= static_cast<int>(stages_.size()))
            return -1;
        const mouse::DpiScale scale = mouse::DpiScale::FromInfo(deviceInfo_);
        step = std::max(step, 0);
        if (scale.highestStep > 0)
            step = std::min(step, scale.highestStep);
        DpiStageRecord& stage = stages_[static_cast<size_t>(n)];
        stage.StageDPIX = static_cast<uint16_t>(step);
        stage.StageDPIY = static_cast<uint16_t>(step);
        profile_.SetDpiStages(stages_);
    }
    SaveAndSendSettings();
    return step;
}

// Returns whether the change was made; a refused change is neither stored nor sent.
bool CNimbrelMouseDevice::ChangeDpiStageEnabled(int n, bool on)
{
    bool allowed = false;
    {
        std::lock_guard lock(profileLock_);
        if (IsStage(n) && n < static_cast<int>(stages_.size())) {
            const auto enabled = std::count_if(stages_.begin(), stages_.end(),
                                               [](const DpiStageRecord& s) { return s.StageActive != 0; });
            // Neither the active stage nor the last enabled one goes off.
            allowed =
                on || (n != activeStage_ && !(enabled == 1 && stages_[static_cast<size_t>(n)].StageActive));
            if (allowed) {
                stages_[static_cast<size_t>(n)].StageActive = on ? 1 : 0;
                profile_.SetDpiStages(stages_);
            }
        }
    }
    if (allowed)
        SaveAndSendSettings();
    return allowed;
}

// The check and the change are two separately locked steps, since SetActiveStage takes
// profileLock_ again.
bool CNimbrelMouseDevice::ChangeActiveStage(int n)
{
    bool allowed = false;
    {
        std::lock_guard lock(profileLock_);
        allowed =
            IsStage(n) && n < static_cast<int>(stages_.size()) && stages_[static_cast<size_t>(n)].StageActive;
    }
    if (!allowed)
        return false;
    SetActiveStage(n);
    SaveAndSendSettings();
    return true;
}

bool CNimbrelMouseDevice::GetDpiStageColour(int stage, Rgb& colour) const
{
    std::lock_guard lock(profileLock_);
    if (!IsStage(stage) || stage >= static_cast<int>(stages_.size()))
        return false;
    const DpiStageRecord& record = stages_[static_cast<size_t>(stage)];
    colour = {record.StageColorR, record.StageColorG, record.StageColorB};
    return true;
}

// A stage past the records grows the list with default records first. The whole page is refreshed,
// since the usable stages may have changed.
void CNimbrelMouseDevice::SetDpiStageColour(int stage, const Rgb& colour)
{
    if (!IsStage(stage))
        return;
    {
        std::lock_guard lock(profileLock_);
        if (stage >= static_cast<int>(stages_.size()))
            stages_.resize(static_cast<size_t>(stage) + 1, DpiStageRecord{});
        DpiStageRecord& record = stages_[static_cast<size_t>(stage)];
        record.StageColorR = colour[0];
        record.StageColorG = colour[1];
        record.StageColorB = colour[2];
        profile_.SetDpiStages(stages_);
    }
    if (page_)
        page_->RefreshPage();
    SaveAndSendSettings();
}

// Returns false, storing nothing, for an option outside 0 to kPollingOptions - 1.
bool CNimbrelMouseDevice::ChangeReportRate(int option)
{
    if (option < 0 || option >= mouse::kPollingOptions)
        return false;
    {
        std::lock_guard lock(profileLock_);
        system_.ReportStage = static_cast<uint16_t>(option);
        profile_.SetSystemStages(system_);
    }
    SaveAndSendSettings();
    return true;
}

// Returns whether the profile changed the correction; only then is a write posted.
bool CNimbrelMouseDevice::ChangeCorrection(int n)
{
    bool changed = false;
    {
        std::lock_guard lock(profileLock_);
        changed = profile_.SelectCorrection(n);
    }
    if (changed)
        SaveAndSendSettings();
    return changed;
}

// Stores and commits the record, but posts no write to the device.
void CNimbrelMouseDevice::ChangePointerSettings(const MouseSystemRecord& system)
{
    SetSystemStages(system);
    CommitProfile();
}
