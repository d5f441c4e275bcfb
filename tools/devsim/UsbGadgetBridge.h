#pragma once
// USB gadgets for the simulated products, through the kernel's configfs gadget interface: for every
// product whose interface sockets ("<product>-miNN.hid") are all in the folder, the bridge connects
// as a host would and makes one gadget with the hellos' vendor and product ids and version
// (bcdDevice), the product's strings, and one HID function per interface with the interface's own
// report descriptor, then binds it to the first free USB device controller (UDC). Reports travel
// both ways between the sockets and the functions' /dev/hidgN, so the firmware is the simulator's
// own. Interface numbers below a product's first HID interface are held by loop-back functions, so
// the host sees the product's own numbers. A socket that closes unbinds and removes the gadget (the
// unplug), freeing its controller and functions (usb_f_hid allows four HID functions in all); the
// sockets' return makes and binds it again, and the receiver/cable switch moves the device between
// its two gadgets. A product that does not fit is told on standard error and tried again when the
// folder changes. With dummy_hcd loaded (is_high_speed=0) each gadget is a full-speed device on the
// machine's own USB bus, which usbhid and hidraw take like real hardware.
// One thread; Stop interrupts it through an eventfd and removes the gadgets.

#include "tools/devsim/HidSocketServer.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

struct GadgetRoots
{
    std::string configfs = "/sys/kernel/config/usb_gadget";
    std::string udcClass = "/sys/class/udc";
    std::string dev = "/dev";
};

class CUsbGadgetBridge
{
public:
    explicit CUsbGadgetBridge(std::string folder, GadgetRoots roots = {});
    ~CUsbGadgetBridge();
    CUsbGadgetBridge(const CUsbGadgetBridge&) = delete;
    CUsbGadgetBridge& operator=(const CUsbGadgetBridge&) = delete;

    // Empty when gadgets with HID functions can be made here; else what the kernel lacks.
    static std::string Missing(const GadgetRoots& roots = {});
    bool Start(std::string& error);
    void Stop();

private:
    struct Function
    {
        uint8_t number = 0;
        std::string name; // the configfs function folder, "hid.miNN"
        bool controlOnly = false;
        int socketFd = -1;
        int hidgFd = -1;
        std::deque<std::vector<uint8_t>> toHost; // input reports the function has not taken yet
    };
    struct Gadget
    {
        std::string dir;
        bool made = false;
        bool bound = false;
        std::vector<Function> functions;
    };

    void Run();
    // Attaches every complete product not attached yet; false when one could not be reached yet.
    bool Scan();
    bool Attach(const std::string& product, const std::vector<std::string>& sockets);
    bool Make(Gadget& g, const std::string& product, const std::vector<HidInterfaceInfo>& hellos,
              std::string& error);
    bool Bind(Gadget& g, std::string& error);
    bool OpenNodes(Gadget& g, std::string& error);
    void Unplug(Gadget& g);
    void Remove(Gadget& g);
    void FromSocket(Gadget& g, Function& f);
    void FromFunction(Function& f);
    static void FlushToHost(Function& f);
    // Waits up to ms for the stop event; false when Stop was asked.
    bool Pause(int ms) const;

    std::string folder_;
    GadgetRoots roots_;
    int inotifyFd_ = -1;
    int wakeFd_ = -1;
    std::map<std::string, Gadget> gadgets_;   // by product; touched only by the bridge thread
    std::map<std::string, std::string> told_; // why a product could not be plugged, told once
    std::thread thread_;
};

} // namespace devsim
