#include "tools/audiocapture/RecorderSession.h"

#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "platform/RecorderProtocol.h"

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "data copies carry little-endian values as they are");

namespace {

template <class Values>
std::string Bytes(const Values& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(values[0]));
}

} // namespace

CRecorderSession::CRecorderSession(ICaptureControl& control)
    : control_(control), commandMessage_(platform::RegisterWindowMessage(recorder::kCommandMessageName)),
      target_(platform::kProductName)
{
}

void CRecorderSession::OnMessage(const platform::BusMessage& message)
{
    if (message.kind == platform::BusMessageKind::Registered && message.message == commandMessage_) {
        OnCommand(static_cast<int64_t>(message.wParam), message.lParam, message.sender);
    } else if (message.kind == platform::BusMessageKind::CopyData &&
               message.copyType == recorder::kStyleColourType) {
        int32_t levels[3] = {};
        std::memcpy(levels, message.data.data(), std::min(sizeof levels, message.data.size()));
        colour_.SetStyleLevels(levels[0], levels[1], levels[2]);
        platform::DebugPrintf("%s: style colour %d %d %d\n", recorder::kProgramName.data(), levels[0],
                              levels[1], levels[2]);
    }
}

void CRecorderSession::OnCommand(int64_t command, int64_t value, const std::string& sender)
{
    platform::DebugPrintf("%s: command %lld %lld\n", recorder::kProgramName.data(),
                          static_cast<long long>(command), static_cast<long long>(value));
    switch (command) {
    case recorder::kTarget:
        target_ = sender.empty() ? std::string(platform::kProductName) : sender;
        targetHandle_ = static_cast<uint64_t>(value);
        break;
    case recorder::kStartSending:
        sending_ = true;
        break;
    case recorder::kStopSending:
        sending_ = false;
        break;
    case recorder::kStartRecording:
        control_.StartRecording();
        break;
    case recorder::kStopRecording:
        control_.StopRecording();
        break;
    case recorder::kQuit:
        control_.Quit();
        break;
    case recorder::kRed:
    case recorder::kGreen:
    case recorder::kBlue:
        colour_.SetSlider(static_cast<int>(command - recorder::kRed), value);
        break;
    default:
        break;
    }
}

void CRecorderSession::OnFrame(const CSpectrumAnalyser::Frame& frame)
{
    const CAudioColour::Block& colour = colour_.Follow(frame);
    const bool idle =
        colour_.IsDark() && std::all_of(frame.begin(), frame.end(), [](int32_t v) { return v == 0; });
    const bool wasQuiet = IsQuiet();
    idleFrames_ = idle ? std::min(idleFrames_ + 1, kTrailingIdleFrames + 1) : 0;
    if (wasQuiet != IsQuiet()) {
        platform::DebugPrintf("%s: %s\n", recorder::kProgramName.data(), wasQuiet ? "sound" : "quiet");
    }
    if (!sending_ || idleFrames_ > kTrailingIdleFrames) {
        return;
    }
    if (control_.Send(target_, platform::MakeCopyData(recorder::kLevelFrameType, Bytes(frame)))) {
        ++framesSent_;
    }
    if (++sinceColour_ >= kColourEvery) {
        sinceColour_ = 0;
        control_.Send(target_, platform::MakeCopyData(recorder::kColourBlockType, Bytes(colour)));
    }
}
