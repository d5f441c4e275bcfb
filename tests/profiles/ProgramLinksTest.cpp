// Program links of profiles: names taken from what the user gives (a name, a path, a desktop entry's
// command line), the three list members that hold them, linking and unlinking through the list, and a
// list file with links read by the earlier reader with nothing lost.

#include "profiles/ProgramLinks.h"
#include "profiles/ProfileList.h"

#include "LegacyProfileList.h"
#include "ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace profiletest {
namespace {

using Names = std::vector<std::string>;

// ProgramLinkName keeps whatever follows the last slash, arguments included ("/usr/bin/steam %U"
// gives "steam %U", and quotes do not stop the cut). ProgramFromCommandLine skips an env prefix
// and its assignments, honours quotes and drops arguments. Blank input, a trailing slash, "..", a
// control character and 300 characters give an empty name from both.
TEST(ProgramLinkNames, NamesPathsAndCommandLinesGiveTheProgramsFileName)
{
    struct Case
    {
        std::string text;
        std::string name;
        std::string fromCommandLine;
    };
    const Case cases[] = {
        {"xterm", "xterm", "xterm"},
        {"/usr/games/steam", "steam", "steam"},
        {"  foot\n", "foot", "foot"},
        {"/usr/bin/steam %U", "steam %U", "steam"},
        {"env WINEPREFIX=/x A=1 /opt/game/run --fast", "run --fast", "run"},
        {"\"/opt/My Game/my game\" %f", "my game\" %f", "my game"},
        {"", "", ""},
        {"   ", "", ""},
        {"/usr/bin/", "", ""},
        {"..", "", ""},
        {"bad\x01name", "", ""},
        {std::string(300, 'x'), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(profiles::ProgramLinkName(c.text), c.name);
        EXPECT_EQ(profiles::ProgramFromCommandLine(c.text), c.fromCommandLine);
    }
    // Matching ignores case but needs the whole name, so "steam" is not "steamwebhelper".
    EXPECT_TRUE(profiles::SameProgram("Steam", "steam"));
    EXPECT_FALSE(profiles::SameProgram("steam", "steamwebhelper"));
}

TEST(ProgramLinkMembers, EntriesReadAndWriteTheirLinks)
{
    struct Case
    {
        const char* entry;
        Names links;
    };
    // profilelinkmame counts only when profileislink is 1. From profilelinkmore, non-strings,
    // empty strings and case-insensitive repeats ("XTERM") are dropped, and paths are cut to the
    // file name ("/usr/bin/sway" gives "sway"). Wrong member types or an entry that is not an
    // object yield no links.
    const Case cases[] = {
        {R"({"profileislink":0,"profilelinkmame":""})", {}},
        {R"({"profileislink":0,"profilelinkmame":"xterm"})", {}},
        {R"({"profilelinkmame":"xterm"})", {}},
        {R"({"profileislink":1,"profilelinkmame":"xterm"})", {"xterm"}},
        {R"({"profileislink":1,"profilelinkmame":"xterm","profilelinkmore":["foot","XTERM",5,"","/usr/bin/sway"]})",
         {"xterm", "foot", "sway"}},
        {R"({"profileislink":1,"profilelinkmame":"","profilelinkmore":["foot"]})", {"foot"}},
        {R"({"profileislink":1,"profilelinkmame":7,"profilelinkmore":"foot"})", {}},
        {R"([1,2])", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const Json::Value entry = ParseText(c.entry);
        EXPECT_EQ(profiles::ReadProgramLinks(entry), c.links);
    }

    // Written: the other system's two members always, our own only for the second program on.
    Json::Value entry = ParseText(R"({"profilename":"a","profilelinkmore":["old"]})");
    // "Xterm" repeats "xterm" and "" is empty, so both are dropped. "xterm" goes to
    // profilelinkmame, and "foot" replaces the old profilelinkmore content.
    profiles::WriteProgramLinks(entry, {"xterm", "foot", "Xterm", ""});
    EXPECT_EQ(entry["profileislink"].asInt(), 1);
    EXPECT_EQ(entry["profilelinkmame"].asString(), "xterm");
    ASSERT_EQ(entry["profilelinkmore"].size(), 1u);
    EXPECT_EQ(entry["profilelinkmore"][0].asString(), "foot");
    // An empty set clears the two members, removes profilelinkmore and leaves other members such
    // as profilename untouched.
    profiles::WriteProgramLinks(entry, {});
    EXPECT_EQ(entry["profileislink"].asInt(), 0);
    EXPECT_EQ(entry["profilelinkmame"].asString(), "");
    EXPECT_FALSE(entry.isMember("profilelinkmore"));
    EXPECT_EQ(entry["profilename"].asString(), "a");
}

// After the first-start Load and two Adds the device has three profiles. Profile 2 is selected,
// which the earlier-reader test expects to find stored.
class ProfileListLinksTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        std::filesystem::create_directories(Path("device"));
        WriteText(Path("default.Json"), R"({"Device":[{"KeyList":[1,2,3]}]})");
        list_.SetFolders(Path("device/"), Path("default.Json"));
        list_.Load();
        ASSERT_GE(list_.Add(), 0);
        ASSERT_GE(list_.Add(), 0);
        ASSERT_TRUE(list_.Select(2));
    }
    Json::Value ListOnDisk() const { return ReadJson(Path("device/") + CProfileList::kListFileName); }
    Names LinksOf(int position) const { return list_.Entries()[static_cast<size_t>(position)].links; }

    CProfileList list_;
};

TEST_F(ProfileListLinksTest, LinksAreStoredMovedBetweenProfilesAndKeptByOtherOperations)
{
    // The path is stored as its file name, "xterm".
    ASSERT_TRUE(list_.LinkProgram(1, "/usr/bin/xterm"));
    ASSERT_TRUE(list_.LinkProgram(1, "foot"));
    ASSERT_TRUE(list_.LinkProgram(2, "steam"));
    EXPECT_FALSE(list_.LinkProgram(1, "  ")) << "a blank name links nothing";
    // Position 7 is past the three profiles, so nothing is linked.
    EXPECT_FALSE(list_.LinkProgram(7, "xterm"));
    EXPECT_EQ(LinksOf(1), (Names{"xterm", "foot"}));

    const Json::Value entry = ListOnDisk()["profilelist"][1];
    EXPECT_EQ(entry["profileislink"].asInt(), 1);
    EXPECT_EQ(entry["profilelinkmame"].asString(), "xterm");
    EXPECT_EQ(entry["profilelinkmore"][0].asString(), "foot");
    EXPECT_EQ(ListOnDisk()["profilelist"][0]["profileislink"].asInt(), 0);

    // A program linked to another profile of the device leaves the first one.
    ASSERT_TRUE(list_.LinkProgram(0, "XTERM"));
    EXPECT_EQ(LinksOf(0), Names{"XTERM"});
    EXPECT_EQ(LinksOf(1), Names{"foot"});
    EXPECT_EQ(ListOnDisk()["profilelist"][1]["profilelinkmame"].asString(), "foot");
    EXPECT_FALSE(ListOnDisk()["profilelist"][1].isMember("profilelinkmore"));

    // Renaming, selecting, adding and deleting others, and a fresh read keep them.
    ASSERT_EQ(list_.Rename(1, "Terminal"), CProfileList::RenameResult::Renamed);
    ASSERT_TRUE(list_.Select(0));
    ASSERT_GE(list_.Add(), 0);
    // Position 3 is the profile just added, so deleting it leaves the three linked profiles for
    // the fresh reader.
    ASSERT_TRUE(list_.Delete(3));
    CProfileList again;
    again.SetFolders(Path("device/"), Path("default.Json"));
    again.Load();
    ASSERT_EQ(again.Count(), 3);
    EXPECT_EQ(again.Entries()[0].links, Names{"XTERM"});
    EXPECT_EQ(again.Entries()[1].links, Names{"foot"});
    EXPECT_EQ(again.Entries()[2].links, Names{"steam"});

    // Unlinking also ignores case. With no links left, profileislink goes back to 0.
    ASSERT_TRUE(list_.UnlinkProgram(1, "FOOT"));
    EXPECT_TRUE(LinksOf(1).empty());
    EXPECT_EQ(ListOnDisk()["profilelist"][1]["profileislink"].asInt(), 0);
    // SetLinks replaces the whole set, here "steam" with three new names.
    ASSERT_TRUE(list_.SetLinks(2, {"a", "b", "c"}));
    EXPECT_EQ(LinksOf(2), (Names{"a", "b", "c"}));
}

TEST_F(ProfileListLinksTest, TheEarlierReaderReadsAListWithLinksWithNothingLost)
{
    ASSERT_TRUE(list_.LinkProgram(0, "xterm"));
    ASSERT_TRUE(list_.LinkProgram(2, "foot"));
    ASSERT_TRUE(list_.LinkProgram(2, "steam"));
    ASSERT_EQ(list_.Rename(2, "游戏 🎮"), CProfileList::RenameResult::Renamed);
    const std::string written = ReadText(Path("device/") + CProfileList::kListFileName);

    // The earlier reader must see the same names, identifiers, profile files and selection, and
    // must not rewrite the file it reads.
    CLegacyProfileList earlier;
    earlier.SetFolders(Path("device/"), Path("default.Json"));
    earlier.Load();
    ASSERT_EQ(earlier.Count(), list_.Count());
    for (int i = 0; i < list_.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(earlier.Entries()[static_cast<size_t>(i)].name,
                  list_.Entries()[static_cast<size_t>(i)].name);
        EXPECT_EQ(earlier.Entries()[static_cast<size_t>(i)].id, list_.Entries()[static_cast<size_t>(i)].id);
        EXPECT_EQ(earlier.ProfileFile(i), list_.ProfileFile(i));
    }
    EXPECT_EQ(earlier.StoredSelection(), 2);
    EXPECT_EQ(earlier.CurrentId(), list_.Entries()[2].id);
    EXPECT_EQ(ReadText(Path("device/") + CProfileList::kListFileName), written)
        << "reading leaves the file as it is";
    // The other system's own member names the first program.
    EXPECT_EQ(ParseText(written)["profilelist"][2]["profilelinkmame"].asString(), "foot");
}

} // namespace
} // namespace profiletest
