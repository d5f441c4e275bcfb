// The shipped language files against the shipped layouts and the code: every language of
// "Language.config" has its file, every file carries exactly the English file's keys, and every text a
// layout or the code shows through the language table is a key of the English file. A failure names the
// layout (or language) and the key, so a new layout's plain texts are found at once.

#include "app/AboutWnd.h"
#include "app/MainWnd.h"
#include "panels/KeyFunctionTables.h"
#include "profiles/StorageHelpers.h"
#include "update/LanguageChoices.h"
#include "update/SetWnd.h"
#include "update/UpdateTarget.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = ORVANT_SOURCE_DIR;
const fs::path kSkin = kSource / "skin";

using Texts = std::map<std::string, std::string>;

// The texts of a language file; nullopt when it cannot be read or parsed.
std::optional<Texts> ReadLanguageFile(const fs::path& path, std::string& error)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot be read";
        return std::nullopt;
    }
    QXmlStreamReader xml(file.readAll());
    Texts texts;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Text"))
            continue;
        const std::string id = xml.attributes().value("id").toString().toStdString();
        if (!texts.emplace(id, xml.attributes().value("value").toString().toStdString()).second)
            error += "key " + id + " stands twice; ";
    }
    if (xml.hasError()) {
        error = xml.errorString().toStdString();
        return std::nullopt;
    }
    return texts;
}

fs::path LanguagePath(const std::string& file)
{
    std::string relative = file;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return kSkin / relative;
}

const Texts& English()
{
    static const Texts english = [] {
        std::string error;
        return ReadLanguageFile(kSkin / "Language" / "lan_en.xml", error).value_or(Texts{});
    }();
    return english;
}

// One text a layout shows through the language table.
struct LayoutText
{
    std::string layout;
    std::string control;
    std::string attribute;
    std::string value;
};

bool HasLetter(const std::string& text)
{
    const QString s = QString::fromStdString(text);
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

// Calls `visit` with every element of every layout: the layout's path below the skin, the element.
template <typename Visit>
void ForEachLayoutElement(Visit visit)
{
    for (const auto& entry : fs::recursive_directory_iterator(kSkin / "XML")) {
        if (entry.path().extension() != ".xml")
            continue;
        QFile file(QString::fromStdString(entry.path().string()));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(file.readAll());
        const std::string layout = fs::relative(entry.path(), kSkin).string();
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement)
                visit(layout, xml);
    }
}

// The texts and tool tips of every layout that go through the language table: those of controls whose
// resource-text flag is on and that hold a letter. The legends printed on the keyboard's keys (the text of
// a key button "key_N") are shown as they are.
std::vector<LayoutText> LayoutTexts()
{
    std::vector<LayoutText> texts;
    ForEachLayoutElement([&](const std::string& layout, const QXmlStreamReader& xml) {
        const auto attrs = xml.attributes();
        if (attrs.value("resourcetext") == QLatin1String("false"))
            return;
        const std::string name = attrs.value("name").toString().toStdString();
        const bool keyLegend = xml.name() == QLatin1String("DeviceKeyButton") && name.rfind("key_", 0) == 0;
        for (const char* attribute : {"text", "tooltip", "accname"}) {
            const std::string value = attrs.value(attribute).toString().toStdString();
            if (value.empty() || !HasLetter(value) || (keyLegend && std::string(attribute) == "text"))
                continue;
            texts.push_back({layout, name, attribute, value});
        }
    });
    return texts;
}

std::string ReadSource(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LanguageFilesTest, EveryListedLanguageHasAReadableFileOfItsOwn)
{
    const std::vector<LanguageEntry> entries = ReadLanguageList((kSource / "DefaultData").string() + "/");
    ASSERT_GE(entries.size(), 2u);
    ASSERT_FALSE(English().empty()) << "skin/Language/lan_en.xml";
    std::set<uint32_t> ids;
    std::set<std::string> files;
    for (const LanguageEntry& entry : entries) {
        SCOPED_TRACE(entry.text);
        EXPECT_FALSE(entry.name.empty());
        EXPECT_FALSE(entry.text.empty());
        EXPECT_TRUE(ids.insert(entry.id).second) << "id " << entry.id << " stands twice";
        EXPECT_TRUE(files.insert(entry.file).second) << entry.file << " stands twice";
        std::string error;
        EXPECT_TRUE(ReadLanguageFile(LanguagePath(entry.file), error)) << entry.file << ": " << error;
        EXPECT_EQ(error, "") << entry.file;
    }
}

TEST(LanguageFilesTest, EveryLanguageHasTheEnglishKeysTranslated)
{
    for (const LanguageEntry& entry : ReadLanguageList((kSource / "DefaultData").string() + "/")) {
        std::string error;
        const std::optional<Texts> texts = ReadLanguageFile(LanguagePath(entry.file), error);
        if (!texts)
            continue; // the test above names it
        std::vector<std::string> missing, extra, empty;
        for (const auto& [key, english] : English())
            if (!texts->count(key))
                missing.push_back(key);
        for (const auto& [key, text] : *texts) {
            if (!English().count(key))
                extra.push_back(key);
            if (text.empty())
                empty.push_back(key);
        }
        const auto join = [](const std::vector<std::string>& keys) {
            std::string all;
            for (const std::string& key : keys)
                all += "\n    " + key;
            return all;
        };
        EXPECT_TRUE(missing.empty()) << entry.file << " lacks " << missing.size()
                                     << " keys:" << join(missing);
        EXPECT_TRUE(extra.empty()) << entry.file << " has keys the English file lacks:" << join(extra);
        EXPECT_TRUE(empty.empty()) << entry.file << " has empty texts:" << join(empty);
    }
}

TEST(LanguageFilesTest, EveryLayoutTextIsALanguageKey)
{
    std::vector<LayoutText> texts = LayoutTexts();
    ASSERT_FALSE(texts.empty());
    std::string failures;
    for (const LayoutText& t : texts)
        if (!English().count(t.value))
            failures += "\n  " + t.layout + ": \"" + t.control + "\" " + t.attribute + "=\"" + t.value + "\"";
    EXPECT_TRUE(failures.empty())
        << "layout texts that are not keys of skin/Language/lan_en.xml (add the key to every language "
           "file, or mark a text that is not translated resourcetext=\"false\"):"
        << failures;
}

TEST(LanguageFilesTest, EveryKeyTheCodeShowsIsALanguageKey)
{
    std::set<std::string> keys;
    // Message keys and the lighting panel's direction texts named in the code.
    const std::regex messageKey("\"(message_text_[A-Za-z0-9_]+|light_set_[a-z_]+_text)\"");
    // The texts the pages and panels compose, each a key with the English shown while a file lacks it,
    // and the keys of the macro rows and the key caption.
    const std::regex composedKey("(?:PanelText|PageText) k[A-Za-z]+\\{\"([A-Za-z0-9_]+)\"|"
                                 "\"(macro_event_[a-z]+|key_caption_text)\"");
    for (const char* folder : {"app", "panels", "devices", "audio", "update"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            const std::string text = ReadSource(entry.path());
            for (const std::regex* pattern : {&messageKey, &composedKey})
                for (auto it = std::sregex_iterator(text.begin(), text.end(), *pattern);
                     it != std::sregex_iterator(); ++it)
                    keys.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
        }
    }
    ASSERT_FALSE(keys.empty());
    // Texts the windows show through the language table.
    for (std::string_view key :
         {CMainWnd::kRecordOpenFailedText, CMainWnd::kLightControlledText, CMainWnd::kLightReleasedText,
          CSetWnd::kUpdateFailedText, CAboutWnd::kVersionKey})
        keys.insert(std::string(key));
    // The update list's row names, one for each update target.
    for (const UpdateTarget& target : BuiltInUpdateTargets())
        keys.insert("update_name_" + target.displayName);
    // The lighting effects' names, which the lighting panel shows as keys.
    const Json::Value effects = readjsonFile((kSource / "DefaultData" / "default_light.json").string());
    for (const char* list : {"DefaultLightName", "AreaLightName"})
        for (const Json::Value& model : effects[list])
            for (const Json::Value& effect : model)
                keys.insert(effect["LightName"].asString());
    // The names of the key tables.
    for (const KeyboardKeyRow& row : keytables::KeyboardKeys())
        keys.insert(std::string(row.name));
    for (const MouseButtonRow& row : keytables::MacroMouseButtons())
        keys.insert(std::string(row.name));
    std::string failures;
    for (const std::string& key : keys)
        if (!English().count(key))
            failures += "\n  " + key;
    EXPECT_TRUE(failures.empty()) << "keys the code shows that lan_en.xml lacks:" << failures;
}

// The choices of one option group (a page's function tabs, a row of presets) are told apart by their
// texts alone: no two of a group may read the same in any language.
TEST(LanguageFilesTest, TheOptionsOfAGroupReadDifferentlyInEveryLanguage)
{
    // Layout and group -> the keys of the group's options.
    std::map<std::string, std::vector<std::string>> groups;
    ForEachLayoutElement([&](const std::string& layout, const QXmlStreamReader& xml) {
        const std::string group = xml.attributes().value("group").toString().toStdString();
        const std::string text = xml.attributes().value("text").toString().toStdString();
        if (!group.empty() && English().count(text))
            groups[layout + " " + group].push_back(text);
    });
    ASSERT_TRUE(groups.count("XML/DeviceXml/hs6533device.xml hs_function_tab"));
    std::string failures;
    for (const LanguageEntry& entry : ReadLanguageList((kSource / "DefaultData").string() + "/")) {
        std::string error;
        const std::optional<Texts> texts = ReadLanguageFile(LanguagePath(entry.file), error);
        if (!texts)
            continue; // the first test names it
        for (const auto& [group, keys] : groups) {
            std::map<std::string, std::string> seen; // text -> the key that showed it first
            for (const std::string& key : keys) {
                const auto text = texts->find(key);
                const std::string shown = text == texts->end() ? English().at(key) : text->second;
                const auto [first, added] = seen.emplace(shown, key);
                if (!added && first->second != key)
                    failures += "\n  " + entry.file + ", " + group + ": " + first->second + " and " + key +
                                " both read \"" + shown + "\"";
            }
        }
    }
    EXPECT_TRUE(failures.empty()) << "options of one group that cannot be told apart:" << failures;
}

} // namespace
