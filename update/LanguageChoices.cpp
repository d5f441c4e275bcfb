#include "update/LanguageChoices.h"

#include "profiles/JsonFields.h"
#include "profiles/StorageHelpers.h"

std::vector<LanguageEntry> ReadLanguageList(const std::string& defaultDataFolder)
{
    namespace json = profiles::json;
    std::vector<LanguageEntry> entries;
    const Json::Value document = readjsonFile(defaultDataFolder + "Language.config");
    const Json::Value& list = json::Member(document, "Language");
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
        LanguageEntry entry;
        entry.id = static_cast<uint32_t>(json::ToInteger(json::Member(list[i], "Language_ID")));
        entry.name = json::ToString(json::Member(list[i], "Language_name"));
        entry.file = json::ToString(json::Member(list[i], "Language_file"));
        entry.text = json::ToString(json::Member(list[i], "Language_text"));
        entries.push_back(std::move(entry));
    }
    return entries;
}

LanguageChoices ReadLanguageChoices(const std::string& defaultDataFolder)
{
    LanguageChoices choices;
    for (const LanguageEntry& entry : ReadLanguageList(defaultDataFolder)) {
        choices.names.push_back(entry.text);
    }
    choices.fromFile = !choices.names.empty();
    if (!choices.fromFile) {
        choices.names.push_back("English");
    }
    return choices;
}
