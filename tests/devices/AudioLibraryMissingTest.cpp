// Without the audio configuration library file the headset has no audio settings: nothing loads, every
// audio call fails, no feature is offered and nothing is shown.

#include "devices/AudioConfLibrary.h"
#include "devices/HeadsetAudio.h"
#include "platform/DebugOutput.h"

#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(AudioLibraryMissing, HeadsetAudioDoesNothingAndSaysNothing)
{
    orvant_test::ScopedEnv missing("ORVANT_AUDIO_LIBRARY", "/nonexistent/osConfLib.so");
    COsConfLibrary& library = COsConfLibrary::Instance();
    ASSERT_FALSE(library.LoadDefault());
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.ConfLibInit(), COsConfLibrary::kMissing);

    CHeadsetAudio::ResetEndpoints();
    CHeadsetAudio audio(library);
    CHeadsetAudio::AudioState state;
    EXPECT_FALSE(audio.Initialise(state));
    EXPECT_FALSE(state.micInValue.has_value());
    EXPECT_FALSE(audio.SetLevel(CHeadsetAudio::kMicIn, 40));
    EXPECT_FALSE(audio.EnableEqualiser());
    const CHeadsetAudio::Features features = audio.GetFeatures();
    EXPECT_FALSE(features.loaded || features.microphone || features.monitor || features.equaliser ||
                 features.voiceChanger);
    EXPECT_TRUE(audio.TakeMessages().empty()) << "a missing library shows no message";
}

} // namespace
