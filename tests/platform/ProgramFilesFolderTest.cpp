#include "platform/Folders.h"
#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using orvant_test::ScopedEnv;
using orvant_test::ScratchFolder;

// The program's files are found beside the executable in a build tree, and under share/ and lib/
// when it runs from an installed bin/.
TEST(ProgramFilesFolder, BuildTreeOrInstalledLayout)
{
    const struct
    {
        const char* name;
        std::vector<std::string> folders; // made below the scratch folder
        std::string files;                // expected, relative to the scratch folder
        std::string sdk;
    } cases[] = {
        {"build tree", {"bin/skin", "bin/DefaultData"}, "bin/", "bin/SDK/"},
        {"installed",
         {"bin", "share/orvant-x80-pro/skin"},
         "bin/../share/orvant-x80-pro/",
         "bin/../lib/orvant-x80-pro/SDK/"},
        {"skin beside the program wins", {"bin/skin", "share/orvant-x80-pro/skin"}, "bin/", "bin/SDK/"},
        {"nothing installed", {"bin"}, "bin/", "bin/SDK/"},
    };
    for (const auto& c : cases) {
        ScratchFolder scratch;
        ASSERT_FALSE(scratch.Path().empty());
        for (const std::string& folder : c.folders) {
            std::filesystem::create_directories(scratch.Path() + folder);
        }
        ScopedEnv exe("ORVANT_EXE_DIR", scratch.Path() + "bin");
        EXPECT_EQ(platform::ProgramFilesFolder(), scratch.Path() + c.files) << c.name;
        EXPECT_EQ(platform::DefaultDataFolder(), scratch.Path() + c.files + "DefaultData/") << c.name;
        EXPECT_EQ(platform::SdkFolder(), scratch.Path() + c.sdk) << c.name;
    }
}

} // namespace
