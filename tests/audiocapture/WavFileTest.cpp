// WAV input for --input: the sample formats it reads (mixed down to mono) and the files it refuses.

#include "tools/audiocapture/WavFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Put(std::string& out, uint32_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        out += static_cast<char>(value >> (8 * i));
    }
}

// A WAV file: the "fmt " chunk's fields, then the data chunk's bytes (odd sizes padded).
std::string Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data,
                bool extensible = false)
{
    std::string fmt;
    Put(fmt, extensible ? 0xFFFE : format, 2);
    Put(fmt, channels, 2);
    Put(fmt, rate, 4);
    Put(fmt, rate * channels * bits / 8, 4);
    Put(fmt, channels * bits / 8, 2);
    Put(fmt, bits, 2);
    if (extensible) {
        Put(fmt, 22, 2);
        Put(fmt, bits, 2);
        Put(fmt, 3, 4);
        Put(fmt, format, 2);
        fmt += std::string(14, '\0');
    }
    std::string body = "WAVE";
    body += "LIST";
    Put(body, 3, 4);
    body += "abc";
    body += '\0'; // padding of the odd chunk
    body += "fmt ";
    Put(body, static_cast<uint32_t>(fmt.size()), 4);
    body += fmt;
    body += "data";
    Put(body, static_cast<uint32_t>(data.size()), 4);
    body += data;
    std::string file = "RIFF";
    Put(file, static_cast<uint32_t>(body.size()), 4);
    return file + body;
}

template <class T>
std::string Raw(const std::vector<T>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

TEST(WavFileTest, ReadsEachSampleFormatAsMonoMeans)
{
    std::string pcm24;
    for (int32_t v : {0x400000, -0x400000, 0x200000, 0}) {
        Put(pcm24, static_cast<uint32_t>(v), 3);
    }
    struct Case
    {
        const char* what;
        std::string file;
        unsigned rate;
        std::vector<float> samples;
    } cases[] = {
        {"16-bit stereo",
         Wav(1, 2, 48000, 16, Raw<int16_t>({16384, 0, -32768, -32768})),
         48000,
         {0.25f, -1.0f}},
        {"8-bit mono", Wav(1, 1, 8000, 8, std::string("\x80\xC0\x00", 3)), 8000, {0.0f, 0.5f, -1.0f}},
        {"24-bit stereo", Wav(1, 2, 44100, 24, pcm24), 44100, {0.0f, 0.125f}},
        {"32-bit float", Wav(3, 1, 96000, 32, Raw<float>({0.5f, -0.25f})), 96000, {0.5f, -0.25f}},
        {"64-bit float", Wav(3, 1, 22050, 64, Raw<double>({0.125})), 22050, {0.125f}},
        {"extensible 16-bit", Wav(1, 1, 48000, 16, Raw<int16_t>({8192}), true), 48000, {0.25f}},
        {"cut-off data keeps whole samples",
         Wav(1, 1, 48000, 16, Raw<int16_t>({8192, 8192}).substr(0, 3)),
         48000,
         {0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const std::optional<WavSound> sound = ParseWav(c.file, error);
        ASSERT_TRUE(sound) << error;
        EXPECT_EQ(sound->rate, c.rate);
        EXPECT_EQ(sound->samples, c.samples);
    }
}

TEST(WavFileTest, RefusesWhatItCannotPlayWithAReason)
{
    const std::string good = Wav(1, 1, 48000, 16, Raw<int16_t>({1}));
    std::string noData = good.substr(0, good.find("data"));
    struct Case
    {
        const char* what;
        std::string file;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a RIFF/WAVE file"},
        {"another RIFF", "RIFF\4\0\0\0AVI ", "not a RIFF/WAVE file"},
        {"no fmt", std::string("RIFF\4\0\0\0WAVEdata\0\0\0\0", 20), "no fmt chunk"},
        {"no data", noData, "no data chunk"},
        {"12-bit", Wav(1, 1, 48000, 12, "xx"), "unsupported sample format 1 with 12 bits"},
        {"mu-law", Wav(7, 1, 8000, 8, "x"), "unsupported sample format 7 with 8 bits"},
        {"no channels", Wav(1, 0, 48000, 16, "xx"), "unsupported layout: 0 channels at 48000 Hz"},
        {"rate too low", Wav(1, 1, 10, 16, "xx"), "unsupported layout: 1 channels at 10 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(ParseWav(c.file, error));
        EXPECT_EQ(error, c.reason);
    }
    std::string error;
    EXPECT_FALSE(ReadWavFile("/nonexistent/file.wav", error));
    EXPECT_EQ(error, "cannot open /nonexistent/file.wav");
}

} // namespace
