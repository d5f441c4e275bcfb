#include "app/InterfaceLanguage.h"

#include "dui/ResourceManager.h"
#include "dui/ToolkitLanguage.h"
#include "platform/DebugOutput.h"

#include <cctype>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kSimplifiedChineseIndex = 0;
constexpr int kTraditionalChineseIndex = 2;
constexpr int kThaiIndex = 15;

// "de_DE.UTF-8@euro" -> "de_de"; '-' counts as '_'.
std::string LocaleKey(std::string_view locale)
{
    locale = locale.substr(0, locale.find_first_of(".@"));
    std::string key;
    for (char c : locale)
        key += c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string LanguagePart(std::string_view key)
{
    return std::string(key.substr(0, key.find('_')));
}

// The locale that names the language of messages, as the C library picks it.
std::string SystemLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "C";
}

} // namespace

CInterfaceLanguage::CInterfaceLanguage(std::string defaultDataFolder, platform::SettingsStore store,
                                       FontSetter setFont)
    : folder_(std::move(defaultDataFolder)), store_(std::move(store)), setFont_(std::move(setFont))
{
}

bool CInterfaceLanguage::LoadBaseLanguage()
{
    if (dui::CResourceManager::GetInstance()->LoadLanguage(kBaseFile))
        return true;
    platform::DebugPrintf("language: the English texts %s cannot be read\n", std::string(kBaseFile).c_str());
    return false;
}

int CInterfaceLanguage::IndexForLocale(const std::vector<LanguageEntry>& entries, std::string_view locale)
{
    std::string key = LocaleKey(locale);
    if (key.empty() || key == "c" || key == "posix")
        key = "en";
    for (size_t i = 0; i < entries.size(); ++i)
        if (LocaleKey(entries[i].name) == key)
            return static_cast<int>(i);
    const std::string language = LanguagePart(key);
    for (size_t i = 0; i < entries.size(); ++i)
        if (LanguagePart(LocaleKey(entries[i].name)) == language)
            return static_cast<int>(i);
    return -1;
}

int CInterfaceLanguage::ReadLanguageIndex() const
{
    const std::vector<LanguageEntry> entries = ReadLanguageList(folder_);
    const std::optional<uint32_t> id = store_.GetInt(kSettingsKey, kSettingsValue);
    if (!id) {
        const int index = IndexForLocale(entries, SystemLocale());
        return index < 0 ? 0 : index;
    }
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == *id)
            return static_cast<int>(i);
    return 0;
}

std::string_view CInterfaceLanguage::FaceFor(int index, int current)
{
    switch (index) {
    case kThaiIndex:
        return kThaiFace;
    case kSimplifiedChineseIndex:
        return kSimplifiedChineseFace;
    case kTraditionalChineseIndex:
        return kTraditionalChineseFace;
    default:
        break;
    }
    // The default face is set only when another face (or none yet) is in use.
    const bool ownFace = current == kThaiIndex || current == -1 || current == kTraditionalChineseIndex ||
                         current == kSimplifiedChineseIndex;
    return ownFace ? kDefaultFace : std::string_view();
}

bool CInterfaceLanguage::ApplyLanguage(int index)
{
    if (index == current_)
        return false;
    if (const std::string_view face = FaceFor(index, current_); !face.empty() && setFont_)
        setFont_(face);
    current_ = index;
    const std::vector<LanguageEntry> entries = ReadLanguageList(folder_);
    const LanguageEntry entry = index >= 0 && index < static_cast<int>(entries.size())
                                    ? entries[static_cast<size_t>(index)]
                                    : LanguageEntry{};
    dui::CResourceManager& resources = *dui::CResourceManager::GetInstance();
    LoadBaseLanguage();
    const bool loaded = !entry.file.empty() && resources.AddLanguage(entry.file);
    if (entry.file.empty()) {
        platform::DebugPrintf(
            "language %d: no such entry in Language.config; the interface stays in English\n", index);
    } else if (!loaded) {
        platform::DebugPrintf("language %d: %s cannot be read; the interface stays in English\n", index,
                              entry.file.c_str());
    }
    resources.SetLanguage(loaded ? entry.name : std::string("en"));
    resources.ReloadText();
    // The toolkit's file dialogs speak the same language (English where Qt has no translation).
    dui::UseToolkitLanguage(loaded ? entry.name : std::string("en"));
    // Only a language shown is remembered.
    if (loaded)
        StoreLanguage(entry.id);
    return true;
}

bool CInterfaceLanguage::StoreLanguage(uint32_t id)
{
    // The key is made when missing: no installer makes it on this system, and without it the choice
    // would be lost at every start.
    if (!store_.SetInt(kSettingsKey, kSettingsValue, id))
        return false;
    platform::DebugOutput("写成功！\n");
    return true;
}
