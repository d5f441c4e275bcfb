// The audio configuration library as the program loads it (dlopen, entry points by name), against a
// sound server of the test's own with a headset output and microphone carrying the headset maker's vendor
// id beside ordinary ones: which endpoints it offers first, the microphone's level and mute, the monitor
// loopback, the equaliser filter and its band gains as the server reports them, a filter left by an
// earlier run taken over, and the properties this machine cannot apply.

#include "SoundServer.h"

#include "devices/AudioConfAbi.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <vector>

namespace osconf_test {
namespace {

using audioconf::DeviceRecord;

// Speakers and a webcam microphone come first on the server; the headset's are the later ones.
constexpr const char* kServerScript = R"(load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=speakers
load-module module-null-sink sink_name=headset_out sink_properties=device.vendor.id=0c76
load-module module-null-source source_name=webcam_mic
load-module module-null-source source_name=headset_raw
load-module module-remap-source master=headset_raw source_name=headset_mic source_properties="device.vendor.id=0C76 device.description=Headset"
set-default-sink headset_out
)";

std::string LibraryPath()
{
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path() / "SDK/x64/vista/osConfLib.so").string();
}

// The library's entry points.
struct Library
{
    void* handle = nullptr;
    audioconf::ConfLibInitFn init = nullptr;
    audioconf::PlainFn uninit = nullptr;
    audioconf::CreateDeviceListFn createList = nullptr;
    audioconf::GetDeviceCountFn count = nullptr;
    audioconf::GetDeviceByIdFn byId = nullptr;
    audioconf::PropertyControlFn property = nullptr;
};

class AudioLibrary : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server_ = new SoundServer(kServerScript);
        lib_.handle = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib_.handle)
            return;
        lib_.init = reinterpret_cast<audioconf::ConfLibInitFn>(dlsym(lib_.handle, audioconf::kConfLibInit));
        lib_.uninit = reinterpret_cast<audioconf::PlainFn>(dlsym(lib_.handle, audioconf::kConfLibUnInit));
        lib_.createList =
            reinterpret_cast<audioconf::CreateDeviceListFn>(dlsym(lib_.handle, audioconf::kCreateDeviceList));
        lib_.count =
            reinterpret_cast<audioconf::GetDeviceCountFn>(dlsym(lib_.handle, audioconf::kGetDeviceCount));
        lib_.byId =
            reinterpret_cast<audioconf::GetDeviceByIdFn>(dlsym(lib_.handle, audioconf::kGetDeviceById));
        lib_.property =
            reinterpret_cast<audioconf::PropertyControlFn>(dlsym(lib_.handle, audioconf::kPropertyControl));
    }
    static void TearDownTestSuite()
    {
        // The library stays loaded, as in the program; its connection ends with the server.
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(lib_.handle, nullptr) << dlerror();
        ASSERT_TRUE(lib_.init && lib_.uninit && lib_.createList && lib_.count && lib_.byId && lib_.property);
        ASSERT_TRUE(server_->WaitReady()) << server_->Log();
        // Each test starts as a new run of the program would.
        lib_.uninit();
        ASSERT_EQ(lib_.init(), 0);
        ASSERT_EQ(lib_.createList(), 0);
        output_ = Record(audioconf::kClassPlayback, 0);
        microphone_ = Record(audioconf::kClassCapture, 0);
    }

    static DeviceRecord Record(int deviceClass, int index)
    {
        DeviceRecord r{};
        EXPECT_EQ(lib_.byId(deviceClass, index, &r), 0);
        return r;
    }
    static std::optional<std::string> Read(const DeviceRecord& r, const char* name, int parameter = 0,
                                           bool withParameter = false)
    {
        std::array<char, audioconf::kPropertyBufferSize> value{};
        std::array<char, audioconf::kPropertyBufferSize> param{};
        std::memcpy(param.data(), &parameter, sizeof parameter);
        void* v = value.data();
        void* p = param.data();
        if (lib_.property(r, name, &v, withParameter ? &p : nullptr, audioconf::kRead) != 0)
            return std::nullopt;
        return std::string(value.data());
    }
    template <class T>
    static int Write(const DeviceRecord& r, const char* name, T written)
    {
        std::array<char, audioconf::kPropertyBufferSize> value{};
        std::memcpy(value.data(), &written, sizeof written);
        void* v = value.data();
        return lib_.property(r, name, &v, nullptr, audioconf::kWrite);
    }
    // The server's index of an output or input by name, from pactl's short list.
    static uint32_t IndexOf(const char* what, const std::string& name)
    {
        const std::string list = SoundServer::Pactl(std::string("list short ") + what);
        std::smatch m;
        if (std::regex_search(list, m, std::regex("(^|\n)([0-9]+)\t" + name + "\t")))
            return static_cast<uint32_t>(std::stoul(m[2]));
        return UINT32_MAX;
    }
    // The argument of our module of that kind, empty when none is loaded.
    static std::string ModuleArgument(const std::string& module, const std::string& mark)
    {
        const std::string list = SoundServer::Pactl("list short modules");
        std::smatch m;
        if (std::regex_search(list, m, std::regex(module + "\t([^\n]*" + mark + "[^\n]*)")))
            return m[1];
        return {};
    }

    static inline SoundServer* server_ = nullptr;
    static inline Library lib_;
    DeviceRecord output_{};
    DeviceRecord microphone_{};
};

TEST_F(AudioLibrary, OffersTheHeadsetsOwnOutputAndMicrophoneFirstAndNoMonitors)
{
    uint32_t outputs = 0;
    uint32_t inputs = 0;
    ASSERT_EQ(lib_.count(audioconf::kClassPlayback, &outputs), 0);
    ASSERT_EQ(lib_.count(audioconf::kClassCapture, &inputs), 0);
    EXPECT_EQ(outputs, 2u);
    EXPECT_EQ(inputs, 3u) << "the three microphones, none of the outputs' monitors";

    EXPECT_EQ(output_.id, IndexOf("sinks", "headset_out"));
    EXPECT_EQ(output_.type, audioconf::kTypeHeadsetOutput);
    EXPECT_EQ(output_.flag, audioconf::kFlagPresent);
    const DeviceRecord speakers = Record(audioconf::kClassPlayback, 1);
    EXPECT_EQ(speakers.id, IndexOf("sinks", "speakers"));
    EXPECT_EQ(speakers.type, audioconf::kTypeOtherOutput);
    EXPECT_EQ(microphone_.id, IndexOf("sources", "headset_mic"));
    EXPECT_EQ(microphone_.type, audioconf::kTypeMicrophone);

    DeviceRecord none{};
    EXPECT_NE(lib_.byId(audioconf::kClassCapture, 3, &none), 0);
}

TEST_F(AudioLibrary, MicrophoneLevelAndMuteAreTheInputsOwn)
{
    ASSERT_EQ(Write(microphone_, "VolumeScalarControl", 0.35f), 0);
    EXPECT_NE(SoundServer::Pactl("get-source-volume headset_mic").find(" 35% "), std::string::npos)
        << SoundServer::Pactl("get-source-volume headset_mic");
    const auto level = Read(microphone_, "VolumeScalarControl");
    ASSERT_TRUE(level);
    EXPECT_NEAR(std::stod(*level), 0.35, 0.001);

    ASSERT_EQ(Write(microphone_, "MuteControl", int32_t{1}), 0);
    EXPECT_EQ(SoundServer::Pactl("get-source-mute headset_mic"), "Mute: yes\n");
    EXPECT_EQ(Read(microphone_, "MuteControl"), "1");
    ASSERT_EQ(Write(microphone_, "MuteControl", int32_t{0}), 0);
    EXPECT_EQ(SoundServer::Pactl("get-source-mute headset_mic"), "Mute: no\n");
    EXPECT_EQ(SoundServer::Pactl("get-source-mute webcam_mic"), "Mute: no\n") << "only the headset's input";
}

TEST_F(AudioLibrary, MonitorIsALoopbackFromTheMicrophoneToTheHeadsetWithItsOwnLevel)
{
    ASSERT_EQ(Write(microphone_, "AAVolumeScalarControl", 0.4f), 0);
    EXPECT_EQ(ModuleArgument("module-loopback", "orvant.role=monitor"), "")
        << "set while off: kept for later";
    EXPECT_EQ(Read(microphone_, "AAMuteControl"), "1");

    ASSERT_EQ(Write(microphone_, "AAMuteControl", int32_t{0}), 0);
    const std::string loopback = ModuleArgument("module-loopback", "orvant.role=monitor");
    EXPECT_NE(loopback.find("source=headset_mic"), std::string::npos) << loopback;
    EXPECT_NE(loopback.find("sink=headset_out"), std::string::npos) << loopback;
    EXPECT_EQ(Read(microphone_, "AAMuteControl"), "0");
    EXPECT_NE(SoundServer::Pactl("list sink-inputs").find(" 40% "), std::string::npos)
        << SoundServer::Pactl("list sink-inputs");

    ASSERT_EQ(Write(microphone_, "AAVolumeScalarControl", 0.7f), 0);
    EXPECT_NE(SoundServer::Pactl("list sink-inputs").find(" 70% "), std::string::npos);

    ASSERT_EQ(Write(microphone_, "AAMuteControl", int32_t{1}), 0);
    EXPECT_EQ(ModuleArgument("module-loopback", "orvant.role=monitor"), "");
    EXPECT_NE(Write(output_, "AAMuteControl", int32_t{0}), 0) << "the monitor belongs to the microphone";
}

TEST_F(AudioLibrary, EqualiserIsAFilterInFrontOfTheHeadsetWhoseBandsFollowTheWrites)
{
    const auto features = Read(output_, "GetSupportFeature");
    ASSERT_TRUE(features);
    ASSERT_NE(std::stoul(*features) & audioconf::kFeatureEqualiser, 0u)
        << "the LADSPA equaliser (Debian's caps) is installed on test machines: " << *features;

    ASSERT_EQ(Write(output_, "Enable_EQ_GFX", int32_t{1}), 0);
    std::string filter = ModuleArgument("module-ladspa-sink", "orvant_headset_eq_");
    EXPECT_NE(filter.find("sink_master=headset_out"), std::string::npos) << filter;
    EXPECT_NE(filter.find("control=0,0,0,0,0,0,0,0,0,0"), std::string::npos) << filter;
    const std::string defaultSink = SoundServer::Pactl("get-default-sink");
    EXPECT_EQ(defaultSink.rfind("orvant_headset_eq_", 0), 0u)
        << "what played on the headset now plays through it";

    const int32_t preset[] = {7, 11, 2, -3, -1, 4, 9, 12, 9, 5};
    for (int b = 0; b < 10; ++b)
        ASSERT_EQ(Write(output_, ("EQ_Slider" + std::to_string(b + 1)).c_str(), preset[b]), 0);
    filter = ModuleArgument("module-ladspa-sink", "orvant_headset_eq_");
    EXPECT_NE(filter.find("control=7,11,2,-3,-1,4,9,12,9,5"), std::string::npos) << filter;
    EXPECT_EQ(Read(output_, "EQ_Slider4"), "-3");
    const std::string modules = SoundServer::Pactl("list short modules");
    const std::regex filterModule("module-ladspa-sink");
    EXPECT_EQ(std::distance(std::sregex_iterator(modules.begin(), modules.end(), filterModule),
                            std::sregex_iterator()),
              1)
        << "one filter at a time: " << modules;

    // A later run takes the filter over with its gains.
    ASSERT_EQ(lib_.uninit(), 0);
    ASSERT_EQ(lib_.init(), 0);
    ASSERT_EQ(lib_.createList(), 0);
    EXPECT_EQ(Read(output_, "EQ_Slider8"), "12");
    EXPECT_EQ(Read(output_, "Enable_EQ_GFX"), "1");

    ASSERT_EQ(Write(output_, "Enable_EQ_GFX", int32_t{0}), 0);
    EXPECT_EQ(ModuleArgument("module-ladspa-sink", "orvant_headset_eq_"), "");
    EXPECT_EQ(SoundServer::Pactl("get-default-sink"), "headset_out\n");
}

// Sinks that already carry the filter's names (another program's, or a filter whose unloading the server
// has not finished): the server names the filter's sink otherwise, and what played on the headset goes to
// the filter all the same, and back to the headset when it is switched off.
TEST_F(AudioLibrary, TheFilterIsFoundWhenItsNameIsTaken)
{
    std::vector<std::string> impostors;
    for (const char* name : {"orvant_headset_eq_1", "orvant_headset_eq_2"})
        impostors.push_back(
            SoundServer::Pactl(std::string("load-module module-null-sink sink_name=") + name));
    // The default sink is one the filter module made (a line "index name driver ..." of the list).
    const auto defaultIsTheFilter = [] {
        std::string name = SoundServer::Pactl("get-default-sink");
        if (!name.empty())
            name.pop_back(); // the line's end
        const std::string sinks = SoundServer::Pactl("list short sinks");
        return std::regex_search(sinks, std::regex("\\t" + name + "\\tmodule-ladspa-sink\\.c\\t"))
                   ? ""
                   : name + "\n" + sinks;
    };
    ASSERT_EQ(Write(output_, "Enable_EQ_GFX", int32_t{1}), 0);
    EXPECT_EQ(defaultIsTheFilter(), "");
    // Each change of the bands loads the filter again, under the other name.
    for (const int32_t gain : {6, -4}) {
        ASSERT_EQ(Write(output_, "EQ_Slider1", gain), 0);
        EXPECT_NE(ModuleArgument("module-ladspa-sink", "orvant_headset_eq_")
                      .find("control=" + std::to_string(gain)),
                  std::string::npos);
        EXPECT_EQ(defaultIsTheFilter(), "") << "after the gain " << gain;
    }
    ASSERT_EQ(Write(output_, "Enable_EQ_GFX", int32_t{0}), 0);
    EXPECT_EQ(SoundServer::Pactl("get-default-sink"), "headset_out\n");
    for (const std::string& module : impostors)
        SoundServer::Pactl("unload-module " + module);
}

TEST_F(AudioLibrary, FeaturesFollowTheMachineAndWhatIsMissingSaysWhy)
{
    const auto micFeatures = Read(microphone_, "GetSupportFeature");
    const auto outFeatures = Read(output_, "GetSupportFeature");
    ASSERT_TRUE(micFeatures && outFeatures);
    EXPECT_EQ(std::count(micFeatures->begin(), micFeatures->end(), ','), 6) << *micFeatures;
    const unsigned long mic = std::stoul(*micFeatures);
    const unsigned long out = std::stoul(*outFeatures);
    for (const uint32_t bit :
         {audioconf::kFeatureMonitor, audioconf::kFeatureVoiceChanger, audioconf::kFeatureNoiseCancel})
        EXPECT_NE(mic & bit, 0u) << std::hex << bit << " (swh-plugins and the echo canceller are installed)";
    for (const uint32_t bit :
         {audioconf::kFeatureEqualiser, audioconf::kFeatureReverb, audioconf::kFeatureSurround})
        EXPECT_NE(out & bit, 0u) << std::hex << bit << " (caps, tap-plugins and the built head model)";
    EXPECT_EQ(Read(output_, audioconf::kUnavailableReason, audioconf::kFeatureSurround, true), "");
    EXPECT_FALSE(Read(output_, audioconf::kUnavailableReason, 0x1234, true)) << "not a feature";

    // Each property belongs to its endpoint; what no filter does here fails.
    EXPECT_FALSE(Read(output_, "Enable_MAGICVOICE"));
    EXPECT_FALSE(Read(microphone_, "Enable_RFX_GFX"));
    EXPECT_FALSE(Read(microphone_, "VirtualSurroundEffectControl"));
    EXPECT_NE(Write(microphone_, "Enable_MICECHO", int32_t{1}), 0);
    EXPECT_NE(Write(microphone_, "MagicVoice_Selection", int32_t{7}), 0) << "four effects, 0-3";
    DeviceRecord gone = output_;
    gone.id = 999;
    EXPECT_NE(Write(gone, "MuteControl", int32_t{1}), 0) << "an endpoint that is not there";

    // Without the head model the surround is not offered, and the reason names the file.
    {
        orvant_test::ScopedEnv hrir("ORVANT_HRIR", "/nonexistent/headset-hrir-7.1.wav");
        ASSERT_EQ(lib_.createList(), 0);
        EXPECT_EQ(std::stoul(Read(output_, "GetSupportFeature").value_or("0")) & audioconf::kFeatureSurround,
                  0u);
        const auto reason = Read(output_, audioconf::kUnavailableReason, audioconf::kFeatureSurround, true);
        EXPECT_NE(reason.value_or("").find("headset-hrir-7.1.wav"), std::string::npos)
            << reason.value_or("(none)");
        EXPECT_NE(Write(output_, "VirtualSurroundEffectControl", int32_t{1}), 0);
    }
    ASSERT_EQ(lib_.createList(), 0);
    EXPECT_NE(std::stoul(Read(output_, "GetSupportFeature").value_or("0")) & audioconf::kFeatureSurround, 0u);
}

} // namespace
} // namespace osconf_test
