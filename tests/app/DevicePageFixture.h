#pragma once
// A device page built from its shipped layout with the program's own controls, against an in-process
// simulated product: Attach opens the command link on the cable or the receiver and runs the attach as
// the tile does; Settle waits until the device's work and its hand-backs to the page are done.

#include "devices/SupportedDevices.h"
#include "dui/testing/UiTestHarness.h"
#include "link/DeviceLink.h"
#include "link/HidDevice.h"
#include "pages/DevicePageUI.h"
#include "platform/Event.h"
#include "tools/devsim/DeviceSimulator.h"

#include "tests/app/PageFactory.h"
#include "tests/app/SkinRuntimeTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvant_test {

constexpr const char* kReceiverPath = "vid_320f&pid_0000&mi_01&col04";

// What a page is built and set up with, as the main window does for the product.
struct DevicePageSetUp
{
    const char* product;     // the simulator's name of the product
    const char* layout;      // the page's layout file
    const char* commandPath; // the product's command interface on its cable
    int keys;
    int leds;
    int typeIndex;
    const char* typeName;
    size_t record; // its row of the supported device table
    std::vector<SubLayout> subLayouts;
};

// page_ is the controller, ui_ its page (which owns it).
template <class Device, class Page>
class DevicePageFixture : public SkinRuntimeTest
{
protected:
    explicit DevicePageFixture(DevicePageSetUp setUp) : setUp_(std::move(setUp)) {}

    void SetUp() override
    {
        SkinRuntimeTest::SetUp();
        std::filesystem::create_directories(hid_);
        sim_ = std::make_unique<devsim::CDeviceSimulator>(hid_);
        ASSERT_TRUE(sim_->AddDevice(setUp_.product));
        ASSERT_TRUE(sim_->Start());

        dui::CControlUI* root = harness_.Load(setUp_.layout, &factory_);
        ui_ = root ? static_cast<Page*>(root->GetInterface(CDevicePageUI::kClassName)) : nullptr;
        ASSERT_NE(ui_, nullptr);
        page_ = &static_cast<Device&>(ui_->Device());
        ui_->SetPageLayoutPath(setUp_.layout);
        page_->SetKeyCount(setUp_.keys);
        page_->SetLedCount(setUp_.leds);
        page_->SetTypeIndex(setUp_.typeIndex);
        page_->SetTypeName(setUp_.typeName);
        page_->SetLightingListName("zentor_light");
        page_->SetDeviceRecord(SupportedDeviceTable()[setUp_.record]);
        ui_->InitPage();
    }
    void TearDown() override
    {
        if (page_)
            page_->StopAllWork();
        sim_.reset();
        SkinRuntimeTest::TearDown();
    }

    // Opens the command link on the cable or the receiver and runs the attach, as the tile does.
    void Attach(bool receiver = false)
    {
        CHidDevice lister;
        ASSERT_TRUE(lister.Enumerate());
        std::string path;
        while (const char* p = lister.NextPath())
            if (std::string(p).find(receiver ? kReceiverPath : setUp_.commandPath) != std::string::npos)
                path = p;
        CDeviceLink& link = page_->CommandLink();
        ASSERT_TRUE((receiver ? link.LinkB() : link.LinkA()).Open(path.c_str(), true, true, true, false));
        link.SetOpen(true);
        link.SetLinkMode(receiver ? kLinkModeWireless : kLinkModeWired);
        page_->PostDeviceWork("attached", [this](platform::Event&) { page_->OnAttached(); });
        Settle();
    }
    void Settle()
    {
        ASSERT_TRUE(dui::testing::PumpEventsUntil([&] {
            page_->RunUiCompletions();
            return page_->IsDeviceWorkIdle();
        }));
    }
    bool Selected(const std::string& name) { return harness_.Find(name)->IsSelected(); }
    // The product's settings memory.
    std::vector<uint8_t> Settings() { return sim_->ReadMemory(setUp_.product, devsim::Region::Settings); }

    DevicePageSetUp setUp_;
    ScopedEnv exeDir_{"ORVANT_EXE_DIR", std::string(ORVANT_SOURCE_DIR)};
    std::string hid_ = scratch_.Path() + "hid";
    ScopedEnv virtualHid_{"ORVANT_VIRTUAL_HID", hid_};
    std::unique_ptr<devsim::CDeviceSimulator> sim_;
    dui::testing::CUiTestHarness harness_{{998, 465}};
    PageFactory factory_{harness_.Manager(), Device::kClassName, [] { return new Page; }, setUp_.subLayouts};
    Page* ui_ = nullptr;
    Device* page_ = nullptr;
};

} // namespace orvant_test
