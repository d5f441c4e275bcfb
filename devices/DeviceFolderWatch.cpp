/*
 * Keeps one non-blocking inotify descriptor on the folders where HID interfaces appear and turns
 * its notices into a single changed flag. Watch replaces the folder set and calls Refresh, which
 * adds a watch to every folder still without one. TakeChanges drains the queued notices, marks a
 * folder whose watch went as unwatched, and gives up the descriptor when a read fails. A wd of -1
 * means that folder is not watched, and Complete checks exactly that.
 */
#include "devices/DeviceFolderWatch.h"

#include "link/HidBackend.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// IN_ATTRIB catches a node's access changing; the SELF notices catch the watched folder itself
// being deleted or moved.
constexpr uint32_t kEntryNotices =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

CDeviceFolderWatch::~CDeviceFolderWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::vector<CDeviceFolderWatch::Folder> CDeviceFolderWatch::InterfaceFolders()
{
    const hid::HidrawRoots roots = hid::GetHidrawRoots();
    // Only the node folder gets the prefix "hidraw", so other nodes appearing there are ignored.
    std::vector<Folder> folders{{roots.sysfs + "/class/hidraw", ""}, {roots.dev, "hidraw"}};
    if (std::string virtualFolder = hid::VirtualFolder(); !virtualFolder.empty())
        folders.push_back({std::move(virtualFolder), ""});
    // A test's tree may hold the class folder and the nodes in one place: one watch is enough.
    std::sort(folders.begin(), folders.end(),
              [](const Folder& a, const Folder& b) { return a.path < b.path; });
    // std::unique only drops adjacent duplicates, which is why the list is sorted by path first.
    folders.erase(std::unique(folders.begin(), folders.end(),
                              [](const Folder& a, const Folder& b) { return a.path == b.path; }),
                  folders.end());
    return folders;
}

void CDeviceFolderWatch::Unwatch()
{
    for (Watched& w : watched_)
        if (w.wd >= 0 && fd_ >= 0)
            ::inotify_rm_watch(fd_, w.wd);
    watched_.clear();
}

void CDeviceFolderWatch::Watch(std::vector<Folder> folders)
{
    // The descriptor is created once and kept across later Watch calls; if inotify_init1 fails,
    // fd_ stays -1, Add does nothing and Complete stays false.
    if (fd_ < 0)
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    Unwatch();
    for (Folder& f : folders)
        watched_.push_back({std::move(f), -1});
    Refresh();
}

void CDeviceFolderWatch::Add(Watched& w)
{
    if (fd_ >= 0 && w.wd < 0)
        w.wd = ::inotify_add_watch(fd_, w.folder.path.c_str(), kEntryNotices | IN_ONLYDIR);
}

void CDeviceFolderWatch::Refresh()
{
    for (Watched& w : watched_)
        Add(w);
}

bool CDeviceFolderWatch::Complete() const
{
    return fd_ >= 0 &&
           std::all_of(watched_.begin(), watched_.end(), [](const Watched& w) { return w.wd >= 0; });
}

bool CDeviceFolderWatch::TakeChanges()
{
    if (fd_ < 0)
        return false;
    bool changed = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // A descriptor that fails its reads is given up: the watch is incomplete from now on.
            ::close(fd_);
            fd_ = -1;
            for (Watched& w : watched_)
                w.wd = -1;
            return true;
        }
        // Zero, or a read that failed with EAGAIN or EINTR, ends the drain with what was seen so
        // far.
        if (n <= 0)
            return changed;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // Each record is the fixed header followed by len bytes of name, so the next one
            // starts after both.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            // Notices were dropped, so a change must be assumed; this record belongs to no watch.
            if (e->mask & IN_Q_OVERFLOW) {
                changed = true;
                continue;
            }
            auto it = std::find_if(watched_.begin(), watched_.end(),
                                   [&](const Watched& w) { return w.wd == e->wd; });
            if (it == watched_.end())
                continue;
            // The folder itself went (or its watch did): it is looked for again.
            if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // IN_IGNORED comes after the kernel already removed the watch; the next Refresh
                // adds it again.
                if (!(e->mask & IN_IGNORED))
                    ::inotify_rm_watch(fd_, it->wd);
                it->wd = -1;
                changed = true;
                continue;
            }
            const char* name = e->len > 0 ? e->name : "";
            // An empty prefix matches every name, including the empty name of a notice about the
            // folder itself.
            if (std::strncmp(name, it->folder.prefix.c_str(), it->folder.prefix.size()) == 0)
                changed = true;
        }
    }
}
