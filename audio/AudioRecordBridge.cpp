#include "audio/AudioRecordBridge.h"

#include "devices/MusicLighting.h"
#include "devices/NimbrelUSBDevice.h"
#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "platform/MessageBus.h"
#include "platform/ProcessLauncher.h"
#include "platform/SingleInstance.h"

#include <bit>
#include <cstring>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "data copies carry little-endian values as they are");

CAudioRecordBridge::~CAudioRecordBridge()
{
    if (watchdog_.IsRunning()) {
        watchdog_.Stop(platform::WorkerThread::kDefaultStopLimitMs);
    }
}

// ---- the capture program ----

bool CAudioRecordBridge::LaunchAudioRecorder()
{
    const std::string program = platform::ExecutableFolder() + std::string(recorder::kProgramName);
    const platform::LaunchResult launched = platform::StartProgram(program, {});
    if (launched.Ok()) {
        return true;
    }
    platform::DebugPrintf("%s cannot be started: %s\n", program.c_str(), std::strerror(launched.error));
    if (host_.launchFailed) {
        host_.launchFailed();
    }
    return false;
}

bool CAudioRecordBridge::FindRecorder()
{
    recorderKnown_ = platform::FindWindow(recorder::Title());
    return recorderKnown_;
}

bool CAudioRecordBridge::ConnectAudioRecorder()
{
    if (!FindRecorder()) {
        return false;
    }
    SendCommand(recorder::kTarget, static_cast<int64_t>(host_.windowHandle));
    SendCommand(recorder::kStartRecording, 0);
    SendCommand(recorder::kStartSending, 0);
    return true;
}

void CAudioRecordBridge::RestartAudioRecorder(platform::Event& stop)
{
    if (!LaunchAudioRecorder()) {
        return;
    }
    for (uint32_t waited = 0; !platform::FindWindow(recorder::Title()) && waited < kRestartWindowWaitMs;
         waited += kRestartWindowPollMs) {
        if (platform::WaitOne(stop, kRestartWindowPollMs)) {
            return;
        }
    }
    ConnectAudioRecorder();
}

void CAudioRecordBridge::CloseAudioRecorder()
{
    if (!FindRecorder()) {
        return;
    }
    SendCommand(recorder::kStopSending, 0);
    SendCommand(recorder::kStopRecording, 0);
    SendCommand(recorder::kQuit, 0);
}

bool CAudioRecordBridge::SendRecorderCommand(recorder::Command command, int64_t value)
{
    return recorderKnown_ && SendCommand(command, value);
}

bool CAudioRecordBridge::SendCommand(int64_t command, int64_t value) const
{
    platform::BusMessage message;
    message.kind = platform::BusMessageKind::Registered;
    message.name = recorder::kCommandMessageName;
    message.sender = host_.windowTitle;
    message.wParam = static_cast<uint64_t>(command);
    message.lParam = value;
    return platform::BusSend(recorder::Title(), message) == platform::BusSendResult::Sent;
}

bool CAudioRecordBridge::IsRecorderRunning()
{
    platform::SingleInstance probe(recorder::LockName());
    return probe.TryAcquire() != platform::InstanceLock::Acquired;
}

// ---- styles ----

void CAudioRecordBridge::SendAudioStyleColor(AudioLightInfo info)
{
    if (!recorderKnown_ || info.nAudioStyle >= AudioLightInfo::kStyles) {
        return;
    }
    const AudioLightInfo::Levels& levels = info.styleLevels[info.nAudioStyle];
    const int32_t colour[3] = {levels[0], levels[1] == 0 ? 1 : levels[1], levels[2]};
    std::string block(recorder::kStyleColourBytes, '\0');
    std::memcpy(block.data(), colour, sizeof colour);
    platform::BusMessage message = platform::MakeCopyData(recorder::kStyleColourType, std::move(block));
    message.sender = host_.windowTitle;
    message.wParam = host_.windowHandle;
    platform::BusSend(recorder::Title(), message);
}

void CAudioRecordBridge::LoadAudioFile()
{
    styles_.Load();
    SendAudioStyleColor(styles_.LoadAudioLightInfo());
}

// ---- data from the capture program ----

void CAudioRecordBridge::OnRecorderData(uint64_t type, std::span<const uint8_t> bytes)
{
    if (bytes.empty()) {
        return;
    }
    // The first keyboard's music lighting, when it has one.
    const auto music = [this]() -> IMusicLighting* {
        CNimbrelUSBDevice* keyboard = host_.firstKeyboard ? host_.firstKeyboard() : nullptr;
        return keyboard ? static_cast<IMusicLighting*>(keyboard->GetInterface(IMusicLighting::kInterfaceName))
                        : nullptr;
    };
    if (type == recorder::kLevelFrameType) {
        if (!levels_.OnLevelFrame(bytes)) {
            return;
        }
        TraceDelivery();
        if (IMusicLighting* lighting = music()) {
            lighting->FeedAudioSpectrum(reinterpret_cast<const uint8_t*>(levels_.Delivery().data()),
                                        static_cast<int>(CLevelFrameProcessor::kFrameValues));
        }
    } else if (type == recorder::kColourBlockType) {
        levels_.OnColourBlock(bytes);
        if (IMusicLighting* lighting = music()) {
            lighting->FeedAudioLevels(levels_.ColourBlock().data(),
                                      static_cast<int>(CLevelFrameProcessor::kColourValues));
        }
    }
}

void CAudioRecordBridge::TraceDelivery() const
{
    if (!platform::DebugOutputEnabled()) {
        return;
    }
    std::string line = "audio bands:";
    for (int32_t level : levels_.BandLevels()) {
        line += ' ' + std::to_string(level);
    }
    line += " | frame:";
    const CLevelFrameProcessor::Frame& frame = levels_.CurrentFrame();
    for (size_t band = 0; band < CLevelFrameProcessor::kBands; ++band) {
        int64_t sum = 0;
        for (size_t k = 0; k < CLevelFrameProcessor::kBandWidth; ++k) {
            sum += frame[band * CLevelFrameProcessor::kBandStride + k];
        }
        line += ' ' + std::to_string(sum / static_cast<int64_t>(CLevelFrameProcessor::kBandWidth));
    }
    platform::DebugOutput(line + "\n");
}

// ---- watchdog ----

bool CAudioRecordBridge::StartWatchdog()
{
    return watchdog_.Start([this](platform::Event& stop) { Watch(stop); });
}

platform::StopResult CAudioRecordBridge::StopWatchdog(uint32_t limitMs)
{
    return watchdog_.Stop(limitMs);
}

void CAudioRecordBridge::Watch(platform::Event& stop)
{
    while (!platform::WaitOne(stop, kWatchdogPeriodMs)) {
        if (!IsRecorderRunning()) {
            RestartAudioRecorder(stop);
        } else if (!recorderKnown_) {
            ConnectAudioRecorder();
        }
        ++watchdogPasses_;
    }
    platform::DebugOutput(kWatchdogStopLine);
}
