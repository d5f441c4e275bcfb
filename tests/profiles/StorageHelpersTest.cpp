/*
 * Checks the profile storage helpers against real files: lenient JSON reading that repairs half
 * surrogate pairs, JSON writing that replaces a file whole and leaves nothing behind on failure,
 * the data folder locations, and small text helpers for hex, name splitting, blanks, file titles
 * and UTF-8 conversion. Each StorageFolder test owns a ScratchFolder whose path is bound to
 * folder_, and file names are appended to it directly. Write, Slurp and Entries all work in that
 * folder, so a test can see every file a write leaves there. Table tests loop over their cases and
 * tag each failure with the case's name.
 */
#include "profiles/StorageHelpers.h"

#include "platform/DebugOutput.h"
#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class StorageFolder : public ::testing::Test
{
protected:
    // Every test builds paths from folder_, so an empty path would send files to the working
    // folder; stop before that happens.
    void SetUp() override { ASSERT_FALSE(scratch_.Path().empty()); }

    std::string Write(const std::string& name, const std::string& content)
    {
        // Returns the full path of the written file, so a call can be passed straight to
        // readjsonFile.
        return scratch_.Write(name, content);
    }
    std::string Slurp(const std::string& path) { return scratch_.Slurp(path); }
    // The folder's entry names; the write tests compare them to prove no temporary file was left.
    std::vector<std::string> Entries() { return scratch_.Entries(); }

    orvant_test::ScratchFolder scratch_;
    // A reference to the scratch path. It is declared after scratch_, so scratch_ is constructed
    // first and the reference is bound to a live string.
    const std::string& folder_ = scratch_.Path();
};

using ReadJson = StorageFolder;

// A missing file reads as null rather than failing, and the debug trace arrives as two pieces in a
// fixed order.
TEST_F(ReadJson, MissingFileIsNullAndTracesNotFoundThenPath)
{
    platform::DebugCapture capture;
    const std::string path = folder_ + "absent.Json";
    EXPECT_TRUE(readjsonFile(path).isNull());
    const std::vector<std::string> pieces = capture.Pieces();
    // Exactly two pieces: a fixed message first, then the path as a separate piece.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], "readjsonFile 错误吗：：2\n");
    EXPECT_NE(pieces[1].find(path), std::string::npos);
}

TEST_F(ReadJson, ContentsTable)
{
    struct Case
    {
        const char* name;
        std::string content;
        bool null;
        Json::ValueType type;
    };
    // Each case is written to the same file name in turn, overwriting the last. Both the null flag
    // and the type are checked, so "{}" must come back as an empty object, not as null.
    const std::vector<Case> cases = {
        {"empty file", "", true, Json::nullValue},
        {"unterminated array", "[1, 2", true, Json::nullValue},
        {"empty object is not null", "{}", false, Json::objectValue},
        {"byte order mark skipped", "\xEF\xBB\xBF{\"a\": 1}", false, Json::objectValue},
        {"comments allowed", "// saved\n{\"a\": 1 /* one */}\n", false, Json::objectValue},
        {"CR LF line ends", "{\r\n\"a\" : [1,2]\r\n}\r\n", false, Json::objectValue},
        {"nesting beyond the reader's limit", std::string(5000, '['), true, Json::nullValue},
        {"not json", "hello", true, Json::nullValue},
    };
    for (const Case& c : cases) {
        // Reuses doc.Json for every case; Write replaces the previous content.
        const Json::Value value = readjsonFile(Write("doc.Json", c.content));
        EXPECT_EQ(value.isNull(), c.null) << c.name;
        EXPECT_EQ(value.type(), c.type) << c.name;
    }
}

// Half a surrogate pair, which the reader refuses, costs one character, not the document. Whole pairs
// and escaped backslashes that merely look like an escape are read as they are.
TEST_F(ReadJson, HalfASurrogatePairBecomesTheReplacementCharacter)
{
    // The three UTF-8 bytes the reader puts in place of a refused half pair.
    const std::string replacement = "\xEF\xBF\xBD";
    const struct
    {
        const char* what;
        std::string content;
        std::string read; // member "a"
        bool repaired;
    } cases[] = {
        {"lone high half", R"({"a": "x\ud800y", "b": 1})", "x" + replacement + "y", true},
        {"high half at the end", R"({"a": "\uD83D", "b": 1})", replacement, true},
        {"high half before a letter escape", R"({"a": "\ud800\n", "b": 1})", replacement + "\n", true},
        {"a whole pair", R"({"a": "\ud83d\ude00", "b": 1})", "\xF0\x9F\x98\x80", false},
        {"an escaped backslash", R"({"a": "\\ud800", "b": 1})", "\\ud800", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at the opposite of the expected value, so the check proves readjsonFile set the
        // flag rather than leaving it alone.
        bool repaired = !c.repaired;
        const Json::Value value = readjsonFile(Write("doc.Json", c.content), &repaired);
        EXPECT_EQ(value["a"].asString(), c.read);
        // Member "b" after the damaged string still reads as 1, so one bad escape does not lose
        // the rest of the document.
        EXPECT_EQ(value["b"].asInt(), 1);
        EXPECT_EQ(repaired, c.repaired);
    }
    // A string cut off after a half pair stays a parse failure, and the flag is cleared to false
    // even though it started true.
    bool repaired = true;
    EXPECT_TRUE(readjsonFile(Write("doc.Json", R"({"a": "\ud800)"), &repaired).isNull()) << "still cut short";
    EXPECT_FALSE(repaired);
}

TEST_F(ReadJson, FolderReadsAsEmpty)
{
    // Reading a folder gives empty text and a null document instead of an error.
    EXPECT_EQ(ReadFileText(folder_), "");
    EXPECT_TRUE(readjsonFile(folder_).isNull());
}

TEST_F(ReadJson, ReadFileTextKeepsBytes)
{
    // The length argument keeps the embedded zero byte; built from the literal alone, the string
    // would stop at "a".
    const std::string bytes("a\0b\r\n\xFF", 6);
    EXPECT_EQ(ReadFileText(Write("bin", bytes)), bytes);
}

using WriteJson = StorageFolder;

Json::Value SampleDocument()
{
    Json::Value doc;
    doc["ProfileName"] = "配置 一";
    // An integer member above 16 bits, so the round trip also covers numbers wider than a short.
    doc["Assignment"] = 0x700100;
    doc["Enabled"] = true;
    doc["List"].append(1);
    doc["List"].append("two");
    doc["Empty"] = Json::Value(Json::objectValue);
    return doc;
}

// Checks equality on reading back, the exact bytes on disk (styled text plus a single trailing
// newline), and that only the target file remains in the folder.
TEST_F(WriteJson, RoundTripEqualsAndIsStyledTextWithOneLineEnd)
{
    const std::string path = folder_ + "Profile one.json";
    const Json::Value doc = SampleDocument();
    EXPECT_EQ(writejsonFile(path, doc), 0);
    EXPECT_EQ(readjsonFile(path), doc);
    EXPECT_EQ(Slurp(path), Json::StyledWriter().write(doc) + "\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"Profile one.json"});
}

// The writer would cut a member name at a zero byte and store it under another member's name (read
// back in that member's place); such members are left out, at any depth, and the rest is kept.
TEST_F(WriteJson, MembersWhoseNamesHoldAZeroAreLeftOut)
{
    Json::Value doc;
    doc["Device"]["AudioLightInfo"] = 3;
    // The name is "Device", a zero byte, then "x": eight bytes in all. Cut at the zero, it would
    // collide with "Device".
    doc[std::string("Device\0x", 8)] = "taken for Device";
    // The same rule one level down: inside an array element, the member "a\0" goes and "b" stays.
    doc["list"][0][std::string("a\0", 2)] = 1;
    doc["list"][0]["b"] = 2;
    const std::string path = folder_ + "doc.Json";
    // WriteJsonFile reports success as a bool, unlike writejsonFile's int.
    ASSERT_TRUE(WriteJsonFile(path, doc));
    const Json::Value read = readjsonFile(path);
    EXPECT_EQ(read["Device"]["AudioLightInfo"].asInt(), 3);
    EXPECT_EQ(read.getMemberNames(), (std::vector<std::string>{"Device", "list"}));
    EXPECT_EQ(read["list"][0].getMemberNames(), std::vector<std::string>{"b"});
}

TEST_F(WriteJson, ReplacesExistingFileAndKeepsItsPermissions)
{
    // The old text is longer than the new, so a write that only overwrote in place without
    // truncating would leave a tail and fail the comparison.
    const std::string path = Write("p.Json", "{\"old\": 1, \"much longer than the new text\": 2}");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    Json::Value doc;
    doc["new"] = 2;
    EXPECT_EQ(writejsonFile(path, doc), 0);
    EXPECT_EQ(readjsonFile(path), doc);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // One entry means the replacement went through no leftover temporary file.
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(WriteJson, MissingFolderChangesNothing)
{
    // writejsonFile returns 0 here as on success, so the test judges the outcome by the folder
    // being empty.
    EXPECT_EQ(writejsonFile(folder_ + "no/such/x.Json", SampleDocument()), 0);
    EXPECT_TRUE(Entries().empty());
}

// A write that runs out of room (the file size limit plays a full disk) keeps the previous file
// whole and leaves no temporary file.
TEST_F(WriteJson, FullDiskLeavesPreviousFileIntact)
{
    const std::string before = "{\"kept\": true}\n";
    const std::string path = Write("p.Json", before);
    Json::Value big;
    // 64 KiB of data, well past the 4096-byte limit set below.
    big["Data"] = std::string(64 * 1024, 'x');

    struct rlimit saved
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the saved limit can be put back afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = writejsonFile(path, big);
    // The limit and handler are restored before any expectation, so Slurp and later tests run
    // normally.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(Slurp(path), before);
    EXPECT_EQ(Entries(), std::vector<std::string>{"p.Json"});
}

TEST_F(WriteJson, WindowsSpelledPathUsesTheFolder)
{
    fs::create_directory(folder_ + "Keyboard");
    // A backslash-separated path; the file is expected under the Keyboard folder, not as a file
    // with a backslash in its name.
    const std::string path = folder_ + "Keyboard\\2024_01_02_03_04_05_006.Json";
    EXPECT_EQ(writejsonFile(path, SampleDocument()), 0);
    EXPECT_TRUE(fs::exists(folder_ + "Keyboard/2024_01_02_03_04_05_006.Json"));
    EXPECT_EQ(readjsonFile(path), SampleDocument());
}

TEST(StorageFolders, DeviceFolderIsCreatedUnderProductFolder)
{
    orvant_test::ScratchFolder scratch;
    const std::string home = scratch.Path() + "data";
    // ScopedEnv points XDG_DATA_HOME into the scratch folder for this scope only, so
    // GetDeviceFolder creates its folders there.
    const orvant_test::ScopedEnv data("XDG_DATA_HOME", home);
    const std::string device = GetDeviceFolder("Keyboard");
    // The result ends in a slash, and the call has also created the folder on disk.
    EXPECT_EQ(device, home + "/ORVANT X80 PRO/Keyboard/");
    EXPECT_TRUE(fs::is_directory(device));
    EXPECT_EQ(GetProductDataFolder(), home + "/ORVANT X80 PRO/");
    EXPECT_EQ(GetDefaultDataFolder(), GetExecutableFolder() + "DefaultData/");
}

TEST(StorageText, ToHex8)
{
    const std::vector<std::pair<uint32_t, const char*>> cases = {
        {0x1A, "0000001A"}, {0, "00000000"}, {0xFFFFFFFFu, "FFFFFFFF"}, {0x12AB34CD, "12AB34CD"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(ToHex8(value), text);
    }
}

TEST(StorageText, SplitNameNumber)
{
    struct Case
    {
        const char* text;
        bool found;
        const char* prefix;
        int number;
    };
    // The split is at the last underscore, and the prefix keeps it ("a_b_7" gives "a_b_" and 7).
    // Only leading digits count ("3x" gives 3), a sign or no digits gives 0, and an overflowing
    // number is clamped to INT_MAX.
    const Case cases[] = {
        {"slider_12", true, "slider_", 12},
        {"a_b_7", true, "a_b_", 7},
        {"nounderscore", false, "", 0},
        {"key_", true, "key_", 0},
        {"key_3x", true, "key_", 3},
        {"key_-3", true, "key_", 0},
        {"key_99999999999999", true, "key_", INT_MAX},
    };
    for (const Case& c : cases) {
        std::string prefix;
        // Starts at -1, so a case expecting 0 proves the number was actually written.
        int number = -1;
        EXPECT_EQ(SplitNameNumber(c.text, prefix, number), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(prefix, c.prefix) << c.text;
            EXPECT_EQ(number, c.number) << c.text;
        }
    }
}

TEST(StorageText, IsBlank)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"   ", true}, {" a ", false}, {"", true}, {"\t\r\n", true}, {"\xE3\x80\x80", true}, {"配置", false}};
    for (const auto& [text, blank] : cases) {
        EXPECT_EQ(IsBlank(text), blank) << text;
    }
}

TEST(StorageText, FileTitleOf)
{
    // Folders are stripped at either kind of separator, and only the last extension goes, so
    // "macro.backup.mac" keeps "macro.backup" and a dot in a folder name is ignored.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"/home/u/Profile one.json", "Profile one"},
        {"C:\\data\\Keyboard\\2024_01_01.Json", "2024_01_01"},
        {"macro.backup.mac", "macro.backup"},
        {"noext", "noext"},
        {"/dir.with.dot/file", "file"},
    };
    for (const auto& [path, title] : cases) {
        EXPECT_EQ(FileTitleOf(path), title) << path;
    }
}

TEST(StorageText, RemoveChar)
{
    std::string text = "a-b--c-";
    RemoveChar(text, '-');
    EXPECT_EQ(text, "abc");
}

TEST(StorageText, ConversionsGiveValidUtf8)
{
    const std::string replacement = "\xEF\xBF\xBD";
    // Each rejected byte becomes one replacement character: the overlong pair gives two, the
    // encoded surrogate three, and a three-byte sequence cut to two bytes gives two.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"配置 一", "配置 一"},
        {"bad\xFFtail", "bad" + replacement + "tail"},
        {"\xC0\xAF", replacement + replacement},                   // overlong '/'
        {"\xED\xA0\x80", replacement + replacement + replacement}, // surrogate
        {"cut\xE9\x85", "cut" + replacement + replacement},
    };
    for (const auto& [in, out] : cases) {
        // All four conversions are expected to give the same valid UTF-8 text.
        EXPECT_EQ(Utf8ToWide(in), out);
        EXPECT_EQ(WideToUtf8(in), out);
        EXPECT_EQ(WideToAnsi(in), out);
        EXPECT_EQ(WideToOem(in), out);
    }
    // Covers one-, three- and four-byte characters both ways.
    EXPECT_EQ(Utf8ToUtf32("a配😀"), std::u32string(U"a配😀"));
    EXPECT_EQ(Utf32ToUtf8(U"a配😀"), "a配😀");
}

TEST(StorageText, TimeStampNameFormat)
{
    const std::string name = MakeTimeStampName();
    // Seven digit groups joined by underscores, the last of three digits; the same shape as the
    // Keyboard file name above.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}_\d{3})"))) << name;
}

} // namespace
