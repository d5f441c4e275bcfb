// The device base: its profile store. The current profile file of the device's data folder, the
// shipped defaults, the macro library and the lighting lists, read into the kind's profile object under
// profileLock_.

#include "devices/NimbrelUSBDevice.h"

#include "devices/LightingLists.h"
#include "devices/SupportedDevices.h"
#include "profiles/BasicProfiledata.h"
#include "profiles/JsonFields.h"
#include "profiles/MacroLibrary.h"
#include "profiles/StorageHelpers.h"

#include <sys/stat.h>

#include <algorithm>

std::string CNimbrelUSBDevice::CurrentProfileFile() const
{
    return DataFolder() + GetProfileId() + ".Json";
}

CMacroLibrary CNimbrelUSBDevice::ReadMacroLibrary() const
{
    CMacroLibrary library;
    library.SetFolder(DataFolder());
    library.Load();
    return library;
}

LightingLists CNimbrelUSBDevice::LoadMacroAndLightingLists()
{
    const std::string folder = DataFolder();
    const CMacroLibrary library = ReadMacroLibrary();
    LightingLists lists = ReadLightingLists(readjsonFile(DefaultDataFolder() + kDefaultLightingFile),
                                            readjsonFile(folder + lightingListName_ + ".config"),
                                            std::max(GetDeviceIndex(), 0));
    std::lock_guard lock(profileLock_);
    macroNames_.clear();
    for (const CMacroLibrary::Entry& entry : library.Entries())
        macroNames_.push_back(entry.name);
    effectCodes_ = lists.effectCodes;
    lightingListNames_ = lists.customLightingNames;
    return lists;
}

std::vector<KeyAssignmentEntry> CNimbrelUSBDevice::GetKeyList() const
{
    std::lock_guard lock(profileLock_);
    return keyList_;
}

int CNimbrelUSBDevice::GetCurrentDeviceProfile() const
{
    std::lock_guard lock(profileLock_);
    return currentProfile_;
}

void CNimbrelUSBDevice::SetProfileId(std::string_view id)
{
    std::lock_guard lock(profileLock_);
    profileId_ = id;
}

std::string CNimbrelUSBDevice::GetProfileId() const
{
    std::lock_guard lock(profileLock_);
    return profileId_;
}

int CNimbrelUSBDevice::LoadCurrentProfile()
{
    if (!KindProfile())
        return 0;
    UpdateProfilePaths();
    const std::string path = GetProfilePath();
    {
        std::lock_guard lock(profileLock_);
        ReadProfileFile(path);
    }
    ApplyProfileLighting();
    return 1;
}

void CNimbrelUSBDevice::PruneMacroAssignments()
{
    CBasicProfiledata* profile = KindProfile();
    if (!profile || !kindData_.keysPlayMacros)
        return;
    LoadLists();
    const int macros = ReadMacroLibrary().Count();
    std::lock_guard lock(profileLock_);
    if (ResetUnplayableMacroKeys(keyList_, macros)) {
        profile->SetKeyList(keyList_);
        profile->Save();
    }
}

void CNimbrelUSBDevice::LoadDefaultProfile()
{
    CBasicProfiledata* profile = KindProfile();
    if (!profile)
        return;
    ResetProfileFile(*profile);
    LoadCurrentProfile();
    if (kindData_.commitsDefaultProfile)
        CommitProfile();
    PostToPage([](IDevicePage& page) { page.RefreshPage(); });
}

void CNimbrelUSBDevice::SetKeyNameMap(const KeyNameMap& map)
{
    std::lock_guard lock(profileLock_);
    keyNames_ = map;
}

void CNimbrelUSBDevice::UpdateProfilePaths()
{
    if (CBasicProfiledata* profile = KindProfile())
        PointProfileAtFiles(*profile);
}

std::string CNimbrelUSBDevice::GetProfilePath()
{
    return KindProfile() ? CurrentProfileFile() : std::string();
}

bool CNimbrelUSBDevice::CommitProfile()
{
    std::lock_guard lock(profileLock_);
    CBasicProfiledata* profile = KindProfile();
    if (!profile)
        return false;
    const bool saved = profile->Save();
    // What could not be saved is not kept as loaded: the next load reads the file again.
    loadedStamp_ = saved ? StampOf(profile->GetProfilePath()) : FileStamp{};
    if (!saved)
        loadedPath_.clear();
    return saved;
}

CNimbrelUSBDevice::FileStamp CNimbrelUSBDevice::StampOf(const std::string& path)
{
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) != 0)
        return {};
    return {static_cast<uint64_t>(info.st_ino), info.st_mtim.tv_sec, info.st_mtim.tv_nsec,
            static_cast<int64_t>(info.st_size)};
}

bool CNimbrelUSBDevice::IsProfileFileCurrent(const std::string& path) const
{
    const FileStamp stamp = StampOf(path);
    return path == loadedPath_ && stamp.size >= 0 && stamp == loadedStamp_;
}

void CNimbrelUSBDevice::NoteProfileRead(const std::string& path)
{
    loadedPath_ = path;
    loadedStamp_ = StampOf(path);
}

void CNimbrelUSBDevice::PointProfileAtFiles(CBasicProfiledata& profile)
{
    const std::string folder = DataFolder();
    std::lock_guard lock(profileLock_);
    profile.SetDefaultPath(DefaultDataFile());
    profile.SetProfilePath(folder + profileId_ + ".Json");
    profile.SetLightLibraryPath(folder + lightingListName_ + ".config");
    profile.SetEntryIndex(0);
}

void CNimbrelUSBDevice::ResetProfileFile(CBasicProfiledata& profile)
{
    PointProfileAtFiles(profile);
    const std::string path = CurrentProfileFile();
    std::lock_guard lock(profileLock_);
    const Json::Value defaults = readjsonFile(DefaultDataFile());
    profile.SaveEntryTo(profiles::json::Element(profiles::json::Member(defaults, "Device"), 0), path);
}

std::string CNimbrelUSBDevice::DataFolder() const
{
    return GetDeviceFolder(typeName_);
}

std::string CNimbrelUSBDevice::DefaultDataFolder() const
{
    return GetDefaultDataFolder();
}

std::string CNimbrelUSBDevice::DefaultDataFile() const
{
    return DefaultDataFolder() + typeName_ + ".Json";
}
