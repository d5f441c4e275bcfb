// The toolkit's own texts (its file dialog's) follow the interface's language: Chinese after a switch to
// Chinese, English again after a switch to English; a language Qt has no translation for leaves English.

#include "dui/ToolkitLanguage.h"
#include "dui/testing/UiTestHarness.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

QString LookIn()
{
    return QCoreApplication::translate("QFileDialog", "Look in:");
}

TEST(ToolkitLanguageTest, TheFileDialogsTextsFollowTheInterfacesLanguage)
{
    dui::testing::EnsureApplication();
    const struct
    {
        const char* locale;
        bool translated;
    } kCases[] = {
        {"zh_CN", true},  {"en", false}, {"zh_TW", true}, {"pt_BR", true},
        {"xx_YY", false}, {"de", true},  {"", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(dui::UseToolkitLanguage(c.locale), c.translated);
        EXPECT_EQ(LookIn() != "Look in:", c.translated) << LookIn().toStdString();
    }
}

} // namespace
