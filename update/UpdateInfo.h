#pragma once
// UpdateInfo: the answer of the update service for one target, and the model of one row of the
// settings window's update list.

#include <cstdint>
#include <string>

// Row and query states. A query answers kUpdateNone (0: nothing readable came back),
// kUpdateAvailable or kUpdateNothingToDo; the update list moves its rows through the others.
enum UpdateState : int
{
    kUpdateNone = 0,         // also: the window is still checking
    kUpdateAvailable = 1,    // a newer version exists
    kUpdateAvailableAlt = 2, // as 1
    kUpdateWaiting = 3,      // chosen, waiting for its download
    kUpdateDownloading = 4,
    kUpdateDownloaded = 5,
    kUpdateInstalling = 6,  // its updater runs
    kUpdateNothingToDo = 7, // up to date, no answer, or done
    kUpdateFailed = 8,      // download or update failed
};

struct UpdateInfo
{
    int status = kUpdateNone;
    int deviceId = 0;           // the reply's "device_id"; 1 marks an application package
    std::string name;           // the reply's "name"; "NO_LINK_SERVER" when the service was not reached
    std::string currentVersion; // "V" + the installed version
    std::string versionName;    // the reply's "version_name"
    std::string latestVersion;  // firmware: "V" + the reply's "version"; application: the version name
    std::string downloadUrl;    // the reply's "path"
    // What the download must be, where the reply says: "size" (bytes, 0 when not sent) and "sha256"
    // (64 hexadecimal digits, lower case; empty when not sent). A download that differs is not run.
    int64_t size = 0;
    std::string sha256;
    std::string localFile; // where the download is kept

    static constexpr int kApplicationPackage = 1;
    bool IsApplicationPackage() const { return deviceId == kApplicationPackage; }
};
