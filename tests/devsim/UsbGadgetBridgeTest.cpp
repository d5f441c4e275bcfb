// What the USB gadget bridge says the kernel lacks, on stand-in folders for configfs and the UDC
// class: no gadget folder, no device controller, and a gadget folder that holds no HID function
// (a plain folder: configfs would make "functions" itself). The probe leaves nothing behind.

#include "tools/devsim/UsbGadgetBridge.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(UsbGadgetBridgeTest, SaysWhatTheKernelLacks)
{
    const fs::path root = fs::temp_directory_path() / ("gadget-test-" + std::to_string(getpid()));
    fs::create_directories(root / "udc");
    const devsim::GadgetRoots roots{(root / "usb_gadget").string(), (root / "udc").string(),
                                    (root / "dev").string()};
    struct Step
    {
        const char* make; // made before the check
        const char* says;
    };
    for (const Step& s :
         {Step{"", "libcomposite"}, Step{"usb_gadget", "dummy_hcd"}, Step{"udc/dummy_udc.0", "usb_f_hid"}}) {
        if (*s.make)
            fs::create_directories(root / s.make);
        const std::string missing = devsim::CUsbGadgetBridge::Missing(roots);
        EXPECT_NE(missing.find(s.says), std::string::npos) << missing;
    }
    EXPECT_TRUE(fs::is_empty(root / "usb_gadget"));
    std::string error;
    devsim::CUsbGadgetBridge bridge((root / "hid").string(), roots);
    EXPECT_FALSE(bridge.Start(error));
    EXPECT_NE(error.find("usb_f_hid"), std::string::npos) << error;
    fs::remove_all(root);
}

} // namespace
