// The profile list against files on disk: the first start, each operation's naming and limits, hand
// written folders read as they are, imports of things that are not profiles, names in any script, and
// stored identifiers that try to leave the device folder.

#include "profiles/ProfileList.h"

#include "ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace profiletest {
namespace {

using Names = std::vector<std::string>;

// Fixture giving each test a scratch folder with an empty device folder and a default profile
// whose Device entry has a three-key KeyList; the first-start test checks that those three keys
// reach profile1.
class ProfileListTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        std::filesystem::create_directories(Path("device"));
        WriteText(Path("default.Json"), R"({"Device":[{"KeyList":[1,2,3]}]})");
        Reset(1);
    }
    // Reset swaps in a new CProfileList so nothing from an earlier Load carries over. The headset
    // test calls it again with another device kind, and the unlisted-files test calls it after
    // rebuilding the folder.
    void Reset(int kind)
    {
        list_ = CProfileList();
        list_.SetDeviceKind(kind);
        list_.SetFolders(DeviceFolder(), Path("default.Json"));
    }
    // The trailing slash is needed because ListFile and DeviceFolderFile append file names to this
    // string directly.
    std::string DeviceFolder() const { return Path("device/"); }
    std::string ListFile() const { return DeviceFolder() + CProfileList::kListFileName; }
    // Builds the identifiers for the hand-written lists. For example, i = 2 gives
    // "2024_01_01_00_00_00_002", which is the CurrentId the hand-written folder test expects when
    // the selection is 2.
    static std::string HandMadeId(size_t i) { return "2024_01_01_00_00_00_00" + std::to_string(i); }
    std::string DeviceFolderFile(size_t i) const { return DeviceFolder() + HandMadeId(i) + ".Json"; }
    // Writes a list file by hand: names with their identifiers, and each profile's file.
    void WriteHandMadeList(const Names& names, int select)
    {
        // The list entries carry every member a stored list has. Each profile file gets a Device
        // Mark equal to its index, so later checks can tell whose settings a file holds (a copy of
        // profile 0 must show Mark 0).
        Json::Value list;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string id = HandMadeId(i);
            Json::Value entry;
            entry["profilename"] = names[i];
            entry["profileUUID"] = id;
            entry["profileislink"] = 0;
            entry["profilelinkmame"] = "";
            list["profilelist"].append(entry);
            WriteText(DeviceFolder() + id + ".Json",
                      R"({"profilename":")" + names[i] + R"(","profileUUID":")" + id +
                          R"(","Device":[{"Mark":)" + std::to_string(i) + "}]}");
        }
        list["profileselect"] = select;
        WriteText(ListFile(), list.toStyledString());
    }
    // NamesOf reads the list in memory and NamesOnDisk reads the list file. Comparing both shows
    // whether an operation was saved as well as applied.
    Names NamesOf() const
    {
        Names names;
        for (const CProfileList::Entry& e : list_.Entries())
            names.push_back(e.name);
        return names;
    }
    Names NamesOnDisk() const
    {
        Names names;
        const Json::Value list = ReadJson(ListFile());
        for (const Json::Value& e : list["profilelist"])
            names.push_back(e["profilename"].asString());
        return names;
    }

    CProfileList list_;
};

TEST_F(ProfileListTest, FirstStartMakesProfileOneFromTheDefaultProfile)
{
    // With no list file in the device folder, Load builds profile1 from the default profile,
    // selects it and writes both the list and the profile file.
    list_.Load();
    ASSERT_EQ(NamesOf(), Names{"profile1"});
    EXPECT_EQ(list_.StoredSelection(), 0);
    EXPECT_EQ(list_.CurrentId(), list_.Entries()[0].id);
    const Json::Value list = ReadJson(ListFile());
    EXPECT_EQ(list["profileselect"].asInt(), 0);
    EXPECT_EQ(list["profilelist"][0]["profileislink"].asInt(), 0);
    EXPECT_EQ(list["profilelist"][0]["profilelinkmame"].asString(), "");
    const Json::Value profile = ReadJson(list_.ProfileFile(0));
    EXPECT_EQ(profile["profilename"].asString(), "profile1");
    EXPECT_EQ(profile["profileUUID"].asString(), list_.CurrentId());
    EXPECT_EQ(profile["Device"][0]["KeyList"].size(), 3u);
}

TEST_F(ProfileListTest, AHandWrittenFolderIsReadAsItIs)
{
    // Selection 2 points at "Night". The second name checks that CJK text and emoji come through
    // unchanged.
    WriteHandMadeList({"Work", "游戏 🎮", "Night"}, 2);
    const std::string before = ReadText(ListFile());
    list_.Load();
    EXPECT_EQ(NamesOf(), (Names{"Work", "游戏 🎮", "Night"}));
    EXPECT_EQ(list_.StoredSelection(), 2);
    EXPECT_EQ(list_.CurrentId(), "2024_01_01_00_00_00_002");
    // A valid list that has been read must stay byte for byte as it was, with no rewrite on load.
    EXPECT_EQ(ReadText(ListFile()), before);
    EXPECT_EQ(ReadJson(list_.ProfileFile(1))["Device"][0]["Mark"].asInt(), 1);
}

TEST_F(ProfileListTest, AddTakesTheLowestFreeNumberAndStopsAtFifty)
{
    struct Case
    {
        Names existing;
        std::string added;
    };
    // The lowest free profileN number is wanted: profile2 when 1 and 3 are taken. The check
    // ignores case, so "PROFILE1" also blocks profile1. A name not of that form leaves profile1
    // free.
    const Case cases[] = {
        {{"profile1", "profile3"}, "profile2"},
        {{"PROFILE1"}, "profile2"},
        {{"Game"}, "profile1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        WriteHandMadeList(c.existing, 0);
        list_.Load();
        const int position = list_.Add();
        ASSERT_EQ(position, static_cast<int>(c.existing.size()));
        EXPECT_EQ(list_.Entries()[static_cast<size_t>(position)].name, c.added);
        EXPECT_EQ(ReadJson(ListFile())["profileselect"].asInt(), position);
        EXPECT_EQ(ReadJson(list_.ProfileFile(position))["profilename"].asString(), c.added);
    }

    // Starting from one profile, the loop adds until Count reaches kMaxAdded. The test then
    // expects Add to return -1 with exactly 50 profiles.
    WriteHandMadeList({"a"}, 0);
    list_.Load();
    while (list_.Count() < CProfileList::kMaxAdded)
        ASSERT_GE(list_.Add(), 0);
    EXPECT_EQ(list_.Add(), -1);
    EXPECT_EQ(list_.Count(), 50);
    // Copy ignores the cap. It returns position 50 and brings the count to 51, which the
    // identifier set below must match.
    EXPECT_EQ(list_.Copy(0), 50) << "copies have no limit";
    // Every profile has a file of its own, however fast they were made.
    std::set<std::string> ids;
    for (const CProfileList::Entry& e : list_.Entries())
        ids.insert(e.id);
    EXPECT_EQ(ids.size(), 51u);
}

TEST_F(ProfileListTest, DeleteKeepsTheLastProfileAndRemovesTheFile)
{
    // The only profile may not be deleted, and the count stays at 1.
    WriteHandMadeList({"only"}, 0);
    list_.Load();
    EXPECT_FALSE(list_.Delete(0));
    EXPECT_EQ(list_.Count(), 1);

    // The selection starts on "c" (2). After "a" is deleted, "c" sits at position 1, yet the
    // stored selection is expected to be 0.
    WriteHandMadeList({"a", "b", "c"}, 2);
    list_.Load();
    const std::string file = list_.ProfileFile(0);
    ASSERT_TRUE(list_.Delete(0));
    EXPECT_EQ(NamesOnDisk(), (Names{"b", "c"}));
    EXPECT_EQ(ReadJson(ListFile())["profileselect"].asInt(), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(list_.Delete(1));
    EXPECT_EQ(ReadJson(ListFile())["profileselect"].asInt(), 0);
    // A position past the end is refused.
    EXPECT_FALSE(list_.Delete(5));
}

TEST_F(ProfileListTest, CopyAndImportNameAroundTakenNames)
{
    WriteHandMadeList({"Game", "Game copy"}, 0);
    list_.Load();
    // A copy's name gets " copy" appended. "Game copy" is already taken, so the copy of "Game"
    // becomes "Game copy copy".
    const int copy = list_.Copy(0);
    ASSERT_EQ(copy, 2);
    EXPECT_EQ(list_.Entries()[2].name, "Game copy copy");
    const Json::Value copied = ReadJson(list_.ProfileFile(copy));
    EXPECT_EQ(copied["Device"][0]["Mark"].asInt(), 0) << "the settings come from the copied profile";
    EXPECT_EQ(copied["profileUUID"].asString(), list_.Entries()[2].id);
    EXPECT_EQ(ReadJson(ListFile())["profileselect"].asInt(), 0) << "a copy does not change the selection";

    // Import takes its name from the file name "Game". The first import gives "Game(1)", and
    // importing the same file again is expected to give "Game(1)(2)".
    const std::string exported = Path("Game.json");
    ASSERT_TRUE(list_.Export(0, exported));
    for (const char* expected : {"Game(1)", "Game(1)(2)"}) {
        int position = -1;
        ASSERT_EQ(list_.Import(exported, &position), CProfileList::ImportResult::Imported);
        EXPECT_EQ(list_.Entries()[static_cast<size_t>(position)].name, expected);
        EXPECT_EQ(ReadJson(list_.ProfileFile(position))["Device"][0]["Mark"].asInt(), 0);
    }
}

TEST_F(ProfileListTest, AnImportThatIsNotAProfileChangesNothing)
{
    WriteHandMadeList({"a"}, 0);
    list_.Load();
    const std::string before = ReadText(ListFile());
    // One byte over kMaxImportBytes, so this case covers the size limit.
    std::string garbage(CProfileList::kMaxImportBytes + 1, 'x');
    garbage[0] = '{';
    struct Case
    {
        const char* name;
        std::string content;
    };
    // These cases cover text that is not JSON, a JSON array instead of an object, an object
    // without profileUUID, an empty file and an oversized one. Each must be answered with
    // NotAProfile.
    const Case cases[] = {
        {"not-json.json", "profile? no"},
        {"array.json", R"([{"profilename":"x","profileUUID":"y"}])"},
        {"no-uuid.json", R"({"profilename":"x","Device":[]})"},
        {"empty.json", ""},
        {"huge.json", garbage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(Path(c.name), c.content);
        EXPECT_EQ(list_.Import(Path(c.name)), CProfileList::ImportResult::NotAProfile);
    }
    EXPECT_EQ(list_.Import(Path("missing.json")), CProfileList::ImportResult::NotAProfile);
    // A directory passed as the import path is also refused.
    EXPECT_EQ(list_.Import(Path("device")), CProfileList::ImportResult::NotAProfile);
    EXPECT_EQ(ReadText(ListFile()), before);
    // The device folder must still hold exactly two entries, the list file and the profile file of
    // "a", so no refused import left a file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(DeviceFolder()), {}), 2);
}

TEST_F(ProfileListTest, RenameRefusesTakenAndBlankNamesAndKeepsAnyScript)
{
    WriteHandMadeList({"Game", "Work"}, 0);
    list_.Load();
    struct Case
    {
        std::string name;
        CProfileList::RenameResult result;
    };
    // The cases run in order on profile 0. "WORK" clashes with "Work" regardless of case, spaces
    // alone count as blank, renaming to its own name "Game" is allowed, and the last name must be
    // stored unchanged.
    const Case cases[] = {
        {"WORK", CProfileList::RenameResult::Duplicate},
        {"   ", CProfileList::RenameResult::Blank},
        {"Game", CProfileList::RenameResult::Renamed},
        {"游戏 🎮 ünïcode", CProfileList::RenameResult::Renamed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list_.Rename(0, c.name), c.result);
    }
    EXPECT_EQ(NamesOnDisk(), (Names{"游戏 🎮 ünïcode", "Work"}));
    EXPECT_EQ(ReadJson(list_.ProfileFile(0))["profilename"].asString(), "游戏 🎮 ünïcode");

    // Through an export and an import the name lives on in the file's name.
    const std::string exported = Path("游戏 🎮 ünïcode.json");
    ASSERT_TRUE(list_.Export(0, exported));
    int position = -1;
    ASSERT_EQ(list_.Import(exported, &position), CProfileList::ImportResult::Imported);
    EXPECT_EQ(list_.Entries()[static_cast<size_t>(position)].name, "游戏 🎮 ünïcode(1)");
}

TEST_F(ProfileListTest, ResetTakesTheDefaultAndAHeadsetKeepsItsEqualisers)
{
    // The default's Device has EQ 0, an empty CustomEQNameInfo and no CustomEQHzValueInfo. Music's
    // own file has custom equaliser data that only the headset kind should keep through Reset.
    WriteText(Path("default.Json"), R"({"Device":[{"EQ":0,"CustomEQNameInfo":[]}]})");
    WriteHandMadeList({"Music"}, 0);
    WriteText(DeviceFolderFile(0),
              R"({"Device":[{"EQ":5,"CustomEQNameInfo":["Bass"],"CustomEQHzValueInfo":[[1,2]]}]})");
    for (const int kind : {1, CProfileList::kHeadsetKind}) {
        SCOPED_TRACE(kind);
        Reset(kind);
        list_.Load();
        // Music's file is saved and written back after each pass, so the headset pass starts from
        // the same custom equalisers.
        const std::string saved = ReadText(DeviceFolderFile(0));
        ASSERT_TRUE(list_.Reset(0));
        const Json::Value profile = ReadJson(list_.ProfileFile(0));
        EXPECT_EQ(profile["profilename"].asString(), "Music");
        EXPECT_EQ(profile["Device"][0]["EQ"].asInt(), 0);
        const bool kept = kind == CProfileList::kHeadsetKind;
        EXPECT_EQ(profile["Device"][0]["CustomEQNameInfo"].size(), kept ? 1u : 0u);
        EXPECT_EQ(profile["Device"][0].isMember("CustomEQHzValueInfo"), kept);
        WriteText(DeviceFolderFile(0), saved);
    }
}

TEST_F(ProfileListTest, IdentifiersThatLeaveTheFolderAreSkipped)
{
    // victim.Json sits in the device folder's parent, where the "../victim" identifier would
    // point.
    WriteText(Path("victim.Json"), "{}");
    Json::Value list;
    // The identifiers are a parent step, one with a separator, an empty one, "..", one of 201
    // characters and a plain one. Only "good" is expected to survive Load.
    for (const std::string& id : {std::string("../victim"), std::string("a/b"), std::string(""),
                                  std::string(".."), std::string(201, 'x'), std::string("good")}) {
        Json::Value entry;
        entry["profilename"] = "n " + id;
        entry["profileUUID"] = id;
        list["profilelist"].append(entry);
    }
    // Selection 5 is "good"'s place in the written list. After the others are skipped it sits at
    // position 0, and CurrentId still names it.
    list["profileselect"] = 5;
    WriteText(ListFile(), list.toStyledString());
    list_.Load();
    ASSERT_EQ(list_.Count(), 1);
    EXPECT_EQ(list_.Entries()[0].id, "good");
    EXPECT_EQ(list_.CurrentId(), "good");
    // After an Add, deleting position 0 removes "good". The file outside the folder must still
    // exist afterwards.
    list_.Add();
    EXPECT_TRUE(list_.Delete(0));
    EXPECT_TRUE(std::filesystem::exists(Path("victim.Json")));
}

// Profile files the list does not name: listed again when the list was lost or damaged (no profile
// goes with the list), removed as unfinished when the list is whole. Files that are no profile of this
// folder (no identifier, another one, not a document) are left alone either way.
TEST_F(ProfileListTest, UnlistedProfileFilesAreListedAgainOrRemovedByTheListsState)
{
    const struct
    {
        const char* what;
        const char* list; // nullptr: no list file
        Names names;
        bool orphanKept;
    } cases[] = {
        {"the list is whole", "whole", {"mine"}, false},
        {"the list is lost", nullptr, {"Raid", "Raid(1)", "2024_02_02_00_00_00_003"}, true},
        {"the list is damaged",
         R"({"profilelist": [ {"profilename": )",
         {"Raid", "Raid(1)", "2024_02_02_00_00_00_003"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is wiped before each case, so no case sees files left by another.
        std::filesystem::remove_all(DeviceFolder());
        std::filesystem::create_directories(DeviceFolder());
        // "whole" is a marker that means write the hand-made list instead of writing this text as
        // the list.
        if (c.list && std::string(c.list) == "whole")
            WriteHandMadeList({"mine"}, 0);
        else if (c.list)
            WriteText(ListFile(), c.list);
        const std::string orphan = "2024_02_02_00_00_00_001";
        WriteText(DeviceFolder() + orphan + ".Json",
                  R"({"profilename":"Raid","profileUUID":")" + orphan + R"("})");
        WriteText(DeviceFolder() + "2024_02_02_00_00_00_002.Json",
                  R"({"profilename":"Raid","profileUUID":"2024_02_02_00_00_00_002"})");
        WriteText(DeviceFolder() + "2024_02_02_00_00_00_003.Json",
                  R"({"profilename":" ","profileUUID":"2024_02_02_00_00_00_003"})");
        // other.Json's identifier "another" does not match its file name, and nodoc.Json is not
        // JSON. Neither may be listed or removed.
        WriteText(DeviceFolder() + "other.Json", R"({"profilename":"x","profileUUID":"another"})");
        WriteText(DeviceFolder() + "nodoc.Json", "not json");
        Reset(1);
        list_.Load();
        EXPECT_EQ(NamesOf(), c.names);
        EXPECT_EQ(NamesOnDisk(), c.names);
        EXPECT_EQ(std::filesystem::exists(DeviceFolder() + orphan + ".Json"), c.orphanKept);
        EXPECT_TRUE(std::filesystem::exists(DeviceFolder() + "other.Json"));
        EXPECT_TRUE(std::filesystem::exists(DeviceFolder() + "nodoc.Json"));
    }
}

// One bad escape in one name: every entry stays, the list on disk is whole again at once and the file
// as it was is kept aside.
TEST_F(ProfileListTest, ABadEscapeCostsOneCharacterNotTheList)
{
    const std::string damaged = R"({"profilelist": [)"
                                R"({"profilename": "one", "profileUUID": "a"},)"
                                R"({"profilename": "t\ud800wo", "profileUUID": "b"},)"
                                R"({"profilename": "three", "profileUUID": "c"}], "profileselect": 2})";
    WriteText(ListFile(), damaged);
    for (const char* id : {"a", "b", "c"})
        WriteText(Path(std::string(id) + ".Json"), "{}");
    list_.Load();
    EXPECT_EQ(NamesOf(), (Names{"one", "t\xEF\xBF\xBDwo", "three"}));
    EXPECT_EQ(list_.CurrentId(), "c");
    // The damaged text is kept unchanged beside the list as ".damaged", and the list file is
    // rewritten whole with three entries.
    EXPECT_EQ(ReadText(ListFile() + ".damaged"), damaged);
    EXPECT_EQ(ReadJson(ListFile())["profilelist"].size(), 3u);
}

TEST_F(ProfileListTest, ADamagedListIsKeptAsideAndReplaced)
{
    // The list is cut off mid-entry and no profile files exist, so Load falls back to the
    // first-start profile1 and keeps the bad text aside.
    WriteText(ListFile(), "{\"profilelist\": [ {\"profilename\": ");
    list_.Load();
    EXPECT_EQ(NamesOf(), Names{"profile1"});
    EXPECT_EQ(ReadText(ListFile() + ".damaged"), "{\"profilelist\": [ {\"profilename\": ");
}

} // namespace
} // namespace profiletest
