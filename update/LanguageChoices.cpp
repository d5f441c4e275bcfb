#include "update/LanguageChoices.h"

#include "profiles/JsonFields.h"
#include "profiles/StorageHelpers.h"

LanguageChoices ReadLanguageChoices(const std::string& defaultDataFolder)
{
    LanguageChoices choices;
    const Json::Value document = readjsonFile(defaultDataFolder + "Language.config");
    const Json::Value& list = profiles::json::Member(document, "Language");
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
        choices.names.push_back(profiles::json::ToString(profiles::json::Member(list[i], "Language_text")));
    }
    choices.fromFile = !choices.names.empty();
    if (!choices.fromFile) {
        choices.names.push_back("English");
    }
    return choices;
}
