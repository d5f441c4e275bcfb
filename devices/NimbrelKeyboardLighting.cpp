// The keyboard's lighting thread and where its frames go: the page's preview (painted on the UI thread
// from a posted message) and, in the music modes, the keyboard itself (command 0x12 from the device
// worker, one frame after another, always the newest).

#include "devices/NimbrelKeyboardDevice.h"

#include "lighting/KeyboardLightingTables.h"
#include "platform/DebugOutput.h"
#include "platform/Event.h"

#include <mutex>
#include <pthread.h>

namespace {

// One step tick of the thread. The speed tables count ticks of the desktop's 16 ms clock; the thread
// waits for the next tick instead of polling a 1 ms wait.
constexpr uint32_t kStepTickMs = 16;
// The page's preview is painted at most this often: fast effects step twice as often as the eye needs.
constexpr uint32_t kPreviewPeriodMs = 30;
constexpr int kLightingTab = 1;
constexpr std::string_view kStreamKey = "light-stream";
constexpr const char* kLightingExitLine = "KB灯光线程设定退出";
constexpr const char* kStreamStartLine = "keyboard frames streaming";
constexpr const char* kStreamStopLine = "keyboard frames stopped";
constexpr int kModeMusic = 29;

} // namespace

// The thread ----------------------------------------------------------------------------------------------

void CNimbrelKeyboardDevice::StartLighting()
{
    if (!lightingThread_.IsRunning())
        lightingThread_.Start([this](platform::Event& stop) { RunLighting(stop); });
    lightingWake_.Set();
}

void CNimbrelKeyboardDevice::StopLighting()
{
    if (lightingThread_.IsRunning())
        lightingThread_.Stop(kLightingStopLimitMs);
}

void CNimbrelKeyboardDevice::LightingInputsChanged()
{
    lightingWake_.Set();
}

bool CNimbrelKeyboardDevice::PreviewWanted() const
{
    return commandLink_.IsOpen() && livePreview_.load() && !windowHidden_.load() &&
           GetFunctionTab() == kLightingTab;
}

bool CNimbrelKeyboardDevice::StreamWanted() const
{
    return commandLink_.IsOpen() && !commandLink_.IsWireless() && lightingControl_.load() &&
           IsMusicMode(GetLightEffectRecord().mode);
}

void CNimbrelKeyboardDevice::RunLighting(platform::Event& stop)
{
    pthread_setname_np(pthread_self(), "kb-lighting");
    preparedMode_ = -1;
    stepCount_ = 0;
    uint32_t due = platform::GetTickCount();
    for (;;) {
        if (!PreviewWanted() && !StreamWanted()) {
            // Nothing shows or sends a frame: sleep until an input changes.
            lightingAsleep_ = true;
            const int woken = platform::WaitAny({&stop, &lightingWake_}, platform::kInfinite);
            lightingAsleep_ = false;
            if (woken == 0)
                break;
            due = platform::GetTickCount();
            continue;
        }
        const uint32_t now = platform::GetTickCount();
        due += kStepTickMs;
        // A late tick (a loaded machine) is not caught up with a burst of steps.
        if (static_cast<int32_t>(due - now) < 0)
            due = now;
        if (platform::WaitOne(stop, due - now))
            break;
        LightingTick();
    }
    platform::DebugOutput(kLightingExitLine);
}

void CNimbrelKeyboardDevice::LightingTick()
{
    const LightEffect effect = GetLightEffectRecord();
    const bool requested = prepareRequested_.exchange(false);
    // A new mode is prepared, and so is another custom colour set (it is loaded again).
    const int colourSet = effect.kindBytes[keyboard::kEffectColourSet - 8];
    const bool newColourSet = effect.mode == keyboard::kModeCustomColours && colourSet != preparedColourSet_;
    if (effect.mode != preparedMode_ || requested || newColourSet) {
        PrepareMode(effect.mode);
        preparedMode_ = effect.mode;
        preparedColourSet_ = colourSet;
        stepCount_ = 0;
    }
    // The synchronised lighting of the main window or an outside program paints the frame; the thread
    // only shows it.
    if (IsFramePaintedElsewhere()) {
        PublishFrame();
        return;
    }
    ++stepCount_;
    const bool stepDue = effect.mode == kModeMusic
                             ? stepCount_ > 1
                             : stepCount_ >= keyboard::StepThreshold(effect.mode, effect.speed);
    if (!stepDue)
        return;
    stepCount_ = 0;
    RunEffect(effect.mode);
    ++lightingSteps_;
    PublishFrame();
}

void CNimbrelKeyboardDevice::PublishFrame()
{
    const uint32_t now = platform::GetTickCount();
    if (PreviewWanted() && now - previewStamp_ >= kPreviewPeriodMs && !previewPosted_.exchange(true)) {
        previewStamp_ = now;
        PostPreviewToUi([this] {
            previewPosted_ = false;
            if (page_)
                page_->ShowFramePreview();
        });
    }
    if (StreamWanted() && !streaming_.exchange(true)) {
        platform::DebugOutput(kStreamStartLine);
        if (!PostDeviceWork(
                kStreamKey, [this](platform::Event& stop) { StreamFrames(stop); }, true))
            streaming_ = false;
    }
}

// Music frames to the keyboard ----------------------------------------------------------------------------

void CNimbrelKeyboardDevice::StreamFrames(platform::Event& stop)
{
    if (stop.IsSet() || !StreamWanted()) {
        streaming_ = false;
        platform::DebugOutput(kStreamStopLine);
        return;
    }
    SendLightFrame();
    // The next frame goes after whatever else waits for the worker; one waiting frame at most.
    if (!PostDeviceWork(
            kStreamKey, [this](platform::Event& s) { StreamFrames(s); }, true))
        streaming_ = false;
}

void CNimbrelKeyboardDevice::SendLightFrame()
{
    // The keyboard takes frames in the music modes, and while the main window paints the devices' lights
    // in step or an outside program sends them; in every other mode it runs its effect itself.
    if (!commandLink_.IsOpen() || commandLink_.IsWireless() || !lightingControl_.load() ||
        !(IsMusicMode(GetLightEffectRecord().mode) || IsFramePaintedElsewhere()))
        return;
    const std::vector<uint8_t> block = LedBlockOfFrame();
    if (block.empty())
        return;
    if (commandLink_.StreamLightingFrame(block.data(), static_cast<uint32_t>(block.size())) == kLinkOk)
        ++streamedFrames_;
    else
        platform::WaitOne(shutdown_, kRejectedFramePauseMs);
}
