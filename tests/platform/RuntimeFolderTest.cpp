#include "platform/DebugOutput.h"
#include "platform/Folders.h"

#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Without XDG_RUNTIME_DIR, the runtime folder is "orvant-<uid>" in a scratch temporary folder.
class RuntimeFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(scratch_.Path().empty()); }

    std::string Shared() const { return scratch_.Path() + "orvant-" + std::to_string(getuid()); }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // RuntimeFolder() as a new process of this user answers it (no replacement in its memory).
    static std::string InAnotherProcess()
    {
        int pipe[2];
        if (::pipe(pipe) != 0) {
            return "pipe failed";
        }
        const pid_t child = fork();
        if (child == 0) {
            const std::string folder = platform::RuntimeFolder();
            const ssize_t written = write(pipe[1], folder.data(), folder.size());
            _exit(written == static_cast<ssize_t>(folder.size()) ? 0 : 1);
        }
        close(pipe[1]);
        std::string answer;
        char buffer[512];
        for (ssize_t got; (got = read(pipe[0], buffer, sizeof buffer)) > 0;) {
            answer.append(buffer, static_cast<size_t>(got));
        }
        close(pipe[0]);
        int status = 0;
        waitpid(child, &status, 0);
        return answer;
    }
    static struct stat Info(const std::string& path)
    {
        struct stat info
        {
        };
        EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
        return info;
    }
    // The folder is a private folder of this user inside the scratch folder, but not the shared one.
    void ExpectReplacement(const std::string& folder) const
    {
        EXPECT_NE(folder, Shared() + "/");
        EXPECT_EQ(folder.rfind(scratch_.Path(), 0), 0u) << folder;
        const struct stat info = Info(folder);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, getuid());
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }

    orvant_test::ScratchFolder scratch_;
    orvant_test::ScopedEnv tmp_{"TMPDIR", scratch_.Path()};
    orvant_test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", ""}; // empty counts as unset
    orvant_test::ScopedEnv cache_{"XDG_CACHE_HOME", scratch_.Path() + "cache"};
};

TEST_F(RuntimeFolder, MissingFolderIsCreatedPrivate)
{
    EXPECT_EQ(platform::RuntimeFolder(), Shared() + "/");
    const struct stat info = Info(Shared());
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A folder that was open to others may hold what they put there (a socket or lock of their own).
TEST_F(RuntimeFolder, OwnFolderOpenToOthersIsNotUsed)
{
    ASSERT_EQ(mkdir(Shared().c_str(), 0700), 0);
    ASSERT_EQ(chmod(Shared().c_str(), 0777), 0);
    platform::DebugCapture debug;
    ExpectReplacement(platform::RuntimeFolder());
    EXPECT_TRUE(debug.Contains("or open to others; using"));
    EXPECT_EQ(Info(Shared()).st_mode & 0777, 0777u) << "the folder is left as it is";
}

// Every program of this user finds the same replacement (a second start, orvant-msg, the capture
// program): the record in the user's cache folder names it. A record that names anything but a sealed
// folder of the expected name is not followed; a new folder is made and recorded instead.
TEST_F(RuntimeFolder, OtherProcessesFindTheRecordedReplacementOnlyWhenSealed)
{
    ASSERT_EQ(mkdir(Shared().c_str(), 0700), 0);
    ASSERT_EQ(chmod(Shared().c_str(), 0777), 0);
    // Every call runs in a child of this process, which never asks itself: no replacement in memory.
    const std::string first = InAnotherProcess();
    ExpectReplacement(first);
    const std::string record = "cache/ORVANT X80 PRO/runtime-folder";
    const std::string recordPath = scratch_.Path() + record;
    EXPECT_EQ(ReadFile(recordPath), first.substr(0, first.size() - 1) + "\n");
    EXPECT_EQ(InAnotherProcess(), first);
    EXPECT_EQ(InAnotherProcess(), first) << "no new folder per start";

    const std::string open = Shared() + "-open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    const struct
    {
        const char* what;
        std::string recorded;
    } refused[] = {
        {"a folder open to others", open},
        {"a folder of another name", scratch_.Path() + "cache"},
        {"a path that climbs out", Shared() + "-x/../cache"},
        {"a link to a private folder", Shared() + "-link"},
    };
    ASSERT_EQ(symlink(first.c_str(), (Shared() + "-link").c_str()), 0);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        scratch_.Write(record, c.recorded + "\n");
        const std::string got = InAnotherProcess();
        ExpectReplacement(got);
        EXPECT_NE(got, c.recorded + "/");
        EXPECT_EQ(ReadFile(recordPath), got.substr(0, got.size() - 1) + "\n") << "the new folder is recorded";
    }
    EXPECT_EQ(Info(open).st_mode & 0777, 0755u);
}

TEST_F(RuntimeFolder, SymbolicLinkOrFileIsNotUsed)
{
    const std::string target = scratch_.Path() + "elsewhere";
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    ASSERT_EQ(symlink(target.c_str(), Shared().c_str()), 0);
    platform::DebugCapture debug;
    const std::string folder = platform::RuntimeFolder();
    ExpectReplacement(folder);
    EXPECT_TRUE(debug.Contains("is not this user's own"));
    EXPECT_EQ(Info(target).st_mode & 0777, 0755u) << "the link's target is left alone";
    // Later calls keep to the same replacement.
    EXPECT_EQ(platform::RuntimeFolder(), folder);

    ASSERT_EQ(unlink(Shared().c_str()), 0);
    scratch_.Write("orvant-" + std::to_string(getuid()), "not a folder");
    ExpectReplacement(platform::RuntimeFolder());
}

// Giving the folder to another user needs privileges.
TEST_F(RuntimeFolder, SomeoneElsesFolderIsNotUsed)
{
    ASSERT_EQ(mkdir(Shared().c_str(), 0700), 0);
    if (chown(Shared().c_str(), getuid() + 1, getgid()) != 0) {
        GTEST_SKIP() << "cannot give the folder away here";
    }
    ExpectReplacement(platform::RuntimeFolder());
    EXPECT_EQ(Info(Shared()).st_uid, getuid() + 1);
}

TEST_F(RuntimeFolder, EnvironmentFolderIsUsedAsGiven)
{
    const std::string given = scratch_.Path() + "session";
    orvant_test::ScopedEnv runtime("XDG_RUNTIME_DIR", given);
    EXPECT_EQ(platform::RuntimeFolder(), given + "/");
    EXPECT_EQ(Info(given).st_mode & 0777, 0700u);
}

// The session folder a start after su inherits is another user's, or one it may not write into: the
// locks and the bus then live in this user's private temporary folder, as with no session folder.
TEST_F(RuntimeFolder, SessionFolderThisUserCannotUseGivesWayToThePrivateOne)
{
    const std::string file = scratch_.Write("a-file", "");
    const std::string foreign = scratch_.Path() + "foreign";
    const std::string readOnly = scratch_.Path() + "read-only";
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(readOnly.c_str(), 0500), 0);
    struct Case
    {
        const char* what;
        std::string folder;
        bool applies;
    } cases[] = {
        {"cannot be made", "/proc/orvant-runtime-test", true},
        {"a file", file, true},
        {"another user's", foreign, chown(foreign.c_str(), getuid() + 1, getgid()) == 0},
        {"not writable", readOnly, geteuid() != 0}, // root writes anywhere
    };
    for (const Case& c : cases) {
        if (!c.applies) {
            continue;
        }
        SCOPED_TRACE(c.what);
        orvant_test::ScopedEnv runtime("XDG_RUNTIME_DIR", c.folder);
        platform::DebugCapture debug;
        EXPECT_EQ(platform::RuntimeFolder(), Shared() + "/");
        EXPECT_TRUE(debug.Contains("is not this user's own or not writable"));
        EXPECT_EQ(Info(Shared()).st_mode & 0777, 0700u);
    }
}

} // namespace
