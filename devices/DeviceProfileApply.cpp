// The device base: applying a profile on the worker. One apply runs at a time; a newer request
// supersedes the running one, which stops at its next step and reports nothing.

#include "devices/NimbrelUSBDevice.h"

#include <optional>

void CNimbrelUSBDevice::ApplyCurrentProfile(ApplyDone done)
{
    ++applyRequests_;
    // A waiting apply serves this request too: it loads the profile current when it runs.
    PostDeviceWork("apply-profile", [this, done = std::move(done)](platform::Event& stop) {
        const ProfileApplyOutcome outcome = RunProfileApply(stop);
        if (outcome.superseded)
            return;
        PostToUi([this, done, outcome] {
            if (page_)
                page_->ShowApplyOutcome(outcome);
            if (done)
                done(outcome);
        });
    });
}

ProfileApplyOutcome CNimbrelUSBDevice::RunProfileApply(platform::Event& stop)
{
    applyRunning_ = applyRequests_.load();
    LoadCurrentProfile();
    PruneMacroAssignments();
    PostToPage([](IDevicePage& page) { page.RefreshPage(); });
    ProfileApplyOutcome outcome = WriteProfileToDevice(stop);
    outcome.superseded = outcome.superseded || IsApplySuperseded();
    if (!outcome.superseded)
        applyPending_ = !outcome.deviceTook;
    return outcome;
}

void CNimbrelUSBDevice::ApplyProfileIfPending(platform::Event& stop)
{
    if (!IsProfileApplyPending()) {
        LoadCurrentProfile();
        return;
    }
    const ProfileApplyOutcome outcome = RunProfileApply(stop);
    if (!outcome.superseded)
        PostToPage([outcome](IDevicePage& page) { page.ShowApplyOutcome(outcome); });
}

ProfileApplyOutcome CNimbrelUSBDevice::WriteProfileToDevice(platform::Event&)
{
    ProfileApplyOutcome outcome;
    WriteLightingSettings(0, 0, 0);
    if (IsApplySuperseded())
        return {true};
    outcome.macroResult = WriteUsedMacros();
    if (IsApplySuperseded())
        return {true};
    WriteKeyTableFromProfile(0);
    return outcome;
}

ProfileApplyOutcome CNimbrelUSBDevice::WriteProfileSteps(const ProfileApplySteps& steps)
{
    ProfileApplyOutcome outcome;
    CCommandSequencer::Sequence sequence(sequencer_);
    if (sequence.Ok()) {
        // The writes' own transfers share this one when the kind sends the profile as one.
        std::optional<CCommandSequencer::Transfer> transfer;
        if (steps.oneTransfer)
            transfer.emplace(sequencer_);
        const auto goOn = [&] {
            outcome.superseded = IsApplySuperseded();
            return !outcome.superseded && sequence.Ok();
        };
        WriteLightingSettings(0, 0, steps.lightingExtra);
        if (goOn())
            outcome.macroResult = WriteUsedMacros();
        if (steps.afterMacros && goOn())
            steps.afterMacros();
        if (goOn()) {
            WriteKeyTableFromProfile(0);
            outcome.keyTableExcess = keyTableExcess_;
        }
    }
    outcome.deviceTook = sequence.Ok();
    return outcome;
}
