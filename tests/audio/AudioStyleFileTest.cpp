// "AudioFile.json": seeding the user copy from the default copy, reading the record with its 8-bit
// truncation, saving and rewriting it with the file's other members kept, and the reset.

#include "audio/AudioStyleFile.h"
#include "profiles/StorageHelpers.h"

#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using orvant_test::ScopedEnv;
using orvant_test::ScratchFolder;

constexpr const char* kDefault = R"({"Device": {"AudioLightInfo": {
    "nAudioStyle": 2, "nStyleName1": "first", "nStyleName3": "third",
    "nStyleR0": 9, "nStyleG0": 8, "nStyleB0": 7, "nStyleR2": 300, "nStyleG2": -1, "nStyleB2": 4}}})";

class AudioStyleFileTest : public orvant_test::ScratchRuntimeTest
{
protected:
    void SetUp() override
    {
        ScratchRuntimeTest::SetUp();
        std::filesystem::create_directories(exe_.Path() + "DefaultData");
        exe_.Write("DefaultData/AudioFile.json", kDefault);
    }
    std::string UserPath() const { return CAudioStyleFile::UserPath(); }
    Json::Value User() const { return readjsonFile(UserPath()); }

    ScratchFolder exe_;
    ScopedEnv exeDir_{"ORVANT_EXE_DIR", exe_.Path()};
};

TEST_F(AudioStyleFileTest, MissingOrUnusableUserCopyIsSeededFromTheDefault)
{
    struct Case
    {
        const char* what;
        const char* user; // nullptr: no file
        bool keptAside;
    } cases[] = {
        {"missing", nullptr, false},
        {"damaged", "{not json", true},
        {"without Device", R"({"Other": 1})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(UserPath());
        std::filesystem::remove(UserPath() + ".damaged");
        if (c.user) {
            std::ofstream(UserPath()) << c.user;
        }
        CAudioStyleFile file;
        file.Load();
        EXPECT_EQ(User(), readjsonFile(CAudioStyleFile::DefaultPath()));
        EXPECT_EQ(std::filesystem::exists(UserPath() + ".damaged"), c.keptAside);
        EXPECT_EQ(file.LoadAudioLightInfo().nAudioStyle, 2);
    }
}

TEST_F(AudioStyleFileTest, RecordReadsEveryKeyCutToEightBitsAndMissingOnesAsZero)
{
    CAudioStyleFile file;
    file.Load();
    const AudioLightInfo info = file.LoadAudioLightInfo();
    EXPECT_EQ(info.nAudioStyle, 2);
    EXPECT_EQ(info.styleNames, (std::array<std::string, 4>{"first", "", "third", ""}));
    EXPECT_EQ(info.styleLevels[0], (AudioLightInfo::Levels{9, 8, 7}));
    EXPECT_EQ(info.styleLevels[1], (AudioLightInfo::Levels{0, 0, 0}));
    EXPECT_EQ(info.styleLevels[2], (AudioLightInfo::Levels{300 & 0xFF, 0xFF, 4}));
    EXPECT_EQ(file.Current(), info);
}

TEST_F(AudioStyleFileTest, SaveAndWriteKeepTheFilesOtherMembers)
{
    CAudioStyleFile file;
    file.Load();
    Json::Value user = User();
    user["Other"] = "kept";
    user["Device"]["Extra"] = 5;
    writejsonFile(UserPath(), user);

    AudioLightInfo edited = file.LoadAudioLightInfo();
    edited.nAudioStyle = 3;
    edited.styleNames[3] = "四";
    edited.styleLevels[3] = {1, 2, 3};
    file.SaveAudioLightInfo(edited);
    EXPECT_EQ(file.Current(), edited);
    file.WriteAudioFile();

    const Json::Value written = User();
    EXPECT_EQ(written["Other"].asString(), "kept");
    EXPECT_EQ(written["Device"]["AudioLightInfo"], edited.ToJson());
    EXPECT_EQ(written["Device"]["AudioLightInfo"].size(), 17u);
    // The style root in memory is the one loaded before "Extra" was added to the file.
    EXPECT_FALSE(written["Device"].isMember("Extra"));

    CAudioStyleFile again;
    again.Load();
    EXPECT_EQ(again.LoadAudioLightInfo(), edited);
}

TEST_F(AudioStyleFileTest, ResetGoesBackToTheDefaultCopy)
{
    CAudioStyleFile file;
    file.Load();
    AudioLightInfo edited;
    edited.nAudioStyle = 1;
    file.SaveAudioLightInfo(edited);
    file.WriteAudioFile();
    file.Reset();
    EXPECT_EQ(User(), readjsonFile(CAudioStyleFile::DefaultPath()));
    EXPECT_EQ(file.Current().nAudioStyle, 2);
}

TEST_F(AudioStyleFileTest, WithoutADefaultCopyTheFreshRecordIsUsedAndASaveCreatesTheFile)
{
    std::filesystem::remove(CAudioStyleFile::DefaultPath());
    CAudioStyleFile file;
    file.Load();
    EXPECT_FALSE(std::filesystem::exists(UserPath()));
    EXPECT_EQ(file.LoadAudioLightInfo(), AudioLightInfo{});
    AudioLightInfo edited;
    edited.styleLevels[0] = {5, 5, 5};
    file.SaveAudioLightInfo(edited);
    file.WriteAudioFile();
    const Json::Value written = User();
    EXPECT_EQ(written.getMemberNames(), std::vector<std::string>{"Device"});
    EXPECT_EQ(written["Device"]["AudioLightInfo"]["nStyleB0"].asInt(), 5);
}

// The shipped default copy holds every key of the record.
TEST(ShippedAudioFile, HoldsEveryKey)
{
    const Json::Value shipped = readjsonFile(std::string(ORVANT_SOURCE_DIR) + "/DefaultData/AudioFile.json");
    const Json::Value& record = shipped["Device"]["AudioLightInfo"];
    ASSERT_TRUE(record.isObject());
    EXPECT_EQ(record.getMemberNames(), AudioLightInfo{}.ToJson().getMemberNames());
    EXPECT_LT(AudioLightInfo::FromJson(record).nAudioStyle, AudioLightInfo::kStyles);
}

} // namespace
