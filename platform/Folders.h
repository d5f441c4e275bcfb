#pragma once
// Where the system's files live on Linux. Every folder is returned with a trailing '/'. Each can be
// redirected through the environment, which is how tests keep away from the user's real files:
//   ORVANT_EXE_DIR   the executable folder (default: the folder of the running binary)
//   XDG_DATA_HOME    local application data (default ~/.local/share)
//   XDG_CONFIG_HOME  the settings store's folder (default ~/.config)
//   XDG_CACHE_HOME   files the program may fetch again, such as downloads (default ~/.cache)
//   XDG_RUNTIME_DIR  per-session runtime files: locks, the message bus; used only when it is a folder
//                    of this user that it may write, else (as after su) the default
//                    $TMPDIR/orvant-<uid>, or a fresh private folder when that one is not ours
//   TMPDIR           temporary files (default /tmp)
//
// The program's own read-only files (skin/, DefaultData/, SDK/) sit beside the executable in a build
// tree. Installed, the programs are in PREFIX/bin, the skin and the default data in
// PREFIX/share/orvant-x80-pro/ and the SDK libraries in PREFIX/lib/orvant-x80-pro/SDK/ (Debian keeps
// machine code out of share/). The layout counts as installed when the executable folder holds no
// skin/ and ../share/orvant-x80-pro/ exists beside it.

#include <string>
#include <string_view>

namespace platform {

// The product name: it names the data folder, the settings folder and the single-instance lock.
inline constexpr std::string_view kProductName = "ORVANT X80 PRO";
// The name of the installed program and of its folders under share/ and lib/.
inline constexpr std::string_view kPackageName = "orvant-x80-pro";
// The desktop entry (applications/com.orvant.x80pro.desktop) and AppStream id of the program.
inline constexpr std::string_view kDesktopEntryId = "com.orvant.x80pro";

std::string ExecutableFolder();
// The folder that holds skin/ and DefaultData/: the executable folder, or share/orvant-x80-pro/ installed.
std::string ProgramFilesFolder();
// The read-only default data: ProgramFilesFolder() + "DefaultData/".
std::string DefaultDataFolder();
// The folder of the SDK libraries: the executable folder's SDK/, or lib/orvant-x80-pro/SDK/ installed.
std::string SdkFolder();
// The platform's local application-data folder (not created).
std::string LocalAppDataFolder();
// Local application data + the product name; created when missing.
std::string ProductDataFolder();
// The product data folder + a device kind's folder name; created (with its parents) when missing.
std::string DeviceFolder(std::string_view deviceFolderName);
// Where the settings store keeps its file: config home + the product name (not created).
std::string SettingsFolder();
// The user's cache folder + the product name (not created).
std::string CacheFolder();
// Per-session runtime folder, created with mode 0700 when missing; always one this user may write
// into unless no temporary folder can be made either.
std::string RuntimeFolder();
std::string TempFolder();

// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
// Creates the folder (and its parents) for this user alone: true when it is afterwards a real folder
// (not a link) of this user with mode 0700, a wider mode being narrowed.
bool MakePrivateFolder(const std::string& path);

} // namespace platform
