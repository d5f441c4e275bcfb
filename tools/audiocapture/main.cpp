// orvant-audio-capture: records what the user hears and sends the main program level frames for its
// music-reactive lighting. The main program starts it from its own folder and drives it with recorder
// commands over the message bus.
//   orvant-audio-capture [--tone HZ | --input FILE.wav]
// --tone and --input make the sound instead of recording it (for tests and machines without a sound
// server). Exit code: 0 when it ended normally or another copy runs, 1 when it cannot start, 2 for a
// bad command line or input file.

#include "platform/StandardOptions.h"
#include "tools/audiocapture/CaptureProgram.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

constexpr const char* kUsage = "usage: orvant-audio-capture [--tone HZ | --input FILE.wav]\n";

int Usage(const char* problem)
{
    std::fprintf(stderr, "orvant-audio-capture: %s\n%s", problem, kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    CaptureOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (const std::optional<int> answered =
                platform::AnswerStandardOption(arg, "orvant-audio-capture", kUsage)) {
            return *answered;
        }
        if (i + 1 >= argc || (arg != "--tone" && arg != "--input")) {
            return Usage(i + 1 >= argc && (arg == "--tone" || arg == "--input") ? "missing value"
                                                                                : "unknown option");
        }
        const std::string_view value = argv[++i];
        if (arg == "--input") {
            options.inputFile = value;
            continue;
        }
        double hz = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), hz);
        if (error != std::errc() || end != value.data() + value.size() || !(hz > 0 && hz < 24000)) {
            return Usage("--tone takes a frequency above 0 and below 24000 Hz");
        }
        options.toneHz = hz;
    }
    if (options.toneHz && !options.inputFile.empty()) {
        return Usage("--tone and --input exclude each other");
    }
    return CCaptureProgram().Run(options);
}
