// Applying a whole profile to a simulated keyboard whose interface is paced like a USB interrupt
// endpoint (1 ms per report in or out): the lighting record, a macro block of 1 KB, one custom colour
// set and the key table. Prints the time per apply and its ratio to the pure transport time (reports
// × 1 ms): what the host adds beyond what the link needs.
//
// Run: build/bin/bench_KeyboardApplyBench

#include <benchmark/benchmark.h>

#include "SimulatedKeyboardRig.h"

#include "profiles/MacroLibrary.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr auto kReportInterval = std::chrono::milliseconds(1);
constexpr double kEndTransferPauseMs = 10.0;
// Two macros of 125 and 124 events: 16 + 6 × 2 + 4 × 249 = 1024 bytes.
constexpr int kMacroEvents[] = {125, 124};

// The keyboard, its simulator and a profile that uses everything an apply sends.
class Rig
{
public:
    Rig()
    {
        MakeProfile();
        rig_.Attach();
    }

    // One whole apply; false when the keyboard did not take it.
    bool Apply()
    {
        bool took = false;
        bool done = false;
        rig_.Device().ApplyCurrentProfile([&](const ProfileApplyOutcome& o) {
            took = o.deviceTook && o.macroResult == 0;
            done = true;
        });
        while (!done) {
            rig_.Device().RunUiCompletions();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return took;
    }
    long Requests(int command = -1) const { return rig_.Requests(command); }

private:
    void MakeProfile()
    {
        CMacroLibrary library;
        library.SetFolder(rig_.Device().DataFolder());
        library.Load();
        for (int events : kMacroEvents) {
            const int number = library.Add();
            std::vector<MacroEvent> list(static_cast<size_t>(events),
                                         MacroEvent{true, MacroEvent::kKey, 4, 20});
            library.Save(number, list);
        }
        rig_.EditProfile([](Json::Value& entry) {
            entry["LightInfo"]["SelectItem"] = keyboard::kModeCustomColours;
            entry["KeyList"][43]["Assignment"] = 0x700000;
            entry["KeyList"][64]["Assignment"] = 0x700100;
        });
    }

    SimulatedKeyboardRig rig_{kReportInterval};
};

void BM_ApplyWholeProfile(benchmark::State& state)
{
    Rig rig;
    if (!rig.Apply()) {
        state.SkipWithError("the keyboard did not take the profile");
        return;
    }
    long requests = 0;
    long closings = 0;
    double seconds = 0;
    for (auto _ : state) {
        const long before = rig.Requests();
        const long closedBefore = rig.Requests(kCmdEndTransfer);
        const auto start = std::chrono::steady_clock::now();
        if (!rig.Apply()) {
            state.SkipWithError("the keyboard did not take the profile");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        requests += rig.Requests() - before;
        closings += rig.Requests(kCmdEndTransfer) - closedBefore;
    }
    const double applies = static_cast<double>(state.iterations());
    // Each request is one report out and its reply one report in.
    const double reports = 2.0 * static_cast<double>(requests) / applies;
    const double transportMs = reports * std::chrono::duration<double, std::milli>(kReportInterval).count();
    // The link's own fixed wait: 10 ms before each closing 0x02 (one per apply).
    const double linkWaitMs = static_cast<double>(closings) / applies * kEndTransferPauseMs;
    const double applyMs = seconds * 1000.0 / applies;
    state.counters["reports"] = reports;
    state.counters["apply_ms"] = applyMs;
    state.counters["transport_ms"] = transportMs;
    state.counters["ratio"] = applyMs / transportMs;
    state.counters["ratio_with_link_wait"] = applyMs / (transportMs + linkWaitMs);
    std::printf("whole profile apply: %.1f ms, %.0f reports, transport %.1f ms, ratio %.3f; with the link's "
                "%.0f ms before 0x02: ratio %.3f\n",
                applyMs, reports, transportMs, applyMs / transportMs, linkWaitMs,
                applyMs / (transportMs + linkWaitMs));
}
BENCHMARK(BM_ApplyWholeProfile)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
