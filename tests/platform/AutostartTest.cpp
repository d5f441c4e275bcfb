/*
 * Checks how the autostart entry quotes the program path, and how the entry is written, read back
 * and removed. XDG_CONFIG_HOME and ORVANT_EXE_DIR point into a scratch folder, so these steps
 * never touch the user's real entry.
 */
#include "platform/Autostart.h"
#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using orvant_test::ScopedEnv;
using orvant_test::ScratchFolder;

TEST(DesktopExecArgument, QuotesAndEscapesReservedCharacters)
{
    // The whole argument goes in double quotes, and a space needs nothing more. Each $, ` or " in
    // it is preceded by two backslashes, and a backslash becomes four: /x\y is written "/x\\\\y".
    const struct
    {
        std::string argument;
        std::string written;
    } cases[] = {
        {"/usr/bin/orvant-x80-pro", "\"/usr/bin/orvant-x80-pro\""},
        {"/home/a b/bin/prog", "\"/home/a b/bin/prog\""},
        {"/x/$HOME/`id`/\"q\"", "\"/x/\\\\$HOME/\\\\`id\\\\`/\\\\\"q\\\\\"\""},
        {"/x\\y", "\"/x\\\\\\\\y\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DesktopExecArgument(c.argument), c.written) << c.argument;
    }
}

class Autostart : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(scratch_.Path().empty()); }

    ScratchFolder scratch_;
    // Members are built in declaration order, so scratch_ exists before these two read its path.
    ScopedEnv config_{"XDG_CONFIG_HOME", scratch_.Path() + "config"};
    ScopedEnv exe_{"ORVANT_EXE_DIR", scratch_.Path() + "my bin"};
};

TEST_F(Autostart, EntryStartsThisProgramHiddenAndGoesAway)
{
    const std::string path = platform::AutostartEntryPath();
    EXPECT_EQ(path, scratch_.Path() + "config/autostart/orvant-x80-pro.desktop");
    EXPECT_FALSE(platform::IsAutostartEnabled());

    ASSERT_TRUE(platform::SetAutostart(true));
    EXPECT_TRUE(platform::IsAutostartEnabled());
    const std::string entry = ScratchFolder::Slurp(path);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    // The Exec line carries the quoted program path, which contains a space, followed by --hidden.
    EXPECT_NE(entry.find("\nExec=\"" + scratch_.Path() + "my bin/orvant-x80-pro\" --hidden\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);

    ASSERT_TRUE(platform::SetAutostart(false));
    EXPECT_FALSE(platform::IsAutostartEnabled());
    EXPECT_FALSE(std::filesystem::exists(path));
    // Turning autostart off when no entry exists still reports success.
    EXPECT_TRUE(platform::SetAutostart(false)) << "turning off what is off succeeds";
}

TEST_F(Autostart, EntryTheDesktopHidIsOff)
{
    // Each round writes the entry through SetAutostart(true), then appends a line that marks it
    // disabled. The file's presence alone must not count as enabled.
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        ASSERT_TRUE(platform::SetAutostart(true));
        std::ofstream(platform::AutostartEntryPath(), std::ios::app) << line << "\n";
        EXPECT_FALSE(platform::IsAutostartEnabled()) << line;
    }
}

} // namespace
