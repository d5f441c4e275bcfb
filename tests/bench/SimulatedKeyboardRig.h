#pragma once
// A keyboard device on its cable against an in-process simulator whose interface takes a fixed time per
// report (as a USB interrupt endpoint does), in a scratch data folder: what the keyboard benchmarks
// measure against. Edit the profile with EditProfile before Attach.

#include "devices/KeyboardRecords.h"
#include "devices/NimbrelKeyboardDevice.h"
#include "profiles/StorageHelpers.h"
#include "tools/devsim/DeviceSimulator.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class SimulatedKeyboardRig
{
public:
    static constexpr const char* kCommandPath = "vid_320f&pid_5055&mi_01&col04";

    explicit SimulatedKeyboardRig(std::chrono::microseconds reportInterval, const char* profileId = "bench")
    {
        std::string scratch = (std::filesystem::temp_directory_path() / "orvant-kbbench-XXXXXX").string();
        folder_ = mkdtemp(scratch.data());
        setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
        setenv("ORVANT_VIRTUAL_HID", (folder_ + "/hid").c_str(), 1);
        std::filesystem::create_directories(folder_ + "/hid");
        sim_ = std::make_unique<devsim::CDeviceSimulator>(folder_ + "/hid");
        sim_->AddDevice("keyboard");
        sim_->Start();
        sim_->SetReportInterval(reportInterval);

        device_.SetKeyCount(keyboard::kPositionCount);
        device_.SetLedCount(keyboard::kPositionCount);
        device_.SetTypeIndex(1);
        device_.SetTypeName("keyboard");
        device_.SetLightingListName("zentor_light");
        device_.SetProfileId(profileId);
        device_.LoadCurrentProfile();
    }
    ~SimulatedKeyboardRig()
    {
        device_.StopLighting();
        device_.StopAllWork();
        sim_.reset();
        std::filesystem::remove_all(folder_);
    }
    SimulatedKeyboardRig(const SimulatedKeyboardRig&) = delete;
    SimulatedKeyboardRig& operator=(const SimulatedKeyboardRig&) = delete;

    // Changes the current profile's device entry on disk.
    template <class F>
    void EditProfile(F change)
    {
        const std::string file = device_.GetProfilePath();
        Json::Value document = readjsonFile(file);
        change(document["Device"][0]);
        writejsonFile(file, document);
    }
    // Opens the command link on the cable and reads the keyboard (its keys and LEDs).
    void Attach()
    {
        CHidDevice lister;
        lister.Enumerate();
        std::string path;
        while (const char* p = lister.NextPath())
            if (std::string(p).find(kCommandPath) != std::string::npos)
                path = p;
        CDeviceLink& link = device_.CommandLink();
        link.LinkA().Open(path.c_str(), true, true, true, false);
        link.SetOpen(true);
        link.SetLinkMode(kLinkModeWired);
        device_.ReadDeviceState();
    }
    // Requests the keyboard has answered so far (of one command, or of all).
    long Requests(int command = -1) const
    {
        const Json::Value dump = sim_->Dump("keyboard");
        const Json::Value& counts = dump["firmware"]["commands"];
        if (command >= 0) {
            char name[16];
            std::snprintf(name, sizeof name, "0x%02x", command);
            return counts.get(name, 0).asInt();
        }
        long total = 0;
        for (const Json::Value& count : counts)
            total += count.asInt();
        return total;
    }
    CNimbrelKeyboardDevice& Device() { return device_; }

private:
    std::string folder_;
    std::unique_ptr<devsim::CDeviceSimulator> sim_;
    CNimbrelKeyboardDevice device_;
};
