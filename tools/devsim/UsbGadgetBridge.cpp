/*
 * Turns each complete group of simulated interface sockets in the watched folder into a configfs
 * USB gadget and relays reports between those sockets and the gadget's /dev/hidgN nodes. Start
 * checks Missing, opens an inotify watch and a wake eventfd, and starts Run on its own thread. Run
 * polls the wake fd, the inotify fd and the two descriptors of every live function. Scan groups
 * socket names by product, and Attach greets each socket, then goes Make (configfs tree), Bind
 * (UDC) and OpenNodes (hidg). Unplug only unbinds, and Run later Removes every unbound gadget;
 * gadgets_ is touched by Run, and by Stop only after the join.
 */
#include "tools/devsim/UsbGadgetBridge.h"

#include "tools/devsim/DeviceCatalog.h"
#include "tools/devsim/HidSocketClient.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace devsim {

namespace {

// Poll timeout used while Scan reports a product that could not be reached, so Run rescans every
// 50 ms instead of waiting for the folder to change.
constexpr int kRetryMs = 50;
// How long the function's /dev/hidgN may take to appear once the gadget is bound.
constexpr int kNodeWaitMs = 3000;
// Step between checks for the hidg node, so OpenNodes makes at most about 300 checks per function
// before kNodeWaitMs runs out.
constexpr int kNodePollMs = 10;
// Every report of the simulated interfaces fits one full-speed interrupt packet.
constexpr int kReportLength = 64;
// Cap on queued input reports per function; when it is full, FromSocket drops the oldest before
// adding the new one.
constexpr size_t kMaxToHost = 32;
// String descriptors live under the language id 0x409 (US English).
constexpr const char* kStrings = "/strings/0x409";
// The gadget's only configuration; functions join it by symlink, in the order the links are made.
constexpr const char* kConfig = "/configs/c.1";

// Families whose host writes every output report through the control pipe (the headset's
// HidD_SetOutputReport): the kernel's HID function stalls those while it has an interrupt OUT
// endpoint, so their functions have none, as the control pipe is then the only way out.
const std::set<std::string> kControlOnlyFamilies = {"headset"};

// Does a single write, so it succeeds only when the whole text is taken in one call. errno is
// restored after close so callers' strerror reports the open or write failure, not close's.
bool WriteText(const std::string& path, const std::string& text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = write(fd, text.data(), text.size());
    const int saved = errno;
    close(fd);
    errno = saved;
    return n == static_cast<ssize_t>(text.size());
}

// For example 0x046d gives "0x046d"; the buffer holds "0x", four digits and the terminator.
std::string Hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

// Returns names sorted and without dot entries, or empty when the folder cannot be opened. The
// sorting fixes the order in which Bind tries controllers.
std::vector<std::string> List(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// "keyboard-receiver-mi01.hid" -> "keyboard-receiver".
std::string ProductOf(const std::string& socketName)
{
    // Without "-mi" the last four characters are dropped, so "mouse.hid" gives "mouse". rfind
    // takes the last "-mi", so "a-mix-mi00.hid" gives "a-mix".
    const size_t mi = socketName.rfind("-mi");
    return mi == std::string::npos ? socketName.substr(0, socketName.size() - 4) : socketName.substr(0, mi);
}

// The interface's boot subclass and protocol (keyboard 1/1, mouse 1/2), else 0/0.
std::pair<int, int> BootClass(const CatalogEntry* entry, uint8_t number)
{
    // A null entry iterates an empty vector, so products outside the catalogue get 0/0 on every
    // interface.
    for (const CatalogInterface& i : entry ? entry->interfaces : std::vector<CatalogInterface>{}) {
        if (i.number == number && i.descriptor == DescriptorKind::BootKeyboard)
            return {1, 1};
        if (i.number == number && i.descriptor == DescriptorKind::BootMouse)
            return {1, 2};
    }
    return {0, 0};
}

} // namespace

CUsbGadgetBridge::CUsbGadgetBridge(std::string folder, GadgetRoots roots)
    : folder_(std::move(folder)), roots_(std::move(roots))
{
}

CUsbGadgetBridge::~CUsbGadgetBridge()
{
    // Joins the thread and takes every gadget out of configfs, so none outlives the bridge.
    Stop();
}

std::string CUsbGadgetBridge::Missing(const GadgetRoots& roots)
{
    // The checks run in order and only the first failure is reported: configfs writable, then a
    // controller present, then a test gadget with a HID function.
    if (access(roots.configfs.c_str(), W_OK) != 0)
        return roots.configfs + " does not exist or is not writable: USB gadgets need configfs mounted and "
                                "the libcomposite module loaded, as root";
    if (List(roots.udcClass).empty())
        return "no USB device controller in " + roots.udcClass +
               ": load dummy_hcd (is_high_speed=0) for virtual ones, or use a machine with a device port";
    // The HID function is a module of its own; a gadget that cannot hold one says so.
    const std::string probe = roots.configfs + "/orvant-probe-" + std::to_string(getpid());
    const std::string function = probe + "/functions/hid.probe";
    std::string missing;
    // The test gadget's name carries the pid, so simulators running at once do not collide.
    if (mkdir(probe.c_str(), 0755) != 0)
        missing = "cannot make a gadget in " + roots.configfs + ": " + std::strerror(errno);
    else if (mkdir(function.c_str(), 0755) != 0)
        missing = "the kernel has no HID gadget function (the usb_f_hid module)";
    // Both rmdirs run whatever happened above; one on a folder that was never made just fails.
    rmdir(function.c_str());
    rmdir(probe.c_str());
    return missing;
}

bool CUsbGadgetBridge::Start(std::string& error)
{
    error = Missing(roots_);
    if (!error.empty())
        return false;
    // Non-blocking, so Run can drain every queued event until read fails.
    inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Creation, rename-in and deletion cover sockets appearing and disappearing; any of them makes
    // Run rescan.
    if (inotifyFd_ < 0 || wakeFd_ < 0 ||
        inotify_add_watch(inotifyFd_, folder_.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE) < 0) {
        error = "cannot watch " + folder_;
        // No thread has started, so Stop only closes whichever descriptors did open.
        Stop();
        return false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

// Writing the eventfd makes it readable, and Run returns on fds[0]. gadgets_ is touched only after
// the join, so it stays single-threaded. A second call finds no thread, an empty map and
// descriptors already at -1.
void CUsbGadgetBridge::Stop()
{
    if (thread_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    for (auto& [product, g] : gadgets_)
        Remove(g);
    gadgets_.clear();
    for (int* fd : {&inotifyFd_, &wakeFd_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

// The eventfd is never read, so once Stop writes it, every later Pause returns false at once; a
// poll error also gives false.
bool CUsbGadgetBridge::Pause(int ms) const
{
    pollfd p{wakeFd_, POLLIN, 0};
    return poll(&p, 1, ms) == 0;
}

bool CUsbGadgetBridge::Scan()
{
    // For example "keyboard-receiver-mi00.hid" and "keyboard-receiver-mi01.hid" both land under
    // "keyboard-receiver".
    std::map<std::string, std::vector<std::string>> sockets;
    for (const std::string& name : List(folder_))
        if (IsInterfaceSocketName(name))
            sockets[ProductOf(name)].push_back(folder_ + "/" + name);
    bool all = true;
    for (const auto& [product, paths] : sockets) {
        if (gadgets_.count(product))
            continue;
        // A catalogue product is plugged once every one of its interfaces is there.
        const CatalogEntry* entry = FindCatalogEntry(product);
        // A catalogue product with two interfaces and one socket so far is skipped and makes Scan
        // return false, so Run retries on its 50 ms timer. Products outside the catalogue are
        // attached with whatever sockets exist.
        if (entry && paths.size() < entry->interfaces.size()) {
            all = false;
            continue;
        }
        // Attach returns false only when a socket did not answer; a gadget that failed to build is
        // retried on folder changes, not on the timer.
        if (!Attach(product, paths))
            all = false;
    }
    return all;
}

bool CUsbGadgetBridge::Attach(const std::string& product, const std::vector<std::string>& sockets)
{
    std::vector<HidInterfaceInfo> hellos(sockets.size());
    std::vector<int> fds;
    for (size_t i = 0; i < sockets.size(); ++i) {
        const int fd = ConnectAndGreet(sockets[i], hellos[i]);
        if (fd < 0) {
            for (int open : fds)
                close(open);
            return false; // not answering yet (or going away): tried again
        }
        fds.push_back(fd);
    }
    // The map entry exists before Make, so every failure path below can Remove it and erase it.
    Gadget& g = gadgets_[product];
    std::string error;
    // Each swap moves a greeted socket into the function with the same interface number and leaves
    // the function's -1 in fds, so the close loop skips it. If Make fails, every socket is closed.
    if (Make(g, product, hellos, error)) {
        for (Function& f : g.functions)
            for (size_t i = 0; i < hellos.size(); ++i)
                if (hellos[i].interfaceNumber == f.number)
                    std::swap(f.socketFd, fds[i]);
    }
    for (int open : fds)
        if (open >= 0)
            close(open);
    // Bind runs only after Make succeeded, and OpenNodes only after binding, because the hidg
    // nodes appear only once the gadget is bound.
    if (error.empty() && Bind(g, error) && OpenNodes(g, error)) {
        told_.erase(product);
        return true;
    }
    // Tried again when the folder changes (another product's unplug frees a controller or a HID
    // function); each new reason is told once.
    Remove(g);
    gadgets_.erase(product);
    // The same reason is printed once per product; a success erases the record, so a later failure
    // is printed again.
    if (told_[product] != error)
        std::fprintf(stderr, "orvant-devsim: no USB gadget for %s: %s\n", product.c_str(), error.c_str());
    told_[product] = error;
    // True even on failure, so Scan does not turn on the fast retry for a gadget the kernel
    // refused.
    return true;
}

bool CUsbGadgetBridge::Make(Gadget& g, const std::string& product,
                            const std::vector<HidInterfaceInfo>& hellos, std::string& error)
{
    const CatalogEntry* entry = FindCatalogEntry(product);
    const bool controlOnly = entry && kControlOnlyFamilies.count(entry->family);
    g.dir = roots_.configfs + "/orvant-" + product + "-" + std::to_string(getpid());
    // Marked as made before any mkdir, so Remove takes apart a half-built tree; rmdir on paths
    // that were never made fails harmlessly.
    g.made = true;
    // Scan groups at least one socket per product, so hellos is never empty. The ids come from the
    // first socket in sorted name order.
    const HidInterfaceInfo& first = hellos.front();
    const std::vector<std::pair<std::string, std::string>> attributes = {
        {"/idVendor", Hex(first.vendorId)},
        {"/idProduct", Hex(first.productId)},
        {"/bcdDevice", Hex(first.version)},
        {"/bcdUSB", "0x0200"},
        {std::string(kStrings) + "/manufacturer", "ORVANT"},
        {std::string(kStrings) + "/product", product},
        {std::string(kStrings) + "/serialnumber", "DEVSIM-" + product},
        {std::string(kConfig) + "/MaxPower", "100"},
    };
    if (mkdir(g.dir.c_str(), 0755) != 0 || mkdir((g.dir + kStrings).c_str(), 0755) != 0 ||
        mkdir((g.dir + kConfig).c_str(), 0755) != 0) {
        error = "cannot make " + g.dir + ": " + std::strerror(errno);
        return false;
    }
    for (const auto& [file, value] : attributes) {
        if (!WriteText(g.dir + file, value)) {
            error = "cannot write " + g.dir + file + ": " + std::strerror(errno);
            return false;
        }
    }
    std::vector<HidInterfaceInfo> ordered = hellos;
    // Sorting by interface number lets the filler loop below fill each gap in a single pass.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.interfaceNumber < b.interfaceNumber; });
    // Functions take interface numbers in the order they join the configuration.
    uint8_t next = 0;
    for (const HidInterfaceInfo& hello : ordered) {
        // For HID interfaces 2 and 3, this makes Loopback.mi0 and Loopback.mi1 and links them
        // before hid.mi2, then next becomes 3 and interface 3 needs no filler.
        for (; next < hello.interfaceNumber; ++next) {
            const std::string filler = g.dir + "/functions/Loopback.mi" + std::to_string(next);
            if (mkdir(filler.c_str(), 0755) != 0 ||
                symlink(filler.c_str(), (g.dir + kConfig + "/Loopback.mi" + std::to_string(next)).c_str()) !=
                    0) {
                error = "the kernel has no loop-back gadget function (the usb_f_ss_lb module), which holds "
                        "interface numbers below the product's first HID interface";
                return false;
            }
        }
        Function f;
        f.number = hello.interfaceNumber;
        f.name = "hid.mi" + std::to_string(hello.interfaceNumber);
        f.controlOnly = controlOnly;
        const std::string dir = g.dir + "/functions/" + f.name;
        const auto [subclass, protocol] = BootClass(entry, f.number);
        const std::string descriptor(hello.descriptor.begin(), hello.descriptor.end());
        // ENOENT means configfs does not know the hid function type; any other failure is taken as
        // the function limit being reached.
        if (mkdir(dir.c_str(), 0755) != 0) {
            error = errno == ENOENT ? "the kernel has no HID gadget function (the usb_f_hid module)"
                                    : "every HID gadget function the kernel allows is taken (usb_f_hid has "
                                      "four at most); unplug another product first";
            return false;
        }
        // no_out_endpoint is written only for control-only families, so their output reports come
        // through the control pipe.
        if (!WriteText(dir + "/subclass", std::to_string(subclass)) ||
            !WriteText(dir + "/protocol", std::to_string(protocol)) ||
            !WriteText(dir + "/report_length", std::to_string(kReportLength)) ||
            !WriteText(dir + "/report_desc", descriptor) ||
            (controlOnly && !WriteText(dir + "/no_out_endpoint", "1")) ||
            symlink(dir.c_str(), (g.dir + kConfig + "/" + f.name).c_str()) != 0) {
            error = "cannot set up the HID function " + dir + ": " + std::strerror(errno);
            return false;
        }
        g.functions.push_back(std::move(f));
        next = static_cast<uint8_t>(hello.interfaceNumber + 1);
    }
    return true;
}

// Writing a controller's name to UDC fails while another gadget holds it, so the first name in
// sorted order that accepts the write wins.
bool CUsbGadgetBridge::Bind(Gadget& g, std::string& error)
{
    for (const std::string& udc : List(roots_.udcClass)) {
        if (WriteText(g.dir + "/UDC", udc)) {
            g.bound = true;
            return true;
        }
    }
    error = "no free USB device controller in " + roots_.udcClass + " (dummy_hcd's num= gives more)";
    return false;
}

// The dev file holds "major:minor", for example "236:2", which names /dev/hidg2.
bool CUsbGadgetBridge::OpenNodes(Gadget& g, std::string& error)
{
    for (Function& f : g.functions) {
        // The function's "dev" names its character device; /dev/hidgN appears once the gadget is bound.
        std::string dev;
        if (FILE* in = std::fopen((g.dir + "/functions/" + f.name + "/dev").c_str(), "r")) {
            char text[32] = {};
            if (std::fgets(text, sizeof text, in))
                dev = text;
            std::fclose(in);
        }
        unsigned major = 0, minor = 0;
        if (std::sscanf(dev.c_str(), "%u:%u", &major, &minor) != 2) {
            error = "the HID function " + f.name + " has no character device";
            return false;
        }
        const std::string node = roots_.dev + "/hidg" + std::to_string(minor);
        for (int waited = 0; f.hidgFd < 0; waited += kNodePollMs) {
            struct stat st
            {
            };
            // Comparing st_rdev with the parsed numbers keeps a leftover node of the same name
            // from being opened.
            if (stat(node.c_str(), &st) == 0 && st.st_rdev == makedev(major, minor))
                f.hidgFd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (f.hidgFd >= 0)
                break;
            // Gives up after kNodeWaitMs, or at once if Stop is asked during the wait.
            if (waited >= kNodeWaitMs || !Pause(kNodePollMs)) {
                error = node + " did not appear";
                return false;
            }
        }
    }
    return true;
}

// Leaves the gadget in gadgets_ with bound false; Run's sweep then Removes it, which lets
// descriptor handlers call this mid-pass.
void CUsbGadgetBridge::Unplug(Gadget& g)
{
    // The nodes close before the unbind takes the functions away.
    for (Function& f : g.functions) {
        for (int* fd : {&f.socketFd, &f.hidgFd}) {
            if (*fd >= 0)
                close(*fd);
            *fd = -1;
        }
        f.toHost.clear();
    }
    if (g.bound)
        WriteText(g.dir + "/UDC", "\n");
    g.bound = false;
}

void CUsbGadgetBridge::Remove(Gadget& g)
{
    Unplug(g);
    if (!g.made)
        return;
    // configfs takes a gadget apart from the leaves: links, then functions and strings, then the gadget.
    for (const std::string& link : List(g.dir + kConfig))
        unlink((g.dir + kConfig + "/" + link).c_str());
    rmdir((g.dir + kConfig).c_str());
    // This also removes the Loopback fillers, which share the functions folder.
    for (const std::string& function : List(g.dir + "/functions"))
        rmdir((g.dir + "/functions/" + function).c_str());
    rmdir((g.dir + kStrings).c_str());
    rmdir(g.dir.c_str());
    g.made = false;
}

void CUsbGadgetBridge::FromSocket(Gadget& g, Function& f)
{
    // The first byte is the packet type and the rest is the report, so n = 9 queues an 8-byte
    // report.
    std::vector<uint8_t> packet(1 + 4096);
    const ssize_t n = recv(f.socketFd, packet.data(), packet.size(), MSG_DONTWAIT);
    // Nothing waiting (MSG_DONTWAIT) or a receive error: the function stays as it is.
    if (n < 0)
        return;
    // Zero bytes means the simulator closed this interface, which counts as an unplug.
    if (n == 0) {
        Unplug(g); // removed by the run loop once this pass is through
        return;
    }
    if (packet[0] != kPacketInputReport)
        return; // the functions answer feature requests themselves
    if (f.toHost.size() == kMaxToHost)
        f.toHost.pop_front();
    f.toHost.emplace_back(packet.begin() + 1, packet.begin() + n);
    FlushToHost(f);
}

void CUsbGadgetBridge::FlushToHost(Function& f)
{
    while (!f.toHost.empty()) {
        const std::vector<uint8_t>& report = f.toHost.front();
        // Any error other than EAGAIN also drops the report, so an unconfigured device's queue
        // does not fill up.
        if (write(f.hidgFd, report.data(), report.size()) < 0 && errno == EAGAIN)
            return; // the previous report is still on its way; POLLOUT tells when it is through
        // Taken, or refused because no host has configured the device yet (as a real device's report
        // that nobody polls for).
        f.toHost.pop_front();
    }
}

void CUsbGadgetBridge::FromFunction(Function& f)
{
    uint8_t report[4096];
    const ssize_t n = read(f.hidgFd, report, sizeof report);
    if (n > 0)
        SendHostPacket(f.socketFd, f.controlOnly ? kPacketSetOutputReport : kPacketOutputReport, report,
                       static_cast<size_t>(n));
}

void CUsbGadgetBridge::Run()
{
    bool retry = !Scan();
    for (;;) {
        // fds and owners run in parallel: slots 0 and 1 have no owner, and each live function adds
        // its socket and then its hidg node. Pointers into the map stay valid because nothing is
        // inserted or erased until the sweep.
        std::vector<pollfd> fds = {{wakeFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
        std::vector<std::pair<Gadget*, Function*>> owners = {{nullptr, nullptr}, {nullptr, nullptr}};
        for (auto& [product, g] : gadgets_) {
            for (Function& f : g.functions) {
                if (f.socketFd < 0 || f.hidgFd < 0)
                    continue;
                fds.push_back({f.socketFd, POLLIN, 0});
                owners.emplace_back(&g, &f);
                // POLLOUT is asked for only while reports wait, so an idle writable node does not
                // wake the loop.
                fds.push_back({f.hidgFd, static_cast<short>(POLLIN | (f.toHost.empty() ? 0 : POLLOUT)), 0});
                owners.emplace_back(&g, &f);
            }
        }
        // The timeout is kRetryMs while a product is still incomplete or unanswered, otherwise
        // none.
        const int ready = poll(fds.data(), fds.size(), retry ? kRetryMs : -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        bool rescan = retry;
        if (fds[1].revents) {
            char events[4096];
            // The events are only drained, never parsed: any change leads to a full rescan.
            while (read(inotifyFd_, events, sizeof events) > 0) {
            }
            rescan = true;
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            auto [g, f] = owners[i];
            if (!fds[i].revents || !g->bound)
                continue; // unplugged earlier in this pass
            if (fds[i].fd == f->socketFd)
                FromSocket(*g, *f);
            else if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL))
                Unplug(*g); // the function went away under the bridge
            else if (fds[i].revents & POLLOUT)
                FlushToHost(*f);
            // Checked again because the error branch above may have unplugged the gadget. A flush
            // and a read of the same node can both happen in one pass.
            if (g->bound && fds[i].fd == f->hidgFd && (fds[i].revents & POLLIN))
                FromFunction(*f);
        }
        // Unplugged gadgets go whole, so that their controller and HID functions are free for others.
        for (auto it = gadgets_.begin(); it != gadgets_.end();) {
            if (it->second.bound) {
                ++it;
                continue;
            }
            Remove(it->second);
            it = gadgets_.erase(it);
            rescan = true;
        }
        if (rescan)
            retry = !Scan();
    }
}

} // namespace devsim
