#pragma once
// The languages the settings window offers: the "Language_text" of each entry of "Language.config" in
// the default data folder, in file order (an entry's position is its language index). Without that
// file, or with no entry in it, the program offers English alone.

#include <string>
#include <vector>

struct LanguageChoices
{
    std::vector<std::string> names;
    bool fromFile = false; // false: the built-in English alone
};

LanguageChoices ReadLanguageChoices(const std::string& defaultDataFolder);
