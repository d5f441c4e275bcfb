// Switching the language of the running main window: the window's texts, the device pages' texts and
// the texts the pages compose change at once, the choice is stored, and the next start shows it.

#include "app/InterfaceLanguage.h"
#include "dui/Control.h"
#include "dui/PaintManager.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"

#include "tests/app/MainWndFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

constexpr int kChinese = 0;
constexpr int kEnglish = 1;

class LanguageSwitchTest : public orvant_test::MainWndFixture
{
protected:
    std::string Shown(const char* name)
    {
        dui::CControlUI* control = wnd_->FindControl(name);
        return control ? control->GetText() : "<" + std::string(name) + " missing>";
    }
    // A label of the toolkit's file dialog, as the dialog would show it now.
    static std::string FileDialogText()
    {
        return QCoreApplication::translate("QFileDialog", "Look in:").toStdString();
    }
    // Texts of the main window, of the keyboard page and one its page composes.
    std::vector<std::string> Texts()
    {
        return {Shown("nodevice_title"), Shown("deng_Op_tab"), Shown("kb_device_profile_label")};
    }
};

TEST_F(LanguageSwitchTest, TheSettingsMessageSwitchesEveryTextAndTheChoiceIsStored)
{
    EXPECT_EQ(wnd_->LanguageIndex(), kEnglish);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"No device connected", "Lighting", "Onboard profile 1"}));

    wnd_->SendMessage(UM_LANGUAGE_CHANGED, kChinese, 0);
    EXPECT_EQ(wnd_->LanguageIndex(), kChinese);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"未连接设备", "灯光", "板载配置 1"}));
    EXPECT_NE(FileDialogText(), "Look in:") << "the toolkit's file dialog follows the language";
    EXPECT_EQ(platform::SettingsStore().GetInt(CInterfaceLanguage::kSettingsKey,
                                               CInterfaceLanguage::kSettingsValue),
              2052u);
    // Fonts: the layout's table in the Chinese face's stand-in.
    const dui::TFontInfo font = wnd_->GetPaintManagerUI().GetFontInfo(1);
    EXPECT_EQ(font.sFontName, "Noto Sans CJK SC");
    EXPECT_TRUE(font.bBold);

    wnd_->SendMessage(UM_LANGUAGE_CHANGED, kEnglish, 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"No device connected", "Lighting", "Onboard profile 1"}));
    EXPECT_EQ(wnd_->GetPaintManagerUI().GetFontInfo(1).sFontName, "Noto Sans");
    EXPECT_EQ(FileDialogText(), "Look in:");
}

// A start with Chinese stored.
class StoredLanguageTest : public LanguageSwitchTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::SettingsStore().SetInt(CInterfaceLanguage::kSettingsKey,
                                                     CInterfaceLanguage::kSettingsValue, 2052));
        LanguageSwitchTest::SetUp();
    }
};

TEST_F(StoredLanguageTest, TheStoredLanguageIsThereAfterARestart)
{
    EXPECT_EQ(wnd_->LanguageIndex(), kChinese);
    EXPECT_EQ(Shown("nodevice_title"), "未连接设备");
    EXPECT_EQ(Shown("deng_Op_tab"), "灯光");
}

} // namespace
