// The interface language against a scratch language list and skin: which entry starts, the faces a
// switch sets, texts laid over English, the stored choice, and the fallbacks to English when the list
// or a language file is missing or damaged.

#include "app/InterfaceLanguage.h"

#include "dui/PaintManager.h"
#include "dui/ResourceManager.h"
#include "platform/DebugOutput.h"
#include "platform/SettingsStore.h"

#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using orvant_test::ScopedEnv;
using orvant_test::ScratchFolder;

// Sixteen languages, as many as the font table knows: 0 simplified Chinese, 1 English, 2 traditional
// Chinese, 3 German, 15 Thai; the others share a file.
std::string SixteenLanguages()
{
    const char* names[] = {"zh_CN", "en", "zh_TW", "de", "ja", "ko", "fr", "es",
                           "pt_BR", "it", "ru",    "pl", "tr", "vi", "id", "th"};
    std::string list = R"({"Language": [)";
    for (int i = 0; i < 16; ++i) {
        // Index 0 reads lan_cn.xml, 1 lan_en.xml and 3 lan_de.xml; every other index, for example
        // 4, reads lan_other.xml, which has only "ok", so its "cancel" must come from English.
        const std::string file = i == 0   ? "lan_cn.xml"
                                 : i == 1 ? "lan_en.xml"
                                 : i == 3 ? "lan_de.xml"
                                          : "lan_other.xml";
        // Each Language_ID is 1000 plus the index, so the stored choice 1003 means index 3 and
        // 1015 means index 15. The raw string holds two backslashes, which JSON reads as one.
        list += (i ? "," : "") + std::string(R"({"Language_ID": )") + std::to_string(1000 + i) +
                R"(, "Language_name": ")" + names[i] + R"(", "Language_file": "Language\\)" + file +
                R"(", "Language_text": "L)" + std::to_string(i) + "\"}";
    }
    return list + "]}";
}

class InterfaceLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(data_.Path().empty());
        // The language files sit in a Language folder under the skin path, the resource path set
        // below.
        std::filesystem::create_directories(skin_.Path() + "Language");
        skin_.Write("Language/lan_en.xml", R"(<Language><Text id="ok" value="OK"/>)"
                                           R"(<Text id="cancel" value="Cancel"/></Language>)");
        skin_.Write("Language/lan_cn.xml", R"(<Language><Text id="ok" value="确定"/>)"
                                           R"(<Text id="cancel" value="取消"/></Language>)");
        // German lacks "cancel": English shows through.
        skin_.Write("Language/lan_de.xml", R"x(<Language><Text id="ok" value="OK (de)"/></Language>)x");
        skin_.Write("Language/lan_other.xml", R"(<Language><Text id="ok" value="other"/></Language>)");
        data_.Write("Language.config", SixteenLanguages());
        // The resource path is global, so TearDown restores the saved one.
        savedPath_ = dui::CPaintManagerUI::GetResourcePath();
        dui::CPaintManagerUI::SetResourcePath(skin_.Path());
    }
    void TearDown() override
    {
        // The text map belongs to the shared resource manager and would otherwise carry one test's
        // texts into the next.
        dui::CResourceManager::GetInstance()->ResetTextMap();
        dui::CPaintManagerUI::SetResourcePath(savedPath_);
    }

    CInterfaceLanguage Make()
    {
        // The callback records every face a switch sets, so a test can count switches through
        // faces_.
        return CInterfaceLanguage(data_.Path(), store_,
                                  [this](std::string_view face) { faces_.emplace_back(face); });
    }
    static std::string Text(const char* key) { return dui::CResourceManager::GetInstance()->GetText(key); }

    ScratchFolder data_;
    ScratchFolder skin_;
    ScratchFolder config_;
    platform::SettingsStore store_{config_.Path() + "settings.ini"};
    // Fixes the locale so the host's locale cannot choose the first language; "C.UTF-8" maps to
    // English (index 1) in the locale cases below.
    ScopedEnv locale_{"LC_ALL", "C.UTF-8"};
    std::vector<std::string> faces_;
    std::string savedPath_;
};

TEST_F(InterfaceLanguageTest, EachSwitchSetsTheFaceOfItsLanguageOrKeepsTheDefaultFace)
{
    struct Case
    {
        int index;
        int current;
        std::string_view face;
    };
    // The face depends on both languages: leaving Thai or a Chinese language for German gives the
    // default face back, while German to index 4, or index 4 to English, gives an empty face.
    for (const Case& c :
         {Case{0, -1, CInterfaceLanguage::kSimplifiedChineseFace},
          Case{1, -1, CInterfaceLanguage::kDefaultFace},
          Case{2, 1, CInterfaceLanguage::kTraditionalChineseFace}, Case{15, 3, CInterfaceLanguage::kThaiFace},
          Case{3, 15, CInterfaceLanguage::kDefaultFace}, Case{3, 0, CInterfaceLanguage::kDefaultFace},
          Case{3, 2, CInterfaceLanguage::kDefaultFace}, Case{4, 3, {}}, Case{1, 4, {}}}) {
        SCOPED_TRACE(std::to_string(c.current) + " -> " + std::to_string(c.index));
        EXPECT_EQ(CInterfaceLanguage::FaceFor(c.index, c.current), c.face);
    }
}

TEST_F(InterfaceLanguageTest, TheSystemLocaleNamesTheFirstLanguageWhenNoneIsStored)
{
    const std::vector<LanguageEntry> entries = ReadLanguageList(data_.Path());
    struct Case
    {
        const char* locale;
        int index;
    };
    // Only the language part has to match: "zh_HK" falls to simplified Chinese (0) and "pt_PT" to
    // "pt_BR" (8); "C", "POSIX" and an English locale with a modifier give English, and Swedish,
    // which the list lacks, gives -1.
    for (const Case& c :
         {Case{"de_DE.UTF-8", 3}, Case{"zh_TW.UTF-8", 2}, Case{"zh_CN", 0}, Case{"zh_HK.UTF-8", 0},
          Case{"pt-BR", 8}, Case{"pt_PT.UTF-8", 8}, Case{"C", 1}, Case{"POSIX", 1}, Case{"C.UTF-8", 1},
          Case{"en_GB.UTF-8@euro", 1}, Case{"sv_SE.UTF-8", -1}}) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(CInterfaceLanguage::IndexForLocale(entries, c.locale), c.index);
    }
    ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(Make().ReadLanguageIndex(), 3);
    // The inner ScopedEnv overrides the German one, and the -1 for Swedish becomes index 0.
    ScopedEnv swedish("LC_ALL", "sv_SE.UTF-8");
    EXPECT_EQ(Make().ReadLanguageIndex(), 0) << "a language the list lacks: the first entry";
}

TEST_F(InterfaceLanguageTest, AStoredChoiceStartsAndAnUnknownOneStartsTheFirstLanguage)
{
    ASSERT_TRUE(store_.SetInt(CInterfaceLanguage::kSettingsKey, CInterfaceLanguage::kSettingsValue, 1015));
    EXPECT_EQ(Make().ReadLanguageIndex(), 15);
    // 77 matches no Language_ID in the list.
    ASSERT_TRUE(store_.SetInt(CInterfaceLanguage::kSettingsKey, CInterfaceLanguage::kSettingsValue, 77));
    EXPECT_EQ(Make().ReadLanguageIndex(), 0);
}

TEST_F(InterfaceLanguageTest, ALanguageLiesOverEnglishAndIsThereAfterARestart)
{
    platform::DebugCapture debug;
    CInterfaceLanguage language = Make();
    // English is loaded first, so ApplyLanguage lays German over it and keys German lacks keep
    // their English text.
    ASSERT_TRUE(language.LoadBaseLanguage());
    ASSERT_TRUE(language.ApplyLanguage(3));
    EXPECT_EQ(Text("ok"), "OK (de)");
    EXPECT_EQ(Text("cancel"), "Cancel") << "a key German lacks shows its English text";
    EXPECT_EQ(dui::CResourceManager::GetInstance()->GetLanguage(), "de");
    EXPECT_EQ(store_.GetInt(CInterfaceLanguage::kSettingsKey, CInterfaceLanguage::kSettingsValue), 1003u);
    EXPECT_NE(debug.Text().find("写成功！"), std::string::npos);
    // Exactly one face is recorded, the default face, for the first switch.
    EXPECT_EQ(faces_, std::vector<std::string>{std::string(CInterfaceLanguage::kDefaultFace)});

    EXPECT_FALSE(language.ApplyLanguage(3)) << "the current language again changes nothing";
    ASSERT_TRUE(language.ApplyLanguage(0));
    EXPECT_EQ(Text("cancel"), "取消");
    ASSERT_TRUE(language.ApplyLanguage(4));
    // Index 4's file lacks "cancel", yet English shows, not Chinese, so each switch rebuilds the
    // texts from English.
    EXPECT_EQ(Text("cancel"), "Cancel") << "no Chinese text is left over";
    // Three faces: one for each switch that returned true (3, 0 and 4), none for the repeated 3.
    EXPECT_EQ(faces_.size(), 3u);
    EXPECT_EQ(Make().ReadLanguageIndex(), 4) << "the next start";
}

TEST_F(InterfaceLanguageTest, AMissingOrDamagedListOrFileLeavesEnglish)
{
    struct Case
    {
        const char* name;
        std::string list; // empty: no list file
        std::string debugLine;
    };
    const std::string missingFile =
        R"({"Language": [{"Language_ID": 5, "Language_name": "xx", "Language_file": "Language\\gone.xml"}]})";
    for (const Case& c :
         {Case{"no list", "", "no such entry"}, Case{"damaged list", "{\"Language\": [", "no such entry"},
          Case{"missing file", missingFile, "gone.xml cannot be read"}}) {
        SCOPED_TRACE(c.name);
        // The list is removed every round so a previous case's file cannot remain; an empty list
        // string leaves no file.
        std::filesystem::remove(data_.Path() + "Language.config");
        if (!c.list.empty())
            data_.Write("Language.config", c.list);
        platform::DebugCapture debug;
        CInterfaceLanguage language = Make();
        // Chinese is loaded beforehand so the test shows ApplyLanguage replacing it with English.
        dui::CResourceManager::GetInstance()->LoadLanguage("Language/lan_cn.xml");
        EXPECT_EQ(language.ReadLanguageIndex(), 0);
        ASSERT_TRUE(language.ApplyLanguage(0));
        EXPECT_EQ(Text("ok"), "OK");
        EXPECT_EQ(Text("cancel"), "Cancel");
        EXPECT_NE(debug.Text().find(c.debugLine), std::string::npos) << debug.Text();
        // GetInt yields a false value when nothing is stored under the key.
        EXPECT_FALSE(store_.GetInt(CInterfaceLanguage::kSettingsKey, CInterfaceLanguage::kSettingsValue))
            << "a language that could not be found is not remembered";
    }
}

} // namespace
