#pragma once
// CInterfaceLanguage: the language the interface shows. The languages are the entries of
// "Language.config" in the default data folder (an entry's position is its language index); the choice is
// kept in the settings store as the entry's "Language_ID". The English file is the base every language is
// laid over, so a key a language file lacks, a missing file or a damaged list leaves English texts (each
// with a debug line), never empty labels.
//
// Each language also names the face the interface is drawn with; the owner is told through setFont.
//
// UI thread only.

#include "platform/SettingsStore.h"
#include "update/LanguageChoices.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CInterfaceLanguage
{
public:
    static constexpr std::string_view kSettingsKey = "SOFTWARE\\ORVANT X80 PRO";
    static constexpr std::string_view kSettingsValue = "LANGUAGE";
    // The English texts, relative to the skin folder.
    static constexpr std::string_view kBaseFile = "Language\\lan_en.xml";
    // Faces by language index: Thai, simplified Chinese, traditional Chinese; every other language is
    // drawn with the default face.
    static constexpr std::string_view kThaiFace = "Noto Sans Thai";
    static constexpr std::string_view kSimplifiedChineseFace = "汉仪菱心体简";
    static constexpr std::string_view kTraditionalChineseFace = "Noto Sans CJK TC Regular";
    static constexpr std::string_view kDefaultFace = "Verdana Unicode MS";

    using FontSetter = std::function<void(std::string_view face)>;

    CInterfaceLanguage(std::string defaultDataFolder, platform::SettingsStore store, FontSetter setFont);

    // Loads the English base texts; false when the file cannot be read (keys then show as they are).
    bool LoadBaseLanguage();
    // The index to start with: the entry whose id the store keeps. With nothing stored, the entry of the
    // system's language (LC_ALL, LC_MESSAGES, LANG; the C locale counts as English), else 0. 0 also when
    // the stored id names no entry.
    int ReadLanguageIndex() const;
    // Switches to the language at index: its face (when it differs from the current one), its texts over
    // the English base, the choice stored. False when index is the current one already (nothing done).
    bool ApplyLanguage(int index);
    // Keeps the id in the settings store; false when it could not be written.
    bool StoreLanguage(uint32_t id);
    int CurrentIndex() const { return current_; }

    // The face to set when the language index changes from current to index; empty: the face stays.
    static std::string_view FaceFor(int index, int current);
    // The index of the entry for a locale name ("de_DE.UTF-8", "zh_TW", "C"); -1 when none.
    static int IndexForLocale(const std::vector<LanguageEntry>& entries, std::string_view locale);

private:
    std::string folder_;
    platform::SettingsStore store_;
    FontSetter setFont_;
    int current_ = -1;
};
