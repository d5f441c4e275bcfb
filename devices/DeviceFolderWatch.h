#pragma once
// CDeviceFolderWatch: tells the discovery thread when the folders where HID interfaces appear have
// changed, so that it sleeps while nothing is plugged or unplugged instead of looking every 100 ms. It
// watches (inotify) the device node folder for hidraw nodes coming, going or changing their access (the
// rules of the device manager open a new node to the user a moment after it appears), the hidraw class
// folder (a real sysfs sends no notices, a test's tree does) and the virtual device folder.
//
// A folder that does not exist, or that could not be watched, leaves the watch incomplete: the
// discovery thread then keeps looking often, and each Refresh tries to watch it again (a folder that
// is removed drops its watch and is looked for again the same way).
//
// Threads: the discovery thread alone.

#include <cstdint>
#include <string>
#include <vector>

class CDeviceFolderWatch
{
public:
    struct Folder
    {
        std::string path;
        // Only entries whose names start with this count (empty: every entry).
        std::string prefix;
    };

    CDeviceFolderWatch() = default;
    ~CDeviceFolderWatch();
    CDeviceFolderWatch(const CDeviceFolderWatch&) = delete;
    CDeviceFolderWatch& operator=(const CDeviceFolderWatch&) = delete;

    // The folders the HID back ends list now: the hidraw class folder, the device node folder (hidraw
    // nodes only) and the virtual device folder when one is set.
    static std::vector<Folder> InterfaceFolders();

    // Watches these folders from now on, in place of any watched before.
    void Watch(std::vector<Folder> folders);
    // Watches again the folders that are not watched (they may exist by now).
    void Refresh();
    // True when every folder is watched: a change in any of them makes Fd readable.
    bool Complete() const;
    // The descriptor to wait on (POLLIN); -1 when notices cannot be had at all.
    int Fd() const { return fd_; }
    // Reads the waiting notices: true when one of them concerns an entry that counts, or notices were
    // lost (the queue overflowed), or a watched folder went away.
    bool TakeChanges();

private:
    struct Watched
    {
        Folder folder;
        int wd = -1;
    };
    void Unwatch();
    void Add(Watched& w);

    int fd_ = -1;
    std::vector<Watched> watched_;
};
