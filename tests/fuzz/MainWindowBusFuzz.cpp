// Plays an outside program against a running main window: each input is a short run of bus messages,
// by every name the program registers (and one it does not know) with arbitrary parameters, and data
// copies of every record type the window reads (and arbitrary ones) with arbitrary bytes. They travel
// over the real bus to the window's own endpoint, with a simulated keyboard and mouse plugged in, so
// the window's handlers run on real pages. After each run the window must still answer the diagnostic
// query: it replies to the "WorkTool" window this process owns.
//
// An input is a sequence of messages, each starting with a selector byte:
//   below 0xC0: a registered message; the byte picks the name, then wParam and lParam (8 bytes each)
//   from 0xC0:  a data copy; the byte picks the record type (or 8 bytes of it follow), then wParam
//               (8 bytes), the length (2 bytes, cut to what is left) and the data
// Missing bytes at the end read as zero.

#include "app/AutomationDriver.h"
#include "app/MsgWnd.h"
#include "app/StartUp.h"
#include "app/WorkToolReply.h"
#include "dui/testing/UiTestHarness.h"
#include "platform/MessageBus.h"
#include "platform/RecorderProtocol.h"
#include "platform/WindowMessages.h"
#include "tools/devsim/DeviceSimulator.h"

#include "tests/fuzz/FuzzScratchFolder.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace {

// A name no part of the system registers: the window must leave it to the library.
constexpr std::string_view kUnknownName = "ORVANT_FUZZ_UNKNOWN_MSG";
constexpr size_t kMaxMessages = 24;
// The window answers each diagnostic query with a datagram to our endpoint, which holds 10 unread
// ones; more queries in one run would lose answers while the window handles them in one go.
constexpr int kMaxQueriesPerInput = 6;
constexpr uint32_t kAnswerTimeoutMs = 10000;

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint64_t Word(int bytes)
    {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= static_cast<uint64_t>(Byte()) << (8 * i);
        }
        return value;
    }
    std::string Bytes(size_t wanted)
    {
        const size_t n = std::min(wanted, size_ - std::min(at_, size_));
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The running program: the simulator's devices, the window started as start-up starts it, and the
// "WorkTool" endpoint that receives the window's answers.
struct Program
{
    std::unique_ptr<devsim::CDeviceSimulator> sim;
    std::unique_ptr<CStartUp> startUp;
    platform::BusEndpoint workTool;

    bool Start()
    {
        const std::string& scratch = orvant_fuzz::ScratchFolder();
        const std::string hid = scratch + "hid";
        std::filesystem::create_directories(hid);
        setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
        setenv("XDG_DATA_HOME", (scratch + "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (scratch + "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (scratch + "cache").c_str(), 1);
        setenv("ORVANT_VIRTUAL_HID", hid.c_str(), 1);
        setenv("ORVANT_EXE_DIR", ORVANT_SOURCE_DIR, 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("ORVANT_AUTOMATION");
        dui::testing::EnsureApplication();
        // Message boxes are answered at once, as a user who dismisses them would (the source tree holds
        // no audio capture program, so one says so at start).
        CMsgWnd::SetPresenter([](std::string_view, bool, int) { return 0; });

        sim = std::make_unique<devsim::CDeviceSimulator>(hid);
        if (!sim->AddDevice("keyboard") || !sim->AddDevice("mouse") || !sim->Start()) {
            return false;
        }
        startUp = std::make_unique<CStartUp>();
        if (!startUp->RegisterInstanceMessage()) {
            return false;
        }
        startUp->SetUpResources();
        if (!startUp->RegisterGuidMessages() || !startUp->CreateMainWindow()) {
            return false;
        }
        CMainWnd* wnd = startUp->MainWindow();
        if (!dui::testing::PumpEventsUntil(
                [&] { return wnd->RelayoutCount() >= 1 && wnd->InstanceWakeCount() >= 1; }, 20000)) {
            return false;
        }
        return workTool.Open(kWorkToolTitle);
    }
    void Stop()
    {
        workTool.Close();
        startUp.reset();
        sim.reset();
    }
};

Program* g_program = nullptr;

void StopProgram()
{
    if (g_program) {
        g_program->Stop();
    }
}

Program& TheProgram()
{
    if (!g_program) {
        g_program = new Program;
        orvant_fuzz::Require(g_program->Start());
        std::atexit(StopProgram);
    }
    return *g_program;
}

// Sends to the window, letting it work while its endpoint's queue is full (for as long as an answer may
// take: on a loaded machine the bus thread may wait long for its turn).
void Deliver(const platform::BusMessage& message)
{
    const uint32_t start = platform::GetTickCount();
    platform::BusSendResult result = platform::BusSend(CMainWnd::kTitle, message);
    while (result == platform::BusSendResult::Busy && platform::GetTickCount() - start < kAnswerTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        result = platform::BusSend(CMainWnd::kTitle, message);
    }
    if (result != platform::BusSendResult::Sent && result != platform::BusSendResult::TooLarge) {
        std::fprintf(stderr, "the window did not take a message: send result %d\n", static_cast<int>(result));
        std::abort();
    }
}

uint64_t CopyTypeFor(uint8_t selector, Reader& in)
{
    static constexpr uint64_t kTypes[] = {recorder::kLevelFrameType, recorder::kColourBlockType,
                                          CAutomationDriver::kRecordType, kWorkToolRecordType};
    const size_t pick = (selector - 0xC0u) % (std::size(kTypes) + 1);
    return pick < std::size(kTypes) ? kTypes[pick] : in.Word(8);
}

// One answer to a diagnostic query, waiting while the window works.
bool AnswerArrives(platform::BusEndpoint& workTool)
{
    const uint32_t start = platform::GetTickCount();
    while (platform::GetTickCount() - start < kAnswerTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (std::optional<platform::BusMessage> answer = workTool.Receive(1)) {
            orvant_fuzz::Require(answer->kind == platform::BusMessageKind::CopyData &&
                                 answer->copyType == kWorkToolRecordType &&
                                 answer->data.size() == kWorkToolBlockSize);
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Program& program = TheProgram();
    Reader in(data, size);
    int queries = 0;
    for (size_t sent = 0; sent < kMaxMessages && !in.AtEnd(); ++sent) {
        const uint8_t selector = in.Byte();
        if (selector < 0xC0) {
            const size_t pick = selector % (std::size(kRegisteredMessages) + 1);
            const bool known = pick < std::size(kRegisteredMessages);
            const uint32_t number =
                known ? *kRegisteredMessages[pick].number : platform::RegisterWindowMessage(kUnknownName);
            if (number == UWM_WORKTOOL_QUERY_MSG && ++queries > kMaxQueriesPerInput) {
                break;
            }
            const uint64_t wParam = in.Word(8);
            const auto lParam = static_cast<int64_t>(in.Word(8));
            std::optional<platform::BusMessage> message =
                platform::MakeRegisteredMessage(number, wParam, lParam);
            orvant_fuzz::Require(message.has_value());
            Deliver(*message);
        } else {
            const uint64_t type = CopyTypeFor(selector, in);
            const uint64_t wParam = in.Word(8);
            platform::BusMessage message = platform::MakeCopyData(type, in.Bytes(in.Word(2)));
            message.wParam = wParam;
            Deliver(message);
        }
    }

    // Every query of the run is answered, then ours: the window handles the bus's messages in order.
    std::optional<platform::BusMessage> query = platform::MakeRegisteredMessage(UWM_WORKTOOL_QUERY_MSG, 0, 0);
    orvant_fuzz::Require(query.has_value());
    Deliver(*query);
    for (int answers = 0; answers <= queries; ++answers) {
        orvant_fuzz::Require(AnswerArrives(program.workTool));
    }
    return 0;
}
