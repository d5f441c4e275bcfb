// Reads arbitrary bytes as the user's audio-lighting styles ("AudioFile.json", or the shipped default it
// is seeded from): loaded, its record read, stored and written back, then read again. Nothing may
// crash, and the record reads back as it was stored.

#include "audio/AudioStyleFile.h"
#include "tests/fuzz/FuzzScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using orvant_fuzz::Require;
using orvant_fuzz::WriteBytes;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        ::setenv("XDG_DATA_HOME", (orvant_fuzz::ScratchFolder() + "data").c_str(), 1);
        return true;
    }();
    (void)ready;
    const std::string path = CAudioStyleFile::UserPath();
    std::error_code error;
    std::filesystem::remove(path, error);
    std::filesystem::remove(path + ".damaged", error);
    WriteBytes(path, data, size);

    CAudioStyleFile file;
    file.Load();
    const AudioLightInfo info = file.LoadAudioLightInfo();
    file.SaveAudioLightInfo(info);
    file.WriteAudioFile();
    CAudioStyleFile again;
    again.Load();
    Require(again.LoadAudioLightInfo() == info);
    return 0;
}
