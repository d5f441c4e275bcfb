// The recoil tables: a bullet's six events written and read back, what an import accepts and refuses
// (refused files change nothing), export, reset from the default, and the block the mouse receives.

#include "profiles/RecoilTables.h"

#include "profiles/StorageHelpers.h"

#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

using orvant_test::ScratchFolder;

// A table of 30 bullets in the documented format, the n-th pulling n across and 2n up with a wait of
// 80 + n.
Json::Value HandWrittenTable()
{
    // kBulletCount bullets written through WriteBullet, so the table has bullet-count times six
    // events.
    Json::Value table;
    for (int b = 0; b < recoil::kBulletCount; ++b)
        recoil::WriteBullet(table, b, {b % 2 == 0, b, true, 2 * b, 80 + b});
    return table;
}

std::string Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(RecoilBullet, SixEventsOfTheDocumentedPattern)
{
    Json::Value table;
    // Writing bullet 2 into an empty table grows Events to 3 × 6 = 18 entries, with bullet 2 at
    // indices 12 to 17.
    ASSERT_TRUE(recoil::WriteBullet(table, 2, {true, 7, false, 12, 35}));
    const Json::Value& events = table["Events"];
    ASSERT_EQ(events.size(), 18u);
    // A new file: the positions before the bullet stay null.
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(events[i].isNull()) << i;
    // Expected Action, Type, Button and Delay for each of the six events. The values 7, 12 and 35
    // land in events 2 and 3, and the last two events carry zeros.
    const char* expected[6][4] = {{"down", "1", "1", "10"}, {"up", "1", "1", "0"},   {"down", "4", "7", "5"},
                                  {"up", "5", "12", "35"},  {"down", "4", "0", "0"}, {"up", "5", "0", "0"}};
    for (int e = 0; e < 6; ++e) {
        const Json::Value& event = events[12 + e];
        EXPECT_EQ(event["Action"].asString(), expected[e][0]) << e;
        EXPECT_EQ(std::to_string(event["Type"].asInt()), expected[e][1]) << e;
        EXPECT_EQ(std::to_string(event["Button"].asInt()), expected[e][2]) << e;
        ASSERT_TRUE(event["Delay"].isIntegral()) << "the delay is a JSON number";
        EXPECT_EQ(std::to_string(event["Delay"].asInt()), expected[e][3]) << e;
    }
    EXPECT_EQ(recoil::ReadBullet(table, 2), (recoil::Bullet{true, 7, false, 12, 35}));
}

TEST(RecoilBullet, OtherMembersStayAndValuesKeepTheirRange)
{
    Json::Value table = HandWrittenTable();
    table["Name"] = "mine";
    table["Events"][0]["Note"] = "kept";
    // Out-of-range values are clamped on write: 300 becomes 255, -4 becomes 0 and 70000 becomes
    // 65535.
    ASSERT_TRUE(recoil::WriteBullet(table, 1, {false, 300, true, -4, 70000}));
    EXPECT_EQ(table["Name"].asString(), "mine");
    EXPECT_EQ(table["Events"][0]["Note"].asString(), "kept");
    EXPECT_EQ(recoil::ReadBullet(table, 1), (recoil::Bullet{false, 255, true, 0, 65535}));
    // Bullet 30 is one past the last, so the write fails and Events stays at 30 × 6 = 180.
    EXPECT_FALSE(recoil::WriteBullet(table, 30, {}));
    EXPECT_EQ(table["Events"].size(), 180u);
}

TEST(RecoilImport, RefusesWhatIsNotATable)
{
    using recoil::TableCheck;
    struct Case
    {
        const char* what;
        std::function<void(Json::Value&)> change;
        TableCheck expected;
    };
    // Delays stored as text still pass. 174 events is 29 bullets and 181 is one too many. Event 6
    // is the first event of bullet 1, event 10 is that bullet's fifth, and 256 exceeds the 255 a
    // pull can hold.
    const Case cases[] = {
        {"the documented format", [](Json::Value&) {}, TableCheck::Ok},
        {"delays written as text", [](Json::Value& t) { t["Events"][3]["Delay"] = "90"; }, TableCheck::Ok},
        {"29 bullets", [](Json::Value& t) { t["Events"].resize(174); }, TableCheck::WrongEventCount},
        {"one event more", [](Json::Value& t) { t["Events"].append(t["Events"][5]); },
         TableCheck::WrongEventCount},
        {"a negative pull", [](Json::Value& t) { t["Events"][9]["Button"] = -3; }, TableCheck::NegativeValue},
        {"a negative delay", [](Json::Value& t) { t["Events"][9]["Delay"] = "-20"; },
         TableCheck::NegativeValue},
        {"a key instead of the click", [](Json::Value& t) { t["Events"][6]["Type"] = 10; },
         TableCheck::NotRecoilPattern},
        {"a pull that does not end", [](Json::Value& t) { t["Events"][10]["Button"] = 4; },
         TableCheck::NotRecoilPattern},
        {"a pull of 256", [](Json::Value& t) { t["Events"][2]["Button"] = 256; },
         TableCheck::NotRecoilPattern},
        {"no events", [](Json::Value& t) { t.removeMember("Events"); }, TableCheck::NotATable},
        {"a macro list", [](Json::Value& t) { t = Json::Value(Json::arrayValue); }, TableCheck::NotATable},
    };
    for (const Case& c : cases) {
        Json::Value table = HandWrittenTable();
        c.change(table);
        EXPECT_EQ(recoil::CheckTable(table), c.expected) << c.what;
    }
}

TEST(RecoilImport, OnlyATableReplacesTheGunsFile)
{
    ScratchFolder folder;
    const std::string data = folder.Path();
    // Every refused import must leave gun 1's file byte for byte as it was.
    const std::string mine = data + recoil::GunFileName(1);
    writejsonFile(mine, HandWrittenTable());
    const std::string before = Text(mine);

    std::ofstream(data + "notjson.shoot") << "{ this is not";
    Json::Value shortTable = HandWrittenTable();
    // 60 events is only ten bullets.
    shortTable["Events"].resize(60);
    writejsonFile(data + "short.shoot", shortTable);
    for (const char* file : {"notjson.shoot", "short.shoot", "missing.shoot"}) {
        EXPECT_NE(recoil::ImportTableFile(data + file, data, 1), recoil::TableCheck::Ok) << file;
        EXPECT_EQ(Text(mine), before) << file;
    }

    Json::Value other = HandWrittenTable();
    recoil::WriteBullet(other, 0, {true, 9, true, 9, 99});
    writejsonFile(data + "other.shoot", other);
    ASSERT_EQ(recoil::ImportTableFile(data + "other.shoot", data, 1), recoil::TableCheck::Ok);
    // A valid import makes the gun file identical to the imported file, and the export copies it
    // back out unchanged.
    EXPECT_EQ(Text(mine), Text(data + "other.shoot"));
    ASSERT_TRUE(recoil::ExportTableFile(data, 1, data + "out.shoot"));
    EXPECT_EQ(Text(data + "out.shoot"), Text(mine));
    EXPECT_FALSE(recoil::ExportTableFile(data, 2, data + "none.shoot")) << "gun 2 has no file";
}

TEST(RecoilReset, TakesTheDefaultOrLeavesAnEmptyFile)
{
    ScratchFolder folder;
    const std::string defaults = folder.Path() + "defaults/";
    const std::string data = folder.Path();
    std::filesystem::create_directories(defaults);
    writejsonFile(defaults + recoil::GunFileName(0), HandWrittenTable());
    writejsonFile(data + recoil::GunFileName(0), Json::Value("old"));
    writejsonFile(data + recoil::GunFileName(3), Json::Value("old"));
    // Gun 0 has a default file and takes its bytes. Gun 3 has none, so its file is left empty.
    ASSERT_TRUE(recoil::ResetTableFile(defaults, data, 0));
    EXPECT_EQ(Text(data + recoil::GunFileName(0)), Text(defaults + recoil::GunFileName(0)));
    ASSERT_TRUE(recoil::ResetTableFile(defaults, data, 3));
    EXPECT_EQ(Text(data + recoil::GunFileName(3)), "");
}

TEST(RecoilBlock, FourFullTablesInTheMacroBlockLayout)
{
    std::array<std::vector<MacroEvent>, recoil::kGunCount> guns;
    for (auto& gun : guns)
        gun = recoil::TableEvents(HandWrittenTable());
    const std::vector<uint8_t> block = recoil::BuildRecoilBlock(guns);
    // 2920 = 24 header bytes + 4 × (4 + 180 × 4), with 4 bytes per event.
    ASSERT_EQ(block.size(), 2920u);
    // Reads a little-endian 16-bit value. The header holds 0x55AA, the block length and the table
    // count, with table offsets from byte 16.
    const auto le16 = [&](size_t at) { return block[at] | block[at + 1] << 8; };
    EXPECT_EQ(le16(0), 0x55AA);
    EXPECT_EQ(le16(2), 2920);
    EXPECT_EQ(le16(4), 4);
    for (int n = 0; n < 4; ++n) {
        const size_t entry = le16(16 + 2 * n);
        EXPECT_EQ(entry, 24u + n * (4 + 180 * 4)) << n;
        EXPECT_EQ(le16(entry), 180) << n;
    }
    // Bullet 1's vertical pull: delay 81, type 5 with the "down" bit (upwards), distance 2.
    const size_t pull = 24 + 4 + (6 + 3) * 4;
    EXPECT_EQ((std::vector<uint8_t>(block.begin() + pull, block.begin() + pull + 4)),
              (std::vector<uint8_t>{81, 0, 0x85, 2}));
    // Tables that are missing count no events.
    guns[2].clear();
    // A cleared gun drops only its 180 × 4 event bytes; its 4-byte table head stays in the block.
    EXPECT_EQ(recoil::BuildRecoilBlock(guns).size(), 2920u - 180 * 4);
}

} // namespace
