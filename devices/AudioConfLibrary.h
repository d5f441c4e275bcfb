#pragma once
// COsConfLibrary: the headset's audio configuration library, loaded once per process from the SDK folder
// and never unloaded. The file is "SDK/x64/vista/osConfLib.so" (x86 on a 32-bit build) under the
// program's SDK folder; every entry point is looked up by name and kept. The library counts as loaded
// when its file loaded, whether or not every entry point was found; a missing entry point makes its
// call fail. ORVANT_AUDIO_LIBRARY names another file to load instead (tests run with none).
//
// Thread-safe: loadLock_ (owner: this object) guards the handle and the entry points; calls run without
// it.

#include "devices/AudioConfAbi.h"

#include <mutex>
#include <string>

// The calls the headset makes on the library; tests stand in a library of their own.
class IAudioConfLibrary
{
public:
    virtual ~IAudioConfLibrary() = default;
    // Loads the library unless it is loaded; true when it is loaded afterwards.
    virtual bool LoadDefault() = 0;
    virtual bool IsLoaded() const = 0;
    virtual int ConfLibInit() const = 0;
    virtual int CreateDeviceList() const = 0;
    virtual int GetDeviceCount(int deviceClass, uint32_t* count) const = 0;
    virtual int GetDeviceById(int deviceClass, int index, audioconf::DeviceRecord* record) const = 0;
    virtual int PropertyControl(const audioconf::DeviceRecord& record, const char* name, void** value,
                                void** parameter, int direction) const = 0;
};

class COsConfLibrary : public IAudioConfLibrary
{
public:
    // The process's one instance.
    static COsConfLibrary& Instance();

    // The file LoadDefault loads: the environment's override, or the SDK folder's library.
    static std::string DefaultPath();
    // Loads the file at path unless a library is loaded already (the same copy is kept); true when
    // one is loaded afterwards.
    bool Load(const std::string& path);
    bool LoadDefault() override { return Load(DefaultPath()); }
    bool IsLoaded() const override;

    // What a call answers when the library or its entry point is missing.
    static constexpr int kMissing = -1;

    // The entry points; each fails (answers kMissing) when the library or the entry point is missing.
    int ConfLibInit() const override;
    int CreateDeviceList() const override;
    int GetDeviceCount(int deviceClass, uint32_t* count) const override;
    int GetDeviceById(int deviceClass, int index, audioconf::DeviceRecord* record) const override;
    int PropertyControl(const audioconf::DeviceRecord& record, const char* name, void** value,
                        void** parameter, int direction) const override;

private:
    COsConfLibrary() = default;
    template <class Fn>
    Fn Entry(Fn COsConfLibrary::*entry) const;

    mutable std::mutex loadLock_;
    void* handle_ = nullptr;
    audioconf::ConfLibInitFn init_ = nullptr;
    audioconf::CreateDeviceListFn createList_ = nullptr;
    audioconf::GetDeviceCountFn count_ = nullptr;
    audioconf::GetDeviceByIdFn byId_ = nullptr;
    audioconf::PropertyControlFn property_ = nullptr;
    // Looked up and kept, never called.
    void* unused_[6] = {};
};
