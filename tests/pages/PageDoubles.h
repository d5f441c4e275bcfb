/*
 * Records what the device page does to its controls. KeyPanel and KeyButton report the class names
 * the page binds by, and KeyButton also answers the key display interface and keeps the last light
 * display it was given. BatteryDisplay keeps what it is told about the battery, and RecordingPage
 * logs each notification that reaches its HandleNotify. AddTo creates a control with forwarded
 * constructor arguments, adds it to a parent and returns it typed, so tests can build a page tree
 * in a few lines.
 */
#pragma once
// Stand-ins for the page controls of higher layers (key panel, key buttons, battery display), built in
// memory, and a page that records what reaches its notification map.

#include "devices/DevicePageViews.h"
#include "devices/NimbrelUSBDevice.h"
#include "dui/Button.h"
#include "dui/VerticalLayout.h"
#include "pages/DevicePageUI.h"

#include <string>
#include <vector>

namespace pages_test {

class KeyPanel : public dui::CVerticalLayoutUI
{
public:
    std::string GetClass() const override { return "SelectPanel"; }
};

// Answers the key display interface by name, so the page can light the button and the test can
// read what it set.
class KeyButton : public dui::CButtonUI, public IKeyButtonDisplay
{
public:
    KeyButton() = default;
    explicit KeyButton(std::string_view name) { SetName(name); }
    std::string GetClass() const override { return "DeviceKeyButton"; }
    void* GetInterface(std::string_view name) override
    {
        if (name == kInterfaceName)
            return static_cast<IKeyButtonDisplay*>(this);
        return CButtonUI::GetInterface(name);
    }
    void SetLightDisplay(uint32_t c, int32_t b, bool o) override
    {
        colour = c;
        brightness = b;
        on = o;
    }
    // The starting values differ from the white at 255 that the page sets, so a test can tell a
    // button the page never touched.
    uint32_t colour = 255;
    int32_t brightness = 200;
    bool on = false;
};

class BatteryDisplay : public dui::CControlUI, public IBatteryDisplayView
{
public:
    void* GetInterface(std::string_view name) override
    {
        return name == kInterfaceName ? static_cast<IBatteryDisplayView*>(this)
                                      : CControlUI::GetInterface(name);
    }
    void SetBatteryPowered(bool p) override
    {
        powered = p;
        ++calls;
    }
    // Copies the bytes, so the record outlives the caller's buffer.
    void ShowBatteryRecord(const uint8_t* bytes, size_t length) override
    {
        record.assign(bytes, bytes + length);
    }
    bool powered = false;
    int calls = 0;
    std::vector<uint8_t> record;
};

class RecordingPage : public CDevicePageUI
{
public:
    std::vector<std::string> handled; // "type:sender" of each notification that reached the map
    using CDevicePageUI::RegisterNotifier;

protected:
    void HandleNotify(dui::TNotifyUI& msg) override
    {
        // Reads the sender's name, so notifications without a sender must be filtered out before
        // this is reached, as the page tests show.
        handled.push_back(msg.sType + ":" + msg.pSender->GetName());
    }
};

// Creates the control with forwarded arguments, adds it to the parent and returns it typed for
// later checks.
template <class T, class... A>
T* AddTo(dui::CContainerUI& parent, A&&... args)
{
    auto* control = new T(std::forward<A>(args)...);
    parent.Add(control);
    return control;
}

} // namespace pages_test
