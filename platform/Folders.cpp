#include "platform/Folders.h"

#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? std::string(value) : fallback;
}

std::string HomeFolder()
{
    return EnvOr("HOME", "/tmp");
}

// True when the path is a folder (not a symbolic link) of this user that nobody else may enter,
// creating it when missing and narrowing a wider mode.
bool IsPrivateFolder(const std::string& path)
{
    ::mkdir(path.c_str(), 0700);
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        return false;
    }
    return (info.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0;
}

// True when the path is a real folder (not a symbolic link) of this user that nobody else may enter,
// creating it when missing. Unlike IsPrivateFolder a wider mode is not narrowed: in the shared
// temporary folder a folder that was open to others may hold what they put there.
bool IsSealedFolder(const std::string& path)
{
    ::mkdir(path.c_str(), 0700);
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

// True when the path is a folder of this user that this user may create files in.
bool IsWritableOwnFolder(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

// A lock held on a file while it lives; no lock when the file cannot be opened.
class FileLock
{
public:
    explicit FileLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0) {
            ::close(fd_); // releases the lock
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_;
};

} // namespace

bool MakeFolders(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

bool MakePrivateFolder(const std::string& path)
{
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
    return (parent.empty() || MakeFolders(parent.string())) && IsPrivateFolder(folder);
}

std::string ExecutableFolder()
{
    if (const char* dir = std::getenv("ORVANT_EXE_DIR"); dir != nullptr && *dir != '\0') {
        return WithSlash(dir);
    }
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "./";
    }
    return WithSlash(exe.parent_path().string());
}

namespace {

// PREFIX/ when the executable runs from an installed PREFIX/bin/, empty in a build tree.
std::string InstalledPrefix()
{
    const std::string exe = ExecutableFolder();
    std::error_code error;
    if (std::filesystem::is_directory(exe + "skin", error)) {
        return {};
    }
    const std::string prefix = exe + "../";
    return std::filesystem::is_directory(prefix + "share/" + std::string(kPackageName), error)
               ? prefix
               : std::string();
}

} // namespace

std::string ProgramFilesFolder()
{
    const std::string prefix = InstalledPrefix();
    return prefix.empty() ? ExecutableFolder() : prefix + "share/" + std::string(kPackageName) + "/";
}

std::string DefaultDataFolder()
{
    return ProgramFilesFolder() + "DefaultData/";
}

std::string SdkFolder()
{
    const std::string prefix = InstalledPrefix();
    return (prefix.empty() ? ExecutableFolder() : prefix + "lib/" + std::string(kPackageName) + "/") + "SDK/";
}

std::string LocalAppDataFolder()
{
    return WithSlash(EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share"));
}

std::string ProductDataFolder()
{
    const std::string folder = LocalAppDataFolder() + std::string(kProductName) + "/";
    MakeFolders(folder);
    return folder;
}

std::string DeviceFolder(std::string_view deviceFolderName)
{
    const std::string folder = WithSlash(ProductDataFolder() + std::string(deviceFolderName));
    MakeFolders(folder);
    return folder;
}

std::string SettingsFolder()
{
    return WithSlash(EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config")) + std::string(kProductName) + "/";
}

std::string CacheFolder()
{
    return WithSlash(EnvOr("XDG_CACHE_HOME", HomeFolder() + "/.cache")) + std::string(kProductName) + "/";
}

namespace {

// The private folder that stands in for the shared one (which someone else took) for every program of
// this user: made once in the temporary folder under a name nobody can guess, and named in a record in
// this user's cache folder, so that the next start, orvant-msg and the capture program find the same
// folder. Empty when no such folder can be made.
std::string SharedReplacementFolder(const std::string& shared)
{
    const std::string prefix = shared + "-";
    const std::string recordFolder = CacheFolder();
    const std::string record = recordFolder + "runtime-folder";
    std::unique_ptr<FileLock> held;
    if (MakePrivateFolder(recordFolder)) {
        held = std::make_unique<FileLock>(record + ".lock");
        std::ifstream in(record);
        std::string named;
        if (held->Held() && std::getline(in, named) && named.rfind(prefix, 0) == 0 &&
            named.find('/', prefix.size()) == std::string::npos && IsSealedFolder(named)) {
            return named;
        }
    }
    std::string pattern = prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        DebugPrintf("runtime folder %s is not this user's own and no private one can be made\n",
                    shared.c_str());
        return {};
    }
    DebugPrintf("runtime folder %s is not this user's own or open to others; using %s instead\n",
                shared.c_str(), pattern.c_str());
    if (!held || !held->Held() || !WriteFileAtomically(record, pattern + "\n")) {
        DebugPrintf("the runtime folder %s cannot be recorded for this user's other programs\n",
                    pattern.c_str());
    }
    return pattern;
}

} // namespace

std::string RuntimeFolder()
{
    static std::mutex lock; // owner: RuntimeFolder, taken alone
    static std::string replacement;
    static std::string refusedSession;
    if (const std::string folder = EnvOr("XDG_RUNTIME_DIR", ""); !folder.empty()) {
        const std::string path = WithSlash(folder);
        std::error_code error;
        if (!std::filesystem::exists(path, error)) {
            MakeFolders(path);
            std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
        }
        if (IsWritableOwnFolder(path)) {
            return path;
        }
        // After su the session's folder is usually another user's: locks and sockets go to the
        // private folder below instead, where every program of this user finds them alike.
        std::lock_guard<std::mutex> guard(lock);
        if (refusedSession != path) {
            refusedSession = path;
            DebugPrintf("runtime folder %s is not this user's own or not writable\n", path.c_str());
        }
    }
    // In the shared temporary folder anyone may have made the folder first: use it only when it is a
    // real folder of this user that was never open to others.
    const std::string shared = TempFolder() + "orvant-" + std::to_string(::getuid());
    if (IsSealedFolder(shared)) {
        return shared + "/";
    }
    std::lock_guard<std::mutex> guard(lock);
    if (replacement.rfind(shared + "-", 0) != 0 || !IsSealedFolder(replacement)) {
        replacement = SharedReplacementFolder(shared);
    }
    return replacement.empty() ? shared + "/" : replacement + "/";
}

std::string TempFolder()
{
    return WithSlash(EnvOr("TMPDIR", "/tmp"));
}

} // namespace platform
