#include "audio/AudioStyleFile.h"

#include "profiles/JsonFields.h"
#include "profiles/StorageHelpers.h"

namespace {

constexpr const char* kRootMember = "Device";
constexpr const char* kRecordMember = "AudioLightInfo";

// The style root of a document: its "Device" member, or null.
Json::Value RootOf(const Json::Value& document)
{
    return profiles::json::Member(document, kRootMember);
}

} // namespace

std::string CAudioStyleFile::DefaultPath()
{
    return GetDefaultDataFolder() + kFileName;
}

std::string CAudioStyleFile::UserPath()
{
    return GetProductDataFolder() + kFileName;
}

void CAudioStyleFile::Load()
{
    userPath_ = UserPath();
    const Json::Value user = readjsonFile(userPath_);
    root_ = RootOf(user);
    if (root_.isNull()) {
        if (IsDamagedDocument(userPath_, user)) {
            KeepDamagedCopy(userPath_);
        }
        root_ = SeedFromDefault();
    }
}

AudioLightInfo CAudioStyleFile::LoadAudioLightInfo()
{
    current_ = AudioLightInfo::FromJson(profiles::json::Member(root_, kRecordMember));
    return current_;
}

void CAudioStyleFile::SaveAudioLightInfo(const AudioLightInfo& info)
{
    current_ = info;
    profiles::json::MemberSlot(root_, kRecordMember) = info.ToJson();
}

void CAudioStyleFile::WriteAudioFile()
{
    if (userPath_.empty()) {
        userPath_ = UserPath();
    }
    Json::Value document = readjsonFile(userPath_);
    profiles::json::MemberSlot(document, kRootMember) = root_;
    writejsonFile(userPath_, document);
}

void CAudioStyleFile::Reset()
{
    if (userPath_.empty()) {
        userPath_ = UserPath();
    }
    root_ = SeedFromDefault();
    LoadAudioLightInfo();
}

Json::Value CAudioStyleFile::SeedFromDefault()
{
    const Json::Value defaults = readjsonFile(DefaultPath());
    if (!defaults.isNull()) {
        writejsonFile(userPath_, defaults);
    }
    return RootOf(defaults);
}
