#pragma once
// The language list "Language.config" in the default data folder: one entry per language the interface
// offers, in file order (an entry's position is its language index). The settings window offers the
// "Language_text" of each; without that file, or with no entry in it, it offers English alone.

#include <cstdint>
#include <string>
#include <vector>

// One entry of the list; members the file lacks are 0 or empty.
struct LanguageEntry
{
    uint32_t id = 0;  // "Language_ID": what the settings store keeps for the language
    std::string name; // "Language_name": the language's name for the skin library (a locale name)
    std::string file; // "Language_file": its language file, relative to the skin folder
    std::string text; // "Language_text": the language's own name, as the list shows it
};

// The entries; empty when the file is missing or damaged or holds none.
std::vector<LanguageEntry> ReadLanguageList(const std::string& defaultDataFolder);

struct LanguageChoices
{
    std::vector<std::string> names;
    bool fromFile = false; // false: the built-in English alone
};

LanguageChoices ReadLanguageChoices(const std::string& defaultDataFolder);
