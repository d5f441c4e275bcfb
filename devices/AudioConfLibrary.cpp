#include "devices/AudioConfLibrary.h"

#include "platform/DebugOutput.h"
#include "platform/Folders.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

constexpr const char* kOverride = "ORVANT_AUDIO_LIBRARY";
#if UINTPTR_MAX > 0xFFFFFFFFu
constexpr const char* kLibraryFile = "x64/vista/osConfLib.so";
#else
constexpr const char* kLibraryFile = "x86/vista/osConfLib.so";
#endif

template <class Fn>
Fn Symbol(void* handle, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

} // namespace

COsConfLibrary& COsConfLibrary::Instance()
{
    static COsConfLibrary library;
    return library;
}

std::string COsConfLibrary::DefaultPath()
{
    if (const char* path = std::getenv(kOverride))
        return path;
    return platform::SdkFolder() + kLibraryFile;
}

bool COsConfLibrary::Load(const std::string& path)
{
    std::lock_guard lock(loadLock_);
    if (handle_)
        return true;
    if (path.empty())
        return false;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        platform::DebugPrintf("audio library not loaded: %s\n", dlerror());
        return false;
    }
    using namespace audioconf;
    init_ = Symbol<ConfLibInitFn>(handle, kConfLibInit);
    createList_ = Symbol<CreateDeviceListFn>(handle, kCreateDeviceList);
    count_ = Symbol<GetDeviceCountFn>(handle, kGetDeviceCount);
    byId_ = Symbol<GetDeviceByIdFn>(handle, kGetDeviceById);
    property_ = Symbol<PropertyControlFn>(handle, kPropertyControl);
    const char* kept[] = {kRegisterCallbackFunction,
                          kConfLibUnInit,
                          kShowAsioPanel,
                          kPlayTestSound,
                          kStopTestSound,
                          kCloseTestSound};
    for (size_t i = 0; i < std::size(kept); ++i)
        unused_[i] = dlsym(handle, kept[i]);
    handle_ = handle;
    return true;
}

bool COsConfLibrary::IsLoaded() const
{
    std::lock_guard lock(loadLock_);
    return handle_ != nullptr;
}

// The entry point as loaded (read under the load lock; the call itself runs without it).
template <class Fn>
Fn COsConfLibrary::Entry(Fn COsConfLibrary::*entry) const
{
    std::lock_guard lock(loadLock_);
    return this->*entry;
}

int COsConfLibrary::ConfLibInit() const
{
    const auto fn = Entry(&COsConfLibrary::init_);
    return fn ? fn() : kMissing;
}

int COsConfLibrary::CreateDeviceList() const
{
    const auto fn = Entry(&COsConfLibrary::createList_);
    return fn ? fn() : kMissing;
}

int COsConfLibrary::GetDeviceCount(int deviceClass, uint32_t* count) const
{
    const auto fn = Entry(&COsConfLibrary::count_);
    return fn ? fn(deviceClass, count) : kMissing;
}

int COsConfLibrary::GetDeviceById(int deviceClass, int index, audioconf::DeviceRecord* record) const
{
    const auto fn = Entry(&COsConfLibrary::byId_);
    return fn ? fn(deviceClass, index, record) : kMissing;
}

int COsConfLibrary::PropertyControl(const audioconf::DeviceRecord& record, const char* name, void** value,
                                    void** parameter, int direction) const
{
    const auto fn = Entry(&COsConfLibrary::property_);
    return fn ? fn(record, name, value, parameter, direction) : kMissing;
}
