#include "devices/LightingLists.h"

#include "profiles/JsonFields.h"

namespace pj = profiles::json;

namespace {

// The entries of one model in a document's array by model index.
const Json::Value& ModelEntries(const Json::Value& document, const char* member, int modelIndex)
{
    return pj::Element(pj::Member(document, member), modelIndex);
}

std::vector<std::string> Names(const Json::Value& entries)
{
    std::vector<std::string> names;
    for (Json::ArrayIndex i = 0; entries.isArray() && i < entries.size(); ++i)
        names.push_back(pj::ToString(pj::Member(entries[i], "LightName")));
    return names;
}

} // namespace

LightingLists ReadLightingLists(const Json::Value& effects, const Json::Value& library, int modelIndex)
{
    LightingLists lists;
    const Json::Value& builtIn = ModelEntries(effects, "DefaultLightName", modelIndex);
    lists.effectNames = Names(builtIn);
    for (Json::ArrayIndex i = 0; builtIn.isArray() && i < builtIn.size(); ++i) {
        lists.effectVisible.push_back(pj::ToBool(pj::Member(builtIn[i], "visible")));
        lists.effectCodes.push_back(static_cast<int>(pj::ToInteger(pj::Member(builtIn[i], "value"))));
    }
    lists.areaEffectNames = Names(ModelEntries(effects, "AreaLightName", modelIndex));
    lists.customLightingNames = Names(ModelEntries(library, "LightInfo", modelIndex));
    return lists;
}
