// The desktop's applications from desktop entries in data folders made by the test: which entries
// count, the program of each Exec line, icons found as PNG files, the user's entry winning over the
// system's, and the running programs of /proc.

#include "service/DesktopEntries.h"
#include "service/ProcessNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder under /tmp with user and system data folders inside it, removed
// afterwards.
class DesktopEntriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/desktop-entries-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        user_ = root_ / "user";
        system_ = root_ / "system";
    }
    void TearDown() override { fs::remove_all(root_); }
    static void Write(const fs::path& file, const std::string& text)
    {
        // Creates any missing folders first, so one call can place a file deep in a tree.
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    fs::path root_, user_, system_;
};

TEST_F(DesktopEntriesTest, ApplicationsAreReadWithTheirProgramsAndIcons)
{
    // The %U field code is dropped, and only the base name of the program is kept. The Exec line
    // in the [Desktop Action] section does not replace the entry's own.
    Write(system_ / "applications/steam.desktop",
          "[Desktop Entry]\nType=Application\nName=Steam\nExec=/usr/games/steam %U\nIcon=steam\n"
          "[Desktop Action Big]\nName=Big Picture\nExec=other\n");
    Write(system_ / "icons/hicolor/48x48/apps/steam.png", "png");
    // CR LF line ends are accepted. An env prefix and its assignment are skipped, and the quoted
    // path keeps its spaces, so the program is "run game". An absolute SVG icon yields no icon
    // file.
    Write(system_ / "applications/game.desktop",
          "[Desktop Entry]\r\nName=A Game\r\nType=Application\r\nExec=env WINEPREFIX=/x \"/opt/My Game/run "
          "game\"\r\n"
          "Icon=/opt/game.svg\r\n");
    // Entries hidden with NoDisplay, of a type other than Application, or without an Exec line are
    // left out.
    Write(system_ / "applications/hidden.desktop",
          "[Desktop Entry]\nType=Application\nName=H\nExec=h\nNoDisplay=true\n");
    Write(system_ / "applications/link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=x\nExec=l\n");
    Write(system_ / "applications/noexec.desktop", "[Desktop Entry]\nType=Application\nName=N\n");
    Write(system_ / "applications/term.desktop",
          "[Desktop Entry]\nType=Application\nName=Terminal\nExec=xterm\nIcon=term\n");
    Write(system_ / "pixmaps/term.png", "png");
    // The user's own entry of the same name wins.
    Write(user_ / "applications/term.desktop",
          "[Desktop Entry]\nType=Application\nName=My terminal\nExec=foot\n");
    // Only files ending in .desktop are read, whatever they contain.
    Write(system_ / "applications/readme.txt", "[Desktop Entry]\nType=Application\nName=R\nExec=r\n");

    const std::vector<DesktopApp> apps = DesktopApplications({user_.string(), system_.string()});
    // Three entries remain, sorted by name; the user's terminal entry has replaced the system's.
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0].name, "A Game");
    EXPECT_EQ(apps[0].program, "run game");
    EXPECT_EQ(apps[0].iconFile, "") << "only PNG pictures are shown";
    EXPECT_EQ(apps[1].name, "My terminal");
    EXPECT_EQ(apps[1].program, "foot");
    EXPECT_EQ(apps[2].name, "Steam");
    EXPECT_EQ(apps[2].program, "steam");
    EXPECT_EQ(apps[2].iconFile, (system_ / "icons/hicolor/48x48/apps/steam.png").string());
    // With no icon in the user's folder, the PNG in the system folder's pixmaps is found.
    EXPECT_EQ(IconFileFor("term", {user_.string(), system_.string()}),
              (system_ / "pixmaps/term.png").string());
    // A name that climbs out of the icon folders finds nothing.
    EXPECT_EQ(IconFileFor("../term", {system_.string()}), "");
    EXPECT_TRUE(DesktopApplications({(root_ / "missing").string()}).empty());
}

TEST_F(DesktopEntriesTest, DataFoldersFollowTheEnvironment)
{
    setenv("XDG_DATA_HOME", "/home/u/data", 1);
    // The empty entry between the colons is skipped. With XDG_DATA_DIRS unset, the two standard
    // system folders follow the user's.
    setenv("XDG_DATA_DIRS", "/a::/b", 1);
    EXPECT_EQ(XdgDataFolders(), (std::vector<std::string>{"/home/u/data", "/a", "/b"}));
    unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(XdgDataFolders(), (std::vector<std::string>{"/home/u/data", "/usr/local/share", "/usr/share"}));
    // Unset again so later tests see no leftover environment.
    unsetenv("XDG_DATA_HOME");
}

TEST_F(DesktopEntriesTest, RunningProgramsComeFromProc)
{
    const std::vector<RunningProgram> programs = RunningPrograms();
    const std::string self = ExecutableNameOf(getpid());
    ASSERT_FALSE(self.empty());
    bool found = false;
    for (size_t i = 0; i < programs.size(); ++i) {
        // The test's own process must be among the running programs.
        found = found || programs[i].name == self;
        if (i > 0) {
            // Strictly increasing names: sorted, with no name twice.
            EXPECT_LT(programs[i - 1].name, programs[i].name) << "sorted, each once";
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(ExecutableNameOf(0), "");
    // A process root that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(RunningPrograms((root_ / "no-proc").string()).empty());
}

} // namespace
