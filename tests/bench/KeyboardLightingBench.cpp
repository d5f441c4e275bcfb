// The keyboard's computed lighting: the cost of one effect step of every mode (and of each music
// style), naming the heaviest; and music frames streamed to a simulated keyboard whose OUT and IN
// endpoints each move one report per ms, as frames per second against the transport limit (1000 ÷ chunks
// per frame: each chunk is one report out, its reply travels in meanwhile).
//
// Run: build/bin/bench_KeyboardLightingBench

#include <benchmark/benchmark.h>

#include "SimulatedKeyboardRig.h"

#include "tools/devsim/KeyboardFirmware.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr int kPositions = keyboard::kPositionCount;
constexpr int kMusicMode = keyboard::kMusicCodeFirst;
constexpr int kMusicStyles = 7;
constexpr auto kReportInterval = std::chrono::milliseconds(1);
constexpr auto kStreamSeconds = std::chrono::seconds(4);
// The audio bridge hands over bands about 33 times a second.
constexpr auto kBandsEvery = std::chrono::milliseconds(30);

// Loud, changing bands, as music gives them.
void FeedBands(CNimbrelKeyboardDevice& kb, int round)
{
    int32_t delivery[500] = {};
    for (int band = 0; band < 25; ++band)
        delivery[band] = (band * 173 + round * 311) % 2400;
    kb.FeedAudioSpectrum(reinterpret_cast<const uint8_t*>(delivery), 500);
}

void BM_EffectStep(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int style = static_cast<int>(state.range(1));
    CNimbrelKeyboardDevice kb;
    kb.SetLedCount(kPositions);
    AudioZuvovIvudoz audio{};
    audio.AudioMode = static_cast<uint8_t>(style);
    audio.SevenColorFlags = 1;
    kb.SetAudioLight(audio);
    LightEffect e;
    e.mode = static_cast<uint8_t>(mode);
    e.brightness = 4;
    e.speed = 4;
    e.direction = 1;
    e.colourful = 1;
    kb.SetLightEffect(e.ToWords());
    kb.PrepareMode(mode);
    int round = 0;
    for (auto _ : state) {
        // Music steps take fresh bands each time (a ripple every few steps in style 2).
        if (mode == kMusicMode) {
            state.PauseTiming();
            FeedBands(kb, round++);
            state.ResumeTiming();
        }
        kb.RunEffect(mode);
        benchmark::ClobberMemory();
    }
    state.SetLabel(mode == kMusicMode ? "music style " + std::to_string(style)
                                      : "mode " + std::to_string(mode));
}

void EffectArgs(benchmark::internal::Benchmark* b)
{
    for (int mode = 0; mode <= keyboard::kHighestMode; ++mode)
        if (mode != kMusicMode)
            b->Args({mode, 0});
    for (int style = 0; style < kMusicStyles; ++style)
        b->Args({kMusicMode, style});
}
BENCHMARK(BM_EffectStep)->Apply(EffectArgs)->Unit(benchmark::kMicrosecond);

// A keyboard on its cable in the music mode with lighting control, its lighting thread running.
class StreamRig
{
public:
    StreamRig()
    {
        rig_.EditProfile([](Json::Value& entry) { entry["LightInfo"]["SelectItem"] = kMusicMode; });
        rig_.Attach();
        CNimbrelKeyboardDevice& kb = rig_.Device();
        kb.LoadCurrentProfile();
        kb.SetLightingControl(true);
        kb.StartLighting();
    }
    long FrameChunks() const { return rig_.Requests(kCmdLightingFrame); }
    CNimbrelKeyboardDevice& Keyboard() { return rig_.Device(); }

private:
    SimulatedKeyboardRig rig_{kReportInterval};
};

void BM_StreamMusicFrames(benchmark::State& state)
{
    StreamRig rig;
    CNimbrelKeyboardDevice& kb = rig.Keyboard();
    const int chunks = (devsim::CKeyboardFirmware::kKeyCount * 3 + 55) / 56;
    // The OUT endpoint takes one chunk an interval; the replies travel on the IN endpoint meanwhile.
    const double limit =
        1000.0 / (chunks * std::chrono::duration<double, std::milli>(kReportInterval).count());
    double fps = 0;
    for (auto _ : state) {
        int round = 0;
        // Until the stream runs, then for the measured time.
        while (!kb.IsStreaming())
            FeedBands(kb, round++), std::this_thread::sleep_for(kBandsEvery);
        const long before = rig.FrameChunks();
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < kStreamSeconds) {
            FeedBands(kb, round++);
            kb.RunUiCompletions();
            std::this_thread::sleep_for(kBandsEvery);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fps = static_cast<double>(rig.FrameChunks() - before) / chunks / seconds;
    }
    state.counters["frames_per_s"] = fps;
    state.counters["transport_limit"] = limit;
    state.counters["ratio"] = fps / limit;
    std::printf("music frames: %.1f per second to a keyboard at %lld ms per report, transport limit %.1f "
                "(%d reports a frame): %.1f%% of the limit\n",
                fps, static_cast<long long>(kReportInterval.count()), limit, chunks, 100.0 * fps / limit);
}
BENCHMARK(BM_StreamMusicFrames)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Reports the heaviest effect step from the runs' results.
    class Reporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns(const std::vector<Run>& runs) override
        {
            for (const Run& run : runs)
                if (run.run_name.function_name == "BM_EffectStep" && run.iterations > 0) {
                    const double us = run.GetAdjustedRealTime();
                    if (us > heaviestUs) {
                        heaviestUs = us;
                        heaviest = run.report_label;
                    }
                }
            ConsoleReporter::ReportRuns(runs);
        }
        double heaviestUs = 0;
        std::string heaviest;
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!reporter.heaviest.empty())
        std::printf("heaviest effect step: %s, %.2f us (target: under 50 us)\n", reporter.heaviest.c_str(),
                    reporter.heaviestUs);
    benchmark::Shutdown();
    return 0;
}
