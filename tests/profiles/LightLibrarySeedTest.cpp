// A fresh device folder gets the shipped light library; what the user has is never replaced.

#include "profiles/LightLibrarySeed.h"

#include "ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace profiletest {
namespace {

class LightLibrarySeedTest : public ScratchFolderTest
{
protected:
    const std::string shipped_ = std::string(ORVANT_SOURCE_DIR) + "/DefaultData/";
};

TEST_F(LightLibrarySeedTest, CopiesTheListAndItsEffectsOnceAndKeepsTheUsersFiles)
{
    const Json::Value list = ReadJson(shipped_ + "zentor_light.config");
    std::set<std::string> effects;
    for (const Json::Value& group : list["LightInfo"])
        for (const Json::Value& effect : group)
            effects.insert(effect["Guid"].asString());
    ASSERT_GT(effects.size(), 1u);

    WriteText(Path("2025_01_01_00_00_00_001.light"), R"({"LEDEffectList":[]})");
    EXPECT_EQ(SeedLightLibrary(Folder(), shipped_, "zentor_light"), static_cast<int>(effects.size()))
        << "the list and every effect but the user's";
    EXPECT_EQ(ReadText(Path("zentor_light.config")), ReadText(shipped_ + "zentor_light.config"));
    EXPECT_EQ(ReadText(Path("2025_01_01_00_00_00_002.light")),
              ReadText(shipped_ + "2025_01_01_00_00_00_002.light"));
    EXPECT_EQ(ReadText(Path("2025_01_01_00_00_00_001.light")), R"({"LEDEffectList":[]})");
    EXPECT_EQ(SeedLightLibrary(Folder(), shipped_, "zentor_light"), 0);
}

// A copy that a full disk or a kill cut short is empty; one that is no document cannot be read. Either
// is seeded again (the damaged bytes kept aside), so no device keeps an empty library for good.
TEST_F(LightLibrarySeedTest, EmptyOrUnreadableCopiesAreSeededAgain)
{
    const std::string effect = "2025_01_01_00_00_00_002.light";
    const struct
    {
        const char* what;
        std::string list;
        std::string effect;
        bool keptAside;
    } cases[] = {
        {"empty files", "", "", false},
        {"cut in the middle", R"({"LightInfo":[[{"Gu)", R"({"LEDEff)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directories(Folder());
        ASSERT_GT(SeedLightLibrary(Folder(), shipped_, "zentor_light"), 2);
        WriteText(Path("zentor_light.config"), c.list);
        WriteText(Path(effect), c.effect);
        EXPECT_EQ(SeedLightLibrary(Folder(), shipped_, "zentor_light"), 2);
        EXPECT_EQ(ReadText(Path("zentor_light.config")), ReadText(shipped_ + "zentor_light.config"));
        EXPECT_EQ(ReadText(Path(effect)), ReadText(shipped_ + effect));
        EXPECT_EQ(std::filesystem::exists(Path(effect + ".damaged")), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(ReadText(Path(effect + ".damaged")), c.effect);
        }
        for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
        }
    }
}

TEST_F(LightLibrarySeedTest, NamesThatLeaveTheFolderAreSkipped)
{
    std::filesystem::create_directories(Path("shipped"));
    WriteText(Path("shipped/list.config"), R"({"LightInfo":[[{"Guid":"../outside"},{"Guid":"fine"}]]})");
    WriteText(Path("shipped/fine.light"), "{}");
    WriteText(Path("outside.light"), "{}");
    std::filesystem::create_directories(Path("device"));
    EXPECT_EQ(SeedLightLibrary(Path("device/"), Path("shipped/"), "list"), 2);
    EXPECT_TRUE(std::filesystem::exists(Path("device/fine.light")));
    EXPECT_EQ(SeedLightLibrary(Path("device/"), Path("shipped/"), "../list"), 0);
}

} // namespace
} // namespace profiletest
