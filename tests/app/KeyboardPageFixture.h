#pragma once
// The keyboard page built from the shipped layout with the program's own controls, against an
// in-process simulated keyboard: Attach opens the command link on the cable or the receiver and runs the
// attach as the tile does; Settle waits until the device's work and its hand-backs to the page are done.

#include "app/ControlRegistry.h"
#include "devices/KeyPositions.h"
#include "devices/NimbrelKeyboardDevice.h"
#include "devices/SupportedDevices.h"
#include "dui/testing/UiTestHarness.h"
#include "link/HidDevice.h"
#include "tools/devsim/DeviceSimulator.h"

#include "tests/app/PageFactory.h"
#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace orvant_test {

using keyboard::kPositionCount;

constexpr const char* kCommandPath = "vid_320f&pid_5055&mi_01&col04";
constexpr const char* kReceiverPath = "vid_320f&pid_0000&mi_01&col04";
constexpr int kPositionIsoHash = 62; // not on the simulated (ANSI) keyboard

class KeyboardPageFixture : public ScratchRuntimeTest
{
protected:
    void SetUp() override
    {
        ScratchRuntimeTest::SetUp();
        dui::testing::EnsureApplication();
        RegisterControlClasses();
        savedPath_ = dui::CPaintManagerUI::GetResourcePath();
        dui::CPaintManagerUI::SetResourcePath(std::string(ORVANT_SOURCE_DIR) + "/skin/");
        std::filesystem::create_directories(hid_);
        sim_ = std::make_unique<devsim::CDeviceSimulator>(hid_);
        ASSERT_TRUE(sim_->AddDevice("keyboard"));
        ASSERT_TRUE(sim_->Start());

        page_ = static_cast<CNimbrelKeyboardDevice*>(
            harness_.Load("XML\\DeviceXml\\keyboarddevice.xml", &factory_));
        ASSERT_NE(page_, nullptr);
        page_->SetPageLayoutPath("XML\\DeviceXml\\keyboarddevice.xml");
        page_->SetKeyCount(kPositionCount);
        page_->SetLedCount(kPositionCount);
        page_->SetTypeIndex(1);
        page_->SetTypeName("keyboard");
        page_->SetLightingListName("zentor_light");
        page_->SetDeviceRecord(SupportedDeviceTable()[0]);
        page_->InitPage();
    }
    void TearDown() override
    {
        if (page_)
            page_->StopAllWork();
        sim_.reset();
        dui::CPaintManagerUI::SetResourcePath(savedPath_);
    }

    // Opens the command link on the cable or the receiver and runs the attach, as the tile does.
    void Attach(bool receiver = false)
    {
        CHidDevice lister;
        ASSERT_TRUE(lister.Enumerate());
        std::string path;
        while (const char* p = lister.NextPath())
            if (std::string(p).find(receiver ? kReceiverPath : kCommandPath) != std::string::npos)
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
    dui::RECT Rect(const std::string& name) { return harness_.Find(name)->GetPos(); }
    bool Selected(const char* name) { return harness_.Find(name)->IsSelected(); }
    uint8_t SettingsByte(int at) { return sim_->ReadMemory("keyboard", devsim::Region::Settings)[at]; }

    ScopedEnv exeDir_{"ORVANT_EXE_DIR", std::string(ORVANT_SOURCE_DIR)};
    std::string hid_ = scratch_.Path() + "hid";
    ScopedEnv virtualHid_{"ORVANT_VIRTUAL_HID", hid_};
    std::string savedPath_;
    std::unique_ptr<devsim::CDeviceSimulator> sim_;
    dui::testing::CUiTestHarness harness_{{998, 465}};
    PageFactory factory_{harness_.Manager(),
                         "NimbrelKeyboardDevice",
                         [] { return new CNimbrelKeyboardDevice; },
                         {{"DeviceProfileUI", "XML\\CustomControlXML\\DeviceProfile.xml"},
                          {"LightSetControlUI", "XML\\CustomControlXML\\LightControl.xml"},
                          {"KeySetControlUI", "XML\\CustomControlXML\\KeySetControl.xml"},
                          {"MacroSetControlUI", "XML\\CustomControlXML\\MacroControl.xml"}}};
    CNimbrelKeyboardDevice* page_ = nullptr;
};

} // namespace orvant_test
