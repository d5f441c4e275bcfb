#pragma once
// The lists a device page offers for its lighting, read from the shipped and the user's files: the
// built-in effects ("default_light.json": "DefaultLightName" with name, visibility and the device's
// effect code; "AreaLightName" with names), each an array by model index, and the user's custom
// lighting of the light library ("LightInfo": "LightName", by model index). A missing or damaged file,
// or a model index it lacks, gives empty lists.

#include <json/value.h>

#include <string>
#include <vector>

// The shipped defaults' file of the built-in effects, in the default data folder.
inline constexpr const char* kDefaultLightingFile = "default_light.json";

struct LightingLists
{
    std::vector<std::string> effectNames;
    std::vector<bool> effectVisible;
    std::vector<int> effectCodes; // the device's code of each mode index
    std::vector<std::string> areaEffectNames;
    std::vector<std::string> customLightingNames;
};

// effects: the "default_light.json" document; library: the light library document.
LightingLists ReadLightingLists(const Json::Value& effects, const Json::Value& library, int modelIndex);
