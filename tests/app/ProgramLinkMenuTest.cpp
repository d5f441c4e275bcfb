// The link and unlink menus' layouts: every program an item named after it (so that a click needs
// nothing else), names and texts that would break the layout escaped, icons where an application has
// one, the applications in a sub-menu, and the lengths kept.

#include "app/ProgramLinkCommands.h"

#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One MenuElement's name, text and foreimage attributes, with an absent attribute read as an empty
// string, and its depth among enclosing MenuElements.
struct Element
{
    std::string name, text, foreimage;
    int depth;
};

// Walks the XML in document order and records every MenuElement start tag. Depth counts only
// MenuElements still open, so top-level items get 0 and the applications sub-menu's children get
// 1.
std::vector<Element> MenuElements(const std::string& xml)
{
    std::vector<Element> elements;
    QXmlStreamReader reader(QString::fromStdString(xml));
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QStringLiteral("MenuElement")) {
            const auto a = reader.attributes();
            elements.push_back({a.value("name").toString().toStdString(),
                                a.value("text").toString().toStdString(),
                                a.value("foreimage").toString().toStdString(), depth});
            ++depth;
        } else if (reader.isEndElement() && reader.name() == QStringLiteral("MenuElement")) {
            --depth;
        }
    }
    // A parse error fails the test and prints the XML. A name left unescaped would surface here,
    // and the elements read before the error are still returned.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << xml;
    return elements;
}

TEST(ProgramLinkMenuTest, LinkMenuListsRunningProgramsAndApplications)
{
    // The second name holds all five XML special characters and must come back unchanged in both
    // name and text.
    const std::vector<RunningProgram> running = {{"steam", ""}, {"a\"b<&>'", ""}, {"xterm", ""}};
    const std::vector<DesktopApp> apps = {{"Steam & Co", "steam", "/icons/steam&co.png"},
                                          {"Term", "xterm", "/icons/it's.png"}};
    // Expected order: the three running programs, the applications entry, then its two children.
    const std::vector<Element> items = MenuElements(CProgramLinkCommands::LinkMenuXml(running, apps));
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].name, "link_program:steam");
    // "steam" is running and matches the application whose second field is "steam", so it takes
    // that icon, with the "&" kept.
    EXPECT_EQ(items[0].foreimage, "file='/icons/steam&co.png' dest='8,4,28,24'")
        << "a running program shows its application's icon";
    EXPECT_EQ(items[1].name, "link_program:a\"b<&>'");
    EXPECT_EQ(items[1].text, "a\"b<&>'");
    EXPECT_EQ(items[1].foreimage, "");
    EXPECT_EQ(items[2].foreimage, "") << "a file name with an apostrophe cannot be described: no icon";
    EXPECT_EQ(items[3].name, "link_applications");
    EXPECT_EQ(items[3].text, "applications_menu");
    EXPECT_EQ(items[4].depth, 1);
    EXPECT_EQ(items[4].text, "Steam & Co");
    EXPECT_EQ(items[5].name, "link_program:xterm");

    // A hundred running programs and no applications give exactly kMaxRunning elements in the
    // whole menu.
    std::vector<RunningProgram> many(100, {"p", ""});
    EXPECT_EQ(MenuElements(CProgramLinkCommands::LinkMenuXml(many, {})).size(),
              CProgramLinkCommands::kMaxRunning);
}

TEST(ProgramLinkMenuTest, UnlinkMenuListsTheProfilesPrograms)
{
    const std::vector<Element> items = MenuElements(CProgramLinkCommands::UnlinkMenuXml({"xev", "my game"}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "unlink_program:xev");
    EXPECT_EQ(items[1].name, "unlink_program:my game");
}

} // namespace
