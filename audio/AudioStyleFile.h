#pragma once
// CAudioStyleFile: the user's audio-lighting styles in "AudioFile.json". The default copy ships in
// DefaultData beside the executable; the user copy lives in the product data folder. The file's
// top-level "Device" object is the style root; its "AudioLightInfo" member is the record. Other
// top-level members of the user copy stay as they are when it is rewritten.
//
// A missing, unreadable or damaged user copy (or one without "Device") is replaced by the default copy
// (a damaged one is kept aside as ".damaged" first). Without a default copy either the root stays null,
// the fresh record is used, and a later write creates the user copy with "Device" only.
//
// UI thread only.

#include "audio/AudioLightInfo.h"

#include <json/value.h>

#include <string>

class CAudioStyleFile
{
public:
    static constexpr const char* kFileName = "AudioFile.json";

    // The default copy's path: DefaultData beside the executable.
    static std::string DefaultPath();
    // The user copy's path (the product folder is created when missing).
    static std::string UserPath();

    // Loads the style root from the user copy, seeding it from the default copy when needed.
    void Load();
    // The record in the style root (a fresh one when there is none), made the current style.
    AudioLightInfo LoadAudioLightInfo();
    // Makes the record the current style and puts it into the style root.
    void SaveAudioLightInfo(const AudioLightInfo& info);
    // Rewrites the user copy with the style root as its "Device" member.
    void WriteAudioFile();
    // Replaces the user copy by the default copy and reloads the current style from it.
    void Reset();

    const AudioLightInfo& Current() const { return current_; }
    const Json::Value& StyleRoot() const { return root_; }

private:
    // Writes the default copy to the user path and answers its "Device" member.
    Json::Value SeedFromDefault();

    Json::Value root_;
    std::string userPath_;
    AudioLightInfo current_;
};
